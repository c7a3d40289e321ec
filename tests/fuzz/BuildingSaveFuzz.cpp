// libFuzzer harness: the input bytes are read as a saved building (binary
// object stream, self-describing, pointed objects inline) into a world with a
// building type and a unit; a read with objects of foreign classes in its
// behaviours is refused, as the saved game's loader does; what is kept gets
// its behaviours attached, its geometry asked, its construction completed
// and twelve turns. Seeds: buildings written by qn_fuzz_seeds.
#include "EntitySaveFuzzWorld.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Type 1: a building with a build block, builder slots and blocking; type 2: a unit.
EGL::CGLEEntitiesProps* MakeTypes() {
    auto* table = new EGL::CGLEEntitiesProps(nullptr, nullptr);
    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->maxHealth = 1000;
    building->terrainPos1 = {-300.0f, -300.0f};
    building->terrainPos2 = {300.0f, 300.0f};
    building->blockingArea.push_back({{-200.0f, -200.0f}, {200.0f, 200.0f}});
    building->approachPos = {0.0f, -400.0f};
    building->constructionInfo.builderSlots.push_back({{-400.0f, 0.0f}, 0.0f});
    table->SetProps(1, std::move(building));
    auto unit = std::make_unique<GGL::CGLDorvainProps>();
    unit->entityClass = GGL::CEvadingEntity::ClassId;
    unit->accessCategory = 1;
    table->SetProps(2, std::move(unit));
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EGL::CGLEEntitiesProps* types = MakeTypes();
    QnFuzz::CEntitySaveFuzzWorld world(types, 32);
    world.AddEntity(2, {1500.0f, 1500.0f});
    auto* building = new GGL::CBuilding;
    const uint32_t id = building->GetID();
    if (QnFuzz::CEntitySaveFuzzWorld::ReadOrKill(building, data, size)) {
        building->AttachBehaviors();
        building->GetApproachPosition();
        building->GetLeavePosition();
        building->GetBuilderSlotPosition(0);
        building->GetFreePositionNear({1500.0f, 1500.0f});
        building->GetAttackPosition(false);
        building->IsPositionInArea({1500.0f, 1500.0f});
        building->GetEntitiesInArea(0x7E, 100.0f);
        building->SetConstructionProgress(1.0f);
        // The building may go in a turn (and be deleted at its end): it is reached by id from here.
        world.Turns(12);
        QnFuzz::CEntitySaveFuzzWorld::KillIfLeft(id);
    }
    return 0;
}
