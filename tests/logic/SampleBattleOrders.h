#pragma once

#include "core/Event.h"
#include "core/IDManager.h"
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/events/BattleEventIds.h"

#include <gtest/gtest.h>

// Units of the sample types made and sent to fight the way the battle tests on
// the sample map need them.
namespace LogicTest {

inline uint32_t SampleTypeId(const char* name) {
    const QN::IIDManager* types = EGL::GetIDTable(EGL::EIDTable::EntityTypes);
    return types ? types->GetIDByName(name) : 0;
}

inline uint32_t CreateSampleUnit(GGL::CGLGameLogic& logic, const char* type, EGL::C2DVector at, int player) {
    EGL::CGLEEntityCreator creator;
    creator.type = SampleTypeId(type);
    creator.position = at;
    creator.playerId = player;
    return logic.GetEngine().CreateEntity(creator, true);
}

// Sets the attacker's battle behaviour aggressive, on the target, and into battle.
inline void OrderAttack(uint32_t attacker, uint32_t target) {
    EGL::CGLEEntity* unit = EGL::GetEntityByID(attacker);
    ASSERT_NE(unit, nullptr);
    GGL::CEventGetValueBattle battle(GGL::BattleEvents::GetBattleBehavior);
    unit->DispatchEvent(battle);
    ASSERT_NE(battle.GetValue(), nullptr);
    battle.GetValue()->SetCommand(GGL::CBattleBehavior::CommandAggressive);
    EGL::CEvent1Entity set(GGL::BattleEvents::SetTarget, target);
    unit->DispatchEvent(set);
    QN::CEvent enter(GGL::BattleEvents::EnterBattle);
    unit->DispatchEvent(enter);
}

}  // namespace LogicTest
