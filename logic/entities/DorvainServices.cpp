#include "logic/entities/DorvainServices.h"

#include "core/Log.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/ExperienceTables.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/GameLogicAccessors.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/TechnologyServices.h"

namespace GGL {

namespace {

void LogAttractionMissingOnce(bool& logged) {
    if (logged)
        return;
    logged = true;
    QN::Log("The attraction handler is not there yet.\n");
}

CPlayerStatus* PlayerStatusOf(int player) {
    CGLGameLogic* game = GetGameLogic();
    return game ? game->GetPlayerManager().GetPlayer(player) : nullptr;
}

// The running game's services; the attraction bookkeeping, the weather and
// the buildings join as their subsystems land.
class CGameDorvainServices final : public IDorvainServices {
public:
    int32_t GetWeatherState() override { return 1; }
    bool IsHostile(int player, int other) override {
        const CPlayerStatus* status = PlayerStatusOf(player);
        return status && status->GetDiplomacy().GetState(other) == DiplomacyHostile;
    }
    uint32_t GetResearchState(int player, uint32_t technology) override {
        const CPlayerStatus* status = PlayerStatusOf(player);
        return status ? status->technologyStates.GetState(technology) : 0;
    }
    const STechnology* GetTechnology(uint32_t technology) override {
        return GetTechnologyServices().GetTechnology(technology);
    }
    void AddToAttraction(int, uint32_t) override { LogAttractionMissingOnce(m_attractionLogged); }
    void RemoveFromAttraction(int, uint32_t) override { LogAttractionMissingOnce(m_attractionLogged); }
    void NoteEntityTypeLeft(int, uint32_t) override { LogAttractionMissingOnce(m_attractionLogged); }
    bool IsBuilding(EGL::CGLEEntity&) override { return false; }
    EGL::C2DVector GetDoorOffset(EGL::CGLEEntity&) override { return {}; }
    EGL::C2DVector GetLeaveOffset(EGL::CGLEEntity&) override { return {}; }
    EGL::C2DVector GetLeavePosition(EGL::CGLEEntity&) override { return {}; }
    EGL::C2DVector GetApproachPosition(EGL::CGLEEntity&) override { return {}; }
    bool IsLeavePositionClear(EGL::CGLEEntity&) override { return true; }
    uint32_t ScheduleDeparture(EGL::CGLEEntity&) override { return 0; }

private:
    bool m_attractionLogged = false;
};

class CNullExperienceTables final : public IExperienceTables {
public:
    void EnsureLoaded() override {}
    const CExperienceLevel* GetLevel(int32_t, int32_t) override { return nullptr; }
};

CGameDorvainServices s_gameServices;
IDorvainServices* s_services = &s_gameServices;
CNullExperienceTables s_nullTables;
IExperienceTables* s_tables = &s_nullTables;

}  // namespace

IDorvainServices& GetDorvainServices() {
    return *s_services;
}

void SetDorvainServices(IDorvainServices* services) {
    s_services = services ? services : &s_gameServices;
}

IExperienceTables& GetExperienceTables() {
    return *s_tables;
}

void SetExperienceTables(IExperienceTables* tables) {
    s_tables = tables ? tables : &s_nullTables;
}

}  // namespace GGL
