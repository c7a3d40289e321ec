/*
 * Keeps the process-wide hooks through which the logic turn reaches the computer players and the
 * end of a game is announced. The setters only store what they are given, and an unset hook makes
 * its step do nothing.
 */
#include "logic/game/LogicTurnServices.h"

namespace GGL {

namespace {

ComputerPlayersTurn s_computerPlayersTurn = nullptr;
GameEndingNotice s_gameEndingNotice = nullptr;

class CGameLogicTurnServices final : public ILogicTurnServices {
public:
    void UpdateComputerPlayers() override {
        if (s_computerPlayersTurn)
            s_computerPlayersTurn();
    }
};

CGameLogicTurnServices s_gameServices;
ILogicTurnServices* s_services = &s_gameServices;

}  // namespace

ILogicTurnServices& GetLogicTurnServices() {
    return *s_services;
}

void SetComputerPlayersTurn(ComputerPlayersTurn turn) {
    s_computerPlayersTurn = turn;
}

void SetGameEndingNotice(GameEndingNotice notice) {
    s_gameEndingNotice = notice;
}

void NotifyGameEnding() {
    if (s_gameEndingNotice)
        s_gameEndingNotice();
}

void SetLogicTurnServices(ILogicTurnServices* services) {
    // GetLogicTurnServices dereferences this pointer unchecked, so it must never become null.
    s_services = services ? services : &s_gameServices;
}

}  // namespace GGL
