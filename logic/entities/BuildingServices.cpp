#include "logic/entities/BuildingServices.h"

#include "core/Log.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/GameLogicAccessors.h"
#include "logic/game/WeatherHandler.h"

namespace GGL {

namespace {

// The game logic's weather; the rest stands in until its parts join.
class CNullBuildingServices final : public IBuildingServices {
public:
    int32_t GetWeatherState() override {
        CGLGameLogic* game = GetGameLogic();
        const CWeatherHandler* weather = game ? game->GetWeatherHandler() : nullptr;
        return weather ? weather->GetCurrentWeatherState() : 1;
    }
    float ApplyModifiers(int32_t, const CModifierRecord&, float value) override {
        Missing();
        return value;
    }
    void EnterAttraction(CBuilding&) override { Missing(); }
    void LeaveAttraction(CBuilding&) override { Missing(); }
    void CancelResearch(CBuilding&) override { Missing(); }

private:
    void Missing() {
        if (!m_logged)
            QN::Log("Buildings: technology modifiers, attraction and research are not there yet.\n");
        m_logged = true;
    }

    bool m_logged = false;
};

CNullBuildingServices& NullServices() {
    static CNullBuildingServices services;
    return services;
}

IBuildingServices*& Installed() {
    static IBuildingServices* services = nullptr;
    return services;
}

}  // namespace

IBuildingServices& GetBuildingServices() {
    IBuildingServices* services = Installed();
    return services ? *services : NullServices();
}

void SetBuildingServices(IBuildingServices* services) {
    Installed() = services;
}

}  // namespace GGL
