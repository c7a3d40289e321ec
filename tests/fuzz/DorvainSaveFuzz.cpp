// libFuzzer harness: the input bytes are read as a saved person unit (binary
// object stream, self-describing, pointed objects inline) into a world with a
// person-unit type that has a head set and the game's animation behaviour; a
// read with objects of foreign classes in its behaviours is refused, as the
// saved game's loader does; what is kept gets its behaviours attached, its
// armour and dodge asked, a wait and twelve turns. Seeds: units written by
// qn_fuzz_seeds.
#include "EntitySaveFuzzWorld.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AnimationBehaviorExProps.h"
#include "logic/entities/BehaviorAnimationEx.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EGL::CGLEEntitiesProps* types = [] {
        auto* table = new EGL::CGLEEntitiesProps(nullptr, nullptr);
        auto props = std::make_unique<GGL::CGLDorvainProps>();
        props->entityClass = GGL::CDorvain::ClassId;
        props->accessCategory = 1;
        props->headSet = 1;
        props->armorAmount = 3;
        auto anim = std::make_unique<GGL::CGLAnimationBehaviorExProps>();
        anim->behaviorClass = GGL::CGLBehaviorAnimationEx::ClassId;
        props->AddBehaviorProps(std::move(anim));
        table->SetProps(1, std::move(props));
        return table;
    }();
    QnFuzz::CEntitySaveFuzzWorld world(types, 16);
    auto* unit = new GGL::CDorvain;
    const uint32_t id = unit->GetID();
    if (QnFuzz::CEntitySaveFuzzWorld::ReadOrKill(unit, data, size)) {
        unit->AttachBehaviors();
        GGL::DorvainEvent::AskInt(unit, GGL::BattleEvents::Armor);
        unit->GetDodgeChance();
        EGL::CGLETaskArgsThousandths wait;
        wait.taskType = 7;
        wait.thousandths = 300;
        unit->ExecuteTask(wait);
        QN::CEvent resume(EGL::EventId::EndAnimation);
        unit->DispatchEvent(resume);
        // The unit may go in a turn (and be deleted at its end): it is reached by id from here.
        world.Turns(12);
        QnFuzz::CEntitySaveFuzzWorld::KillIfLeft(id);
    }
    return 0;
}
