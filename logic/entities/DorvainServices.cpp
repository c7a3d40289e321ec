/*
 * Joins person units to the running game through one replaceable interface. Each call looks up the
 * game, player or building anew and falls back to a neutral answer when it is absent, so no
 * pointer to them is kept between calls. Two file-wide pointers hold the services and the
 * experience tables in use; both are set from outside and neither is owned here.
 */
#include "logic/entities/DorvainServices.h"

#include "core/Log.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/Building.h"
#include "logic/entities/ExperienceTables.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/TechnologyServices.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/GameLogicAccessors.h"

namespace GGL {

namespace {

// Null while no game runs, so callers have one check for both a missing game and a missing player.
CPlayerStatus* PlayerStatusOf(int player) {
    CGLGameLogic* game = GetGameLogic();
    return game ? game->GetPlayerManager().GetPlayer(player) : nullptr;
}

// The status holds the handler under a more general type; the class id check guards the downcast.
CPlayerAttractionHandler* AttractionOf(int player) {
    CPlayerStatus* status = PlayerStatusOf(player);
    return status ? QN::CastByClassId<CPlayerAttractionHandler>(status->attractionHandler) : nullptr;
}

// Casting the address makes a mismatch come out as null; a reference cast would throw.
CBuilding* BuildingOf(EGL::CGLEEntity& entity) {
    return dynamic_cast<CBuilding*>(&entity);
}

// The running game's services.
class CGameDorvainServices final : public IDorvainServices {
public:
    int32_t GetWeatherState() override {
        CGLGameLogic* game = GetGameLogic();
        const CWeatherHandler* weather = game ? game->GetWeatherHandler() : nullptr;
        return weather ? weather->GetCurrentWeatherState() : 1;
    }
    // Reads the diplomacy kept with `player`, so the order of the two arguments matters.
    bool IsHostile(int player, int other) override {
        const CPlayerStatus* status = PlayerStatusOf(player);
        return status && status->GetDiplomacy().GetState(other) == DiplomacyHostile;
    }
    // The 0 for an absent player differs from the researched state 4, so its technologies change
    // no values.
    uint32_t GetResearchState(int player, uint32_t technology) override {
        const CPlayerStatus* status = PlayerStatusOf(player);
        return status ? status->technologyStates.GetState(technology) : 0;
    }
    const STechnology* GetTechnology(uint32_t technology) override {
        return GetTechnologyServices().GetTechnology(technology);
    }
    // Without a handler the entry is dropped silently; nothing is stored to be added later.
    void AddToAttraction(int player, uint32_t entityId) override {
        if (CPlayerAttractionHandler* handler = AttractionOf(player))
            handler->AddEntity(entityId);
    }
    void RemoveFromAttraction(int player, uint32_t entityId) override {
        if (CPlayerAttractionHandler* handler = AttractionOf(player))
            handler->RemoveEntity(entityId, false);
    }
    void NoteEntityTypeLeft(int player, uint32_t entityType) override {
        if (CPlayerAttractionHandler* handler = AttractionOf(player))
            handler->NoteEntityTypeLeft(entityType);
    }
    bool IsBuilding(EGL::CGLEEntity& entity) override { return BuildingOf(entity) != nullptr; }
    // For something that is no building an offset falls back to a default vector, but the
    // positions below fall back to the entity's own position.
    EGL::C2DVector GetDoorOffset(EGL::CGLEEntity& entity) override {
        CBuilding* building = BuildingOf(entity);
        return building ? building->GetDoorOffset() : EGL::C2DVector{};
    }
    EGL::C2DVector GetLeaveOffset(EGL::CGLEEntity& entity) override {
        CBuilding* building = BuildingOf(entity);
        return building ? building->GetLeaveOffset() : EGL::C2DVector{};
    }
    EGL::C2DVector GetLeavePosition(EGL::CGLEEntity& entity) override {
        CBuilding* building = BuildingOf(entity);
        return building ? building->GetLeavePosition() : entity.GetPosition();
    }
    EGL::C2DVector GetApproachPosition(EGL::CGLEEntity& entity) override {
        CBuilding* building = BuildingOf(entity);
        return building ? building->GetApproachPosition() : entity.GetPosition();
    }
    // Something that is no building never blocks the way out.
    bool IsLeavePositionClear(EGL::CGLEEntity& entity) override {
        CBuilding* building = BuildingOf(entity);
        return !building || building->IsLeavePositionClear();
    }
    // A unit leaving something that is no building may leave at once.
    uint32_t ScheduleDeparture(EGL::CGLEEntity& entity) override {
        if (CBuilding* building = BuildingOf(entity))
            return static_cast<uint32_t>(building->ScheduleDeparture());
        // The current turn means no waiting; without a world the answer is turn 0.
        EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
        return world ? world->GetCurrentTurn() : 0;
    }
};

// The pointer starts as the address of a static object, a constant, so it is set before any
// dynamic initialisation runs.
CGameDorvainServices s_gameServices;
IDorvainServices* s_services = &s_gameServices;
IExperienceTables* s_tables = nullptr;

}  // namespace

IDorvainServices& GetDorvainServices() {
    return *s_services;
}

// Null is replaced here, which lets GetDorvainServices dereference without a check. The caller
// must keep its object alive until another one is set.
void SetDorvainServices(IDorvainServices* services) {
    s_services = services ? services : &s_gameServices;
}

IExperienceTables* GetExperienceTables() {
    return s_tables;
}

// Null is allowed and stays null, so users of the tables must check for it.
void SetExperienceTables(IExperienceTables* tables) {
    s_tables = tables;
}

}  // namespace GGL
