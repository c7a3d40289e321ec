#include "logic/game/LogicTurnServices.h"

#include "core/Log.h"

namespace GGL {

namespace {

ComputerPlayersTurn s_computerPlayersTurn = nullptr;

class CNullLogicTurnServices final : public ILogicTurnServices {
public:
    void TickPlayerStatus(int) override {}
    void UpdateComputerPlayers() override {
        if (s_computerPlayersTurn)
            s_computerPlayersTurn();
        else
            LogOnce();
    }

private:
    void LogOnce() {
        if (m_logged)
            return;
        m_logged = true;
        QN::Log("The players' status turns and the computer players are not there yet.\n");
    }

    bool m_logged = false;
};

CNullLogicTurnServices s_nullServices;
ILogicTurnServices* s_services = &s_nullServices;

}  // namespace

ILogicTurnServices& GetLogicTurnServices() {
    return *s_services;
}

void SetComputerPlayersTurn(ComputerPlayersTurn turn) {
    s_computerPlayersTurn = turn;
}

void SetLogicTurnServices(ILogicTurnServices* services) {
    s_services = services ? services : &s_nullServices;
}

}  // namespace GGL
