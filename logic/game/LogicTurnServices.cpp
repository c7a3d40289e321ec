#include "logic/game/LogicTurnServices.h"

#include "core/Log.h"

namespace GGL {

namespace {

class CNullLogicTurnServices final : public ILogicTurnServices {
public:
    void TickWeather() override { LogOnce(); }
    bool IsWeatherChangePending() override { return false; }
    void EndWeatherMachineEffect() override {}
    void TickPlayerStatus(int) override {}
    void UpdateComputerPlayers() override {}

private:
    void LogOnce() {
        if (m_logged)
            return;
        m_logged = true;
        QN::Log("The weather, the players' status turns and the computer players are not there yet.\n");
    }

    bool m_logged = false;
};

CNullLogicTurnServices s_nullServices;
ILogicTurnServices* s_services = &s_nullServices;

}  // namespace

ILogicTurnServices& GetLogicTurnServices() {
    return *s_services;
}

void SetLogicTurnServices(ILogicTurnServices* services) {
    s_services = services ? services : &s_nullServices;
}

}  // namespace GGL
