#pragma once

#include "Main/ReplayFileReader.h"
#include "tools/replayscript/CommandScript.h"

#include <cstdint>
#include <vector>

namespace QNTest {

// The Greenvale replay made from timed commands: a turn marker for each turn up
// to lastTurn, and each command after its turn's marker with its sender.
CReplayContents GreenvaleReplayOf(std::vector<QNTools::CTimedCommand> commands, int32_t lastTurn);

}  // namespace QNTest
