#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/behaviours/BehaviorLookup.h"
#include "logic/engine/Entity.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/world/AsciiWorld.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace GGL {
class CLogicProperties;
}

namespace HeroesTest {

// An open 40 x 40 map (a wall border) with players 1-8 and these types:
//   hero:     a person unit (601 health) with the hero behaviour, camouflage
//             (recharge 30 s, 10 s hidden, discovery range 1000), summon
//             (recharge 60 s, 3 of "summoned" by "TL_SUMMON"), the walk
//             command, the dying list "TL_DIE_HERO" (TASK_BECOME_COMATOSE) and
//             a battle behaviour;
//   summoned: a person unit with the summoned behaviour and an instant death;
//   soldier:  a military person unit with the walk command;
//   sentinel: an object with a sentinel of range 1000.
// Task lists: "TL_SUMMON" (TASK_SUMMON_ENTITIES), "TL_WALK" (TASK_WALK, the
// move list of hero and soldier), "TL_DIE_HERO" and "TL_NPC_INTERACTION".
// The rules: resurrection time 3000 ms, slippage 1000, radius 800, health
// factor 0.5, NPC distance 300, rain factor 0.5, snow factor 2.
class CHeroWorld {
public:
    CHeroWorld();
    ~CHeroWorld();

    uint32_t Hero(EGL::C2DVector at, int player = 1);
    uint32_t Soldier(EGL::C2DVector at, int player = 1);
    uint32_t Sentinel(EGL::C2DVector at, int player = 1);
    EGL::CGLEEntity* Entity(uint32_t id) const { return world.Entity(id); }
    GGL::CLogicProperties& Rules();
    // Sets the rules again (a load reads them anew from the empty rules file).
    void SetRules();
    // The test task lists again (a load reads the empty files).
    void MakeTaskLists();
    // All entities of the type (players 0-8), in id order.
    std::vector<uint32_t> OfType(uint32_t type) const;

    LogicTest::CAsciiWorld world;
    // The game's category names ("Hero", "Military"), resolved for the static ids.
    QN::TReleasePtr<QN::CIDManagerEx> categories;
    uint32_t heroType = 0;
    uint32_t summonedType = 0;
    uint32_t soldierType = 0;
    uint32_t sentinelType = 0;
};

using BehavioursTest::BehaviorOf;

}  // namespace HeroesTest
