// libFuzzer harness: the input bytes are read as a saved construction site
// (binary object stream, self-describing, pointed objects inline) into a world
// with a building type, its site type and a serf; a read with objects of
// foreign classes in its behaviours is refused, as the saved game's loader
// does; what is kept gets its behaviours attached, its builder slots, steps,
// workers, departures, overtime, upgrade and thief good asked, and twelve
// turns. Seeds: sites written by qn_fuzz_seeds.
#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Type 1: "PU_Serf"; type 2: a building with slots, workers and an upgrade into itself; type 3: its site.
EGL::CGLEEntitiesProps* MakeTypes() {
    auto* table = new EGL::CGLEEntitiesProps(nullptr, nullptr);
    auto serf = std::make_unique<GGL::CGLDorvainProps>();
    serf->entityClass = GGL::CEvadingEntity::ClassId;
    serf->accessCategory = 1;
    table->SetProps(1, std::move(serf));
    auto building = std::make_unique<GGL::CGLBuildingProps>();
    building->entityClass = GGL::CBuilding::ClassId;
    building->accessCategory = 3;
    building->maxHealth = 1000;
    building->terrainPos1 = {-300.0f, -300.0f};
    building->terrainPos2 = {300.0f, 300.0f};
    building->blockingArea.push_back({{-200.0f, -200.0f}, {200.0f, 200.0f}});
    building->approachPos = {0.0f, -400.0f};
    building->constructionInfo.builderSlots = {{{-400.0f, 0.0f}, 0.0f}, {{400.0f, 0.0f}, 0.0f}};
    building->constructionInfo.time = 3;
    building->constructionInfo.constructionSite = 3;
    building->maxWorkers = 2;
    building->workTaskList = {{0, 0}};
    building->upgrade.type = 2;
    table->SetProps(2, std::move(building));
    auto site = std::make_unique<GGL::CGLBuildingProps>();
    site->entityClass = GGL::CConstructionSite::ClassId;
    site->accessCategory = 3;
    site->maxHealth = 100;
    site->blockingArea.push_back({{-200.0f, -200.0f}, {200.0f, 200.0f}});
    table->SetProps(3, std::move(site));
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static EGL::CGLEEntitiesProps* types = MakeTypes();
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = types;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(32, 32);
    EGL::CGLEEntityCreator creator;
    creator.type = 1;
    creator.playerId = 1;
    creator.position = {1500.0f, 1500.0f};
    const uint32_t serf = world->CreateEntity(creator, true);
    QN::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    auto* site = new GGL::CConstructionSite;
    const uint32_t id = site->GetID();
    QN::TReleasePtr<QN::CBinarySerializer> reader(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    if (!reader->Deserialize(&stream, site) || site->RemoveForeignBehaviors() > 0) {
        site->Kill(false);
    } else {
        site->AttachBehaviors();
        site->GetBuilding();
        const int32_t slot = site->FindNearestFreeSlot({1500.0f, 1500.0f});
        site->AssignSerfToSlot(serf, slot);
        site->SerfArrivedAtSlot(serf, slot);
        site->GetBuilderSlotOrientation(slot);
        site->GetAttackPosition(true);
        site->AddWorker(serf);
        site->GetFreeWorkTaskList();
        site->SetCurrentMaxNumWorkers(0);
        site->ScheduleDeparture();
        site->StartOvertime();
        site->StopOvertime();
        site->GetGoodToSteal();
        site->GetRemainingUpgradeTime();
        // The site may go in a turn (and be deleted at its end): it is reached by id from here.
        for (int turn = 0; turn < 12; ++turn) {
            if (auto* left = dynamic_cast<GGL::CConstructionSite*>(EGL::GetEntityByID(id))) {
                left->ConstructionStep();
                left->IsBuildingFinished();
            }
            world->Tick(nullptr);
        }
        if (auto* left = dynamic_cast<GGL::CConstructionSite*>(EGL::GetEntityByID(id))) {
            left->ReleaseBuilders();
            left->StartUpgrade();
            left->AdvanceUpgrade(100.0f);
        }
        if (EGL::CGLEEntity* left = EGL::GetEntityByID(id))
            left->Kill(false);
    }
    world->Tick(nullptr);
    EGL::IGLEGameLogic::Release(world);
    return 0;
}
