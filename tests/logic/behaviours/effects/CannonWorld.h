#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/world/AsciiWorld.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace EGL {
class CGLEEntity;
}

namespace GGL {
class CAutoCannonBehavior;
class CAutoCannonBehaviorProps;
}  // namespace GGL

namespace CannonTest {

// An open map of 64 x 64 cells or the given size (walls at the border), players 1 and 2 hostile, 3
// friendly to 1, 4 neutral. Types:
//   cannon:      an object of 500 health with the automatic cannon (range
//                2000, no dead zone, "RotationSpeed" 0, reload 1000 ms, the
//                ball "FXTestBall", "TL_CANNON_BATTLE"); a stand-in
//                foundation (a building of 300 health with the foundation's
//                props class) carries it;
//   leader, soldier, fighter, worker, battleWorker, camouflagedLeader:
//                person units of 100 health answering the queries of their
//                kind (0x18004; 0x18005; 0x18007; none; 0x18007 and 0x18009;
//                0x18004 and 0x16013);
//   house, barracks ("Military"), wall ("Wall"): buildings of 1000 health;
//   hiddenRock: an object with the static camouflage slot.
// "FXTestBall" flies 1000 units a second and hurts by 30 within 200.
// "TL_CANNON_BATTLE": check range, aim, wait until, fire, set the latest
// attack turn, wait for it.
class CCannonWorld {
public:
    explicit CCannonWorld(int cells = 64);
    ~CCannonWorld();

    // A foundation at the place with a cannon on it, linked as the hero's builder links them; answers the cannon.
    uint32_t Cannon(EGL::C2DVector at, int player = 1);
    uint32_t Create(uint32_t type, EGL::C2DVector at, int player = 2) { return world.Create(type, at, player); }
    EGL::CGLEEntity* Entity(uint32_t id) const { return world.Entity(id); }
    GGL::CAutoCannonBehavior& Behavior(uint32_t cannon) const;
    GGL::CAutoCannonBehaviorProps& Props() const;
    // The foundation under the cannon; 0 when none.
    uint32_t Foundation(uint32_t cannon) const;
    // The cannon's current target; 0 when none.
    uint32_t Target(uint32_t cannon) const;
    // Runs the task on the entity at once.
    int RunTask(uint32_t id, int taskId);
    void SendEntity(uint32_t id, uint32_t eventId, uint32_t entity);
    // The live effects of the type.
    int Effects(uint32_t type) const;
    void MakeTaskLists();

    LogicTest::CAsciiWorld world;
    QN::TReleasePtr<QN::CIDManagerEx> categories;
    uint32_t cannonType = 0;
    uint32_t foundationType = 0;
    uint32_t leaderType = 0;
    uint32_t soldierType = 0;
    uint32_t fighterType = 0;
    uint32_t workerType = 0;
    uint32_t battleWorkerType = 0;
    uint32_t camouflagedLeaderType = 0;
    uint32_t houseType = 0;
    uint32_t barracksType = 0;
    uint32_t wallType = 0;
    uint32_t hiddenRockType = 0;
    uint32_t ballType = 0;
};

}  // namespace CannonTest
