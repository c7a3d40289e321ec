#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/behaviours/BehaviorLookup.h"
#include "logic/engine/Entity.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/world/AsciiWorld.h"

#include <cstdint>
#include <vector>

namespace RangedTest {

// A 40 x 40 map (a wall border) with a walled box whose inside (cells 15-37
// both ways) no one outside can reach; outside lies an L of 13 cells' width. Players 1-8; 2 hostile, 3 friendly
// and 4 neutral towards 1 (and back). Types:
//   hero:    a person unit (600 health) that walks, with a battle behaviour
//            and every ranged ability: sniper ("TL_SNIPE", range 2000,
//            factor 0.25), shuriken ("TL_SHURIKEN", range 1500, arc 30
//            degrees, 3 shuriken, damage 10), aura (own and friends, range
//            1000, 3 s, damage 1.5, armour 2, healing 0.1), motivation
//            ("TL_MOTIVATE", range 1000, bonus 50), binoculars (3 lookouts
//            500 apart, exploration 12, "TL_EXPLORE"), torches ("TL_TORCH")
//            and pits ("TL_POINT", radius 2000); every recharge is 60 s;
//   target:  a military person unit of 1000 health that walks;
//   hidden:  the same with camouflage (hidden while its seconds last);
//   worker / serf: person units of category "Worker" / "Serf", 100 health;
//   small:   a person unit of 30 health;
//   lookout: an object with the summoned behaviour;
//   torch:   an object of exploration 10 that burns 2.5 s;
//   pit:     a static object of category "ResourcePit"; mine: an object.
class CRangedWorld {
public:
    CRangedWorld();
    ~CRangedWorld();

    uint32_t Hero(EGL::C2DVector at, int player = 1) { return world.Create(heroType, at, player); }
    uint32_t Target(EGL::C2DVector at, int player = 2) { return world.Create(targetType, at, player); }
    EGL::CGLEEntity* Entity(uint32_t id) const { return world.Entity(id); }
    // All entities of the type (players 0-8), in id order.
    std::vector<uint32_t> OfType(uint32_t type) const;
    // The test task lists again (a load reads the empty files).
    void MakeTaskLists();
    // The number of effects in the store.
    size_t EffectCount() const;

    LogicTest::CAsciiWorld world;
    QN::TReleasePtr<QN::CIDManagerEx> categories;
    uint32_t heroType = 0;
    uint32_t targetType = 0;
    uint32_t hiddenType = 0;
    uint32_t workerType = 0;
    uint32_t serfType = 0;
    uint32_t smallType = 0;
    uint32_t lookoutType = 0;
    uint32_t torchType = 0;
    uint32_t pitType = 0;
    uint32_t mineType = 0;
};

using BehavioursTest::BehaviorOf;

// The hero's charge of the ability.
int32_t Charge(EGL::CGLEEntity* hero, uint32_t ability);
// Dispatches the once-a-second event to the entity.
void SecondPasses(EGL::CGLEEntity* entity);

// The props of the hero type's behaviour of the class, to change for a test.
template <class P>
P& PropsOf(uint32_t type);

}  // namespace RangedTest
