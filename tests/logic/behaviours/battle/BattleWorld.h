#pragma once

#include "core/IDManager.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EntityProps.h"
#include "logic/glue/GoodsPropsMgr.h"
#include "logic/interfaces/C2DVector.h"
#include "support/TempDir.h"

#include <cstdint>
#include <memory>
#include <string>

namespace EGL {
class CGLEEntity;
class CGLEGameLogic;
}  // namespace EGL

namespace GGL {
class CBattleBehavior;
class CBattleBehaviorProps;
class CGLGameLogic;
class CLogicProperties;
}  // namespace GGL

namespace BattleTest {

// A game logic on a 64 x 64 map (walls on column 30 from row 0 to 63 when
// `wall` is set, so that the sides are separate sectors), players 1 and 2
// hostile, 3 friendly and 4 neutral towards 1. Person units walk 300 units a
// second on the stand-in movement. Types:
//   "PU_Sword"   melee (Military, Melee, Sword), 200 health, armour class 3,
//                armour 2; damage 12 + bonus below 4, class 1, range 150,
//                "TL_BATTLE", waits 1000 ms
//   "PU_Bow"     ranged (Military), 150 health, armour class 2; damage 8,
//                class 2, range 1500, miss 10 %, arrows of effect type 1
//                (1000 a second), "TL_BATTLE_BOW", waits 1500 ms; effect type 2
//                is a cannon ball (1000 a second, damage 30, radius 300)
//   "PU_Worker"  a civilian with the worker battle behaviour, 100 health,
//                damage 5, range 150, "TL_BATTLE"
//   "PU_Dummy"   a person unit without battle behaviour, 1000 health
//   "PB_Target"  a building of 1000 health
// The fighting types carry a stand-in group that takes the group's share of
// a hit alone (the leader's part in the game).
// Damage class 1 hits armour classes 1..7 at 1.0, 1.0, 1.5, 0.75, 1, 1, 1;
// class 2 at 1.0 throughout. The rules: "CivilianDefenseRadius" 1000,
// "MilitaryDefendRange" 1500, "AttackMoveRange" 2000, rain factor 0.5,
// "WeatherMissChanceChangeRain" 10, "MilitaryRecentlyAttackedTime" 2000.
class CBattleWorld {
public:
    explicit CBattleWorld(bool wall = false);
    ~CBattleWorld();
    CBattleWorld(const CBattleWorld&) = delete;
    CBattleWorld& operator=(const CBattleWorld&) = delete;

    uint32_t Create(const char* type, EGL::C2DVector at, int player = 1);
    EGL::CGLEEntity* Entity(uint32_t id) const;
    // The battle behaviour of the unit (the test fails without one).
    GGL::CBattleBehavior& Battle(uint32_t id) const;
    // The battle props of a type, to change for a test.
    GGL::CBattleBehaviorProps& Props(const char* type);
    EGL::CGLEEntityProps& TypeProps(const char* type);
    GGL::CLogicProperties& Rules();
    uint32_t ListId(const char* name) const;
    uint32_t TypeId(const char* name) const;
    uint32_t CategoryId(const char* name) const;
    void SetWeather(int32_t state);
    // The entity held by `holder` under the attachment type; 0 when none.
    uint32_t Held(uint32_t holder, uint32_t attachmentType) const;
    int32_t Health(uint32_t id) const;
    uint32_t Seed() const;
    void Ticks(int turns);
    uint32_t Checksum();
    // Saves, makes a fresh game logic and loads into it.
    bool SaveAndReload();

    GGL::CGLGameLogic* game = nullptr;
    EGL::CGLEGameLogic* world = nullptr;

private:
    void MakeGame();
    void SetRules();
    void SetDiplomacy();
    void DrawWall();

    bool m_wall;
    QNTest::TempDir m_dir;
    QN::CIDManagerEx* m_taskLists = nullptr;
    QN::CIDManagerEx* m_types = nullptr;
    QN::CIDManagerEx* m_categories = nullptr;
    QN::CIDManagerEx* m_effectTypes = nullptr;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    std::unique_ptr<EGL::CGLEEffectsProps> m_effects;
    GGlue::CDamageClassLogicTable m_damageClasses;
    int m_saves = 0;
};

}  // namespace BattleTest
