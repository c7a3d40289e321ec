/*
 * Writes digest lines to the file named by an environment variable; while m_file is null, Record
 * returns at once.
 */
#include "Main/GameModes/StateDigestLog.h"

#include "core/Log.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/StateDigest.h"

#include <cstdlib>

namespace Framework {

CStateDigestLog::CStateDigestLog() {
    const char* path = std::getenv("QN_STATE_DIGESTS");
    if (!path || !*path)
        return;
    // Append mode keeps the lines of earlier games.
    m_file = std::fopen(path, "a");
    if (!m_file)
        QN::Log("The state digests cannot be written to %s.\n", path);
}

CStateDigestLog::~CStateDigestLog() {
    if (m_file)
        std::fclose(m_file);
}

void CStateDigestLog::Record(int32_t turn, GGL::IGLGameLogic& logic) {
    if (!m_file || turn % 10 != 0)
        return;
    auto* game = dynamic_cast<GGL::CGLGameLogic*>(&logic);
    if (!game)
        return;
    std::fprintf(m_file, "%d %s\n", turn, GGL::ComputeStateDigest(*game).ToString().c_str());
    // Flushed line by line, so that a crash does not lose the lines already recorded.
    std::fflush(m_file);
}

}  // namespace Framework
