/*
 * Drives the manager's selection, player control, event handling and command sending on the game
 * fixture. Tests put entities into the fake logic, call the manager or post global events, and
 * read the result from the selection, the view, the script's noted calls or the command sink.
 * Soldiers are in the selection as visual markers beside their leader: GetCount includes them,
 * GetSelectedEntities does not. In SelectEntity the second argument starts a new selection, and
 * the third lets a selected entity be taken out again.
 */
#include "GuiGameFixture.h"

#include "core/StringTable.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GlobalEventPoster.h"

namespace GuiGameTest {
namespace {

using GGUI::CManager;

// Gives either the marker entries or the real ones, in selection order, so soldiers can be checked
// apart from their leaders.
std::vector<uint32_t> Entries(GGUI::CEntitySelection& selection, bool markers) {
    std::vector<uint32_t> ids;
    for (const auto& entry : selection.GetEntries()) {
        if (entry.IsVisualMarker == markers)
            ids.push_back(entry.EntityID);
    }
    return ids;
}

class ManagerTest : public CGuiGameTest {};

TEST_F(ManagerTest, ATwentyFifthUnitDropsTheLowestPriorityOneAddedLast) {
    std::vector<uint32_t> serfs;
    // 24 is the most the selection holds, so the next unit has to push one out or give way itself.
    for (int i = 0; i < 24; ++i) {
        serfs.push_back(Serf());
        ASSERT_TRUE(manager->SelectEntity(serfs.back(), false, false));
    }
    // A plain unit has a lower priority than a serf: it gives way itself.
    const uint32_t plain = Unit(GGL::CategoryScout);
    manager->SelectEntity(plain, false, false);
    EXPECT_EQ(manager->GetSelectedEntities(), serfs);

    // A leader ranks above the serfs: the serf added last gives way; soldiers do not count.
    std::vector<uint32_t> soldiers;
    // Afterwards there are 30 entries: 24 that count towards the limit and six soldiers as
    // markers.
    const uint32_t leader = Leader(GGL::CategorySword, 6, &soldiers);
    EXPECT_TRUE(manager->SelectEntity(leader, false, false));
    // The leader comes first by priority, followed by the first 23 serfs.
    std::vector<uint32_t> expected{leader};
    expected.insert(expected.end(), serfs.begin(), serfs.end() - 1);
    EXPECT_EQ(manager->GetSelectedEntities(), expected);
    EXPECT_EQ(Entries(manager->GetSelection(), true), soldiers);
}

TEST_F(ManagerTest, TheSelectionIsOrderedByPriorityKeepingEqualOnesInOrder) {
    const uint32_t serf = Serf();
    const uint32_t bow = Leader(GGL::CategoryBow, 0);
    const uint32_t cavalry = Leader(GGL::CategoryCavalryHeavy, 0);
    SFakeEntity heroEntity;
    heroEntity.person = true;
    heroEntity.hero = true;
    heroEntity.categories = {GGL::CategoryHero, GGL::CategoryHero3};
    const uint32_t hero = logic.Add(heroEntity);
    const uint32_t otherSerf = Serf();
    // Added from low to high on the whole, so the order must come from the priorities. The two
    // serfs rank equal and keep the order in which they were added.
    for (uint32_t id : {serf, bow, cavalry, hero, otherSerf})
        manager->AddToSelection(id);
    EXPECT_EQ(manager->GetSelectedEntities(), (std::vector<uint32_t>{hero, cavalry, bow, serf, otherSerf}));
}

TEST_F(ManagerTest, AWorkerAmongUnitsOrABuildingAmongPersonsChangesNothing) {
    const uint32_t unit = Unit();
    manager->SelectEntity(unit, true, false);
    EXPECT_FALSE(manager->SelectEntity(Worker(), false, false));
    EXPECT_FALSE(manager->SelectEntity(Building(), false, false));
    EXPECT_EQ(manager->GetSelectedEntities(), std::vector<uint32_t>{unit});

    // A building replaces a building; a unit replaces a worker.
    const uint32_t worker = Worker();
    // Starts a new selection with the worker alone. The next call only adds, yet the worker gives
    // way to the unit.
    manager->SelectEntity(worker, true, false);
    EXPECT_TRUE(manager->SelectEntity(unit, false, false));
    EXPECT_EQ(manager->GetSelectedEntities(), std::vector<uint32_t>{unit});
    const uint32_t first = Building();
    const uint32_t second = Building();
    manager->SelectEntity(first, true, false);
    EXPECT_TRUE(manager->SelectEntity(second, false, false));
    EXPECT_EQ(manager->GetSelectedEntities(), std::vector<uint32_t>{second});
}

TEST_F(ManagerTest, ShiftClickOnASelectedLeaderRemovesItWithItsSoldiers) {
    const uint32_t unit = Unit();
    const uint32_t leader = Leader(GGL::CategorySpear, 3);
    manager->SelectEntity(unit, true, false);
    manager->SelectEntity(leader, false, false);
    // Unit, leader and three soldiers make five entries.
    EXPECT_EQ(manager->GetSelection().GetCount(), 5u);
    // With the third argument set, the selected leader is taken out and its three markers go too,
    // which leaves one entry. The call still answers true.
    EXPECT_TRUE(manager->SelectEntity(leader, false, true));
    EXPECT_EQ(manager->GetSelection().GetCount(), 1u);
    EXPECT_EQ(manager->GetSelectedEntities(), std::vector<uint32_t>{unit});
}

TEST_F(ManagerTest, PurgingDropsGoneEntitiesAndAddsSoldiersALeaderGained) {
    const uint32_t unit = Unit();
    const uint32_t leader = Leader(GGL::CategorySword, 1);
    manager->SelectEntity(unit, true, false);
    manager->SelectEntity(leader, false, false);
    SFakeEntity recruit;
    recruit.person = true;
    recruit.soldier = true;
    recruit.leaderId = leader;
    // The recruit joins after the leader was selected, so the selection does not know it until the
    // purge.
    const uint32_t soldier = logic.Add(recruit);
    logic.Get(leader).soldiers.push_back(soldier);
    logic.Remove(unit);
    // Drops the calls noted while the selection was built, so that only those of the purge are
    // compared.
    TakeCalls();
    manager->PurgeSelection();
    EXPECT_EQ(manager->GetSelectedEntities(), std::vector<uint32_t>{leader});
    EXPECT_TRUE(manager->GetSelection().Contains(soldier));
    // One purge reports two changes here, with one entity gone and one soldier gained.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SelectionChanged", "SelectionChanged"}));
    EXPECT_GT(view.selectionLists, 0);
}

TEST_F(ManagerTest, AnIdChangeKeepsTheSelectionAndTellsTheScript) {
    const uint32_t unit = Unit();
    manager->SelectEntity(unit, true, false);
    Handler().SetState(0x816584DD);  // a command state stays on an id change
    TakeCalls();
    // The logic already knows the entity as 77 when the event arrives, so the new id can be looked
    // up.
    logic.Renumber(unit, 77);
    EGL::CNetEvent2Entities exchanged(0x13004);
    exchanged.entityId1 = unit;
    exchanged.entityId2 = 77;
    EGL::CGlobalEventPoster::GetInstance().Post(exchanged);
    EXPECT_EQ(manager->GetSelectedEntities(), std::vector<uint32_t>{77});
    // The script hears of the changed selection before it hears of the new id.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SelectionChanged", "EntityIDChanged " + std::to_string(unit) + " 77"}));
    // Gives the handler a frame in which it could leave the state; the command must still be
    // active after it.
    Frame();
    EXPECT_STREQ(StateName(), "AttackCommand");

    // A destroyed entity leaves the selection, which cancels the command state.
    EGL::CNetEventEntityID destroyed(0x13011);
    // The entity is still in the fake logic; the event alone is enough to take it out of the
    // selection.
    destroyed.entityId = 77;
    EGL::CGlobalEventPoster::GetInstance().Post(destroyed);
    EXPECT_TRUE(manager->GetSelection().IsEmpty());
    Frame();
    EXPECT_STREQ(StateName(), "Selection");
}

TEST_F(ManagerTest, ASoldierClickedWithLeaderLookupSelectsItsLeaderOrNothing) {
    std::vector<uint32_t> soldiers;
    const uint32_t leader = Leader(GGL::CategorySword, 2, &soldiers);
    EXPECT_EQ(manager->GetSelectableEntity(soldiers[0], true), leader);
    // Without the lookup a soldier is not selectable on its own, and the answer is 0.
    EXPECT_EQ(manager->GetSelectableEntity(soldiers[0], false), 0u);
    // The lookup does not fall back to the soldier when its leader cannot be selected.
    logic.GetEntity(leader)->SetUserSelectable(false);
    EXPECT_EQ(manager->GetSelectableEntity(soldiers[0], true), 0u);
}

TEST_F(ManagerTest, OnlyLivingSelectableEntitiesOfControlledPlayersAreSelectable) {
    const uint32_t own = Unit(GGL::CategorySerf);
    logic.Get(own).serf = true;
    const uint32_t foreign = Unit(GGL::CategorySerf, 3);
    // Serf() takes no player, so a foreign serf is made with Unit and gets its flag by hand.
    logic.Get(foreign).serf = true;
    EXPECT_EQ(manager->GetSelectableEntity(own, true), own);
    EXPECT_EQ(manager->GetSelectableEntity(foreign, true), 0u);
    manager->SetPlayerControlFlag(3, true);
    EXPECT_EQ(manager->GetSelectableEntity(foreign, true), foreign);
    // An entity without health is refused even though the logic still has it.
    logic.Get(own).health = 0;
    EXPECT_EQ(manager->GetSelectableEntity(own, true), 0u);

    SFakeEntity site;
    site.site = true;
    const uint32_t building = Building();
    // A construction site answers with the id of its building, not its own.
    site.buildingOf = building;
    EXPECT_EQ(manager->GetSelectableEntity(logic.Add(site), false), building);
    // Neither 0 nor an id the logic does not know leads to an entity; both answer 0.
    EXPECT_EQ(manager->GetSelectableEntity(0, false), 0u);
    EXPECT_EQ(manager->GetSelectableEntity(999, false), 0u);
}

TEST_F(ManagerTest, TheControlledPlayerIsTheOnlyOneControlledAndTheViewingPlayer) {
    // An extra player under control, to show that SetControlledPlayer clears such flags.
    manager->SetPlayerControlFlag(4, true);
    manager->SetControlledPlayer(2);
    EXPECT_EQ(manager->GetControlledPlayer(), 2);
    EXPECT_EQ(view.viewingPlayer, 2);
    EXPECT_FALSE(manager->IsPlayerControlled(4));
    EXPECT_TRUE(manager->IsPlayerControlled(2));
    // The flag of the controlled player cannot be taken away.
    manager->SetPlayerControlFlag(2, false);
    EXPECT_TRUE(manager->IsPlayerControlled(2));
    // Numbers that are no player are ignored by both setters; player 2 is still the controlled one
    // after the loop.
    for (int bad : {0, 9, -1}) {
        manager->SetControlledPlayer(bad);
        manager->SetPlayerControlFlag(bad, true);
        EXPECT_FALSE(manager->IsPlayerControlled(bad));
    }
    EXPECT_EQ(manager->GetControlledPlayer(), 2);
}

struct SClassifyCase {
    const char* name;
    std::vector<char> kinds;  // u unit, w worker, b building, o other
    // 1 for one unit, 2 for several units, 3 for one worker, 4 for one building. Everything else
    // gives -1: nothing selected, mixed kinds, other entities, and more than one worker or
    // building.
    int32_t expected;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ClassifyTest : public CGuiGameTest, public ::testing::WithParamInterface<SClassifyCase> {};

TEST_P(ClassifyTest, ClassifiesTheSelectedEntities) {
    for (char kind : GetParam().kinds) {
        uint32_t id = 0;
        if (kind == 'u')
            id = Unit();
        else if (kind == 'w')
            id = Worker();
        else if (kind == 'b')
            id = Building();
        else
            id = logic.Add(SFakeEntity{});
        // Adds straight to the selection, because SelectEntity would refuse mixtures such as a
        // unit with a worker.
        manager->GetSelection().Add(id);
    }
    EXPECT_EQ(manager->ClassifySelection(), GetParam().expected);
}

const SClassifyCase ClassifyCases[] = {
    {"Empty", {}, -1},
    {"OneUnit", {'u'}, 1},
    {"SeveralUnits", {'u', 'u'}, 2},
    {"OneWorker", {'w'}, 3},
    {"SeveralWorkers", {'w', 'w'}, -1},
    {"OneBuilding", {'b'}, 4},
    {"SeveralBuildings", {'b', 'b'}, -1},
    {"UnitAndWorker", {'u', 'w'}, -1},
    {"UnitAndBuilding", {'u', 'b'}, -1},
    {"SomethingElse", {'o'}, -1},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ClassifyTest, ::testing::ValuesIn(ClassifyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerTest, BattlesMarkTheMiniMapForTheControlledPlayerAndItsAllies) {
    // Makes player 3 an ally of the controlled player 1.
    logic.SetFriendly(3, 1);
    const struct {
        int32_t first;
        int32_t second;
    } battles[] = {{1, 2}, {2, 1}, {4, 3}, {4, 5}};
    for (const auto& battle : battles)
        EGL::CGlobalEventPoster::GetInstance().Post(
            GGL::CFeedbackEventBattling(0x13005, battle.first, 0, {100.0f, 200.0f}, battle.second));
    // A battle of player 1 gives signal 0 whichever side it is named on, and one of its ally 3
    // gives signal 1. Players 4 and 5 do not concern player 1, so four battles leave three
    // signals.
    EXPECT_EQ(view.signals, (std::vector<int32_t>{0, 0, 1}));
}

// String-table texts are formats from the data: checked before use.
class CFakeTexts final : public EGUIX::IStringTableAccess {
public:
    const char* GetText(const char* key) override {
        const auto found = texts.find(key);
        return found == texts.end() ? nullptr : found->second.c_str();
    }
    std::map<std::string, std::string> texts;
};

TEST_F(ManagerTest, GoodsBetweenAlliesBecomeNotesThroughTheCheckedFormatter) {
    CFakeTexts texts;
    texts.texts["InGameMessages/Note_SendResourcesToAlly"] = "You sent %d %s.";
    // These placeholders do not fit a number and a name, and in printf %n writes to memory. The
    // formatter must leave such a text as it is and append the values, as the last check shows.
    texts.texts["InGameMessages/Note_ReceivedResourceFromAlly"] = "Received %s %n%s";
    EGUIX::SetStringTableAccess(&texts);
    const auto post = [](uint32_t id, int32_t player) {
        EGL::CNetEventPlayerIDGoodTypeAndInteger goods(id);
        goods.playerId = player;
        goods.goodType = 2;
        goods.value = 40;
        EGL::CGlobalEventPoster::GetInstance().Post(goods);
    };
    post(0x13014, 1);
    post(0x13015, 1);
    post(0x13015, 2);  // another player's goods are no note here
    // Comes before the first ASSERT, which could leave the test while the global access still
    // points at the local texts.
    EGUIX::SetStringTableAccess(nullptr);
    ASSERT_EQ(view.notes.size(), 2u);
    EXPECT_EQ(view.notes[0].first, "You sent 40 Clay.");
    EXPECT_EQ(view.notes[0].second, 15.0f);
    EXPECT_EQ(view.notes[1].first, "Received %s %n%s 40 Clay");
}

TEST_F(ManagerTest, AMiniMapClickAimsAPositionStateOrMovesTheCamera) {
    manager->OnMiniMapClick(0.0f, 0.0f);
    manager->OnMiniMapClick(300.0f, 400.0f);
    // The click at the origin does nothing, so only the second one moved the camera.
    ASSERT_EQ(view.lookedAt.size(), 1u);
    EXPECT_EQ(view.lookedAt[0].x, 300.0f);

    const uint32_t unit = Unit();
    manager->SelectEntity(unit, true, false);
    Handler().SetState(0x10BEA906);  // attack move
    manager->OnMiniMapClick(300.0f, 400.0f);
    // With a state that takes a position, the same click becomes a command at that position.
    ASSERT_EQ(sink.posted.size(), 1u);
    EXPECT_EQ(sink.posted[0].eventId, 0x1101Fu);
    EXPECT_EQ(sink.posted[0].positions[0].x, 300.0f);
    // Still the one look from before: a click that aims does not move the camera too.
    EXPECT_EQ(view.lookedAt.size(), 1u);
}

TEST_F(ManagerTest, InitAndShutdownActOnceAndTheModuleCallsNeedAManager) {
    GGUI::SInitRecord record;
    // With a manager in place a further Init answers false and leaves the GUI initialized.
    EXPECT_FALSE(GGUI::Init(record));
    EXPECT_TRUE(GGUI::IsInitialized());
    EXPECT_TRUE(GGUI::Shutdown());
    EXPECT_FALSE(GGUI::Shutdown());
    EXPECT_FALSE(GGUI::IsInitialized());
    EXPECT_EQ(CManager::GetExisting(), nullptr);
    // Without a manager these calls do nothing, and Save and Load answer true even for a path that
    // does not exist.
    GGUI::Update(0.1f);
    GGUI::OnEvent(QN::CEvent(1));
    EXPECT_TRUE(GGUI::Save("/nonexistent"));
    EXPECT_TRUE(GGUI::Load("/nonexistent"));
    // The fixture's tear-down finds it shut down.
    record.engineInterface = &logic;
    record.guiInterface = &logic;
    // The two interfaces are enough for Init; this record has neither a command sink nor a script
    // state.
    ASSERT_TRUE(GGUI::Init(record));
    // The old pointer went stale with the Shutdown above.
    manager = CManager::GetExisting();
}

TEST_F(ManagerTest, ACommandIsSentForTheActorsOwnerOnlyWhenThatPlayerIsControlled) {
    const uint32_t own = Unit();
    const uint32_t second = Unit(GGL::CategorySerf, 2);
    EGL::CNetEventEntityAndPosArray walk(0x11002);
    walk.entityId = second;
    // Player 2 owns the walking entity but is not controlled, so the command goes out for the
    // controlled player 1.
    EXPECT_EQ(manager->GetSenderOf(walk), 1);
    manager->SetPlayerControlFlag(2, true);
    EXPECT_EQ(manager->GetSenderOf(walk), 2);
    EGL::CNetEvent2Entities attack(0x11012);
    attack.entityId1 = own;
    attack.entityId2 = second;
    // The first entity is the actor and decides the sender; the target's owner does not matter,
    // although player 2 is controlled by now.
    EXPECT_EQ(manager->GetSenderOf(attack), 1);
    // A plain event carries no entity, even with the id of a walk command, so the controlled
    // player sends it.
    EXPECT_EQ(manager->GetSenderOf(QN::CEvent(0x11002)), 1);
    manager->SetControlledPlayer(3);
    // Controlling player 3 cleared the flag of player 2, so the walk no longer goes out for its
    // owner.
    EXPECT_EQ(manager->GetSenderOf(walk), 3);
}

TEST_F(ManagerTest, APostedCommandCarriesItsSender) {
    EGL::CNetEventEntityAndPosArray walk(0x11002);
    walk.entityId = Unit(GGL::CategorySerf, 2);
    // The same event is posted twice and only the control flag changes in between, so the senders
    // 1 and 2 are worked out at each post.
    manager->PostCommand(walk);
    manager->SetPlayerControlFlag(2, true);
    manager->PostCommand(walk);
    ASSERT_EQ(sink.posted.size(), 2u);
    EXPECT_EQ(sink.posted[0].sender, 1);
    EXPECT_EQ(sink.posted[1].sender, 2);
}

}  // namespace
}  // namespace GuiGameTest
