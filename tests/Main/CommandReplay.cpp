/*
 * Merges timed commands into a run of turn markers in a single pass.
 */
#include "Main/CommandReplay.h"

#include "Main/Replay/ReplayEvents.h"

#include <memory>

namespace QNTest {

CReplayContents GreenvaleReplayOf(std::vector<QNTools::CTimedCommand> commands, int32_t lastTurn) {
    CReplayContents contents;
    contents.map.mapName = "Greenvale";
    contents.map.mapType = 0;
    size_t next = 0;
    for (int32_t turn = 0; turn <= lastTurn; ++turn) {
        contents.objects.push_back(
            std::make_unique<ECore::CECoreEventInteger>(ECore::CECoreEventInteger::TurnMarkerId, turn));
        // next never moves back, so commands must come in ascending turn order, from 0 to
        // lastTurn; several may share a turn.
        for (; next < commands.size() && commands[next].turn == turn; ++next)
            contents.objects.push_back(std::move(commands[next].event));
    }
    return contents;
}

}  // namespace QNTest
