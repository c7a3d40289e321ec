// The entity file of 2,400 evading units, written and read back (target
// 100 ms), and one evasion request among 50 units (target 20 us).
#include "core/BinarySerializer.h"
#include "core/ClassFactory.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadeBehaviorBase.h"
#include "logic/entities/EvadeExecutionBehavior.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/EvasionEvents.h"
#include "logic/entities/EvasionIdSet.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/CommandIds.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace BenchEvasion {

// The request behaviour of the benchmark's units (the game's request behaviours are alike).
class CRequestBehavior : public GGL::CEvadeBehaviorBase {
public:
    // The unit types name the behaviour by this number only, so it has to be the one the class
    // reports and must not clash with that of another registered class.
    static constexpr uint32_t ClassId = 0x7E57EB02;
    uint32_t GetClassIdentifier() const override { return ClassId; }
};

}  // namespace BenchEvasion

// Lets the class factory create the behaviour from its class id, which is all that the unit types
// below give.
QN_REGISTER_CLASS(BenchEvasion::CRequestBehavior);

namespace {

using BenchEvasion::CRequestBehavior;

// Unit types 1.. by base priority.
class CUnitTypes {
public:
    // Makes two types that differ only in base priority, which equals the type number. The order
    // of the AddBehaviorProps calls matters: evasion gets index 0 and the request behaviour index
    // 1, where BM_RequestEvasionAmong50 looks for it.
    CUnitTypes() : m_props(nullptr, nullptr) {
        for (int32_t priority = 1; priority <= 2; ++priority) {
            auto props = std::make_unique<GGL::CGLDorvainProps>();
            props->entityClass = GGL::CEvadingEntity::ClassId;
            props->accessCategory = 1;
            auto evasion = std::make_unique<GGL::CEvadeExecutionBehaviorProps>();
            evasion->behaviorClass = GGL::CEvadeExecutionBehavior::ClassId;
            evasion->basePriority = priority;
            props->AddBehaviorProps(std::move(evasion));
            auto request = std::make_unique<EGL::CGLEBehaviorProps>();
            request->behaviorClass = CRequestBehavior::ClassId;
            props->AddBehaviorProps(std::move(request));
            m_props.SetProps(static_cast<uint32_t>(priority), std::move(props));
        }
    }
    // May be called more than once, and the worlds share one property table. This object must
    // therefore outlive them all.
    EGL::CGLEGameLogic* MakeWorld(int32_t cells) {
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
        world->NewMap(cells, cells);
        return world;
    }

private:
    EGL::CGLEEntitiesProps m_props;
};

uint32_t MakeUnit(EGL::CGLEGameLogic& world, uint32_t type, float x, float y) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.playerId = 1;
    creator.position = {x, y};
    return world.CreateEntity(creator, true);
}

// Sends the unit the event that asks it to make way for forUnit. The event lives on the stack, for
// the length of the dispatch.
void StepAside(uint32_t unit, uint32_t forUnit) {
    EGL::CEvent1Entity event(GGL::MovementEvents::StepAsideFor, forUnit);
    EGL::GetEntityByID(unit)->DispatchEvent(event);
}

// 2,400 units in rows; every second one waits for its neighbour.
void BM_EvadingEntityFileWriteAndRead(benchmark::State& state) {
    CUnitTypes types;
    EGL::CGLEGameLogic* world = types.MakeWorld(512);
    std::vector<uint32_t> units;
    // Forty rows of 60 units, 800 apart, so x runs from 500 to 47700 and y from 500 to 31700.
    for (int i = 0; i < 2400; ++i)
        units.push_back(MakeUnit(*world, 1, 500.0f + static_cast<float>(i % 60) * 800.0f,
                                 500.0f + static_cast<float>(i / 60) * 800.0f));
    // Pairs unit 1 with 0, 3 with 2 and so on, 1,200 pairs in total. As a row has an even 60
    // units, both partners are in the same row. This gives the file evasion state to store, not
    // just idle units.
    for (size_t i = 1; i < units.size(); i += 2)
        StepAside(units[i], units[i - 1]);
    const QN::CFieldInfo* table = EGL::CGLEEntityManager::GetFieldTable();
    size_t bytes = 0;
    for (auto _ : state) {
        QN::CMemoryStream file;
        {
            // The writer is released at the end of its block, before the stream's size is taken
            // and the stream is read. The reader below is created with the same two options, as it
            // has to expect the format written here.
            QN::TReleasePtr<QN::CBinarySerializer> writer(QN::CBinarySerializer::Create(
                QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
            writer->SerializeStruct(&file, &world->GetEntityManager(), table, 0);
        }
        bytes = file.GetSize();
        // Writing leaves the position at the end of the data; reading must begin at the start.
        file.SetPosition(0);
        // The old world is swapped for an empty one outside the timing, so loading meets no
        // entities from before. The new world uses the same types, which the loaded units still
        // need. In the next round the world just read is the one written, so later rounds also
        // work on loaded data.
        state.PauseTiming();
        EGL::IGLEGameLogic::Release(world);
        world = types.MakeWorld(512);
        state.ResumeTiming();
        EGL::CGLEEntityManager& store = world->GetEntityManager();
        // The steps of loading have a fixed order: the manager is told that loading begins, the
        // data is read, loading is finished, and only then are the behaviours attached, when the
        // entities are there. All of it counts towards the time.
        store.BeginLoading();
        QN::TReleasePtr<QN::CBinarySerializer> reader(
            QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
        const bool read = reader->DeserializeStruct(&file, &store, table);
        store.FinishLoading();
        store.AttachAllBehaviors();
        // A failed read or a wrong number of units would make the time meaningless.
        if (!read || store.GetNumberOfItems() != 2400)
            state.SkipWithError("the entity file did not read back");
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    // Releases the world made in the last round; the earlier ones were released inside the loop.
    EGL::IGLEGameLogic::Release(world);
}
BENCHMARK(BM_EvadingEntityFileWriteAndRead)->Unit(benchmark::kMillisecond);

// One request of a unit among 49 others within 150: with equal priorities they
// all step aside for it (arg 0); with higher ones it steps aside for each (arg 1).
void BM_RequestEvasionAmong50(benchmark::State& state) {
    CUnitTypes types;
    EGL::CGLEGameLogic* world = types.MakeWorld(64);
    // Argument 0 gives the others type 1, the same priority as the asking unit; argument 1 gives
    // them type 2, the higher one.
    const uint32_t othersType = state.range(0) == 0 ? 1 : 2;
    std::vector<uint32_t> units;
    // Puts the asking unit first in the list, at (3000, 3000), and the others around it in a 7 x 7
    // grid from 2940 to 3060. The farthest, in the corners, are 60 away on both axes, about 85 in
    // all, well within 150.
    auto place = [&] {
        units.clear();
        units.push_back(MakeUnit(*world, 1, 3000.0f, 3000.0f));
        for (int i = 0; i < 49; ++i)
            units.push_back(MakeUnit(*world, othersType, 2940.0f + static_cast<float>(i % 7) * 20.0f,
                                     2940.0f + static_cast<float>(i / 7) * 20.0f));
    };
    place();
    for (auto _ : state) {
        // Looked up anew in each round, because place() has created new units since the last one.
        auto* request = dynamic_cast<CRequestBehavior*>(EGL::GetEntityByID(units[0])->GetBehavior(1));
        request->RequestEvasion({});
        state.PauseTiming();
        // A request leaves the units in a changed state, so they are all replaced, untimed. The
        // turn between Kill and place() runs with the old units killed and the new ones not yet
        // made.
        for (uint32_t unit : units)
            EGL::GetEntityByID(unit)->Kill(false);
        world->Tick(nullptr);
        place();
        state.ResumeTiming();
    }
    EGL::IGLEGameLogic::Release(world);
}
BENCHMARK(BM_RequestEvasionAmong50)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
