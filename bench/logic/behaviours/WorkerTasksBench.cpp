// A settlement of 300 workers, 100 serfs and 80 buildings: one game-logic
// turn while the workers run task lists of their handlers (wait, a work step
// of the mine, refiner, market or university, goods for the player, work
// time, advance; eat and rest with the props' waits). The units have no
// movement and the lists no walks: the turn measures the task handlers and
// the cycle. Allocations per turn are reported, never asserted.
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
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds one task element. The extra text goes in unescaped after the task type, so it must be
// well-formed XML that suits the argument class named in cls.
std::string Task(const char* type, const char* cls = "EGL::CGLETaskArgs", const std::string& extra = "") {
    return std::string("<Task classname=\"") + cls + "\"><TaskType>" + type + "</TaskType>" + extra + "</Task>";
}

std::string Wait(int thousandths) {
    return Task("TASK_WAIT", "EGL::CGLETaskArgsThousandths",
                "<Thousandths>" + std::to_string(thousandths) + "</Thousandths>");
}

// The tasks are plain joined text, and their order in the string is their order in the list.
std::string List(const std::string& tasks) {
    return "<CGLETaskList>" + tasks + "</CGLETaskList>";
}

// The work lists differ only in the step task. One pass holds a single stone task with a value of
// 1, which is what lets the benchmark follow progress through the player's stock, and the advance
// comes last so that the other tasks precede the change of step.
std::string WorkList(const char* step) {
    return List(Wait(500) + Task(step) +
                Task("TASK_INCREASE_PLAYER_STONE", "EGL::CTaskArgsInteger", "<Value>1</Value>") +
                Task("TASK_CHANGE_WORK_TIME_WORK") + Task("TASK_ADVANCE_IN_CYCLE"));
}

// Name and content of the lists, written to disk by the constructor. TL_EAT and TL_REST give no
// time of their own, as their wait tasks go with eatWait and restWait in the props. TL_LEAVE has a
// long wait and no advance, so nothing in it moves the cycle on.
const struct {
    const char* name;
    std::string xml;
} Lists[] = {
    {"TL_JOIN_SETTLEMENT", List(Wait(500) + Task("TASK_ADVANCE_IN_CYCLE"))},
    {"TL_MINE", WorkList("TASK_MINED_RESOURCE")},
    {"TL_REFINE", WorkList("TASK_REFINE_RESOURCE")},
    {"TL_TRADE", WorkList("TASK_DO_TRADE_STEP")},
    {"TL_STUDY", WorkList("TASK_DO_RESEARCH_STEP")},
    {"TL_IDLE", List(Wait(500) + Task("TASK_ADVANCE_IN_CYCLE"))},
    {"TL_EAT", List(Task("TASK_EAT_WAIT") + Task("TASK_CHANGE_WORK_TIME_FARM") + Task("TASK_ADVANCE_IN_CYCLE"))},
    {"TL_REST", List(Task("TASK_REST_WAIT") + Task("TASK_CHANGE_WORK_TIME_RESIDENCE") +
                     Task("TASK_ADVANCE_IN_CYCLE"))},
    {"TL_LEAVE", List(Wait(100000))},
};

// Matched by index with workerTypes in the constructor: PU_Miner runs TL_MINE, PU_Sage runs
// TL_STUDY. Both arrays must keep the same order and length, and the names must appear in Lists.
const char* const WorkLists[] = {"TL_MINE", "TL_REFINE", "TL_TRADE", "TL_STUDY"};

// Sets up and owns the settlement's game, its props and its temporary data directory. It replaces
// process-wide ID tables and the file system manager, so only one such object may exist at a time.
class CSettlementBench {
public:
    CSettlementBench() {
        m_dir = std::filesystem::temp_directory_path() / ("qn_worker_tasks_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "Data/Config/TaskLists");
        std::ofstream(m_dir / "Data/Config/Logic.xml") << "<root/>";
        m_lists = QN::CIDManagerEx::Create();
        for (const auto& list : Lists) {
            m_lists->AddID(list.name, 0);
            // The file name has to equal the registered name. The temporary stream closes at the
            // end of the statement, so the whole list is on disk before the directory is added to
            // the file system.
            std::ofstream(m_dir / "Data/Config/TaskLists" / (std::string(list.name) + ".xml")) << list.xml;
        }
        EGL::SetIDTable(EGL::EIDTable::TaskLists, m_lists);
        EGL::StaticTaskListList().ResolveAll();
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.string().c_str(), false, {});

        m_types = QN::CIDManagerEx::Create();
        for (const char* name : {"PU_Miner", "PU_Refiner", "PU_Trader", "PU_Sage", "PU_Serf", "PB_Building"})
            m_types->AddID(name, 0);
        m_categories = GGL::CreateEntityCategoryIDManager();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types);
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories);
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types, m_categories);
        const char* const workerTypes[] = {"PU_Miner", "PU_Refiner", "PU_Trader", "PU_Sage"};
        // WorkerProps looks up task lists and the worker category by name, so m_lists and
        // m_categories must be filled by now.
        for (int kind = 0; kind < 4; ++kind)
            m_props->SetProps(m_types->GetIDByName(workerTypes[kind]), WorkerProps(WorkLists[kind]));
        // Serfs get no behaviour props and therefore no task lists or worker cycle; they add
        // entities to the turn, not task handling.
        auto serf = std::make_unique<GGL::CGLDorvainProps>();
        serf->entityClass = GGL::CDorvain::ClassId;
        serf->accessCategory = 1;
        serf->maxHealth = 100;
        m_props->SetProps(m_types->GetIDByName("PU_Serf"), std::move(serf));
        auto building = std::make_unique<GGL::CGLBuildingProps>();
        building->entityClass = GGL::CBuilding::ClassId;
        building->accessCategory = 3;
        building->maxHealth = 1000;
        building->approachPos = {0.0f, -400.0f};
        m_props->SetProps(m_types->GetIDByName("PB_Building"), std::move(building));

        GGL::SGameLogicInitData init;
        // The game gets a plain pointer, so m_props stays the owner and is freed only after the
        // game's release.
        init.entitiesProps = m_props.get();
        m_game = GGL::CGLGameLogic::Create(init);
        m_world = &m_game->GetEngine();
        m_world->NewMap(256, 256);
        GGL::CLogicProperties& rules = *GGL::GetLogicProperties();
        rules.workTimeBase = 100;
        // Works together with workTimeChangeWork of -10: counting down from 100, seven steps give
        // 30, still above 25, and the eighth gives 20, below it.
        rules.workTimeThresholdWork = 25;
        rules.workTimeThresholdFarm = 0.5f;
        rules.workTimeThresholdResidence = 0.5f;
        rules.workTimeThresholdCampFire = 0.2f;
        // The three motivation thresholds are far below the maximum of 3.0 given to the players.
        rules.motivationThresholdSad = 0.1f;
        rules.motivationThresholdAngry = 0.05f;
        rules.motivationThresholdLeave = 0.01f;
        rules.motivationAbsoluteMaxMotivation = 3.0f;
        rules.motivationMillisecondsWithoutJob = 6000000;
        for (int player = 1; player <= 8; ++player)
            if (GGL::CPlayerStatus* status = m_game->GetPlayerManager().GetPlayer(player))
                status->currentMaxMotivation = 3.0f;

        // 40 workplaces, 20 farms, 20 residences.
        std::vector<uint32_t> buildings;
        // Ten columns and eight rows, the last building at (14500, 11500). Indices 0 to 39 are the
        // workplaces, 40 to 59 the farms and 60 to 79 the residences.
        for (int i = 0; i < 80; ++i)
            buildings.push_back(Create("PB_Building", {1000.0f + 1500.0f * static_cast<float>(i % 10),
                                                       1000.0f + 1500.0f * static_cast<float>(i / 10)}));
        // The four types take turns, giving 75 workers of each. They stand in two rows of 150, at
        // y 17000 and 17200, beyond the last building row.
        for (int i = 0; i < 300; ++i) {
            const uint32_t worker = Create(workerTypes[i % 4], {1500.0f + 100.0f * static_cast<float>(i % 150),
                                                                17000.0f + 200.0f * static_cast<float>(i / 150)});
            EGL::CGLEEntity* entity = EGL::GetEntityByID(worker);
            // Worker 45 is a PU_Refiner (45 % 4 = 1) with workplace 5, farm 45 and residence 65.
            // As 40 is a multiple of 4, workers sharing a workplace are of one type. The first 20
            // workplaces get eight workers and the others seven; each farm and each residence gets
            // 15.
            EGL::AttachEntity(&entity->GetAttachable(), GGL::ATTACHMENT_WORKER_WORKPLACE, buildings[i % 40], 0,
                              0x13002);
            EGL::AttachEntity(&entity->GetAttachable(), GGL::ATTACHMENT_WORKER_FARM, buildings[40 + i % 20], 0, 0x13003);
            EGL::AttachEntity(&entity->GetAttachable(), GGL::ATTACHMENT_WORKER_RESIDENCE, buildings[60 + i % 20], 0,
                              0x13004);
        }
        for (int i = 0; i < 100; ++i)
            Create("PU_Serf", {1500.0f + 100.0f * static_cast<float>(i % 100), 19000.0f});
    }
    // The order matters: the game goes before the props it points to, the props before the ID
    // managers they were built on, and the global tables are cleared before those managers are
    // released.
    ~CSettlementBench() {
        m_game->Release();
        m_props.reset();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
        EGL::StaticTaskListList().ResolveAll();
        m_types->Release();
        m_categories->Release();
        m_lists->Release();
        // The manager has the directory registered, so it goes before the files are removed.
        QN::CFileSystemMgr::DestroyInstance();
        // Removal errors are swallowed here; the throwing overload could end the process from
        // inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    void Turn() { m_game->Tick(); }
    // Reads the stock of player 1, the owner of all entities made by Create, so it covers the
    // output of the whole settlement. The player must exist, as the pointer is used unchecked.
    float Stone() { return m_game->GetPlayerManager().GetPlayer(1)->resources.Get(5); }

private:
    // Makes the props for one worker type; only the work list varies between the four. The caller
    // receives ownership and hands it on to m_props.
    std::unique_ptr<GGL::CGLDorvainProps> WorkerProps(const char* workList) {
        auto worker = std::make_unique<GGL::CGLDorvainProps>();
        worker->entityClass = GGL::CDorvain::ClassId;
        worker->accessCategory = 1;
        worker->maxHealth = 200;
        worker->categories.push_back(m_categories->GetIDByName("Worker"));
        auto behavior = std::make_unique<GGL::CWorkerBehaviorProps>();
        behavior->behaviorClass = GGL::CWorkerBehavior::ClassId;
        behavior->workTaskList = m_lists->GetIDByName(workList);
        // One idle list serves work, eat and rest alike, so a worker that has to idle waits
        // equally long in any of them.
        behavior->workIdleTaskList = m_lists->GetIDByName("TL_IDLE");
        behavior->eatTaskList = m_lists->GetIDByName("TL_EAT");
        behavior->eatIdleTaskList = m_lists->GetIDByName("TL_IDLE");
        behavior->restTaskList = m_lists->GetIDByName("TL_REST");
        behavior->restIdleTaskList = m_lists->GetIDByName("TL_IDLE");
        behavior->leaveTaskList = m_lists->GetIDByName("TL_LEAVE");
        // These waits belong to TASK_EAT_WAIT and TASK_REST_WAIT, whose list entries carry no
        // time.
        behavior->eatWait = 1000;
        behavior->restWait = 1000;
        // Negative, so work uses up work time, while the farm and residence changes below are
        // positive and restore it.
        behavior->workTimeChangeWork = -10;
        behavior->workTimeChangeFarm = 0.5f;
        behavior->workTimeChangeResidence = 0.5f;
        worker->AddBehaviorProps(std::move(behavior));
        return worker;
    }
    // Needs the map and a registered type name, so it is called only after NewMap. The returned ID
    // is what the attachments are made with.
    uint32_t Create(const char* type, EGL::C2DVector at) {
        EGL::CGLEEntityCreator creator;
        creator.type = m_types->GetIDByName(type);
        creator.position = at;
        creator.playerId = 1;
        return m_world->CreateEntity(creator, true);
    }

    std::filesystem::path m_dir;
    QN::CIDManagerEx* m_lists = nullptr;
    QN::CIDManagerEx* m_types = nullptr;
    QN::CIDManagerEx* m_categories = nullptr;
    // Reset by hand in the destructor; left to the member's own destruction, it would go only
    // after the ID managers had been released.
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    GGL::CGLGameLogic* m_game = nullptr;
    // Points into m_game and is not released on its own.
    EGL::CGLEGameLogic* m_world = nullptr;
};

void BM_SettlementOf300WorkersAtWork(benchmark::State& state) {
    CSettlementBench bench;
    // Past the join lists and the first log lines, into the cycle.
    for (int i = 0; i < 600; ++i)
        bench.Turn();
    // The stock is read before the allocation count, so that this call cannot add to the figure.
    // At the end the order is reversed for the same reason.
    const float stoneBefore = bench.Stone();
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        bench.Turn();
    state.counters["allocs_per_turn"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    // Shows whether work lists really get through their tasks: a value near zero would mean that
    // the turns measured mostly waiting. It is only reported and does not fail the run.
    state.counters["stone_per_turn"] =
        benchmark::Counter(double(bench.Stone() - stoneBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SettlementOf300WorkersAtWork)->Unit(benchmark::kMicrosecond);

}  // namespace
