#pragma once

namespace GGL {

// The computer players' turn, the last part of the logic turn (after every
// present player's status turn, which the player manager runs). The game's
// services run the turn the computer players set; tests install their own.
class ILogicTurnServices {
public:
    virtual ~ILogicTurnServices() = default;
    virtual void UpdateComputerPlayers() = 0;
};

// The computer players' turn, run by the game's UpdateComputerPlayers while
// set (null: the game has no computer players and the step does nothing).
using ComputerPlayersTurn = void (*)();
void SetComputerPlayersTurn(ComputerPlayersTurn turn);

// Told once when the game's world is about to be torn down (null: nobody is
// told): what goes from then on was not destroyed in play.
using GameEndingNotice = void (*)();
void SetGameEndingNotice(GameEndingNotice notice);
void NotifyGameEnding();

// The services in use: the game's unless others were set. Not owned.
ILogicTurnServices& GetLogicTurnServices();
// Null sets the game's services again.
void SetLogicTurnServices(ILogicTurnServices* services);

}  // namespace GGL
