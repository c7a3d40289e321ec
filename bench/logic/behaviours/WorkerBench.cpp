// 500 workers going round their cycle in 150 buildings (50 workplaces,
// farms and residences): one game-logic turn. Every two seconds a command
// sets their work times alternately low and high, so that they change steps.
// Allocations per turn are reported, never asserted; the turn without workers
// gives what the rest of the game logic's turn allocates.
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "logic/behaviours/workers/WorkerBehavior.h"
#include "logic/behaviours/workers/WorkerBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The constructor registers these names in the task list table and uses them as file names, so an
// entry added here gets both an ID and an XML file. All but TL_JOIN_SETTLEMENT are also looked up
// by name for the worker's props, and a rename has to be made there too.
const char* const Lists[] = {"TL_JOIN_SETTLEMENT", "TL_WORK", "TL_WORK_IDLE", "TL_EAT",
                             "TL_EAT_IDLE",        "TL_REST", "TL_REST_IDLE", "TL_LEAVE"};

// Builds the XML of a two-task list: a wait, then the task that moves the worker on in its cycle.
// For 500 the first task carries a Thousandths value of 500; the second takes no arguments of its
// own.
std::string WaitAndAdvance(int thousandths) {
    return "<CGLETaskList><Task classname=\"EGL::CGLETaskArgsThousandths\"><TaskType>TASK_WAIT</TaskType>"
           "<Thousandths>" +
           std::to_string(thousandths) +
           "</Thousandths></Task><Task classname=\"EGL::CGLETaskArgs\"><TaskType>TASK_ADVANCE_IN_CYCLE</TaskType>"
           "</Task></CGLETaskList>";
}

// Holds a complete game running on a temporary data directory. The constructor goes in order of
// dependency: files, ID tables, props, game, map, rules, entities. The ID tables and the file
// system manager are set process-wide, so two of these objects must not be alive at the same time.
class CWorkerBench {
public:
    explicit CWorkerBench(int workerCount = 500, bool commands = true) : m_commands(commands) {
        // The process ID in the name keeps benchmark processes running side by side out of each
        // other's files.
        m_dir = std::filesystem::temp_directory_path() / ("qn_worker_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "Data/Config/TaskLists");
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // on disk before the engine can look for it. The task lists below are written the same
        // way.
        std::ofstream(m_dir / "Data/Config/Logic.xml") << "<root/>";
        m_lists = QN::CIDManagerEx::Create();
        for (const char* name : Lists) {
            m_lists->AddID(name, 0);
            std::ofstream(m_dir / "Data/Config/TaskLists" / (std::string(name) + ".xml")) << WaitAndAdvance(500);
        }
        // ResolveAll takes no arguments and relies on the installed table, so the table has to be
        // filled and set first.
        EGL::SetIDTable(EGL::EIDTable::TaskLists, m_lists);
        EGL::StaticTaskListList().ResolveAll();
        // Drops a manager left by earlier code, so that the new one starts with this bench's
        // directory as the one added here.
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.string().c_str(), false, {});

        m_types = QN::CIDManagerEx::Create();
        for (const char* name : {"PU_Worker", "PB_Building"})
            m_types->AddID(name, 0);
        m_categories = GGL::CreateEntityCategoryIDManager();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types);
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories);
        // The props are built on both ID managers, so the destructor frees the props before it
        // releases the managers.
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types, m_categories);
        auto worker = std::make_unique<GGL::CGLDorvainProps>();
        worker->entityClass = GGL::CDorvain::ClassId;
        worker->accessCategory = 1;
        worker->maxHealth = 200;
        worker->categories.push_back(m_categories->GetIDByName("Worker"));
        auto behavior = std::make_unique<GGL::CWorkerBehaviorProps>();
        behavior->behaviorClass = GGL::CWorkerBehavior::ClassId;
        behavior->workTaskList = m_lists->GetIDByName("TL_WORK");
        behavior->workIdleTaskList = m_lists->GetIDByName("TL_WORK_IDLE");
        behavior->eatTaskList = m_lists->GetIDByName("TL_EAT");
        behavior->eatIdleTaskList = m_lists->GetIDByName("TL_EAT_IDLE");
        behavior->restTaskList = m_lists->GetIDByName("TL_REST");
        behavior->restIdleTaskList = m_lists->GetIDByName("TL_REST_IDLE");
        behavior->leaveTaskList = m_lists->GetIDByName("TL_LEAVE");
        // Ownership of the behaviour props passes to the worker's props here, and theirs to
        // m_props on the next line. Fields must be set before these moves, as both local pointers
        // are empty afterwards.
        worker->AddBehaviorProps(std::move(behavior));
        m_props->SetProps(m_types->GetIDByName("PU_Worker"), std::move(worker));
        auto building = std::make_unique<GGL::CGLBuildingProps>();
        building->entityClass = GGL::CBuilding::ClassId;
        building->accessCategory = 3;
        building->maxHealth = 1000;
        building->approachPos = {0.0f, -400.0f};
        m_props->SetProps(m_types->GetIDByName("PB_Building"), std::move(building));

        GGL::SGameLogicInitData init;
        // A plain pointer: m_props keeps ownership and must outlive the game.
        init.entitiesProps = m_props.get();
        m_game = GGL::CGLGameLogic::Create(init);
        m_world = &m_game->GetEngine();
        m_world->NewMap(256, 256);
        // The rules are reached through a global accessor and changed in place, after the game has
        // been created and before any entity exists.
        GGL::CLogicProperties& rules = *GGL::GetLogicProperties();
        rules.workTimeBase = 100;
        // Lies between the two work times that Turn() sends: 20 is below 25 and 400 is above it.
        rules.workTimeThresholdWork = 25;
        rules.workTimeThresholdFarm = 0.5f;
        rules.workTimeThresholdResidence = 0.5f;
        rules.workTimeThresholdCampFire = 0.2f;
        rules.motivationThresholdSad = 1.0f;
        rules.motivationThresholdAngry = 0.7f;
        rules.motivationThresholdLeave = 0.25f;
        rules.motivationAbsoluteMaxMotivation = 3.0f;
        rules.motivationMillisecondsWithoutJob = 60000;
        // Player slots that return null are skipped; the others get the same maximum as the
        // absolute limit of 3.0 above.
        for (int player = 1; player <= 8; ++player)
            if (GGL::CPlayerStatus* status = m_game->GetPlayerManager().GetPlayer(player))
                status->currentMaxMotivation = 3.0f;

        // A grid of 15 columns and 10 rows, the last building at (22000, 14500). The index decides
        // the use: 0 to 49 are workplaces, 50 to 99 farms and 100 to 149 residences.
        std::vector<uint32_t> buildings;
        for (int i = 0; i < 150; ++i)
            buildings.push_back(Create("PB_Building", {1000.0f + 1500.0f * static_cast<float>(i % 15),
                                                       1000.0f + 1500.0f * static_cast<float>(i / 15)}));
        // Rows of 200 workers, starting at y 20000 and so clear of the last building row. With a
        // count of 0 the buildings still stand, but nobody is attached to them.
        for (int i = 0; i < workerCount; ++i) {
            const uint32_t worker = Create("PU_Worker", {1500.0f + 100.0f * static_cast<float>(i % 200),
                                                         20000.0f + 200.0f * static_cast<float>(i / 200)});
            EGL::CGLEEntity* entity = EGL::GetEntityByID(worker);
            // One index picks all three buildings: worker 73 gets b = 23 and with it buildings 23,
            // 73 and 123. With 500 workers each building serves ten.
            const int b = i % 50;
            EGL::AttachEntity(&entity->GetAttachable(), GGL::ATTACHMENT_WORKER_WORKPLACE, buildings[b], 0, 0x13002);
            EGL::AttachEntity(&entity->GetAttachable(), GGL::ATTACHMENT_WORKER_FARM, buildings[50 + b], 0, 0x13003);
            EGL::AttachEntity(&entity->GetAttachable(), GGL::ATTACHMENT_WORKER_RESIDENCE, buildings[100 + b], 0,
                              0x13004);
            workers.push_back(worker);
        }
    }
    // Takes things down by dependency: the game before the props it points to, the props before
    // the ID managers, and the global table entries are cleared before the managers behind them
    // are released.
    ~CWorkerBench() {
        m_game->Release();
        m_props.reset();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
        // Run again with the table cleared, while m_lists has not yet been released.
        EGL::StaticTaskListList().ResolveAll();
        m_types->Release();
        m_categories->Release();
        m_lists->Release();
        QN::CFileSystemMgr::DestroyInstance();
        // The overload with an error code reports a failed removal instead of throwing, since an
        // exception leaving a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // One turn; every 20th turn the work-time command first.
    void Turn() {
        // Read before the tick, so the command reaches the workers ahead of the turn it belongs
        // to.
        const uint32_t turn = m_world->GetCurrentTurn();
        if (m_commands && turn % 20 == 0) {
            // The value alternates with each block of 20 turns: turn 40 gives 40 / 20 = 2, even,
            // so 20; turn 60 gives 3, odd, so 400. One event object serves all workers.
            EGL::CEventValueInt set(0x13029, (turn / 20) % 2 ? 400 : 20);
            // Workers are looked up afresh by ID, and one that no longer exists is passed over.
            for (uint32_t id : workers)
                if (EGL::CGLEEntity* worker = EGL::GetEntityByID(id))
                    worker->DispatchEvent(set);
        }
        m_game->Tick();
    }

    std::vector<uint32_t> workers;

private:
    // The type name must already be in m_types. All entities belong to player 1.
    uint32_t Create(const char* type, EGL::C2DVector at) {
        EGL::CGLEEntityCreator creator;
        creator.type = m_types->GetIDByName(type);
        creator.position = at;
        creator.playerId = 1;
        return m_world->CreateEntity(creator, true);
    }

    bool m_commands = true;
    std::filesystem::path m_dir;
    QN::CIDManagerEx* m_lists = nullptr;
    QN::CIDManagerEx* m_types = nullptr;
    QN::CIDManagerEx* m_categories = nullptr;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    GGL::CGLGameLogic* m_game = nullptr;
    // Borrowed from m_game and not released separately; it is valid only as long as the game is.
    EGL::CGLEGameLogic* m_world = nullptr;
};

void BM_FiveHundredWorkersCycleInOneHundredFiftyBuildings(benchmark::State& state) {
    // Setup and the warm-up turns lie outside the timed loop. The world carries on from one
    // iteration to the next, so the result is an average over turns with and without a command.
    CWorkerBench bench;
    // Past the join lists, into the cycle.
    for (int i = 0; i < 100; ++i)
        bench.Turn();
    // Counting starts after the warm-up, so allocations made by the setup stay out. kAvgIterations
    // divides the difference by the number of timed turns.
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        bench.Turn();
    state.counters["allocs_per_turn"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FiveHundredWorkersCycleInOneHundredFiftyBuildings)->Unit(benchmark::kMicrosecond);
// The same game turn without workers: what the rest of the turn takes and allocates.
void BM_GameTurnWithoutWorkers(benchmark::State& state) {
    // No workers and no commands, but the same map, rules and 150 buildings. Subtracting this
    // result from the one above leaves the share of the workers and their commands.
    CWorkerBench bench(0, false);
    for (int i = 0; i < 100; ++i)
        bench.Turn();
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        bench.Turn();
    state.counters["allocs_per_turn"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GameTurnWithoutWorkers)->Unit(benchmark::kMicrosecond);

}  // namespace
