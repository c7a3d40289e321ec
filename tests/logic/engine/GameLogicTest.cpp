/*
 * Checks the game world from its creation to its release: what a turn does and in which order, how
 * entities and players come and go, and that the logic runs in one floating-point mode. Entities,
 * sinks and handlers write lines into the shared Journal(), and tests compare those lines or count
 * them. Creating a world makes it the current one, which the global lookups answer from, so it
 * must be released before another can be created.
 */
#include "EngineTestSupport.h"

#include "core/Event.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityVectorMap.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/MapProps.h"
#include "logic/engine/MapSignals.h"
#include "logic/engine/Players.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using EngineTest::CJournalEntity;
using EngineTest::Journal;
using World = EngineTest::WorldTest;

// The entity ids that were offered 0x20005 in the journal, which is then cleared.
std::vector<uint32_t> TakeEverySecond() {
    std::vector<uint32_t> ids;
    for (const std::string& line : Journal()) {
        // The prefix is 12 characters long, and what follows it is the entity id in decimal,
        // though the event id is written in hex.
        if (line.rfind("event 20005 ", 0) == 0)
            ids.push_back(static_cast<uint32_t>(std::stoul(line.substr(12))));
    }
    Journal().clear();
    return ids;
}

TEST(GameLogic, OneWorldAtATime) {
    EXPECT_EQ(EGL::CGLEGameLogic::GetCurrent(), nullptr);
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create({});
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(EGL::CGLEGameLogic::GetCurrent(), world);
    EXPECT_EQ(EGL::GetCurrentEngineLogic(), world);
    EXPECT_EQ(EGL::CGLEGameLogic::Create({}), nullptr);
    EXPECT_EQ(world->GetThis(), world);
    EXPECT_EQ(EGL::GetEntityManager(), &world->GetEntityManager());
    EGL::IGLEGameLogic::Release(world);
    EXPECT_EQ(EGL::CGLEGameLogic::GetCurrent(), nullptr);
    EXPECT_EQ(EGL::GetCurrentEngineLogic(), nullptr);
    EXPECT_EQ(EGL::GetEntityManager(), nullptr);
    EGL::IGLEGameLogic::Release(nullptr);
}

TEST_F(World, TurnCountsFromZeroInTurnsOfOneHundredMilliseconds) {
    EXPECT_EQ(m_world->GetCurrentTurn(), 0u);
    EXPECT_EQ(m_world->GetGameTime().turnLength, 100u);
    EXPECT_EQ(m_world->GetGameTime().globalMoveSpeedModifier, 1.0f);
    m_world->Tick(nullptr);
    EXPECT_EQ(m_world->GetCurrentTurn(), 1u);
}

TEST_F(World, OnceASecondBySlotPlusTurn) {
    std::vector<CJournalEntity*> entities;
    for (int i = 0; i < 10; ++i)
        entities.push_back(new CJournalEntity());
    // The entities take slots 1 to 10 in the order made, so index 6 is slot 7. An entity's second
    // comes when slot plus turn is a multiple of ten: 7 + 3 = 10 for slot 7, 10 + 10 = 20 for slot
    // 10.
    const uint32_t slot7 = entities[6]->GetID();
    const uint32_t slot10 = entities[9]->GetID();
    std::vector<uint32_t> turns7;
    std::vector<uint32_t> turns10;
    for (int turn = 1; turn <= 23; ++turn) {
        Journal().clear();
        m_world->Tick(nullptr);
        for (uint32_t id : TakeEverySecond()) {
            if (id == slot7)
                turns7.push_back(m_world->GetCurrentTurn());
            if (id == slot10)
                turns10.push_back(m_world->GetCurrentTurn());
        }
    }
    EXPECT_EQ(turns7, (std::vector<uint32_t>{3, 13, 23}));
    EXPECT_EQ(turns10, (std::vector<uint32_t>{10, 20}));
}

TEST_F(World, SuspendedEntityIsNotTickedButStillOfferedTheSecond) {
    auto* entity = new CJournalEntity();  // slot 1: the second comes in turn 9
    entity->Suspend();
    for (int turn = 0; turn < 9; ++turn)
        m_world->Tick(nullptr);
    const std::string id = std::to_string(entity->GetID());
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "tick " + id), 0);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "event 20005 " + id), 1);
}

// Says when it is deleted.
class CTracked : public QN::IObject {
public:
    ~CTracked() override { Journal().push_back("deleted"); }
    uint32_t GetClassIdentifier() const override { return 0x7E57; }
};

// In its first tick, queues an object for deletion or makes two entities.
class CActingEntity : public CJournalEntity {
public:
    enum Act { QueueDeletion, CreateEntities };
    explicit CActingEntity(Act act) : m_act(act) {}
    void Tick() override {
        CJournalEntity::Tick();
        if (m_act == QueueDeletion)
            EGL::CGLEGameLogic::GetCurrent()->DeleteLater(new CTracked());
        else if (m_act == CreateEntities)
            made = {new CJournalEntity(), new CJournalEntity()};
        // Neither act has the value -1, so later ticks only write their journal line.
        m_act = static_cast<Act>(-1);
    }
    // Stands in the order of creation, since a braced list is evaluated from left to right: the
    // first entity gets the free slot, the second a new one.
    std::vector<CJournalEntity*> made;

private:
    int m_act;
};

TEST_F(World, QueuedObjectIsDeletedAfterEveryTick) {
    auto* first = new CActingEntity(CActingEntity::QueueDeletion);
    auto* second = new CJournalEntity();
    m_world->Tick(nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"tick " + std::to_string(first->GetID()),
                                                   "tick " + std::to_string(second->GetID()), "deleted"}));
}

TEST_F(World, EntitiesMadeDuringTheUpdateWaitUnlessBelowTheHighestSlot) {
    auto* maker = new CActingEntity(CActingEntity::CreateEntities);
    auto* freed = new CJournalEntity();
    // This one holds slot 3, so that slot 2, freed next, lies below the highest used slot.
    new CJournalEntity();
    freed->Kill(false);
    // The update walks the slots up to the one that was highest at its start, 3. The maker in slot
    // 1 fills slot 2, which is still ahead, and slot 4, which lies past the end and waits for the
    // next turn.
    m_world->Tick(nullptr);
    ASSERT_EQ(maker->made.size(), 2u);
    const uint32_t inFreeSlot = maker->made[0]->GetID();
    const uint32_t aboveHighest = maker->made[1]->GetID();
    EXPECT_EQ(inFreeSlot & 0xFFFF, 2u);
    EXPECT_EQ(aboveHighest & 0xFFFF, 4u);
    const auto ticks = [](uint32_t id) { return std::count(Journal().begin(), Journal().end(), "tick " + std::to_string(id)); };
    EXPECT_EQ(ticks(inFreeSlot), 1);
    EXPECT_EQ(ticks(aboveHighest), 0);
    m_world->Tick(nullptr);
    EXPECT_EQ(ticks(aboveHighest), 1);
}

TEST_F(World, CreateEntityOfTypeZeroMakesNothing) {
    EXPECT_EQ(Create(0), 0u);
    EXPECT_EQ(m_world->GetEntityManager().GetNumberOfItems(), 0);
    const uint32_t id = Create(5, 0, {300.0f, 400.0f});
    // Slot 1 in the low half and 1 in the high half: the refused type 0 used up no slot.
    EXPECT_EQ(id, 0x00010001u);
    EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetClassIdentifier(), EGL::CGLEEntity::ClassId);
    EXPECT_EQ(entity->GetType(), 5u);
    EXPECT_EQ(entity->GetPosition().x, 300.0f);
    EXPECT_TRUE(entity->IsRegistered());
}

TEST_F(World, CreateEntityIntoAFullStoreAnswersZero) {
    // Ids have 16 bits for the slot and slot numbers start at 1, which leaves 65535 entities.
    // ASSERT ends the test at the first failure instead of repeating it thousands of times.
    for (int i = 0; i < 65535; ++i)
        ASSERT_NE(Create(1), 0u) << i;
    EXPECT_EQ(Create(1), 0u);
    EXPECT_EQ(m_world->GetEntityManager().GetNumberOfItems(), 65535);
}

// The callbacks are plain functions that take no context argument, so what they record has to be
// global.
std::vector<std::string> s_playerCalls;
// " map" is added only if the player's entity map is already in place when the callback runs.
void OnPlayerAdded(int player, EGL::CGLEPlayerRecord& record) {
    s_playerCalls.push_back("added " + std::to_string(player) + (record.entityVectorMap ? " map" : ""));
    // Static, because the record keeps the pointer after the callback has returned; " data" in the
    // removal line shows that it is still there then.
    static int data = 0;
    record.playerData = &data;
}
void OnPlayerRemoved(int player, EGL::CGLEPlayerRecord& record) {
    s_playerCalls.push_back("removed " + std::to_string(player) + (record.playerData ? " data" : ""));
}

TEST(Players, OnlyAbsentPlayersOneToEightAreAdded) {
    s_playerCalls.clear();
    EGL::CGLEPlayers::SetPlayerAddedCallback(&OnPlayerAdded);
    EGL::CGLEPlayers::SetPlayerRemovedCallback(&OnPlayerRemoved);
    {
        EGL::CGLEPlayers players;
        for (int player : {0, 9, -1})
            EXPECT_FALSE(players.AddPlayer(player)) << player;
        EXPECT_TRUE(players.AddPlayer(3));
        EXPECT_FALSE(players.AddPlayer(3));
        EXPECT_TRUE(players.IsPlayerPresent(3));
        EXPECT_FALSE(players.IsPlayerPresent(4));
        EXPECT_NE(players.GetEntityVectorMap(3), nullptr);
        EXPECT_EQ(players.GetEntityVectorMap(4), nullptr);
        EXPECT_EQ(players.GetEntityVectorMap(9), nullptr);
        EXPECT_NE(players.GetExplorationHandler(3), nullptr);
        EXPECT_EQ(players.GetExplorationHandler(4), nullptr);
        EXPECT_FALSE(players.RemovePlayer(4));
        EXPECT_TRUE(players.RemovePlayer(3));
        EXPECT_FALSE(players.IsPlayerPresent(3));
        // Player 8 is left in place so that the destructor has someone to remove; that gives the
        // last entry of the list below.
        EXPECT_TRUE(players.AddPlayer(8));
        players.Tick();
    }
    EXPECT_EQ(s_playerCalls, (std::vector<std::string>{"added 3 map", "removed 3 data", "added 8 map",
                                                        "removed 8 data"}));
    // The callbacks are static and would otherwise stay set for later tests.
    EGL::CGLEPlayers::SetPlayerAddedCallback(nullptr);
    EGL::CGLEPlayers::SetPlayerRemovedCallback(nullptr);
}

struct CSizeListener {
    std::vector<int> sizes;
    void OnSize(int x, int y) {
        sizes.push_back(x);
        sizes.push_back(y);
    }
};

TEST_F(World, NewMapAddsEightPlayersAndTellsTheSize) {
    CSizeListener listener;
    // The signal is global and the listener local, so it must be disconnected before the test
    // ends, which RemoveListener does below.
    EGL::OnMapSizeChanged.Connect(&listener, &CSizeListener::OnSize);
    EXPECT_EQ(m_world->GetPlayers(), nullptr);
    m_world->NewMap(96, 80);
    EXPECT_EQ(listener.sizes, (std::vector<int>{96, 80}));
    ASSERT_NE(m_world->GetPlayers(), nullptr);
    for (int player = 1; player <= 8; ++player)
        EXPECT_TRUE(m_world->GetPlayers()->IsPlayerPresent(player)) << player;
    EGL::CGLEGameLogic::RemoveListener(EGL::OnMapSizeChanged, &listener);
    m_world->NewMap(32, 32);
    EXPECT_EQ(listener.sizes, (std::vector<int>{96, 80}));
    EXPECT_EQ(m_world->GetMapProps()->numberOfPlayer, 8u);
}

// Writes into the journal the events it is posted.
class CSink : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override { Journal().push_back("sink " + std::to_string(event.GetEventType())); }
};

struct CModeProbe {
    unsigned seen = 0;
    void OnEvent(QN::CEvent*) {
        seen = _mm_getcsr();
        Journal().push_back("handler");
    }
};

// Round down with flush-to-zero and denormals-are-zero: what a renderer may leave.
constexpr unsigned RendererMode = 0x1F80u | 0x8040u | 0x2000u;

TEST_F(World, PostEventGoesToTheSinkFirstUnderTheLogicsMode) {
    CSink sink;
    m_world->SetGameLogicSink(&sink);
    CModeProbe first;
    CModeProbe second;
    m_world->AddEventHandler(0x11002, new EGL::TEventHandler<0, QN::CEvent, CModeProbe>(&first, &CModeProbe::OnEvent));
    m_world->AddEventHandler(0x11002, new EGL::TEventHandler<0, QN::CEvent, CModeProbe>(&second, &CModeProbe::OnEvent));
    const unsigned saved = _mm_getcsr();
    // The caller's mode is set just around the call and taken back before the checks, so that
    // neither gtest nor later tests run in it.
    _mm_setcsr(RendererMode);
    m_world->PostEvent(QN::CEvent(0x11002));
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"sink " + std::to_string(0x11002), "handler", "handler"}));
    EXPECT_EQ(first.seen, 0x1F80u);
    EXPECT_EQ(after, RendererMode) << "the caller's mode comes back";
}

// Reads the mode in its tick and computes a value that flush-to-zero would change.
class CModeEntity : public EGL::CGLEEntity {
public:
    void Tick() override {
        seen = _mm_getcsr();
        // volatile keeps the compiler from working out the product in advance, so the
        // multiplication happens in the mode of the moment. 1e-38 already lies below the smallest
        // normal float, about 1.18e-38, and the product of about 1e-40 is a denormal too: flushed,
        // it would be 0.
        volatile float tiny = 1e-38f;
        result = tiny * 0.01f;
    }
    unsigned seen = 0;
    float result = 0.0f;
};

TEST_F(World, TurnRunsUnderOneFixedModeWhateverTheCallerLeft) {
    auto* entity = new CModeEntity();
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(RendererMode);
    m_world->Tick(nullptr);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(entity->seen, 0x1F80u);
    EXPECT_NE(entity->result, 0.0f) << "denormals survive in the logic";
    EXPECT_EQ(after, RendererMode);
}

TEST_F(World, ProfileCountsCyclesPerStep) {
    for (int i = 0; i < 100; ++i)
        new CJournalEntity();
    EGL::CGLEProfile profile;
    m_world->Tick(&profile);
    m_world->Tick(&profile);
    EXPECT_NE(profile.lastReading, 0u);
    EXPECT_GT(profile.cycles[EGL::CGLEProfile::EnM], 0u);
}

TEST_F(World, ChangeEntityPlayerReplacesTheEntity) {
    m_world->NewMap(64, 64);
    // Player 7 is now in range but absent, a different refusal from 9, which is a number no player
    // can have.
    m_world->GetPlayers()->RemovePlayer(7);
    const uint32_t id = Create(4, 2, {10.0f, 20.0f});
    EGL::CGLEEntity* old = EGL::GetEntityByID(id);
    old->SetName("Keep");
    old->SetHealth(37);
    EngineTest::CCounter replaced;
    old->AddEventHandler(EGL::EventId::BeforeReplace, EngineTest::CountingHandler(replaced));

    // A refused change answers the id it was given while that entity exists, and 0 when the id is
    // 0 or stale. BeforeReplace is not sent for a refusal, and a change to the entity's own player
    // is treated as one.
    EXPECT_EQ(EGL::ChangeEntityPlayer(id, 7), id) << "absent player";
    EXPECT_EQ(EGL::ChangeEntityPlayer(id, 9), id) << "no such player";
    EXPECT_EQ(EGL::ChangeEntityPlayer(0, 3), 0u);
    EXPECT_EQ(EGL::ChangeEntityPlayer(id + 0x10000, 3), 0u) << "stale id";
    EXPECT_EQ(EGL::ChangeEntityPlayer(id, 2), id) << "own player";
    EXPECT_EQ(replaced.calls, 0);

    // The change makes a new entity that takes over type, health, position and name. old is not
    // used past this call, as its id no longer resolves.
    const uint32_t newId = EGL::ChangeEntityPlayer(id, 3);
    EXPECT_EQ(replaced.calls, 1);
    EXPECT_NE(newId, id);
    EXPECT_EQ(EGL::GetEntityByID(id), nullptr);
    EGL::CGLEEntity* replacement = EGL::GetEntityByID(newId);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(replacement->GetPlayer(), 3);
    EXPECT_EQ(replacement->GetType(), 4u);
    EXPECT_EQ(replacement->GetHealth(), 37);
    EXPECT_EQ(replacement->GetPosition().y, 20.0f);
    EXPECT_EQ(m_world->GetEntityManager().GetEntityIDByName("Keep"), newId);
    EXPECT_EQ(m_world->GetPlayers()->GetEntityVectorMap(2)->Get(4), nullptr);
    ASSERT_NE(m_world->GetPlayers()->GetEntityVectorMap(3)->Get(4), nullptr);
    EXPECT_EQ(m_world->GetPlayers()->GetEntityVectorMap(3)->Get(4)->size(), 1u);
    m_world->Tick(nullptr);
}

// 1,000 turns of making and killing entities; answers the ids in the order made.
std::vector<uint32_t> RunBusyWorld() {
    std::vector<uint32_t> made;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create({});
    world->NewMap(64, 64);
    EGL::CGLEEntityCreator creator;
    for (uint32_t turn = 1; turn <= 1000; ++turn) {
        // Makes 1 to 4 entities a turn, 2500 in the run, with types 1 to 3 and players 0 to 8 in a
        // fixed rotation; the choice does not depend on chance or time, so two runs can be
        // compared.
        for (uint32_t i = 0; i < 1 + turn % 4; ++i) {
            creator.type = 1 + (turn + i) % 3;
            creator.playerId = static_cast<int>((turn + i) % 9);
            creator.position = {static_cast<float>(turn), static_cast<float>(i)};
            made.push_back(world->CreateEntity(creator, true));
        }
        // Kill every entity whose slot meets the turn's pattern, in slot order.
        EGL::CGLEEntityManager& store = world->GetEntityManager();
        // The bound is read anew for each slot, since a kill may lower it. A slot can be empty,
        // hence the null check. Each slot number matches in one turn of five: slot 1 in turns 3, 8
        // and so on.
        for (int32_t s = 1; s <= store.GetHighestUsedSlot(); ++s) {
            EGL::CGLEEntity* entity = store.GetSlot(s).item;
            if (entity && (static_cast<uint32_t>(s) * 7 + turn) % 5 == 0)
                entity->Kill(false);
        }
        world->Tick(nullptr);
    }
    // The number of entities left goes in as the last element, so that comparing the lists
    // compares it too.
    made.push_back(static_cast<uint32_t>(world->GetEntityManager().GetNumberOfItems()));
    EGL::IGLEGameLogic::Release(world);
    return made;
}

TEST(GameLogicRun, BusyRunIsCleanAndRepeatsItsIds) {
    const std::vector<uint32_t> first = RunBusyWorld();
    const std::vector<uint32_t> second = RunBusyWorld();
    EXPECT_EQ(first, second);
    EXPECT_GT(first.back(), 0u);
    // Leaves out the last element, which is a count; a 0 among the ids would be a failed creation.
    EXPECT_EQ(std::count(first.begin(), first.end() - 1, 0u), 0);
}

}  // namespace
