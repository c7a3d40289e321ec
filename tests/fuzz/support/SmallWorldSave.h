#pragma once

// A small engine world saved into a folder: the saved parts the WorldLoad
// harness damages one at a time and the seeds of its corpus. Header only, so
// that only the users of the engine link it.
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "tests/logic/world/StandInBehaviors.h"

#include <memory>
#include <string>

namespace QnFuzz {

// The part files of the engine's saved game, in the order they are written.
inline const char* const WorldParts[] = {
    "MapProps.bin",    "EntityItemMgr.bin",   "EffectItemMgr.bin", "RegionArray.bin",
    "LuaState.bin",    "GameInfo.bin",        "Landscape.bin",     "MapVertexColors.bin",
    "Random.bin",      "TriggerSystem.bin",   "EGLPlayerManager.bin",
};
inline constexpr int WorldPartCount = 11;

// Entity types 1 (a tree) and 2 (a walker), published while it lives.
class CSmallWorldTypes {
public:
    CSmallWorldTypes() : m_ids(QN::CIDManagerEx::Create()), m_props(nullptr, nullptr) {
        m_ids->AddID("Tree", 0);
        m_ids->AddID("Walker", 0);
        auto tree = std::make_unique<EGL::CGLEEntityProps>();
        tree->maxHealth = 100;
        m_props.SetProps(1, std::move(tree));
        auto walker = std::make_unique<EGL::CGLEEntityProps>();
        walker->entityClass = EGL::CMovingEntity::ClassId;
        walker->maxHealth = 100;
        walker->needsPlayer = true;
        auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
        movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
        movement->speed = 300.0f;
        movement->rotationSpeed = 6.3f;
        walker->AddBehaviorProps(std::move(movement));
        m_props.SetProps(2, std::move(walker));
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_ids.get());
    }
    ~CSmallWorldTypes() { EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr); }
    CSmallWorldTypes(const CSmallWorldTypes&) = delete;
    CSmallWorldTypes& operator=(const CSmallWorldTypes&) = delete;

    EGL::CGLEGameLogicParams Params(EScr::CLuaState* L) {
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        params.guiScriptState = L;
        params.logicScriptState = L;
        return params;
    }

private:
    QN::TReleasePtr<QN::CIDManagerEx> m_ids;
    EGL::CGLEEntitiesProps m_props;
};

// A 64 x 64 map with trees and walkers of four players on their way, a
// trigger of the script and 30 turns run, saved into the folder.
inline bool SaveSmallWorld(CSmallWorldTypes& types, const std::string& folder) {
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(types.Params(L));
    world->NewMap(64, 64);
    EScr::RunString(L,
                    "seconds = 0\nlist = {1, 2, {x = 'a'}}\n"
                    "function Second() seconds = seconds + 1 end\n"
                    "Trigger.RequestTrigger(0x20005, nil, 'Second', 1)\n",
                    "seed");
    for (int i = 0; i < 24; ++i) {
        EGL::CGLEEntityCreator creator;
        creator.type = i % 3 == 0 ? 1 : 2;
        creator.playerId = 1 + i % 4;
        creator.position = {300.0f + static_cast<float>(i % 6) * 900.0f, 300.0f + static_cast<float>(i / 6) * 1200.0f};
        const uint32_t id = world->CreateEntity(creator, true);
        if (EGL::CGLEEntity* entity = EGL::GetEntityByID(id); entity && creator.type == 2) {
            EGL::CEventPosition move(EGL::EventId::MoveToPosition, {6000.0f - creator.position.x, 5000.0f});
            entity->DispatchEvent(move);
        }
    }
    for (int turn = 0; turn < 30; ++turn)
        world->Tick(nullptr);
    const bool saved = world->Save(folder.c_str());
    EGL::IGLEGameLogic::Release(world);
    EScr::CloseLuaState(L);
    return saved;
}

}  // namespace QnFuzz
