#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/behaviours/BehaviorLookup.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/world/AsciiWorld.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace QN {
class CEvent;
}

namespace ThiefTest {

// A 40 x 40 open map (a wall border; a walled-in pocket at cells 30-34,
// 30-34 that no path reaches) with players 1-8, 1 hostile to 2, friendly
// to 3, and:
//   thief:    a person unit (300 health) with movement ("TL_WALK"), a battle
//             behaviour, the thief ("TL_STEAL", "TL_SECURE", 5 s, amounts
//             10..20, carrying model 7), the thief camouflage (3 s, discovery
//             range 500) and the keg placer (recharge 30 s, 5 s to arm and to
//             disarm, "TL_PLACE_KEG", "TL_DISARM_KEG", the keg type);
//   bomber:   a person unit with movement, a battle behaviour and the bomb
//             placer (recharge 20 s; "TL_PLACE_BOMB");
//   soldier:  a military person unit (a discoverer);
//   house:    a residence of 1000 health; refuge: a building of category
//             "ThiefRefuge"; sturdy: a residence with "KegEffectFactor" 0.5;
//   keg:      radius 0 (no area damage), damage 10, delay 3 s, 50 %;
//   bomb:     "XD_Bomb1", radius 1000, delay 4 s, damage 30, listed types
//             victimA, victimB, victimC (person units of 200 health).
class CThiefWorld {
public:
    CThiefWorld();
    ~CThiefWorld();

    static std::vector<std::string> Rows();

    uint32_t Create(uint32_t type, EGL::C2DVector at, int player) { return world.Create(type, at, player); }
    EGL::CGLEEntity* Entity(uint32_t id) const { return world.Entity(id); }
    uint32_t Held(uint32_t holder, uint32_t type) const;
    int32_t Charge(uint32_t hero, uint32_t ability) const;
    void Send(uint32_t id, QN::CEvent& event);
    void SendPlain(uint32_t id, uint32_t eventId);
    bool AskBool(uint32_t id, uint32_t query);
    int32_t AskInt(uint32_t id, uint32_t query);
    float AskFloat(uint32_t id, uint32_t query);
    // Every entity of the type (players 0-8), in id order.
    std::vector<uint32_t> OfType(uint32_t type) const;
    // The task lists again (a load reads the empty files) and the named ids.
    void AfterLoad();
    void MakeTaskLists();

    LogicTest::CAsciiWorld world;
    QN::TReleasePtr<QN::CIDManagerEx> categories;
    uint32_t thiefType = 0;
    uint32_t bomberType = 0;
    uint32_t soldierType = 0;
    uint32_t houseType = 0;
    uint32_t refugeType = 0;
    uint32_t sturdyType = 0;
    uint32_t kegType = 0;
    uint32_t bombType = 0;
    uint32_t victimA = 0;
    uint32_t victimB = 0;
    uint32_t victimC = 0;
};

using BehavioursTest::BehaviorOf;

using BehavioursTest::TypeBehaviorProps;

}  // namespace ThiefTest
