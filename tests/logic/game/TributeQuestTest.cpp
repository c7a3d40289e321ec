/*
 * Checks the quest and tribute lists of a player's status: their order, what replacing an entry
 * keeps, and who is told about a change. The player under test is 3, and player 6 exists as the
 * one offering most tributes. Quest calls end in a flag that decides whether feedback is sent, and
 * the feedback, trigger and script logs of the world show what was reported. Paying a tribute runs
 * through the script callback, whose answer is set up by each test beforehand.
 */
#include "PlayerWorld.h"

#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/GameLogicAccessors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GGL::CPlayerStatus;

class TributesAndQuests : public QNTest::PlayerWorld {
protected:
    void SetUp() override {
        QNTest::PlayerWorld::SetUp();
        m_status = m_players.CreatePlayerStatus(3);
        m_players.CreatePlayerStatus(6);
        ASSERT_NE(m_status, nullptr);
        // Drops any trigger lines logged during set-up, so tests can compare the whole list.
        m_triggers.lines.clear();
    }
    std::vector<int32_t> Quests() const {
        std::vector<int32_t> ids;
        m_status->GetAllQuests(ids);
        return ids;
    }
    std::vector<int32_t> Tributes() const {
        std::vector<int32_t> ids;
        m_status->GetAllTributes(ids);
        return ids;
    }
    static GGL::CResourceRecord Costs(int32_t good, float amount) {
        GGL::CResourceRecord costs;
        costs.Set(good, amount);
        return costs;
    }

    CPlayerStatus* m_status = nullptr;
};

TEST_F(TributesAndQuests, QuestsSortByTypeWithUntypedLastAndStable) {
    m_status->AddQuest(10, 2, "a", "", nullptr, false);
    m_status->AddQuest(11, 0, "b", "", nullptr, false);
    m_status->AddQuest(12, 1, "c", "", nullptr, false);
    // Types are 2, 0 and 1 for quests 10, 11 and 12; ascending order puts 12 before 10, and type 0
    // goes behind them.
    EXPECT_EQ(Quests(), (std::vector<int32_t>{12, 10, 11}));
    m_status->AddQuest(13, 3, "d", "", nullptr, false);
    m_status->AddQuest(14, 3, "e", "", nullptr, false);
    m_status->AddQuest(15, -4, "f", "", nullptr, false);  // signed: before every positive type
    EXPECT_EQ(Quests(), (std::vector<int32_t>{15, 12, 10, 13, 14, 11}));
    // The sort is stable: a re-typed quest keeps its place among equals.
    m_status->SetQuestType(12, 3, false);
    // Quest 12 now shares type 3 with 13 and 14 and stays ahead of them, because it stood ahead
    // before the change.
    EXPECT_EQ(Quests(), (std::vector<int32_t>{15, 10, 12, 13, 14, 11}));
    m_status->SetQuestType(13, 1, false);
    EXPECT_EQ(Quests(), (std::vector<int32_t>{15, 13, 10, 12, 14, 11}));
    m_status->SetQuestType(11, 1001, false);
    m_status->AddQuest(16, 0, "g", "", nullptr, false);
    // Type 0 is behind the small types but not behind every number: quest 16, untyped and added
    // later, still comes before quest 11 with type 1001.
    EXPECT_EQ(Quests(), (std::vector<int32_t>{15, 13, 10, 12, 14, 16, 11}));
    // Each call above passed false as its last argument, so no feedback was sent.
    EXPECT_TRUE(m_feedback.lines.empty());
}

TEST_F(TributesAndQuests, ReAddingKeepsTheFlagsAndMovesByTheNewType) {
    m_status->AddQuest(1, 5, "old", "text", nullptr, false);
    m_status->AddQuest(2, 6, "other", "", nullptr, false);
    m_status->SetSubQuestDoneFlag(1, 7, true, false);
    m_status->AddQuest(1, 9, "new", "more", nullptr, false);
    // Quest 1 had type 5 and stood before quest 2 with type 6; its new type 9 moves it behind.
    EXPECT_EQ(Quests(), (std::vector<int32_t>{2, 1}));
    GGL::SQuest* quest = m_status->quests.Find(1);
    ASSERT_NE(quest, nullptr);
    // Adding an existing id replaces the texts and the type but leaves the done flags as they
    // were.
    EXPECT_TRUE(quest->subQuestDoneFlags[7]);
    EXPECT_EQ(quest->questNameStringTableKey, "new");
    EXPECT_EQ(quest->questDescriptionStringTableKey, "more");
}

TEST_F(TributesAndQuests, QuestChangesNotifyWithPositionAndId) {
    const EGL::C2DVector at{300.0f, 400.0f};
    const EGL::C2DVector moved{50.0f, 60.0f};
    EXPECT_TRUE(m_status->AddQuest(8, 1, "n", "d", &at, true));
    EXPECT_TRUE(m_status->SetQuestType(8, 2, true));
    EXPECT_TRUE(m_status->SetQuestPosition(8, &moved, true));
    EXPECT_TRUE(m_status->SetSubQuestDoneFlag(8, 20, true, true));  // index outside 0-19: only notifies
    EXPECT_TRUE(m_status->SetQuestPosition(8, nullptr, true));
    EXPECT_TRUE(m_status->RemoveQuest(8, true));
    // Quest 8 is gone by now, so each call answers false, and none adds a feedback line even
    // though notification is requested.
    for (bool answer : {m_status->SetQuestType(8, 1, true), m_status->SetQuestPosition(8, &at, true),
                        m_status->SetSubQuestDoneFlag(8, 0, true, true), m_status->RemoveQuest(8, true)})
        EXPECT_FALSE(answer);
    m_status->AddQuest(9, 1, "n", "d", &at, false);
    // One line for each successful call, showing player, position and quest id after the change. A
    // quest without a position reports (0,0), and removal reports id 0 instead of 8.
    const std::vector<std::string> expected = {
        "quest 3 (300,400) 8", "quest 3 (300,400) 8", "quest 3 (50,60) 8",
        "quest 3 (50,60) 8",   "quest 3 (0,0) 8",     "quest 3 (0,0) 0",
    };
    EXPECT_EQ(m_feedback.lines, expected);
    // A newly added quest starts with its done flags cleared.
    for (bool flag : m_status->quests.Find(9)->subQuestDoneFlags)
        EXPECT_FALSE(flag);
}

TEST_F(TributesAndQuests, TributesReplaceInPlaceOrAppend) {
    m_status->AddTribute(5, Costs(1, 10.0f), 0, 6, "first");
    m_status->AddTribute(2, Costs(1, 20.0f), 0, 6, "second");
    m_status->AddTribute(5, Costs(3, 30.0f), 44, 1, "again");
    // Tribute 5 was given again but keeps its first place, unlike a quest, which is sorted anew.
    EXPECT_EQ(Tributes(), (std::vector<int32_t>{5, 2}));
    const GGL::STribute* tribute = m_status->FindTribute(5);
    ASSERT_NE(tribute, nullptr);
    // The costs are replaced as a whole, not merged: the 10 of good 1 from the first call is gone.
    EXPECT_EQ(tribute->costs.Get(1), 0.0f);
    EXPECT_EQ(tribute->costs.Get(3), 30.0f);
    EXPECT_EQ(tribute->ownerEntityId, 44);
    EXPECT_EQ(tribute->offeringPlayerId, 1);
    EXPECT_EQ(tribute->offerStringTableKey, "again");
    EXPECT_EQ(m_status->GetTributeCosts(2)->Get(1), 20.0f);
    // An unknown id gives null rather than an empty record, so callers have to check the pointer.
    EXPECT_EQ(m_status->GetTributeCosts(7), nullptr);
    EXPECT_TRUE(m_status->RemoveTribute(5));
    EXPECT_FALSE(m_status->RemoveTribute(5));
    EXPECT_EQ(Tributes(), (std::vector<int32_t>{2}));
}

// The tribute callback's answer decides: 0 pays nothing, 1 pays and removes, others pay and keep.
struct STributeRow {
    // Becomes part of the test's name, where only letters, digits and underscores are allowed,
    // hence "Negative" and not "-1".
    const char* name;
    int answer;
    bool paid;
    bool kept;
};

class TributePayment : public TributesAndQuests, public testing::WithParamInterface<STributeRow> {};

TEST_P(TributePayment, FollowsTheCallbacksAnswer) {
    const STributeRow& row = GetParam();
    RunScript(("TributeAnswers[21] = " + std::to_string(row.answer)).c_str());
    m_status->resources.Set(2, 50.0f);  // raw gold covers the refined cost
    m_status->AddTribute(21, Costs(1, 30.0f), 0, 6, "key");
    EXPECT_EQ(m_status->PayTribute(21), row.paid);
    // The callback runs exactly once, with the paying player and the tribute id, whatever it
    // answers.
    EXPECT_EQ(ScriptCalls(), "tribute 3 21;");
    // The amount counts raw and refined gold together: 50 - 30 leaves 20 when paid.
    EXPECT_EQ(m_status->resources.GetAmount(1, true), row.paid ? 20.0f : 50.0f);
    // The trigger is told the payer, the offering player and the tribute id, and only when goods
    // were really taken.
    EXPECT_EQ(m_triggers.lines, row.paid ? std::vector<std::string>{"paid 3>6 21"} : std::vector<std::string>{});
    EXPECT_EQ(m_status->FindTribute(21) != nullptr, row.kept);
}

INSTANTIATE_TEST_SUITE_P(Answers, TributePayment,
                         testing::Values(STributeRow{"Zero", 0, false, true}, STributeRow{"One", 1, true, false},
                                         STributeRow{"Two", 2, true, true}, STributeRow{"Negative", -1, true, true}),
                         [](const testing::TestParamInfo<STributeRow>& info) { return info.param.name; });

TEST_F(TributesAndQuests, TributeThatCannotBePaidCallsNoScript) {
    RunScript("TributeAnswers[4] = 1");
    m_status->resources.Set(5, 9.0f);
    m_status->AddTribute(4, Costs(5, 10.0f), 0, 6, "key");
    EXPECT_FALSE(m_status->PayTribute(4));
    EXPECT_FALSE(m_status->PayTribute(99));  // absent
    EXPECT_EQ(ScriptCalls(), "");
    // Player 3 lacks 1 of good 5, since 10 is asked and 9 is there. The absent tribute 99 adds no
    // line of its own.
    EXPECT_EQ(m_feedback.lines, (std::vector<std::string>{"missing 3 5 1"}));
    EXPECT_TRUE(m_triggers.lines.empty());

    m_status->resources.Set(5, 10.0f);
    // With enough goods in stock, the missing script state is now the only obstacle; the payment
    // must fail without taking anything.
    GGL::PublishedAccessors().callbackScriptState = nullptr;
    EXPECT_FALSE(m_status->PayTribute(4));
    EXPECT_EQ(m_status->resources.Get(5), 10.0f);
}

}  // namespace
