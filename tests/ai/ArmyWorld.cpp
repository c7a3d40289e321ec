/*
 * Sets up the manager of the computer players around the base test world and gives tests access to
 * its players, armies and records by id. LeaderOf prepares the entity type before making the
 * leader, since the record takes its class from it at that moment. AiState turns the manager's
 * state into text that two runs can compare, and SaveAndLoadWithComputerPlayers replaces both
 * logic and manager in the middle of a game.
 */
#include "ArmyWorld.h"

#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "core/MemoryStream.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace AITest {

namespace {

uint32_t CategoryOf(CArmyWorld::EClass unitClass) {
    switch (unitClass) {
    case CArmyWorld::Bow:
        return GGL::CategoryBow.GetID();
    case CArmyWorld::Spear:
        return GGL::CategorySpear.GetID();
    case CArmyWorld::Cavalry:
        return GGL::CategoryCavalryHeavy.GetID();
    default:
        return GGL::CategorySword.GetID();
    }
}

}  // namespace

CArmyWorld::CArmyWorld() {
    GAI::CManager::GetInstance().Create();
}

// Runs before the base class is destroyed, so the manager is gone before the world it was created
// in.
CArmyWorld::~CArmyWorld() {
    GAI::CManager::FreeInstance();
}

uint32_t CArmyWorld::LeaderOf(EClass unitClass, float x, float y, int player, int soldiers) {
    const uint32_t type = TypeOf(unitClass);
    const uint32_t leader = Leader(Cell(x, y), player, type);
    for (int i = 0; i < soldiers; ++i) {
        // Soldiers stand in a row one cell further in y: for a leader at (3, 4) the first two are
        // at (3.5, 5) and (4, 5).
        const uint32_t soldier = Soldier(Cell(x + 0.5f * static_cast<float>(i + 1), y + 1.0f), player);
        SendEntity(leader, 0x15009, soldier);
    }
    AiPlayer(player).SetAiEnabled(true);
    return leader;
}

// Changes the properties of the type itself, not of one entity, so the new categories replace the
// old list for all entities of that type.
uint32_t CArmyWorld::TypeOf(EClass unitClass) {
    // Spears share the sword's type: a record takes its class when it is made.
    const uint32_t type = unitClass == Bow ? evilType : unitClass == Cavalry ? cavalryType : leaderType;
    auto* props = const_cast<EGL::CGLEEntityProps*>(EGL::GetEntityTypeProps(type));
    props->categories = {GGL::CategoryLeader.GetID(), CategoryOf(unitClass)};
    return type;
}

// Returns a reference and so has no way to say "none": a missing record is reported and ends the
// whole test program.
GAI::CEntityDynamic& CArmyWorld::Record(uint32_t leader) {
    GAI::CEntityDynamic* record = GAI::CManager::GetInstance().FindDynamicEntityRecord(leader);
    if (!record) {
        ADD_FAILURE() << "no record of " << leader;
        std::abort();
    }
    return *record;
}

GAI::CPlayer& CArmyWorld::AiPlayer(int player) {
    GAI::CPlayer* found = GAI::CManager::GetInstance().FindPlayer(static_cast<uint32_t>(player));
    if (!found) {
        ADD_FAILURE() << "no computer player " << player;
        std::abort();
    }
    return *found;
}

GAI::CArmyFighting& CArmyWorld::Army(int player, int index) {
    return AiPlayer(player).GetArmy(index);
}

// Floats are written with the stream's default six significant digits, so smaller differences do
// not show. Four members and target 12 read " 4 t12|".
std::string CArmyWorld::AiState() {
    std::ostringstream text;
    for (const auto& player : GAI::CManager::GetInstance().GetPlayers()) {
        for (int i = 0; i < GAI::CPlayer::ArmyCount; ++i) {
            GAI::CArmyFighting& army = player->GetArmy(i);
            const GAI::CFormation& formation = army.GetFormation();
            const GAI::CVector& p = formation.GetDeployment().GetPosition();
            text << army.GetState().Get() << '@' << army.GetState().GetDuration() << ' ' << p.x << ',' << p.y << ' '
                 << formation.GetMemberCount() << " t" << formation.GetTarget().GetEntityId() << '|';
        }
    }
    for (const auto& record : GAI::CManager::GetInstance().GetDynamicRecords()) {
        text << record->GetEntityId() << ':' << record->GetFight().GetState().Get() << '/'
             << record->GetMovement().GetState().Get() << '/' << record->GetRefresh().GetState() << ' ';
    }
    return text.str();
}

bool CArmyWorld::SaveAndLoadWithComputerPlayers(QN::CMemoryStream& saved) {
    GAI::CManager& manager = GAI::CManager::GetInstance();
    manager.Save(saved);
    // The manager is emptied and running again before the logic loads, because loading makes the
    // records anew. Its saved state goes in last, when the entities it refers to exist.
    manager.Destroy();
    manager.Create();
    if (!SaveAndLoad())
        return false;
    saved.SetPosition(0);
    manager.Load(saved);
    return true;
}

}  // namespace AITest
