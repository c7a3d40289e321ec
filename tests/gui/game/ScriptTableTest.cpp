// The script table "GUI": its two lists and what their registrars put into a
// state, the selection rows, the rows that switch states, the commands each
// row sends (event, class and fields in order), the guards of the rows that
// send only for the right entity, the feedback that goes to the manager and
// not to the sink, the notes, and rows that do nothing without a manager.
#include "ScriptTableFixture.h"

#include "gui/game/EntityCommandStates.h"
#include "gui/game/scripting/GuiScriptLists.h"

#include "core/InputEvent.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/NetEvents.h"
#include "render/ext/PlayerColorTables.h"
#include "script/LuaFunctionEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using GuiGameTest::CScriptTableTest;

// Collects the linked rows in list order, from the head to the null that ends the list; a null
// head gives an empty vector.
std::vector<const EScr::CLuaFunctionEntry*> Rows(const EScr::CLuaFunctionEntry* head) {
    std::vector<const EScr::CLuaFunctionEntry*> rows;
    for (const EScr::CLuaFunctionEntry* row = head; row; row = row->next)
        rows.push_back(row);
    return rows;
}

// The names of the functions in the state's table "GUI".
std::set<std::string> GuiNames(EScr::CLuaState* L) {
    // The walk keeps Lua's stack rule: lua_next takes the key from the top and pushes the next
    // pair, so each round pops the value and leaves the key. The key's type is tested before
    // lua_tostring, because that call would turn a number key into a string in place and upset the
    // walk. The last pop removes whatever the global "GUI" gave, be it a table or nil; without a
    // table the set stays empty.
    std::set<std::string> names;
    lua_getglobal(L, "GUI");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (lua_isfunction(L, -1) && lua_type(L, -2) == LUA_TSTRING)
                names.insert(lua_tostring(L, -2));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return names;
}

const std::set<std::string> StatisticsRows = {"StatisticsWindow_SelectStatistics", "StatisticsWindow_ToggleTimeScale",
                                              "StatisticsWindow_PostGame_SetPlayerID"};

TEST(ScriptTableLists, TheGameListHoldsItsRowsTheFirstElevenWithoutTableAndTheMenuListTheStatistics) {
    const auto game = Rows(GGUI::GetGameGuiFunctionList());
    const auto menu = Rows(GGUI::GetMenuGuiFunctionList());
    // The size is compared with the constant and with a written number, so a row added together
    // with its constant still has to be confirmed here.
    ASSERT_EQ(game.size(), GGUI::GameGuiRowCount);
    EXPECT_EQ(game.size(), 137u);
    ASSERT_EQ(menu.size(), GGUI::MenuGuiRowCount);
    EXPECT_EQ(menu.size(), 3u);

    // Pushed at the head: the list runs from the last row of the table to the first.
    EXPECT_STREQ(game.back()->name, "GetMousePosition");
    EXPECT_STREQ(game.front()->name, "DestroyMinimapPulse");
    std::set<std::string> names;
    for (size_t i = 0; i < game.size(); ++i) {
        // With 137 rows the bound is 126: the indexes 126 to 136 are the first eleven rows of the
        // table, because the list runs backwards. They have a null table name, and the ones before
        // them say "GUI".
        const bool untabled = i >= game.size() - 11;
        EXPECT_EQ(game[i]->table == nullptr, untabled) << game[i]->name;
        if (!untabled)
            EXPECT_STREQ(game[i]->table, "GUI") << game[i]->name;
        EXPECT_NE(game[i]->function, nullptr) << game[i]->name;
        EXPECT_EQ(game[i]->description, nullptr) << game[i]->name;
        // The insertion reports false for a name already present, so two rows of the same name
        // fail here. The set is used again below for the menu's names.
        EXPECT_TRUE(names.insert(game[i]->name).second) << "twice: " << game[i]->name;
    }
    // Index 126 is the eleventh row from the start of the table and thus the last one without a
    // table name. A row inserted among the first eleven would shift it.
    EXPECT_STREQ(game[game.size() - 11]->name, "DeselectEntity");
    for (const auto* row : menu) {
        EXPECT_EQ(StatisticsRows.count(row->name), 1u) << row->name;
        // No name may stand in both lists: both are registered into the same table "GUI", where a
        // later function would replace an earlier one of the same name.
        EXPECT_EQ(names.count(row->name), 0u) << row->name;
    }
}

TEST(ScriptTableLists, TheMenuHoldsTheThreeStatisticsFunctionsAndAGameAllHundredForty) {
    EScr::CLuaState* menu = EScr::CreateLuaState(nullptr, false);
    { const CGGUIStaticScripting scripting(menu); }
    // The registrar object is already destroyed here, and the functions it put into the state must
    // still be there.
    EXPECT_EQ(GuiNames(menu), StatisticsRows);
    EScr::CloseLuaState(menu);

    EScr::CLuaState* game = EScr::CreateLuaState(nullptr, false);
    {
        // Both registrars fill the same state, and the second must add to the table and not start
        // a new one: 137 game rows and 3 statistics rows give the 140 names.
        const CGDScripting scripting(game);
        const CGGUIStaticScripting statistics(game);
    }
    const std::set<std::string> names = GuiNames(game);
    EXPECT_EQ(names.size(), 140u);
    // This row has no table name in the list, yet its function must be found in "GUI" like the
    // others.
    EXPECT_EQ(names.count("GetMousePosition"), 1u);
    EXPECT_EQ(names.count("StatisticsWindow_ToggleTimeScale"), 1u);
    EXPECT_EQ(names.count("LockVillageCenters"), 1u);
    EScr::CloseLuaState(game);

    // Without a state nothing is registered and nothing breaks.
    const CGDScripting none(nullptr);
    const CGGUIStaticScripting noMenu(nullptr);
    EXPECT_EQ(none.GetState(), nullptr);
}

TEST(ScriptTableLists, ScriptKindsMapToTheMinimapsSignalKinds) {
    // Each pair is a script kind and the signal kind expected for it. Kinds 0, 1 and 2 become 4, 2
    // and 3; the negative kind -1 and the large 1000 fall back to 0.
    const int32_t kinds[][2] = {{0, 4}, {1, 2}, {2, 3}, {3, 0}, {-1, 0}, {1000, 0}};
    for (const auto& [script, signal] : kinds)
        EXPECT_EQ(GGUI::MiniMapSignalKind(script), signal) << script;
}

TEST_F(CScriptTableTest, SelectedEntitiesAreTheLeadersWithoutTheirSoldiers) {
    const uint32_t a = Leader(GGL::CategorySword, 2);
    const uint32_t b = Leader(GGL::CategorySword, 3);
    const uint32_t c = Leader(GGL::CategorySword, 1);
    for (uint32_t leader : {a, b, c})
        manager->AddToSelection(leader);
    // The count is above 3 because the soldiers of the three leaders are in the selection too.
    // Without this check, the row could pass without having filtered anything.
    ASSERT_GT(manager->GetSelection().GetCount(), 3u);
    std::vector<double> selected = Results("GUI.GetSelectedEntities()");
    // Sorted since the test asks which leaders are answered, not in which order; the ids on the
    // other side are in the order of their creation.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<double>{double(a), double(b), double(c)}));
    EXPECT_EQ(Results("GUI.GetSelectedEntity()").size(), 1u);

    EXPECT_EQ(Run("GUI.ClearSelection()"), "");
    EXPECT_TRUE(Results("GUI.GetSelectedEntities()").empty());
    // An empty selection answers no value at all instead of a 0, so the result list is empty.
    EXPECT_TRUE(Results("GUI.GetSelectedEntity()").empty());
}

TEST_F(CScriptTableTest, SelectionRowsSelectWhatAClickWouldAndTellTheScripts) {
    std::vector<uint32_t> soldiers;
    const uint32_t leader = Leader(GGL::CategorySword, 2, &soldiers);
    const uint32_t serf = Serf();
    // Drops the calls recorded while the units were made, so the list below holds only what the
    // rows caused.
    TakeCalls();
    // A soldier stands for its leader.
    EXPECT_EQ(Run("GUI.SetSelectedEntity(" + std::to_string(soldiers[0]) + ")"), "");
    EXPECT_EQ(Results("GUI.GetSelectedEntities()"), std::vector<double>{double(leader)});
    EXPECT_EQ(Run("GUI.SelectEntity(" + std::to_string(serf) + ")"), "");
    EXPECT_EQ(Results("GUI.GetSelectedEntities()").size(), 2u);
    // Two rows ran and each changed the selection once, so the scripts are told twice.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SelectionChanged", "SelectionChanged"}));
    // Selecting again or deselecting what is not selected changes nothing.
    EXPECT_EQ(Run("GUI.SelectEntity(" + std::to_string(serf) + ") GUI.DeselectEntity(999)"), "");
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Run("GUI.DeselectEntity(" + std::to_string(serf) + ")"), "");
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SelectionChanged"});
    EXPECT_EQ(Results("GUI.GetSelectedEntities()"), std::vector<double>{double(leader)});
}

TEST_F(CScriptTableTest, PlayerRowsTellAndSetTheControlledPlayerAndTheScreenAndMouse) {
    EXPECT_EQ(Results("GUI.GetPlayerID()"), std::vector<double>{1});
    // The three calls run in turn: 3 is taken, while 0/0, which is not a number in Lua, and 9
    // leave the player as it is. The answer must therefore still be 3.
    Run("GUI.SetControlledPlayer(3) GUI.SetControlledPlayer(0/0) GUI.SetControlledPlayer(9)");
    EXPECT_EQ(Results("GUI.GetPlayerID()"), std::vector<double>{3});
    Run("GUI.SetPlayerControlFlag(5, 1)");
    EXPECT_TRUE(manager->IsPlayerControlled(5));
    view.screenWidth = 800;
    view.screenHeight = 600;
    EXPECT_EQ(Results("GUI.GetScreenSize()"), (std::vector<double>{800, 600}));
    // Without a hit under the mouse the map position is -1, -1.
    EXPECT_EQ(Results("GUI.Debug_GetMapPositionUnderMouse()"), (std::vector<double>{-1, -1}));
    // No colours published: black.
    EXPECT_EQ(Results("GUI.GetPlayerColor(1)"), (std::vector<double>{0, 0, 0}));
    const std::vector<double> ms = Results("GUI.GetTimeMS()");
    const std::vector<double> s = Results("GUI.GetTime()");
    ASSERT_EQ(ms.size(), 1u);
    ASSERT_EQ(s.size(), 1u);
    // The two clocks are read by separate calls, so they are compared with a tolerance of one
    // second after the milliseconds are divided by 1000.
    EXPECT_NEAR(ms[0] / 1000.0, s[0], 1.0);
}

TEST_F(CScriptTableTest, MouseRowsAnswerWhatLiesUnderTheMouseAndColoursComeFromTheDisplay) {
    Input(QN::CMouseEvent(QN::EventMouseMove, 0, 0, 5, 6, 0));
    EXPECT_EQ(Results("GUI.GetMousePosition()"), (std::vector<double>{5, 6}));
    // The ground is given for the very pixel (5, 6) the mouse was moved to, so the row must look
    // up the mouse's own position. Only x and y are answered; the height 3 is left out.
    view.ground[{5, 6}] = {700.0f, 800.0f, 3.0f};
    EXPECT_EQ(Results("GUI.Debug_GetMapPositionUnderMouse()"), (std::vector<double>{700, 800}));

    // The pick takes what a left click could select: a unit, not an animal.
    const uint32_t unit = Unit();
    GuiGameTest::SFakeEntity animal;
    animal.animal = true;
    view.entities[{10, 20}] = logic.Add(animal);
    view.entities[{30, 40}] = unit;
    // Something lies at the pixel, but it is an animal, so the answer is 0. A call without a
    // position answers 0 as well.
    EXPECT_EQ(Results("GUI.GetEntityAtPosition(10, 20)"), std::vector<double>{0});
    EXPECT_EQ(Results("GUI.GetEntityAtPosition(30, 40)"), std::vector<double>{double(unit)});
    EXPECT_EQ(Results("GUI.GetEntityAtPosition()"), std::vector<double>{0});

    // The row finds this object without being handed it, so it must live until the last colour has
    // been asked for.
    ED::CPlayerColorTables colors;
    colors.SetColor(2, 0xFF102030u);
    // The colour 0xFF102030 is answered as red, green and blue, 16, 32 and 48; its top byte is not
    // part of the answer.
    EXPECT_EQ(Results("GUI.GetPlayerColor(2)"), (std::vector<double>{0x10, 0x20, 0x30}));
    // 9 and -1 name no player with a colour, and 2^40 and its negative don't fit into 32 bits. All
    // four must answer black and not reach outside the table or wrap round to another player.
    for (const char* player : {"9", "-1", "2^40", "-2^40"})
        EXPECT_EQ(Results(std::string("GUI.GetPlayerColor(") + player + ")"), (std::vector<double>{0, 0, 0})) << player;
}

TEST_F(CScriptTableTest, StateRowsSwitchStatesAndNameThem) {
    Run("GUI.ActivateAttackCommandState()");
    EXPECT_STREQ(StateName(), "AttackCommand");
    EXPECT_EQ(Results("GUI.GetCurrentStateID()"), std::vector<double>{double(Handler().GetStateNumber("AttackCommand"))});
    // Results turns its values into numbers, so the name is read from the stack directly. The
    // stack is emptied first and again after the check, because the string pointer is good only
    // while its value is kept by Lua.
    lua_settop(L, 0);
    ASSERT_EQ(luaL_dostring(L, "return GUI.GetCurrentStateName()"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "AttackCommand");
    lua_settop(L, 0);

    // Only a command state takes an exclusive recipient.
    Run("GUI.State_SetExclusiveMessageRecipient(77)");
    EXPECT_EQ(Handler().GetState()->GetFixedActor(), 77u);
    // The recipient 78 is given while the selection state is current and must be ignored. The
    // attack state made afterwards starts with 0, so it has neither 78 nor the 77 of the earlier
    // attack state.
    Run("GUI.ActivateSelectionState() GUI.State_SetExclusiveMessageRecipient(78) GUI.ActivateAttackCommandState()");
    EXPECT_EQ(Handler().GetState()->GetFixedActor(), 0u);
    Run("GUI.CancelState()");
    Frame();
    EXPECT_STREQ(StateName(), "Selection");
    Run("GUI.WalkCommand() GUI.ActivateSelectionState()");
    EXPECT_STREQ(StateName(), "Selection");
    Run("GUI.ActivateCutSceneState()");
    EXPECT_STREQ(StateName(), "Selection");  // at the next update
    Frame();
    EXPECT_STREQ(StateName(), "CutScene");

    // An unknown name is given a new number above 0, and asking again must answer the same one. A
    // call without a name answers 0.
    const std::vector<double> fresh = Results("GUI.GetStateNameByID('SomethingNew')");
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_GT(fresh[0], 0);
    EXPECT_EQ(Results("GUI.GetStateNameByID('SomethingNew')"), fresh);
    EXPECT_EQ(Results("GUI.GetStateNameByID()"), std::vector<double>{0});
}

TEST_F(CScriptTableTest, APlacementRowWithAZeroKeepsTheCurrentState) {
    // The attack state is set first so that a row which wrongly fell back to the selection would
    // be noticed as well as one that entered a placement.
    Run("GUI.ActivateAttackCommandState()");
    // One zero is enough to refuse a cannon, whichever of the two types it stands for. Left out
    // arguments count as zeros, and none of the calls is a script error.
    for (const char* call : {"GUI.ActivatePlaceCannonState(0, 5)", "GUI.ActivatePlaceCannonState(5, 0)",
                             "GUI.ActivatePlaceCannonState()", "GUI.ActivatePlaceBuildingState(0)",
                             "GUI.ActivatePlaceBuildingState()"}) {
        EXPECT_EQ(Run(call), "") << call;
        EXPECT_STREQ(StateName(), "AttackCommand") << call;
    }
    EXPECT_TRUE(copies.posted.empty());
}

// One row's call and the command it must send.
struct SCommandCase {
    const char* call;
    uint32_t eventId;
    uint32_t classId;
    // The fields in the order of the event class.
    std::vector<double> fields;
};

// The fields of a copied command, in the order of its class.
std::vector<double> Fields(const QN::CEvent& event) {
    // The class id decides the cast, so each branch reads only members its class has. Player ids
    // are put before entity ids, whatever the order in the class name: BuySerf(12) sent for player
    // 4 becomes {4, 12}.
    switch (event.GetClassIdentifier()) {
    case EGL::CNetEventEntityID::ClassId:
        return {double(static_cast<const EGL::CNetEventEntityID&>(event).entityId)};
    case EGL::CNetEventPlayerID::ClassId:
        return {double(static_cast<const EGL::CNetEventPlayerID&>(event).playerId)};
    case EGL::CNetEventEntityIDAndPlayerID::ClassId: {
        const auto& e = static_cast<const EGL::CNetEventEntityIDAndPlayerID&>(event);
        return {double(e.playerId), double(e.entityId)};
    }
    case EGL::CNetEventIntegerAndPlayerID::ClassId: {
        const auto& e = static_cast<const EGL::CNetEventIntegerAndPlayerID&>(event);
        return {double(e.playerId), double(e.value)};
    }
    case EGL::CNetEventPlayerIDAndInteger::ClassId: {
        const auto& e = static_cast<const EGL::CNetEventPlayerIDAndInteger&>(event);
        return {double(e.playerId), double(e.value)};
    }
    case EGL::CNetEventEntityIDAndInteger::ClassId: {
        const auto& e = static_cast<const EGL::CNetEventEntityIDAndInteger&>(event);
        return {double(e.entityId), double(e.value)};
    }
    case EGL::CNetEventPlayerIDGoodTypeAndInteger::ClassId: {
        const auto& e = static_cast<const EGL::CNetEventPlayerIDGoodTypeAndInteger&>(event);
        return {double(e.playerId), double(e.goodType), double(e.value)};
    }
    case EGL::CNetEvent2PlayerIDsAndInteger::ClassId: {
        const auto& e = static_cast<const EGL::CNetEvent2PlayerIDsAndInteger&>(event);
        return {double(e.playerId1), double(e.playerId2), double(e.value)};
    }
    case EGL::CNetEventEntityAndPos::ClassId: {
        const auto& e = static_cast<const EGL::CNetEventEntityAndPos&>(event);
        // The id is cast because a braced list does not accept an integer variable narrowed to
        // double; the coordinates go in as they are.
        return {double(e.entityId), e.x, e.y};
    }
    case EGL::CNetEventEntityIDAndPlayerIDAndEntityType::ClassId: {
        const auto& e = static_cast<const EGL::CNetEventEntityIDAndPlayerIDAndEntityType&>(event);
        return {double(e.playerId), double(e.entityId), double(e.entityType)};
    }
    case GGL::CNetEventEntityIDAndUpgradeCategory::ClassId: {
        const auto& e = static_cast<const GGL::CNetEventEntityIDAndUpgradeCategory&>(event);
        return {double(e.entityId), double(e.upgradeCategory)};
    }
    case GGL::CNetEventTechnologyAndEntityID::ClassId: {
        const auto& e = static_cast<const GGL::CNetEventTechnologyAndEntityID&>(event);
        return {double(e.entityId), double(e.technologyType)};
    }
    case GGL::CNetEventTransaction::ClassId: {
        const auto& e = static_cast<const GGL::CNetEventTransaction&>(event);
        return {double(e.marketId), double(e.sellResource), double(e.buyResource), e.buyAmount};
    }
    case GGL::CNetEventEntityIDPlayerIDAndInteger::ClassId: {
        const auto& e = static_cast<const GGL::CNetEventEntityIDPlayerIDAndInteger&>(event);
        return {double(e.playerId), double(e.entityId), double(e.value)};
    }
    default:
        // A class without a branch gives an empty list, which fails against the fields a row
        // expects instead of passing unnoticed.
        return {};
    }
}

// Each case is a test of its own with a fresh SetUp, so one posted command in the sink can only be
// the row's.
class CCommandRowTest : public CScriptTableTest, public ::testing::WithParamInterface<SCommandCase> {};

TEST_P(CCommandRowTest, SendsItsCommandWithTheFieldsInOrder) {
    const SCommandCase& row = GetParam();
    // Player 4 is controlled: the rows that send for the controlled player name 4.
    manager->SetControlledPlayer(4);
    ASSERT_EQ(Run(row.call), "") << row.call;
    ASSERT_EQ(copies.posted.size(), 1u) << row.call;
    const QN::CEvent& sent = *copies.posted[0];
    EXPECT_EQ(sent.GetEventType(), row.eventId) << row.call;
    EXPECT_EQ(sent.GetClassIdentifier(), row.classId) << row.call;
    // The table that gives the class for an event id must agree with the class sent; otherwise a
    // reader of that table would take the command for another class.
    EXPECT_EQ(GGL::GetCommandClassId(row.eventId), row.classId) << row.call;
    EXPECT_EQ(Fields(sent), row.fields) << row.call;
    EXPECT_TRUE(view.feedback.empty());
}

// Short names for class ids that several rows of the table below expect.
constexpr uint32_t EntityId = EGL::CNetEventEntityID::ClassId;
constexpr uint32_t PlayerOnly = EGL::CNetEventPlayerID::ClassId;
constexpr uint32_t EntityPlayer = EGL::CNetEventEntityIDAndPlayerID::ClassId;
constexpr uint32_t IntPlayer = EGL::CNetEventIntegerAndPlayerID::ClassId;
constexpr uint32_t EntityInt = EGL::CNetEventEntityIDAndInteger::ClassId;

// The table also fixes how arguments are converted and ordered. A text that is no number becomes
// 0, as in BuySerf('x'), and 12.9 becomes the id 12, while the amount 12.5 and the coordinate
// 1500.5 keep their fractions. UpgradeBuildingCategory(7, 2) has its player last but sends {2, 7}.
// Rows without a player argument, such as SetTaxLevel(3), send the controlled player 4.
INSTANTIATE_TEST_SUITE_P(
    Rows, CCommandRowTest,
    ::testing::Values(
        SCommandCase{"GUI.BuySerf(12)", 0x11004, EntityPlayer, {4, 12}},
        SCommandCase{"GUI.BuySerf('x')", 0x11004, EntityPlayer, {4, 0}},
        SCommandCase{"GUI.SellSerf()", 0x11005, PlayerOnly, {4}},
        SCommandCase{"GUI.UpgradeSingleBuilding(12.9)", 0x11008, EntityId, {12}},
        SCommandCase{"GUI.UpgradeBuildingCategory(7, 2)", 0x11009, IntPlayer, {2, 7}},
        SCommandCase{"GUI.UpgradeDorvainCategory(7, 3)", 0x1100A, IntPlayer, {3, 7}},
        SCommandCase{"GUI.LevyTax()", 0x1100D, PlayerOnly, {4}},
        SCommandCase{"GUI.SetTaxLevel(3)", 0x1100E, IntPlayer, {4, 3}},
        SCommandCase{"GUI.ExpelDorvain(5)", 0x1100F, EntityId, {5}},
        SCommandCase{"GUI.BlessDorvain(5)", 0x11010, EntityId, {5}},
        SCommandCase{"GUI.ForceDorvainToWork(5)", 0x11011, EntityId, {5}},
        SCommandCase{"GUI.LeaderGetOneSoldier(5)", 0x11013, EntityId, {5}},
        SCommandCase{"GUI.LeaderReleaseOneSoldier(5)", 0x11014, EntityId, {5}},
        SCommandCase{"GUI.LeaderChangeFormationType(5, 2)", 0x11015, EntityInt, {5, 2}},
        SCommandCase{"GUI.SellLorry(2, 3, 40)", 0x11016, EGL::CNetEventPlayerIDGoodTypeAndInteger::ClassId, {2, 3, 40}},
        SCommandCase{"GUI.StartResearch(5, 9)", 0x1101A, GGL::CNetEventTechnologyAndEntityID::ClassId, {5, 9}},
        SCommandCase{"GUI.CancelResearch(5)", 0x1101B, EntityId, {5}},
        SCommandCase{"GUI.StartTransaction(5, 2, 3, 12.5)", 0x1101C, GGL::CNetEventTransaction::ClassId, {5, 2, 3, 12.5}},
        SCommandCase{"GUI.CancelTransaction(5)", 0x1101D, EntityId, {5}},
        SCommandCase{"GUI.CancelBuildingUpgrade(5)", 0x1101E, EntityId, {5}},
        SCommandCase{"GUI.DorvainStand(5)", 0x11021, EntityId, {5}},
        SCommandCase{"GUI.DorvainAggressive(5)", 0x11022, EntityId, {5}},
        SCommandCase{"GUI.DorvainDefend(5)", 0x11023, EntityId, {5}},
        SCommandCase{"GUI.PayTribute(2, 6)", 0x11026, EGL::CNetEventPlayerIDAndInteger::ClassId, {2, 6}},
        SCommandCase{"GUI.SetDiplomacyState(2, 3, 1)", 0x11027, EGL::CNetEvent2PlayerIDsAndInteger::ClassId, {2, 3, 1}},
        SCommandCase{"GUI.SetCurrentMaxNumWorkersInBuilding(5, 2)", 0x11028, EntityInt, {5, 2}},
        SCommandCase{"GUI.EnterSerfAlarmMode()", 0x1102A, PlayerOnly, {4}},
        SCommandCase{"GUI.QuitSerfAlarmMode()", 0x1102B, PlayerOnly, {4}},
        SCommandCase{"GUI.SendHawk(5, 1500.5, 700)", 0x1102C, EGL::CNetEventEntityAndPos::ClassId, {5, 1500.5, 700}},
        SCommandCase{"GUI.ChangeToSerf(5)", 0x1102D, EntityId, {5}},
        SCommandCase{"GUI.ChangeToBattleSerf(5)", 0x1102E, EntityId, {5}},
        SCommandCase{"GUI.EnterWorkerAlarmMode()", 0x11030, PlayerOnly, {4}},
        SCommandCase{"GUI.QuitWorkerAlarmMode()", 0x11031, PlayerOnly, {4}},
        SCommandCase{"GUI.DorvainCamouflage(5)", 0x11032, EntityId, {5}},
        SCommandCase{"GUI.ToggleOvertimeAtBuilding(5)", 0x11033, EntityId, {5}},
        SCommandCase{"GUI.BuyCannon(5, 8)", 0x11034, EntityInt, {5, 8}},
        SCommandCase{"GUI.DorvainSummon(5)", 0x11035, EntityId, {5}},
        SCommandCase{"GUI.SetWeather(2)", 0x11036, IntPlayer, {4, 2}},
        SCommandCase{"GUI.BlessByBlessCategory(3)", 0x11037, IntPlayer, {4, 3}},
        SCommandCase{"GUI.DorvainAffectUnitsInArea(5)", 0x11039, EntityId, {5}},
        SCommandCase{"GUI.DorvainCircularAttack(5)", 0x1103A, EntityId, {5}},
        // BuyHero(a, b, c) fills player a, entity c, type b.
        SCommandCase{"GUI.BuyHero(2, 30, 5)", 0x1103C, EGL::CNetEventEntityIDAndPlayerIDAndEntityType::ClassId, {2, 5, 30}},
        SCommandCase{"GUI.DorvainInflictFear(5)", 0x1103E, EntityId, {5}},
        SCommandCase{"GUI.ActivateAutoFillAtBarracks(5)", 0x11040, EntityId, {5}},
        SCommandCase{"GUI.DeactivateAutoFillAtBarracks(5)", 0x11041, EntityId, {5}},
        // BuyMerchantOffer(a, b, n) fills player b, entity a and the offer from 0.
        SCommandCase{"GUI.BuyMerchantOffer(5, 2, 1)", 0x11042, GGL::CNetEventEntityIDPlayerIDAndInteger::ClassId, {2, 5, 0}},
        SCommandCase{"GUI.BuyMerchantOffer(5, 2, 3)", 0x11042, GGL::CNetEventEntityIDPlayerIDAndInteger::ClassId, {2, 5, 2}},
        SCommandCase{"GUI.DorvainMotivateWorkers(5)", 0x11047, EntityId, {5}},
        SCommandCase{"GUI.ScoutPointToResources(5)", 0x1104B, EntityId, {5}}));

TEST_F(CScriptTableTest, GuardedRowsSendOnlyForTheEntityTheLogicNames) {
    const uint32_t building = Building();
    GuiGameTest::SFakeEntity site;
    site.site = true;
    const uint32_t constructionSite = logic.Add(site);
    const uint32_t leader = Leader(GGL::CategorySword, 1);
    const uint32_t serf = Serf();

    // A construction site is no finished building: neither selling nor buying a leader sends.
    Run("GUI.SellBuilding(" + std::to_string(constructionSite) + ")");
    Run("GUI.BuyLeader(" + std::to_string(constructionSite) + ", 3)");
    // A serf is no leader, so no soldier is bought for it. The calls with 0 or without an argument
    // must send nothing either.
    Run("GUI.BuySoldier(" + std::to_string(serf) + ")");
    Run("GUI.ScoutPointToResources(0) GUI.SellBuilding() GUI.BuySoldier()");
    EXPECT_TRUE(copies.posted.empty());

    Run("GUI.SellBuilding(" + std::to_string(building) + ")");
    Run("GUI.BuyLeader(" + std::to_string(building) + ", 3)");
    Run("GUI.BuySoldier(" + std::to_string(leader) + ")");
    // Each of the three calls sends one command, and the sink keeps them in the order of the
    // calls. The assertion comes before the indexing so that a lost command doesn't lead to
    // reading past the end.
    ASSERT_EQ(copies.posted.size(), 3u);
    EXPECT_EQ(copies.posted[0]->GetEventType(), 0x11006u);
    // Selling names the player 1 before the building, though the script gave only the building.
    EXPECT_EQ(Fields(*copies.posted[0]), (std::vector<double>{1, double(building)}));
    EXPECT_EQ(copies.posted[1]->GetEventType(), 0x1100Bu);
    EXPECT_EQ(Fields(*copies.posted[1]), (std::vector<double>{double(building), 3}));
    EXPECT_EQ(copies.posted[2]->GetEventType(), 0x1100Cu);
    EXPECT_EQ(Fields(*copies.posted[2]), std::vector<double>{double(leader)});
}

TEST_F(CScriptTableTest, FeedbackRowsReachTheManagersHandlerNotTheSink) {
    Run("GUI.SendNotEnoughResourcesFeedbackEvent(2, 50)"
        " GUI.SendPopulationLimitReachedFeedbackEvent(1)"
        " GUI.SendUpgradeFinishedFeedbackEvent(5, 3)"
        " GUI.SendChangeFormationFeedbackEvent(2)"
        " GUI.SendWeatherForecastEvent(1)"
        " GUI.SetFeedbackSoundOutputState(1)");
    EXPECT_TRUE(copies.posted.empty());
    // The list compares the event ids in their order of arrival: five ids for the six calls above.
    // None of these events may appear among the posted commands.
    EXPECT_EQ(view.feedback, (std::vector<uint32_t>{0x13010, 0x13017, 0x25005, 0x25006, 0x25007}));
}

TEST_F(CScriptTableTest, NotesLastFifteenSecondsUnlessToldAndStaticNotesStay) {
    // The duration is the optional second argument: 4 is taken, while a missing one or the text
    // 'soon' gives 15 seconds. A static note is passed on with the time 0. The two calls without a
    // usable text, one empty and one with a table, add no note, so four remain.
    Run("GUI.AddNote('first') GUI.AddNote('second', 4) GUI.AddNote('third', 'soon') GUI.AddStaticNote('fixed')"
        " GUI.AddNote() GUI.AddStaticNote({})");
    const std::vector<std::pair<std::string, float>> expected = {
        {"first", 15.0f}, {"second", 4.0f}, {"third", 15.0f}, {"fixed", 0.0f}};
    EXPECT_EQ(view.notes, expected);
}

TEST_F(CScriptTableTest, EveryRowRunsWithoutAManagerAndDoesNothing) {
    // The script state outlives the manager, so its functions can still be called. The fixture's
    // pointer is cleared too, so that it doesn't go on naming a manager that was shut down.
    GGUI::Shutdown();
    manager = nullptr;
    std::string calls;
    // All rows are joined into one chunk and called through "GUI", including those whose own table
    // name is null. The arguments are numbers other than 0, so a row can't stay quiet merely
    // because one was missing. A script error would end the chunk and show up as its text below.
    for (const EScr::CLuaFunctionEntry* row = GGUI::GetGameGuiFunctionList(); row; row = row->next)
        calls += std::string("GUI.") + row->name + "(1, 2, 3, 4) ";
    EXPECT_EQ(Run(calls), "");
    EXPECT_TRUE(copies.posted.empty());
    // Without a manager the rows differ in their answers: the screen size is still two numbers,
    // both 0, while the player row gives no value.
    EXPECT_EQ(Results("GUI.GetScreenSize()"), (std::vector<double>{0, 0}));
    EXPECT_TRUE(Results("GUI.GetPlayerID()").empty());
}

}  // namespace
