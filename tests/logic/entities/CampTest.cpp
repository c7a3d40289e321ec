/*
 * Checks how workers find, share and leave camps, and how camps come and go. The task to go to a
 * camp joins one of the same player that has a free slot and can be reached, or else founds a new
 * one where the ground allows. The camp's slot table and the camp id in the camper describe the
 * same link and have to change together. An empty camp counts down to its removal, while blocked
 * ground or a kill ends it early. Whole runs are also compared turn by turn, with and without a
 * save on the way.
 */
#include "EntitiesTestSupport.h"
#include "UnitMakerWorld.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/nature/CampBehavior.h"
#include "logic/entities/nature/CamperBehavior.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <cmath>
#include <cstdlib>

namespace EntitiesTest {

namespace {

using EGL::C2DVector;

// Camps with two places (200 left and right of the fire) and workers that
// look for camps within 2000 units, all running "TL_IDLE".
class Camps : public testing::Test {
public:
    void SetUp() override {
        auto camp = std::make_unique<EGL::CGLEEntityProps>();
        camp->accessCategory = 5;
        auto campBehavior = std::make_unique<GGL::CCampBehaviorProperties>();
        campBehavior->behaviorClass = GGL::CCampBehavior::ClassId;
        campBehavior->slot = {{-200.0f, 0.0f}, {200.0f, 0.0f}};
        camp->AddBehaviorProps(std::move(campBehavior));
        // The tests create no camp themselves; the ones they look at are made by the workers' task
        // and have this type.
        m_campType = w.AddType("XD_Camp_Internal", std::move(camp));
        auto worker = std::make_unique<EGL::CGLEEntityProps>();
        // Campers walk to their place, so the worker has to be a moving entity; a test below casts
        // it to one to read its target orientation.
        worker->entityClass = EGL::CMovingEntity::ClassId;
        worker->accessCategory = 1;
        worker->maxHealth = 100;
        auto camper = std::make_unique<GGL::CCamperBehaviorProperties>();
        camper->behaviorClass = GGL::CCamperBehavior::ClassId;
        camper->range = 2000.0f;
        worker->AddBehaviorProps(std::move(camper));
        m_workerType = w.AddType("PU_TestWorker", std::move(worker));
    }

    uint32_t Worker(C2DVector at, int player = 1) {
        const uint32_t id = w.Create(m_workerType, at, player);
        // Gives the worker a known list, which is the one the camper remembers when it goes to a
        // camp.
        w.Entity(id)->SetTaskListByID(w.TaskList("TL_IDLE"), true);
        return id;
    }
    // Runs the task at once, without a turn. The result does not tell whether a camp was found: it
    // is 0 in the test without a site too, so tests look at CampOf.
    int GoToCamp(uint32_t worker) {
        EGL::CGLETaskArgs task;
        task.taskType = GGL::CCamperBehavior::TaskGoToCamp;
        return w.Entity(worker)->ExecuteTask(task);
    }
    void Leave(uint32_t worker) {
        QN::CEvent leave(GGL::CampEvents::LeaveCamp);
        w.Entity(worker)->DispatchEvent(leave);
    }
    // Dereferences the behavior it finds, so the id must belong to a living worker of this
    // fixture.
    GGL::CCamperBehavior& Camper(uint32_t worker) { return *BehaviorOf<GGL::CCamperBehavior>(w.Entity(worker)); }
    uint32_t CampOf(uint32_t worker) { return Camper(worker).GetCamp(); }
    GGL::CCampBehavior* Camp(uint32_t camp) { return BehaviorOf<GGL::CCampBehavior>(w.Entity(camp)); }
    // Asks by event, the same way other entities would, and gets -1 when no slot is free.
    int FirstFreeSlot(uint32_t camp) {
        EGL::CEventGetValueInt ask(GGL::CampEvents::FirstFreeSlot);
        w.Entity(camp)->DispatchEvent(ask);
        return ask.GetValue();
    }
    EGL::CGLELandscape& Landscape() { return *w.world->GetLandscape(); }
    // Blocks column x of the map for walking, splitting it in two sectors.
    void Wall(int32_t x) {
        // Covers the full height of 64 cells, since one open cell would join the two sides again.
        for (int32_t y = 0; y < 64; ++y)
            Landscape().SetCellBlocking(x, y, 1);
    }

    CUnitMakerWorld w;
    uint32_t m_campType = 0;
    uint32_t m_workerType = 0;
};

// The first camp has two places, so the third worker must found one although a camp of the same
// player stands close by. Cells are 100 units wide, which makes four cells the 400 tested below;
// more than that on one axis is enough.
TEST_F(Camps, TwoWorkersShareACampAndAThirdFoundsAnotherFurtherThanFourCells) {
    const uint32_t a = Worker({2000.0f, 2000.0f});
    const uint32_t b = Worker({2100.0f, 2000.0f});
    const uint32_t c = Worker({2200.0f, 2000.0f});
    GoToCamp(a);
    const uint32_t first = CampOf(a);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(w.Entity(first)->GetType(), m_campType);
    EXPECT_EQ(w.Entity(first)->GetPlayer(), 1);
    GoToCamp(b);
    EXPECT_EQ(CampOf(b), first);
    EXPECT_EQ(Camp(first)->slots, (std::vector<uint32_t>{a, b}));
    EXPECT_EQ(FirstFreeSlot(first), -1);
    GoToCamp(c);
    const uint32_t second = CampOf(c);
    ASSERT_NE(second, 0u);
    ASSERT_NE(second, first);
    const C2DVector p1 = w.Entity(first)->GetPosition();
    const C2DVector p2 = w.Entity(second)->GetPosition();
    EXPECT_TRUE(std::fabs(p1.x - p2.x) > 400.0f || std::fabs(p1.y - p2.y) > 400.0f);
    // The new camp's x is a whole multiple of 100, so it lies on the cell raster.
    EXPECT_EQ(std::fmod(p2.x, 100.0f), 0.0f);
    // The camper walks to its place facing the fire, and remembers its list.
    auto* walker = dynamic_cast<EGL::CMovingEntity*>(w.Entity(b));
    // The second camper has slot 1. Its target orientation is the angle from that place to the
    // camp's own position, where the fire is.
    const C2DVector place = Camp(first)->GetSlotPosition(1);
    float facing = 0.0f;
    ASSERT_TRUE(walker->GetTargetOrientation(facing));
    EXPECT_FLOAT_EQ(facing, place.AngleTo(p1));
    EXPECT_EQ(Camper(b).taskList, w.TaskList("TL_IDLE"));
    // A camper holds one camp: going again changes nothing.
    EXPECT_EQ(GoToCamp(a), 0);
    EXPECT_EQ(CampOf(a), first);
}

// The second worker stands 100 units from the first, well within range of a camp with a free slot,
// so the player alone keeps them apart.
TEST_F(Camps, PlayersNeverShareACamp) {
    const uint32_t a = Worker({2000.0f, 2000.0f}, 1);
    const uint32_t b = Worker({2100.0f, 2000.0f}, 2);
    GoToCamp(a);
    GoToCamp(b);
    ASSERT_NE(CampOf(b), 0u);
    EXPECT_NE(CampOf(b), CampOf(a));
    EXPECT_EQ(w.Entity(CampOf(b))->GetPlayer(), 2);
}

TEST_F(Camps, AnIslandWorkerCampsOnItsIsland) {
    // Column 30 covers x from 3000 to 3100, between the workers at 2000 and 3300. They are 1300
    // apart, less than the range of 2000, so the sector and not the distance makes the second
    // worker found a camp.
    Wall(30);
    const uint32_t a = Worker({2000.0f, 2000.0f});
    const uint32_t b = Worker({3300.0f, 2000.0f});
    ASSERT_NE(w.Entity(a)->GetSector(), w.Entity(b)->GetSector());
    GoToCamp(a);
    GoToCamp(b);
    ASSERT_NE(CampOf(b), 0u);
    EXPECT_NE(CampOf(b), CampOf(a));
    EXPECT_EQ(w.Entity(CampOf(b))->GetSector(), w.Entity(b)->GetSector());
    EXPECT_GT(w.Entity(CampOf(b))->GetPosition().x, 3000.0f);
}

TEST_F(Camps, NoSiteAndNoCampLeaveTheWorkerAsItWas) {
    // Leaves just column 20 open, where the worker at x 2000 stands. A strip one cell wide has no
    // room for a camp.
    for (int32_t x = 0; x < 64; ++x)
        if (x != 20)
            Wall(x);
    const uint32_t a = Worker({2000.0f, 2000.0f});
    EXPECT_EQ(GoToCamp(a), 0);
    EXPECT_EQ(CampOf(a), 0u);
    // The current list is not remembered unless a camp was found, so there is nothing to go back
    // to later.
    EXPECT_EQ(Camper(a).taskList, 0u);
}

TEST_F(Camps, EachSlotTestsItsOwnPlaceAndAFullCampAnswersMinusOne) {
    const uint32_t a = Worker({2000.0f, 2000.0f});
    GoToCamp(a);
    const uint32_t camp = CampOf(a);
    GGL::CCampBehavior& behavior = *Camp(camp);
    // Empties the camp but keeps it standing, as no turn runs in this test. Both slots are then
    // free until one is blocked.
    Leave(a);
    // Slot 0's place blocked: slot 1 is still offered.
    const C2DVector place0 = behavior.GetSlotPosition(0);
    Landscape().SetCellBlockingAt(place0, 1);
    EXPECT_FALSE(behavior.IsSlotFree(0));
    EXPECT_TRUE(behavior.IsSlotFree(1));
    EXPECT_EQ(FirstFreeSlot(camp), 1);
    EGL::CEventGetValueBool free(GGL::CampEvents::HasFreeSlot);
    w.Entity(camp)->DispatchEvent(free);
    EXPECT_TRUE(free.GetValue());
    // Both taken (one by a camper, one blocked): -1, and occupying -1 changes nothing.
    const uint32_t b = Worker({2100.0f, 2000.0f});
    GoToCamp(b);
    EXPECT_EQ(CampOf(b), camp);
    EXPECT_EQ(FirstFreeSlot(camp), -1);
    const uint32_t c = Worker({2150.0f, 2000.0f});
    // -1 is what a full camp answers when asked for a free slot, so passing it on must be
    // harmless. The table keeps {0, b} and the third worker gets no camp.
    GGL::CEventEntityIndex occupy(GGL::CampEvents::Occupy, c, -1);
    w.Entity(camp)->DispatchEvent(occupy);
    EXPECT_EQ(behavior.slots, (std::vector<uint32_t>{0, b}));
    EXPECT_EQ(CampOf(c), 0u);
}

TEST_F(Camps, AnEmptyCampDiesOnTheFiftiethTurnAndAReturningCamperResetsIt) {
    const uint32_t a = Worker({2000.0f, 2000.0f});
    GoToCamp(a);
    const uint32_t camp = CampOf(a);
    w.Ticks(3);
    // While somebody camps the countdown stays at 50, the default delay of 5 seconds at ten turns
    // a second.
    EXPECT_EQ(Camp(camp)->numTurnsToDeletion, 50u);
    Leave(a);
    EXPECT_EQ(Camp(camp)->slots, (std::vector<uint32_t>{0, 0}));
    // Uses up 30 of the 50 turns. Without a reset 20 would be left, and the camp would be gone
    // during the 49 turns below.
    w.Ticks(30);
    GoToCamp(a);
    EXPECT_EQ(CampOf(a), camp);
    // One turn with the camper back; after the next leave the count runs from 50 again, to 1 after
    // 49 turns and to removal on the following one.
    w.Ticks(1);
    Leave(a);
    w.Ticks(49);
    ASSERT_NE(w.Entity(camp), nullptr);
    EXPECT_EQ(Camp(camp)->numTurnsToDeletion, 1u);
    w.Ticks(1);
    EXPECT_EQ(w.Entity(camp), nullptr);
}

TEST_F(Camps, BlockedGroundRemovesTheCampAtOnce) {
    const uint32_t a = Worker({2000.0f, 2000.0f});
    GoToCamp(a);
    const uint32_t camp = CampOf(a);
    const C2DVector at = w.Entity(camp)->GetPosition();
    w.Ticks(1);
    // A cell diagonally off the centre, not one of the two places, belongs to the camp's ground as
    // well. The camp goes on the next turn although a camper still holds a slot, so the countdown
    // plays no part.
    Landscape().SetCellBlockingAt({at.x + 300.0f, at.y - 300.0f}, 1);
    w.Ticks(1);
    EXPECT_EQ(w.Entity(camp), nullptr);
}

TEST_F(Camps, ADestroyedCampSendsItsCampersBackToTheirLists) {
    const uint32_t a = Worker({2000.0f, 2000.0f});
    const uint32_t b = Worker({2100.0f, 2000.0f});
    GoToCamp(a);
    GoToCamp(b);
    const uint32_t camp = CampOf(a);
    // Both workers get a list other than the remembered one, so that a return to it can be seen.
    for (uint32_t id : {a, b})
        w.Entity(id)->SetTaskListByID(w.TaskList("TL_LEAVE"), true);
    // This worker is out of the camp when it is destroyed and keeps the new list, while the one
    // still in it goes back to the old list and loses its camp id.
    Leave(b);
    w.Entity(camp)->Kill(false);
    w.Ticks(1);
    EXPECT_EQ(w.Entity(a)->GetTaskListID(), w.TaskList("TL_IDLE"));
    EXPECT_EQ(w.Entity(b)->GetTaskListID(), w.TaskList("TL_LEAVE"));
    EXPECT_EQ(CampOf(a), 0u);
}

TEST_F(Camps, ADeadCamperFreesItsSlot) {
    const uint32_t a = Worker({2000.0f, 2000.0f});
    const uint32_t b = Worker({2100.0f, 2000.0f});
    GoToCamp(a);
    GoToCamp(b);
    const uint32_t camp = CampOf(a);
    w.Entity(a)->Kill(false);
    // The slot is cleared by the kill itself, with no turn run. The other camper keeps index 1, as
    // slots are not moved up.
    EXPECT_EQ(Camp(camp)->slots, (std::vector<uint32_t>{0, b}));
}

// Workers camp, leave and come back, camps are made and removed; the
// checksums per turn, the slot tables and the countdowns.
struct CCampRun {
    // One entry per turn in both vectors. An entry of camps has a part for each worker: the camp
    // id, then the countdown and the slots if there is a camp. A worker in camp 12 with campers 3
    // and 4 gives "12:50,3,4 ", one without a camp gives "0 ".
    std::vector<uint32_t> sums;
    std::vector<std::string> camps;
};

// Plays a fixed script of 80 turns in a world of its own. The reload comes at the given turn; -1
// matches no turn and so means none.
CCampRun RunCamps(int reloadTurn) {
    CCampRun run;
    // The fixture is used outside a test of its own: TestBody is pure virtual in the base and
    // needs a body, and SetUp has to be called by hand.
    struct Fixture : Camps {
        void TestBody() override {}
    } f;
    f.SetUp();
    std::vector<uint32_t> workers;
    for (int i = 0; i < 5; ++i)
        workers.push_back(f.Worker({1500.0f + 150.0f * static_cast<float>(i), 2000.0f + 40.0f * static_cast<float>(i)},
                                   1 + i % 2));
    for (int turn = 0; turn < 80; ++turn) {
        // The worker changes with the turn modulo 5, going on multiples of 7 and leaving on
        // multiples of 11. On turn 7 worker 2 goes, on turn 11 worker 1 leaves; on turns 0 and 77
        // the same worker goes and then leaves at once.
        const uint32_t worker = workers[static_cast<size_t>(turn % 5)];
        if (turn % 7 == 0)
            f.GoToCamp(worker);
        if (turn % 11 == 0)
            f.Leave(worker);
        // Comes after the commands and before the turn, so the first checksum after loading
        // already covers a turn run by the loaded world. Workers are kept as ids and looked up
        // again, since entity pointers would not outlast the reload.
        if (turn == reloadTurn) {
            EXPECT_TRUE(f.w.SaveAndReload());
        }
        f.w.Ticks(1);
        run.sums.push_back(f.w.Checksum());
        std::string camps;
        for (uint32_t id : workers) {
            const uint32_t camp = f.CampOf(id);
            camps += std::to_string(camp);
            // Camp id 0 gives a null pointer here, which leaves out the countdown and the slots.
            if (GGL::CCampBehavior* behavior = camp ? f.Camp(camp) : nullptr) {
                camps += ":" + std::to_string(behavior->numTurnsToDeletion);
                for (uint32_t slot : behavior->slots)
                    camps += "," + std::to_string(slot);
            }
            camps += " ";
        }
        run.camps.push_back(camps);
    }
    return run;
}

TEST(CampChecksums, TheSameCommandsTwiceGiveTheSameChecksums) {
    const CCampRun first = RunCamps(-1);
    const CCampRun second = RunCamps(-1);
    EXPECT_EQ(first.sums, second.sums);
    EXPECT_EQ(first.camps, second.camps);
    // Camps were made, shared and emptied on the way.
    EXPECT_NE(first.camps[40].find(':'), std::string::npos);
}

TEST(CampChecksums, SavingMidRunAndLoadingGoesOnAlike) {
    const CCampRun straight = RunCamps(-1);
    // Turn 8 follows the go of turn 7, and turn 40 lies between the go of turn 35 and the leave of
    // turn 44. The full runs are compared, so a difference that shows up long after loading counts
    // too.
    for (int reload : {8, 40}) {
        const CCampRun reloaded = RunCamps(reload);
        EXPECT_EQ(straight.sums, reloaded.sums) << reload;
        EXPECT_EQ(straight.camps, reloaded.camps) << reload;
    }
}

// A value absent from the XML keeps its default, as the second slot's Y stays 0. Repeated Slot
// elements are added in their order, which sets the slot indices.
TEST(CampProps, ReadSlotsAndDelaysWithTheirDefaults) {
    GGL::CCampBehaviorProperties camp;
    EXPECT_EQ(camp.removeDelay, 5.0f);
    ASSERT_TRUE(ReadXml("<root><Slot><X>-150</X><Y>20</Y></Slot><Slot><X>150</X></Slot>"
                        "<RemoveDelay>2.5</RemoveDelay></root>",
                        camp));
    ASSERT_EQ(camp.slot.size(), 2u);
    EXPECT_EQ(camp.slot[0].x, -150.0f);
    EXPECT_EQ(camp.slot[0].y, 20.0f);
    EXPECT_EQ(camp.slot[1].y, 0.0f);
    EXPECT_EQ(camp.removeDelay, 2.5f);
    GGL::CCamperBehaviorProperties camper;
    EXPECT_EQ(camper.range, 50000.0f);
    ASSERT_TRUE(ReadXml("<root><Range>800</Range></root>", camper));
    EXPECT_EQ(camper.range, 800.0f);
}

}  // namespace

}  // namespace EntitiesTest
