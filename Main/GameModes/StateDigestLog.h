#pragma once

#include <cstdint>
#include <cstdio>

namespace GGL {
class IGLGameLogic;
}

namespace Framework {

// The whole game state's digest every tenth turn, for the project's own
// determinism checks (two builds playing one replay): when the variable
// QN_STATE_DIGESTS names a file, each game appends one line a tenth turn,
// "<turn> sync <hex> world <hex> entities <hex> effects <hex> players <hex>"
// (GGL::CStateDigest), taken where the game takes its sync checksum. Without
// the variable, or for a file that cannot be opened (logged once), nothing
// is written.
class CStateDigestLog {
public:
    CStateDigestLog();
    ~CStateDigestLog();
    CStateDigestLog(const CStateDigestLog&) = delete;
    CStateDigestLog& operator=(const CStateDigestLog&) = delete;

    // Appends the line of a tenth turn; nothing for other turns or a logic
    // that is not the game's own.
    void Record(int32_t turn, GGL::IGLGameLogic& logic);

private:
    std::FILE* m_file = nullptr;
};

}  // namespace Framework
