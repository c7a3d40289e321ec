/*
 * Creates a game logic whose answers are a zero checksum and an empty profiling line; the static
 * flag limits the log message to one per process.
 */
#include "Main/Services/NullGameLogic.h"

#include "core/Log.h"

namespace GGL {

std::unique_ptr<IGLGameLogic> CNullGameLogic::Create(const CGameLogicInitData&) {
    static bool logged = false;
    if (!logged) {
        logged = true;
        QN::Log("The game logic is not there yet: the game runs empty turns.\n");
    }
    return std::make_unique<CNullGameLogic>();
}

uint32_t* CNullGameLogic::GetCheckSum(uint32_t* checksum) {
    *checksum = 0;
    return checksum;
}

void CNullGameLogic::GetProfilingLine(char* buffer, size_t size) {
    // A size of 0 has no room even for the terminator.
    if (size > 0)
        buffer[0] = '\0';
}

}  // namespace GGL
