#pragma once

#include "core/Event.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityProps.h"
#include "logic/glue/GoodsPropsMgr.h"
#include "logic/interfaces/C2DVector.h"
#include "script/ScriptTypes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EGL {
class CGLEEntity;
}
namespace GGL {
class CGLGameLogic;
class CPlayerStatus;
}

namespace QNTest {

// Notes the events it gets as text: "battling <player> <attacker> (<x>,<y>)
// <target player>", "hurt <entity> <damage>", "hurt-entity <attacker>
// <target>", else "event <id>".
class CDamageEventLog : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override;
    std::vector<std::string> lines;
};

// The answers of the behaviours a hit asks (soldier, leader, battle and
// worker behaviours, armour), and a note of what the entity is told in the
// shared log: "attacked <id> <attacker>", "guarded <id> <attacker>", "xp
// <id> <points>", "group <id> <damage>".
struct CUnitStub {
    uint32_t id = 0;
    bool canBeHurt = true;
    bool worker = false;
    bool soldier = false;
    bool groupFighter = false;
    bool workerInBattle = false;
    int32_t armorClass = 0;
    int32_t armorAmount = 0;
    int32_t experience = 0;
    int armorQueries = 0;
    std::function<void(int32_t)> onGroupDamage;
    std::function<void()> onHealthZero;
    std::vector<std::string>* log = nullptr;
    void OnEvent(QN::CEvent* event);
};

// A game logic on an empty 32 x 32 map with players 1-8, the types "PU_Unit"
// (10 experience points), "PU_Soldier" (3), "PU_Leader" (20) and the
// building type "PB_Tower" (50), damage class 1 with the factors 2.0 against
// armour class 1 and 0.5 against class 2, "logic/game/DamageCallbacks.lua"
// in its script state, and logs of the notifications and script events.
class DamageWorld : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CUnitStub& Create(const char* type, int player, EGL::C2DVector position = {1000.0f, 1000.0f});
    EGL::CGLEEntity* Entity(uint32_t id);
    EGL::CGLEEntity* Entity(const CUnitStub& stub) { return Entity(stub.id); }
    GGL::CPlayerStatus& Status(int player);
    void SetDiplomacy(int player, int other, int32_t state);
    void Attach(uint32_t from, uint32_t type, uint32_t to);
    void RunScript(const char* text);
    // The script's Calls text.
    std::string Calls();
    void ClearLogs();
    // A fresh game, as SetUp makes it.
    void Restart();

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    GGlue::CDamageClassLogicTable m_damageClasses;
    EScr::CLuaState* m_lua = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
    QN::IPostEvent* m_ownTriggers = nullptr;
    CDamageEventLog m_feedback;
    CDamageEventLog m_triggers;
    std::vector<std::string> m_told;
    std::vector<std::unique_ptr<CUnitStub>> m_stubs;
};

}  // namespace QNTest
