/*
 * Builds the game world that the building tests run in and tears it down again. The constructor
 * fills the type table, publishes the rules, services and script state through global accessors
 * and only then creates the game logic with an empty map. Tests then add types, create entities
 * from them and advance turns through the small helpers. Much of this setup is global, so only one
 * such world should exist at a time.
 */
#include "BuildingTestSupport.h"

#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/game/StaticGameIDs.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "script/LuaState.h"
#include "script/ScriptCallbacks.h"
#include "script/ScriptRun.h"

#include <cstdlib>

namespace EntitiesTest {

CBuildingWorld::CBuildingWorld() {
    typeIds = QN::CIDManagerEx::Create();
    typeIds->AddID("PU_Serf", 1);
    typeIds->AddID("PB_GenericMine", 2);
    m_props = std::make_unique<EGL::CGLEEntitiesProps>(typeIds, nullptr);
    props = m_props.get();
    auto serf = std::make_unique<GGL::CGLDorvainProps>();
    serf->entityClass = GGL::CEvadingEntity::ClassId;
    // Serfs have type id 1. Their repair factor of 1.0 is what the repair test builds on.
    serf->accessCategory = 1;
    serf->repairFactor = 1.0f;
    props->SetProps(1, std::move(serf));

    attachmentIds = QN::CIDManagerEx::Create();
    GGL::PublishedAccessors().attachmentTypeIds = attachmentIds;
    GGL::StaticAttachmentTypeList().ResolveAll();
    // Expected values in the tests come from these factors. With 1000 maximum health a site starts
    // at 200 and the closed limit is 300; an exploration of 20 becomes 10 for a site, 15 in rain
    // and 5 in snow.
    rules.constructionSiteHealthFactor = 0.2f;
    rules.buildingClosedHealthFactor = 0.3f;
    rules.buildingUnderConstructionExplorationFactor = 0.5f;
    rules.weatherExplorationBuildingRainFactor = 0.75f;
    rules.weatherExplorationBuildingSnowFactor = 0.25f;
    GGL::PublishedAccessors().logicProperties = &rules;
    GGL::SetBuildingServices(&services);

    script = EScr::CreateLuaState(nullptr, false);
    // The callback counts completions in a Lua global. CompletedCount ignores its two parameters;
    // they are there because the call helper passes two numbers.
    EScr::RunString(script,
                    "completed = 0\n"
                    "function GameCallback_OnBuildingConstructionComplete(id, player) completed = completed + 1 end\n"
                    "function CompletedCount(a, b) return completed end\n",
                    "BuildingTest");
    GGL::PublishedAccessors().callbackScriptState = script;
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = props;
    params.logicScriptState = script;
    world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(64, 64);
    world->GetTaskListMgr().LoadAll();
}

// The world goes first, while the script, properties and tables it was given still exist. The
// accessors are then cleared, since rules and services are part of this object and would otherwise
// be left dangling for the next test.
CBuildingWorld::~CBuildingWorld() {
    EGL::IGLEGameLogic::Release(world);
    EScr::CloseLuaState(script);
    GGL::PublishedAccessors().callbackScriptState = nullptr;
    GGL::PublishedAccessors().logicProperties = nullptr;
    GGL::PublishedAccessors().attachmentTypeIds = nullptr;
    GGL::SetBuildingServices(nullptr);
    attachmentIds->Release();
    m_props.reset();
    typeIds->Release();
}

GGL::CGLBuildingProps& CBuildingWorld::NewBuildingType(uint32_t& type) {
    auto building = TestBuildingProps();
    building->exploration = 20.0f;
    // The reference is taken before the pointer is moved; the object itself stays where it is, so
    // callers can go on adjusting the type after it is stored.
    GGL::CGLBuildingProps& result = *building;
    type = m_nextType++;
    props->SetProps(type, std::move(building));
    return result;
}

// Each call makes another type, so a caller that wants several units of one type has to keep the
// id.
uint32_t CBuildingWorld::UnitType() {
    const uint32_t type = m_nextType++;
    props->SetProps(type, TestUnitProps());
    return type;
}

uint32_t CBuildingWorld::ObjectType() {
    const uint32_t type = m_nextType++;
    props->SetProps(type, TestObjectProps());
    return type;
}

uint32_t CBuildingWorld::Create(uint32_t type, EGL::C2DVector position, uint32_t flags, int player,
                                float orientation) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.playerId = player;
    creator.position = position;
    creator.flags = flags;
    creator.orientation = orientation;
    return world->CreateEntity(creator, true);
}

GGL::CBuilding& CBuildingWorld::Building(uint32_t id) {
    auto* building = dynamic_cast<GGL::CBuilding*>(EGL::GetEntityByID(id));
    // A missing entity and one that is not a building both end here. A test failure alone does not
    // stop the run, and there is no reference to return, so it aborts.
    if (!building) {
        ADD_FAILURE() << "no building " << id;
        std::abort();
    }
    return *building;
}

void CBuildingWorld::Ticks(int turns) {
    for (int i = 0; i < turns; ++i)
        world->Tick(nullptr);
}

// Properties and script state are kept, so the Lua count goes on. Pointers to the old world or its
// entities are invalid afterwards. If saving fails, the old world stays in use.
bool CBuildingWorld::SaveAndReload(const char* folder) {
    if (!world->Save(folder))
        return false;
    EGL::IGLEGameLogic::Release(world);
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = props;
    params.logicScriptState = script;
    world = EGL::CGLEGameLogic::Create(params);
    if (!world->Load(folder))
        return false;
    world->GetEntityManager().AttachAllBehaviors();
    return true;
}

int CBuildingWorld::Completed() {
    return EScr::CallFunction2NumbersReturningInt(script, "CompletedCount", 0, 0);
}

// Takes grid cells, not world units: position 3000 is cell 30.
uint8_t CBuildingWorld::Cell(int32_t x, int32_t y) {
    return world->GetLandscape()->GetGrid().Get(x, y);
}

}  // namespace EntitiesTest
