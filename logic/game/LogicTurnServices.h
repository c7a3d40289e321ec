#pragma once

namespace GGL {

// The parts of the logic turn that land with their own subsystems, in the
// order the game logic's turn calls them: each present player's status turn
// (attraction, payday, statistics, research) and the computer players' turn.
// Until those subsystems land the null service does nothing (and says so once
// in the log).
class ILogicTurnServices {
public:
    virtual ~ILogicTurnServices() = default;
    virtual void TickPlayerStatus(int player) = 0;
    virtual void UpdateComputerPlayers() = 0;
};

// The computer players' turn, run by the null service's UpdateComputerPlayers
// while set (null: none, and the log says so once).
using ComputerPlayersTurn = void (*)();
void SetComputerPlayersTurn(ComputerPlayersTurn turn);

// The services in use: the null service unless others were set. Not owned.
ILogicTurnServices& GetLogicTurnServices();
// Null sets the null service again.
void SetLogicTurnServices(ILogicTurnServices* services);

}  // namespace GGL
