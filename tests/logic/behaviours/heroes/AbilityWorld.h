#pragma once

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/behaviours/BehaviorLookup.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/glue/GoodsPropsMgr.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/world/AsciiWorld.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace QN {
class CEvent;
}

namespace HeroAbilitiesTest {

// A 40 x 40 map (a wall border and a 3 x 3 block of walls around cell 20, 6)
// with players 1-8, 1 hostile to 2 and 6, friendly to 3, neutral to 4, and:
//   hero:       a person unit (601 health) with movement ("TL_WALK"), the hero
//               behaviour, a battle behaviour and the abilities: hawk (10 s,
//               "hawk", range 1000), unit conversion (30 s, "TL_CONVERT_UNIT",
//               50 ms per health point, start range 300, max range 1000),
//               building conversion (30 s, "TL_CONVERT_BUILDING", 5 ms per
//               point), circular attack (20 s, "TL_CIRCULAR", 50 of damage
//               class 1, range 1000), fear (20 s, "TL_FEAR", range 1000,
//               flight 1000, 3 s) and cannon building (40 s, "TL_BUILD_CANNON");
//   plainHero:  a hero with only the abilities (no battle behaviour);
//   hawk:       the hawk ("TL_HAWK_EXPLORE", circling distance 800);
//   unit:       a convertible walking person unit, 200 health, armour class 3,
//               armour 10; stiffUnit: the same, not convertible; fearless: the
//               same, fearless;
//   house:      a building of 1000 health; fort: one not convertible;
//   foundation, cannon: objects carrying props doubles of the foundation and
//               the automatic cannon; rock: an object without them.
// Damage class 1 hits armour class 3 at 1.5.
class CAbilityWorld {
public:
    explicit CAbilityWorld(const std::vector<std::string>& rows = DefaultRows());
    ~CAbilityWorld();

    static std::vector<std::string> DefaultRows();

    uint32_t Hero(EGL::C2DVector at, int player = 1) { return world.Create(heroType, at, player); }
    uint32_t Unit(EGL::C2DVector at, int player = 2) { return world.Create(unitType, at, player); }
    EGL::CGLEEntity* Entity(uint32_t id) const { return world.Entity(id); }
    // The id held under the attachment type; 0 when none.
    uint32_t Held(uint32_t holder, uint32_t type) const;
    // The number of links of the type the entity holds.
    size_t HeldCount(uint32_t holder, uint32_t type) const;
    int32_t Charge(uint32_t hero, uint32_t ability) const;
    void Send(uint32_t id, QN::CEvent& event);
    void SendPlain(uint32_t id, uint32_t eventId);
    // Runs the task on the entity at once.
    int RunTask(uint32_t id, int taskId);
    // Posts a player command as the sender would.
    void Command(QN::CEvent& command, int32_t sender);
    // Every entity of the type (players 0-8), in id order.
    std::vector<uint32_t> OfType(uint32_t type) const;
    // Calls `record` with each event of the id that reaches the entity.
    void Listen(uint32_t id, uint32_t eventId, std::function<void(QN::CEvent*)> record);
    void MakeTaskLists();

    LogicTest::CAsciiWorld world;
    QN::TReleasePtr<QN::CIDManagerEx> categories;
    uint32_t heroType = 0;
    uint32_t plainHeroType = 0;
    uint32_t hawkType = 0;
    uint32_t unitType = 0;
    uint32_t stiffUnitType = 0;
    uint32_t fearlessType = 0;
    uint32_t houseType = 0;
    uint32_t fortType = 0;
    uint32_t foundationType = 0;
    uint32_t cannonType = 0;
    uint32_t rockType = 0;

private:
    GGlue::CDamageClassLogicTable m_damageClasses;
};

using BehavioursTest::BehaviorOf;

using BehavioursTest::TypeBehaviorProps;

}  // namespace HeroAbilitiesTest
