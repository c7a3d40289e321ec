/*
 * Exercises one player's research bookkeeping in a small test world: starting, advancing,
 * cancelling, forcing and saving. A test adds technologies, whose ids run from 1, and then
 * initializes the states, because the entries are laid out at that moment. Time moves through
 * Tick, 100 ms a turn for automatic research, or through AddProgress, in seconds, for research
 * done by work. Costs and refunds show in the fake services' resource records. Completion is
 * observed twice, by a listener on the Researched signal and by the services' list of player and
 * technology pairs. The last test replays a fixed script and compares its whole history, with and
 * without a save.
 */
#include "logic/game/TechnologyStates.h"

#include "TechnologyTestWorld.h"
#include "core/Crc32.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/XmlSerializer.h"
#include "logic/game/Goods.h"
#include "logic/interfaces/TechnologyResearchedEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GGL::CTechnologyStates;
using GGL::STechnologyConditions;

// Records what the researched signal tells.
struct CListener {
    // A row holds event type, player, entity and technology in this order, so {0, 1, 44, id} is an
    // event of type 0 for player 1 with entity 44. Tests compare the whole list, which also
    // catches a second notification.
    void OnResearched(const GGL::CNetEventEventTechnologyPlayerIDAndEntityID& event) {
        heard.push_back({event.GetEventType(), static_cast<uint32_t>(event.playerId), event.entityId,
                         event.technologyType});
    }
    std::vector<std::vector<uint32_t>> heard;
};

// Joins the states under test with the world's technologies, entities and services. AddTechnology
// has to come before Init: Initialize sizes the entries by the technology count, and a technology
// added later has no entry.
class TechnologyStates : public TechnologyTest::TechnologyWorld {
protected:
    // The listener is connected before a test starts any research, so no completion goes unheard.
    void Init(int player = 1) {
        m_states.Initialize(player);
        m_states.Researched.Connect(&m_listener, &CListener::OnResearched);
    }
    // Hands out the record by reference, so a test can change the funds between two commands and
    // read what research took from them.
    GGL::CResourceRecord& Goods(int player = 1) { return m_services.resources[player]; }

    CTechnologyStates m_states;
    CListener m_listener;
};

// The technology conditions of one technology over three others, researched as the row says.
struct TecCase {
    // Becomes the last part of the test's name, so it has to be unique among the rows and consist
    // of characters googletest accepts there, such as letters and digits.
    const char* name;
    // With 0 every entry of the list must hold; with another number that many entries are enough.
    int32_t required;
    // Each pair is a technology id and a category. {1, 0} names technology 1, while {0, 1} wishes
    // for a researched technology of category 1, whichever it is.
    std::vector<STechnologyConditions::STec> list;
    std::vector<uint32_t> researched;
    bool holds;
};

class TecConditions : public TechnologyStates, public testing::WithParamInterface<TecCase> {};

// Technologies 1-3 in category 1, 4 in category 2; 5 is tested.
TEST_P(TecConditions, RequiredNumberAndCategoryWishes) {
    for (int i = 0; i < 3; ++i)
        AddTechnology(1);
    AddTechnology(2);
    const uint32_t tested = AddTechnology(2);
    // The conditions go straight into the technology's record. The ids in the rows depend on the
    // order of the AddTechnology calls above, so a technology added in between would shift them.
    Technology(tested).conditions.requiredTecConditions = GetParam().required;
    Technology(tested).conditions.tecConditions = GetParam().list;
    Init();
    for (uint32_t id : GetParam().researched)
        m_states.SetResearched(id);
    // The entity, entity category and upgrade category groups are empty and hold by themselves, so
    // the full check has to agree with the technology part alone.
    EXPECT_EQ(m_states.CheckTecConditions(tested, GGL::CTechConditionPredicate()), GetParam().holds);
    EXPECT_EQ(m_states.CheckConditions(tested, GGL::CTechConditionPredicate()), GetParam().holds);
}

// Wishes for a category count researched technologies: two wishes for category 1 fail with only 3
// researched and hold with 1 and 3. A technology named by id still counts for a wish, so
// researching 1 satisfies both {1, 0} and {0, 1}. An id without a technology, such as 99, fails
// its entry, and requiring 4 of 3 entries cannot be reached even with all of them met.
INSTANTIATE_TEST_SUITE_P(
    Technology, TecConditions,
    testing::Values(TecCase{"AllOfThreeMet", 0, {{1, 0}, {2, 0}, {3, 0}}, {1, 2, 3}, true},
                    TecCase{"AllOfThreeOneMissing", 0, {{1, 0}, {2, 0}, {3, 0}}, {1, 3}, false},
                    TecCase{"AnyTwoOfThree", 2, {{1, 0}, {2, 0}, {3, 0}}, {1, 3}, true},
                    TecCase{"AnyTwoOnlyOne", 2, {{1, 0}, {2, 0}, {3, 0}}, {2}, false},
                    TecCase{"EmptyList", 0, {}, {}, true},
                    TecCase{"OneOfTheCategory", 0, {{0, 1}}, {2}, true},
                    TecCase{"OneOfAnotherCategory", 0, {{0, 1}}, {4}, false},
                    TecCase{"TwoOfTheCategoryOneThere", 0, {{0, 1}, {0, 1}}, {3}, false},
                    TecCase{"TwoOfTheCategory", 0, {{0, 1}, {0, 1}}, {1, 3}, true},
                    TecCase{"NamedOneCountsForTheWishToo", 0, {{1, 0}, {0, 1}}, {1}, true},
                    TecCase{"UnknownTechnologyNeverHolds", 0, {{99, 0}}, {}, false},
                    TecCase{"MoreRequiredThanListed", 4, {{1, 0}, {2, 0}, {3, 0}}, {1, 2, 3}, false}),
    [](const testing::TestParamInfo<TecCase>& info) { return std::string(info.param.name); });

// Walks one technology through changing conditions while the entities stay the same: player 1 has
// a hut, a house and a tower, player 2 has one more tower that must not count.
TEST_F(TechnologyStates, EntityGroupsCountReadyEntitiesOfTypesCategoriesAndUpgradeCategories) {
    const uint32_t tested = AddTechnology();
    Init();
    Create(m_hut, 1);
    Create(m_house, 1);
    Create(m_tower, 1);
    Create(m_tower, 2);
    // Upgrade category 7 stands for the tower type alone; category 8 is left without types for the
    // last check.
    m_services.upgradeTypes[7] = {m_tower};
    STechnologyConditions& c = Technology(tested).conditions;
    // Asks anew at each call, and `c` refers to the technology's own record, so every change below
    // takes effect without another Init.
    auto holds = [&] { return m_states.CheckConditions(tested, GGL::CTechConditionPredicate()); };

    c.entityConditions = {{m_hut, 1}, {m_tower, 2}};
    EXPECT_FALSE(holds());  // all: player 1 has one tower
    // One of the two entries is now enough, and the hut entry is met: one hut is wanted and one is
    // there.
    c.requiredEntityConditions = 1;
    EXPECT_TRUE(holds());
    c.entityConditions = {{m_tower, 1}};
    c.requiredEntityConditions = 0;
    c.entityCategoryConditions = {{m_home, 2}};
    EXPECT_TRUE(holds());  // a hut and a house
    c.entityCategoryConditions = {{m_home, 3}};
    EXPECT_FALSE(holds());
    // From here two groups are filled at once. The home category holds with its two buildings, so
    // the upgrade category decides the result, and a failing group fails the whole check.
    c.entityCategoryConditions = {{m_home, 2}};
    c.upgradeCategoryConditions = {{7, 1}};
    EXPECT_TRUE(holds());
    c.upgradeCategoryConditions = {{7, 2}};
    EXPECT_FALSE(holds());
    c.upgradeCategoryConditions = {{8, 1}};  // no types in that category
    EXPECT_FALSE(holds());
}

// Follows 1.5 s of automatic research. At 100 ms a tick it stands at 1400 of 1500 ms after 14
// ticks, which is 93 percent with the fraction dropped, and the 15th tick completes it.
TEST_F(TechnologyStates, AutomaticResearchCompletesInTheTurnItsMillisecondsAreReachedAndNotifiesOnce) {
    const uint32_t id = AddTechnology(0, 1.5f);
    Technology(id).resourceCosts.Set(GGL::GoodGold, 50.0f);
    Goods().Set(GGL::GoodGold, 80.0f);
    m_services.turn = 7;
    Init(3 - 2);
    m_states.StartResearch(id, 44);
    // The cost is taken at the start, not on completion: 80 - 50 leaves 30.
    EXPECT_EQ(Goods().Get(GGL::GoodGold), 30.0f);
    ASSERT_EQ(m_states.GetState(id), CTechnologyStates::StateInResearch);
    // The start time is the turn number times the turn length: 7 * 100 = 700 ms.
    EXPECT_EQ(m_states.GetEntry(id)->startTime, 700u);
    EXPECT_EQ(m_states.GetAutomaticList(), std::vector<uint32_t>{id});
    for (int turn = 1; turn <= 14; ++turn)
        m_states.Tick();
    EXPECT_EQ(m_states.GetState(id), CTechnologyStates::StateInResearch);
    EXPECT_EQ(m_states.GetProgressPercent(id), 93);
    EXPECT_TRUE(m_listener.heard.empty());
    m_states.Tick();
    EXPECT_EQ(m_states.GetState(id), CTechnologyStates::StateResearched);
    EXPECT_TRUE(m_states.GetAutomaticList().empty());
    EXPECT_EQ(m_states.GetProgressPercent(id), 100);
    const std::vector<std::vector<uint32_t>> once = {{0, 1, 44, id}};
    EXPECT_EQ(m_listener.heard, once);
    EXPECT_EQ(m_services.researched, (std::vector<std::pair<int, uint32_t>>{{1, id}}));
    // Both ways of advancing are tried on the finished technology. Neither may bring a second
    // signal or a second entry in the services' list.
    m_states.Tick();
    m_states.AddProgress(id, 5.0f);
    EXPECT_EQ(m_listener.heard, once);
    EXPECT_EQ(m_services.researched.size(), 1u);
}

// A time of 0.0005 s becomes 0 whole milliseconds, so a percentage of it would divide by zero.
// Such research reports 0 while it runs and 100 once researched.
TEST_F(TechnologyStates, ProgressIsFiftyHalfwayAndZeroForTinyTimes) {
    const uint32_t slow = AddTechnology(0, 2.0f);
    const uint32_t tiny = AddTechnology(0, 0.0005f);
    // Keeps Tick from advancing it; otherwise it would not still be in research after the ten
    // turns.
    Technology(tiny).automaticResearch = false;
    Init();
    EXPECT_EQ(m_states.GetProgressPercent(slow), 0);
    m_states.StartResearch(slow, 0);
    m_states.StartResearch(tiny, 0);
    for (int turn = 0; turn < 10; ++turn)
        m_states.Tick();
    // Ten ticks are 1000 of 2000 ms.
    EXPECT_EQ(m_states.GetProgressPercent(slow), 50);
    EXPECT_EQ(m_states.GetState(tiny), CTechnologyStates::StateInResearch);
    EXPECT_EQ(m_states.GetProgressPercent(tiny), 0);
    m_states.AddProgress(tiny, 0.0f);  // elapsed 0 reaches a research time of 0 ms
    EXPECT_EQ(m_states.GetProgressPercent(tiny), 100);
}

// Research without the automatic flag stays off the list that Tick walks and advances by
// AddProgress alone. 2.5 s and 0.5 s reach the 3 s exactly; the two further calls arrive after
// completion and must stay silent.
TEST_F(TechnologyStates, WorkProgressCompletesWithTheBuildingAndNotifiesOnlyWhenTheStateTurns) {
    const uint32_t id = AddTechnology(0, 3.0f);
    Technology(id).automaticResearch = false;
    Init();
    m_states.StartResearch(id, 12);
    EXPECT_TRUE(m_states.GetAutomaticList().empty());
    m_states.Tick();
    EXPECT_EQ(m_states.GetEntry(id)->elapsed, 0);  // only work advances it
    m_states.AddProgress(id, 2.5f);
    EXPECT_TRUE(m_listener.heard.empty());
    m_states.AddProgress(id, 0.5f);
    m_states.AddProgress(id, 1.0f);
    m_states.AddProgress(id, 1.0f);
    EXPECT_EQ(m_listener.heard, (std::vector<std::vector<uint32_t>>{{0, 1, 12, id}}));
    EXPECT_EQ(m_services.researched.size(), 1u);
}

// Forcing completion has to take the technology off the automatic list as well. The 20 ticks are
// 2000 ms, twice the research time, so an entry left behind would have had time to finish again.
TEST_F(TechnologyStates, SetResearchedDuringAutomaticResearchNotifiesOnceAndLeavesTheList) {
    const uint32_t id = AddTechnology(0, 1.0f);
    Init();
    m_states.StartResearch(id, 9);
    m_states.SetResearched(id);
    EXPECT_EQ(m_states.GetEntry(id)->entity, 0u);
    for (int turn = 0; turn < 20; ++turn)
        m_states.Tick();
    EXPECT_TRUE(m_states.GetAutomaticList().empty());
    // The entity is 0 rather than 9, because SetResearched clears it before the signal goes out.
    EXPECT_EQ(m_listener.heard, (std::vector<std::vector<uint32_t>>{{0, 1, 0, id}}));
    EXPECT_EQ(m_services.researched.size(), 1u);
}

// The refund does not shrink with progress: after 60 ticks, 6 of 10 seconds are done, and the full
// 40 wood and 5 iron still return.
TEST_F(TechnologyStates, CancelRefundsTheWholeCostAndReturnsToResearchable) {
    const uint32_t id = AddTechnology(0, 10.0f);
    Technology(id).resourceCosts.Set(GGL::GoodWood, 40.0f);
    Technology(id).resourceCosts.Set(GGL::GoodIron, 5.0f);
    Goods().Set(GGL::GoodWood, 30.0f);
    Goods().Set(GGL::GoodWoodRaw, 20.0f);
    Goods().Set(GGL::GoodIron, 5.0f);
    Init();
    m_states.StartResearch(id, 3);
    // Wood can be paid from the raw stock too. With `true` the amount includes it: 30 + 20 - 40 =
    // 10, though the wood alone would not have covered the cost.
    EXPECT_EQ(Goods().GetAmount(GGL::GoodWood, true), 10.0f);
    for (int turn = 0; turn < 60; ++turn)
        m_states.Tick();
    m_states.CancelResearch(id);
    EXPECT_EQ(m_states.GetState(id), CTechnologyStates::StateResearchable);
    EXPECT_EQ(m_states.GetEntry(id)->entity, 0u);
    EXPECT_TRUE(m_states.GetAutomaticList().empty());
    EXPECT_EQ(Goods().GetAmount(GGL::GoodWood, true), 50.0f);
    EXPECT_EQ(Goods().Get(GGL::GoodIron), 5.0f);
    // Nothing was paid for a researchable or a researched one: nothing comes back.
    m_states.CancelResearch(id);
    EXPECT_EQ(Goods().GetAmount(GGL::GoodWood, true), 50.0f);
    // A researched technology was paid for in the usual course, but cancelling must neither undo
    // it nor give goods back.
    m_states.SetResearched(id);
    m_states.CancelResearch(id);
    EXPECT_EQ(m_states.GetState(id), CTechnologyStates::StateResearched);
    EXPECT_EQ(Goods().GetAmount(GGL::GoodWood, true), 50.0f);
}

// StartResearch needs three things: enough goods, met conditions and the researchable state. Each
// is missing once here while the other two are given, and the gold shows that a refused start
// takes nothing.
TEST_F(TechnologyStates, UnaffordableOrUnmetResearchCostsNothing) {
    const uint32_t needed = AddTechnology();
    const uint32_t id = AddTechnology();
    Technology(id).resourceCosts.Set(GGL::GoodGold, 10.0f);
    Technology(id).conditions.tecConditions = {{needed, 0}};
    Goods().Set(GGL::GoodGold, 9.0f);
    Init();
    EXPECT_FALSE(m_states.CanAfford(id));
    m_states.SetResearched(needed);
    m_states.StartResearch(id, 0);  // too poor
    EXPECT_EQ(m_states.GetState(id), CTechnologyStates::StateResearchable);
    EXPECT_EQ(Goods().Get(GGL::GoodGold), 9.0f);

    Goods().Set(GGL::GoodGold, 10.0f);
    // Takes the needed technology back, so that the conditions fail while the gold is now
    // sufficient.
    m_states.SetState(needed, CTechnologyStates::StateResearchable);
    // Affording looks at the goods alone; the unmet conditions do not matter to it.
    EXPECT_TRUE(m_states.CanAfford(id));
    m_states.StartResearch(id, 0);  // conditions not met
    EXPECT_EQ(m_states.GetState(id), CTechnologyStates::StateResearchable);
    EXPECT_EQ(Goods().Get(GGL::GoodGold), 10.0f);
    EXPECT_TRUE(m_states.GetAutomaticList().empty());

    m_states.SetResearched(needed);
    m_states.StartResearch(id, 0);
    EXPECT_EQ(m_states.GetState(id), CTechnologyStates::StateInResearch);
    EXPECT_EQ(Goods().Get(GGL::GoodGold), 0.0f);
    // Refills the gold so that a second payment would show. At 0 the start would be refused for
    // lack of gold and prove nothing.
    Goods().Set(GGL::GoodGold, 10.0f);
    m_states.StartResearch(id, 0);  // in research already: not paid twice
    EXPECT_EQ(Goods().Get(GGL::GoodGold), 10.0f);
    EXPECT_EQ(m_states.GetAutomaticList().size(), 1u);
}

TEST_F(TechnologyStates, GuiStateOfAResearchableTechnologyWithFailingConditions) {
    // tested needs base and a tower; base needs root. The pre-condition
    // predicate asks whether the technologies tested names could be researched.
    const uint32_t root = AddTechnology();
    const uint32_t base = AddTechnology();
    const uint32_t tested = AddTechnology();
    Technology(base).conditions.tecConditions = {{root, 0}};
    Technology(tested).conditions.tecConditions = {{base, 0}};
    Technology(tested).conditions.entityConditions = {{m_tower, 1}};
    Init();
    // Root is open but not researched, so base cannot be researched yet. Tested depends on base
    // and is therefore one step further away than base, whose own need, root, could be researched
    // at once.
    EXPECT_EQ(m_states.GetStateForGUI(tested), CTechnologyStates::StateNotAvailable);  // 5
    EXPECT_EQ(m_states.GetStateForGUI(base), CTechnologyStates::StatePreconditionsMet);  // 1
    m_states.SetResearched(root);
    // Base can be researched now, which lifts tested by one step although neither base nor the
    // tower is there.
    EXPECT_EQ(m_states.GetStateForGUI(tested), CTechnologyStates::StatePreconditionsMet);
    EXPECT_EQ(m_states.GetStateForGUI(base), CTechnologyStates::StateResearchable);
    m_states.SetResearched(base);
    EXPECT_EQ(m_states.GetStateForGUI(tested), CTechnologyStates::StatePreconditionsMet);  // no tower yet
    Create(m_tower, 1);
    EXPECT_EQ(m_states.GetStateForGUI(tested), CTechnologyStates::StateResearchable);
    EXPECT_EQ(m_states.GetStateForGUI(base), CTechnologyStates::StateResearched);
    // Only a researchable technology is refined by its conditions. Another stored state is passed
    // on as it is, even a number like 7.
    m_states.SetState(tested, 7);
    EXPECT_EQ(m_states.GetStateForGUI(tested), 7u);
}

// Id 0 means no technology, and with one technology added the count is 2, which leaves 1 as the
// sole valid id. The bad ids include the first one past the end and the largest uint32_t, where
// index arithmetic could wrap.
TEST_F(TechnologyStates, IdsOutsideOneToCountMinusOneChangeNothing) {
    const uint32_t id = AddTechnology();
    Technology(id).resourceCosts.Set(GGL::GoodGold, 1.0f);
    // Enough gold for the cost, so a payment made for a bad id would show at the end.
    Goods().Set(GGL::GoodGold, 100.0f);
    Init();
    const std::vector<CTechnologyStates::SEntry> before = m_states.GetEntries();
    for (uint32_t bad : {0u, 2u, 3u, 1000u, 0xFFFFFFFFu}) {
        m_states.StartResearch(bad, 1);
        m_states.CancelResearch(bad);
        EXPECT_FALSE(m_states.AddTime(bad, 100000));
        m_states.AddProgress(bad, 100.0f);
        m_states.SetResearched(bad);
        m_states.OnResearched(bad, 1);
        m_states.SetState(bad, 4);
        EXPECT_EQ(m_states.GetProgressPercent(bad), 0) << bad;
        EXPECT_FALSE(m_states.CanAfford(bad)) << bad;
        EXPECT_FALSE(m_states.CheckConditions(bad, GGL::CTechConditionPredicate())) << bad;
        EXPECT_FALSE(m_states.CheckTecConditions(bad, GGL::CPreConditionPredicate())) << bad;
        EXPECT_EQ(m_states.GetStateForGUI(bad), 0u) << bad;
        EXPECT_EQ(m_states.GetState(bad), 0u) << bad;
        EXPECT_EQ(m_states.GetEntry(bad), nullptr) << bad;
    }
    EXPECT_EQ(m_states.GetEntries().size(), before.size());
    EXPECT_EQ(m_states.GetState(id), CTechnologyStates::StateResearchable);
    EXPECT_EQ(Goods().Get(GGL::GoodGold), 100.0f);
    EXPECT_TRUE(m_listener.heard.empty());
    EXPECT_TRUE(m_services.researched.empty());

    // Entries made before a technology was added do not reach it either.
    const uint32_t later = AddTechnology();
    m_states.SetResearched(later);
    EXPECT_EQ(m_states.GetState(later), 0u);
    EXPECT_TRUE(m_listener.heard.empty());
}

// The checksum starts at 0xFFFFFFFF and takes in the four bytes of each entry's state, lowest byte
// first. Entry 0 takes part, so two technologies give three rounds. Elapsed time, start time and
// entity are not part of it.
TEST_F(TechnologyStates, DigestRunsOverEveryEntryState) {
    AddTechnology();
    AddTechnology();
    Init();
    uint32_t expected = 0xFFFFFFFF;
    const uint8_t researchable[4] = {2, 0, 0, 0};
    for (int i = 0; i < 3; ++i)
        QN::CRC32Update(expected, researchable, 4);
    EXPECT_EQ(m_states.GetDigest(), expected);
    m_states.SetResearched(2);
    EXPECT_NE(m_states.GetDigest(), expected);
}

// Saves one technology in research and one researched, then reads them into an object that was not
// initialized, so what it knows has to come from the field table.
TEST_F(TechnologyStates, SavedFieldsComeBackAndALoadedListIsWalkedSafely) {
    const uint32_t a = AddTechnology(0, 5.0f);
    const uint32_t b = AddTechnology(0, 5.0f);
    Init(6);
    // Set before the start because StartResearch stores 3 * 100 = 300 ms as the start time; the
    // one tick after it gives the 100 ms elapsed.
    m_services.turn = 3;
    m_states.StartResearch(b, 17);
    m_states.Tick();
    m_states.SetResearched(a);

    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::IXmlSerializer> xml(QN::CXmlSerializer::Create(false));
    xml->SerializeStruct(&stream, &m_states, CTechnologyStates::GetFieldTable(), "TechnologyStates");
    // Writing leaves the position at the end of the data, so reading has to begin with a rewind.
    stream.SetPosition(0);
    CTechnologyStates loaded;
    ASSERT_TRUE(xml->DeserializeStruct(&stream, &loaded, CTechnologyStates::GetFieldTable()));
    EXPECT_EQ(loaded.GetPlayerID(), 6);
    ASSERT_EQ(loaded.GetEntries().size(), 3u);
    EXPECT_EQ(loaded.GetState(a), CTechnologyStates::StateResearched);
    const CTechnologyStates::SEntry* entry = loaded.GetEntry(b);
    EXPECT_EQ(entry->state, CTechnologyStates::StateInResearch);
    EXPECT_EQ(entry->elapsed, 100);
    EXPECT_EQ(entry->startTime, 300u);
    EXPECT_EQ(entry->entity, 17u);
    EXPECT_EQ(loaded.GetAutomaticList(), std::vector<uint32_t>{b});
    EXPECT_EQ(loaded.GetDigest(), m_states.GetDigest());

    // A damaged save naming technologies that do not exist: they leave the list unheard.
    const std::string text = "<root><PlayerID>2</PlayerID><TechnologyInProcess>0</TechnologyInProcess>"
                             "<TechnologyInProcess>9</TechnologyInProcess></root>";
    QN::CMemoryStream damaged;
    damaged.Write(text.data(), static_cast<uint32_t>(text.size()));
    damaged.SetPosition(0);
    // The damaged text has no entries at all, so both 0 and 9 point outside the vector when Tick
    // walks the list.
    CTechnologyStates odd;
    ASSERT_TRUE(xml->DeserializeStruct(&damaged, &odd, CTechnologyStates::GetFieldTable()));
    CListener listener;
    odd.Researched.Connect(&listener, &CListener::OnResearched);
    odd.Tick();
    EXPECT_TRUE(odd.GetAutomaticList().empty());
    EXPECT_TRUE(listener.heard.empty());
}

// Checks the game's own services instead of the fake ones. The last argument is a limit at which
// counting may stop: five huts with a limit of 3 give 3, while huts and house with a limit of 10
// give all 6.
TEST_F(TechnologyStates, GameServicesCountReadyEntitiesUpToEnough) {
    for (int i = 0; i < 5; ++i)
        Create(m_hut, 4);
    Create(m_house, 4);
    GGL::CGameTechnologyServices game;
    EXPECT_EQ(game.CountReadyEntities(4, {m_hut}, 3), 3);
    EXPECT_EQ(game.CountReadyEntities(4, {m_hut, m_house}, 10), 6);
    EXPECT_EQ(game.CountReadyEntities(4, {m_tower}, 1), 0);
    EXPECT_EQ(game.CountReadyEntities(5, {m_hut}, 1), 0);
    EXPECT_EQ(game.CountReadyEntities(4, {m_hut}, 0), 0);
    // Without a game logic the turn number is 0, but a turn still has its 100 ms, so times can be
    // computed.
    EXPECT_EQ(game.GetCurrentTurn(), 0u);
    EXPECT_EQ(game.GetTurnMilliseconds(), 100);
    EXPECT_EQ(game.GetTechnology(1), nullptr);  // no game logic
    EXPECT_EQ(game.GetTechnologyCount(), 0u);
}

}  // namespace

namespace {

// The states' entries as one comparable text.
std::string Describe(const CTechnologyStates& states) {
    // Adds what the digest leaves out, namely elapsed time, start time and entity, and then the
    // automatic list in its order, for example "a1a2".
    std::string text;
    for (const CTechnologyStates::SEntry& entry : states.GetEntries())
        text += std::to_string(entry.state) + "/" + std::to_string(entry.elapsed) + "/" +
                std::to_string(entry.startTime) + "/" + std::to_string(entry.entity) + " ";
    for (uint32_t id : states.GetAutomaticList())
        text += "a" + std::to_string(id);
    return text;
}

// Turns 1-120 of a player that starts, works on, cancels and sets research;
// with `saveAt`, the states are saved after that turn and the run goes on
// with the loaded copy. Answers the digest and entries after every turn.
std::vector<std::string> ScriptedRun(TechnologyTest::CFakeTechnologyServices& services, uint32_t saveAt) {
    // Sets the gold anew, so each run begins with the same funds whatever an earlier run spent.
    services.resources[2].Set(GGL::GoodGold, 1000.0f);
    auto states = std::make_unique<CTechnologyStates>();
    states->Initialize(2);
    std::vector<std::string> turns;
    for (uint32_t turn = 1; turn <= 120; ++turn) {
        // Has to come before the commands, because StartResearch reads the turn for the start
        // time.
        services.turn = turn;
        if (turn == 3)
            states->StartResearch(1, 5);
        if (turn == 4)
            states->StartResearch(2, 6);
        if (turn == 10)
            states->StartResearch(3, 7);
        // Work comes in portions of 0.35 s, and nine of them cover the 3 s of technology 3. Turn 7
        // falls before its start in turn 10.
        if (turn % 7 == 0)
            states->AddProgress(3, 0.35f);
        if (turn == 30)
            states->CancelResearch(2);
        if (turn == 31)
            states->StartResearch(2, 8);
        if (turn == 90)
            states->SetResearched(4);
        // Ticks after the commands, so research gains its first 100 ms in the turn it starts.
        // Technology 1, with 2 s, starts in turn 3 and is done after the tick of turn 22.
        states->Tick();
        turns.push_back(std::to_string(states->GetDigest()) + " " + Describe(*states));
        // Turns begin at 1, so a `saveAt` of 0 means a run without a save.
        if (turn == saveAt) {
            QN::CMemoryStream stream;
            QN::TReleasePtr<QN::IXmlSerializer> xml(QN::CXmlSerializer::Create(false));
            xml->SerializeStruct(&stream, states.get(), CTechnologyStates::GetFieldTable(), "TechnologyStates");
            stream.SetPosition(0);
            // The old object is dropped before loading, so the remaining turns rest on the saved
            // fields alone.
            states = std::make_unique<CTechnologyStates>();
            EXPECT_TRUE(xml->DeserializeStruct(&stream, states.get(), CTechnologyStates::GetFieldTable()));
        }
    }
    return turns;
}

}  // namespace

// Runs the script three times. The histories must match turn by turn, and so must the completions
// told to the services, so a load may neither repeat nor lose one.
TEST_F(TechnologyStates, SameCommandsGiveTheSameStatesTwiceAndAcrossASave) {
    for (float seconds : {2.0f, 5.5f, 3.0f, 1.0f})
        AddTechnology(0, seconds);
    Technology(1).resourceCosts.Set(GGL::GoodGold, 100.0f);
    Technology(2).resourceCosts.Set(GGL::GoodGold, 50.0f);
    Technology(3).automaticResearch = false;
    const std::vector<std::string> first = ScriptedRun(m_services, 0);
    m_services.researched.clear();
    const std::vector<std::string> second = ScriptedRun(m_services, 0);
    EXPECT_EQ(first, second);
    const auto researchedStraight = m_services.researched;
    m_services.researched.clear();
    // After turn 50 technology 1 is finished, 2 and 3 are in research and 4 is untouched, so the
    // save covers all these situations.
    EXPECT_EQ(ScriptedRun(m_services, 50), first);
    EXPECT_EQ(m_services.researched, researchedStraight);
    // One completion per technology: cancelling and restarting technology 2 does not add another.
    EXPECT_EQ(researchedStraight.size(), 4u);
}
