/*
 * Drives the player functions of the "Logic" table through Lua and compares the answers, or the
 * player status behind them, with fixed values. The fixture builds a game world for each test and
 * listens to the global event poster, so tests can also count the events that a script call sets
 * off. Commands go through Run, which fails on a script error, and queries through Eval, which
 * gives the results back as text joined by commas. Much of the checking is about odd input: absent
 * players, nil, fractions and numbers out of range.
 */
#include "ScriptWorld.h"

#include "logic/engine/GameLogic.h"
#include "logic/engine/Players.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/QuestList.h"
#include "logic/game/TributeList.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace {

using ScriptingTest::ScriptWorld;

// Notes the ids of the events the global poster sends.
class CEventIds : public QN::IPostEvent {
public:
    // Only the type is kept, so nothing here depends on how long the event itself lives.
    void PostEvent(const QN::CEvent& event) override { ids.push_back(event.GetEventType()); }
    std::vector<uint32_t> ids;
};

// The listener is a member of the fixture, so each test starts with an empty record of events.
class PlayerFunctions : public ScriptWorld {
protected:
    void SetUp() override {
        ScriptWorld::SetUp();
        // The listener joins after the world is set up, so events posted while the world is built
        // are not counted.
        EGL::CGlobalEventPoster::GetInstance().AddListener(&m_posted);
    }
    void TearDown() override {
        // The poster is a singleton that outlives the fixture and was given a plain pointer to a
        // member, so the listener must leave before the fixture is destroyed.
        EGL::CGlobalEventPoster::GetInstance().RemoveListener(&m_posted);
        ScriptWorld::TearDown();
    }
    size_t Posted(uint32_t id) const {
        size_t n = 0;
        for (uint32_t posted : m_posted.ids)
            n += posted == id;
        return n;
    }

    CEventIds m_posted;
};

TEST_F(PlayerFunctions, MaximumNumberOfPlayerIsEightWhateverIsPresent) {
    EXPECT_EQ(Eval("Logic.GetMaximumNumberOfPlayer()"), "8");
    // The answer is the fixed limit and not a count of players, so taking one away must not lower
    // it.
    m_world->GetPlayers()->RemovePlayer(8);
    EXPECT_EQ(Eval("Logic.GetMaximumNumberOfPlayer()"), "8");
}

TEST_F(PlayerFunctions, AbsentPlayersAnswerZeroAndAreNotChanged) {
    // Player 7 is within the range but gone, which is a different case from 0, 9 and -1, which are
    // outside it, and from nil, which is no number. Each of them must give a plain 0.
    m_world->GetPlayers()->RemovePlayer(7);
    for (const char* query : {"PlayerGetGameState", "PlayerGetLeftGameFlag", "PlayerGetGameStateChangedTime",
                              "GetNumberOfBuyableHerosForPlayer", "GetTaxLevel", "GetPlayerTaxIncome",
                              "GetPlayerRegularTaxPerWorker", "GetPlayerPaydayCost", "GetPlayerPaydayLeaderCosts",
                              "GetPlayerPaydayFrequency", "GetPlayerPaydayTimeLeft", "GetPlayerPaysLeaderFlag",
                              "GetAverageMotivation", "AreVillageCentersLocked", "IsPlayerAttractionSlotAvailable",
                              "GetPlayerAttractionLimit", "GetPlayerAttractionUsage", "GetNumberOfAttractedDorvains",
                              "GetNumberOfAttractedWorker", "GetPlayerNumberOfPaidWorker",
                              "GetNumberOfAttractedSoldiers", "GetNumberOfLeader", "GetNumberOfPlayersWorkerOfType",
                              "GetPlayerSleepPlacesLimit", "GetPlayerSleepPlaceUsage", "GetPlayerEatPlacesLimit",
                              "GetPlayerEatPlaceUsage", "GetNumberOfWorkerWithoutSleepPlace",
                              "GetNumberOfWorkerWithoutEatPlace", "GetDiplomacyState", "GetAllTributes",
                              "GetAllQuests"})
        for (const char* player : {"7", "0", "9", "-1", "nil"})
            EXPECT_EQ(Eval(std::string("Logic.") + query + "(" + player + ", 1)"), "0") << query << " " << player;
    // Commands to an absent player do nothing and raise no error.
    Run("for _, f in ipairs({'PlayerSetGameStateToPlaying', 'PlayerSetIsHumanFlag', 'SetPlayerName', "
        "'AddTribute', 'AddQuest', 'SetPlayerTaxAmountFactor', 'PlayerReAttachAllWorker'}) do "
        "Logic[f](7, 1, 1, 'x', 'y', 1, 1) Logic[f](9, 1) end");
}

TEST_F(PlayerFunctions, GameStateAndHumanFlag) {
    // The states are checked as plain numbers: playing reads as 1 and left as 4. Leaving also
    // raises the separate left-game flag.
    Run("Logic.PlayerSetGameStateToPlaying(2)");
    EXPECT_EQ(Eval("Logic.PlayerGetGameState(2)"), "1");
    Run("Logic.PlayerSetGameStateToLeft(2)");
    EXPECT_EQ(Eval("Logic.PlayerGetGameState(2), Logic.PlayerGetLeftGameFlag(2)"), "4,1");
    // The flag is no test for non-zero: 2 and -1 mean not human, while 1.5 means human, as if cut
    // to 1 and compared with 1.
    const std::vector<std::pair<std::string, bool>> flags = {{"1", true}, {"2", false}, {"1.5", true}, {"0", false},
                                                            {"-1", false}, {"nil", false}};
    for (const auto& [value, human] : flags) {
        // The opposite value is set first, so a call that did nothing would fail in every row.
        Player(1).playerIsHumanFlag = !human;
        Run("Logic.PlayerSetIsHumanFlag(1, " + value + ")");
        EXPECT_EQ(Player(1).playerIsHumanFlag, human) << value;
    }
}

TEST_F(PlayerFunctions, NamesAndColour) {
    // The raw name and the string table key shut each other out: setting one empties the other, so
    // the later call decides which of them counts.
    Run("Logic.SetPlayerRawName(1, 'Raw') Logic.SetPlayerName(1, 'Key')");
    EXPECT_EQ(Player(1).playerNameStringRaw, "");
    EXPECT_EQ(Player(1).playerNameStringTableKey, "Key");
    Run("Logic.SetPlayerRawName(1, 'Raw')");
    EXPECT_EQ(Player(1).playerNameStringTableKey, "");
    EXPECT_EQ(Player(1).playerNameStringRaw, "Raw");
    // A nil key empties both, which leaves the player without a name.
    Run("Logic.SetPlayerName(1, nil)");
    EXPECT_EQ(Player(1).playerNameStringTableKey, "");
    EXPECT_EQ(Player(1).playerNameStringRaw, "");
    // Colour parts are stored as given, without being held to 0 to 255; 300 and -4 come back
    // unchanged.
    Run("Logic.PlayerSetPlayerColor(2, 10, 300, -4)");
    EXPECT_EQ(Player(2).playerColorR, 10);
    EXPECT_EQ(Player(2).playerColorG, 300);
    EXPECT_EQ(Player(2).playerColorB, -4);
}

TEST_F(PlayerFunctions, TributesReadTheirCostsFromPairs) {
    EXPECT_EQ(Eval("Logic.GetAllTributes(1)"), "0");
    // In Lua select('#', ...) counts the values returned. There are 17, one for each good, even
    // when the tribute or the player does not exist.
    EXPECT_EQ(Eval("select('#', Logic.GetTributeCosts(1, 4))"), "17");
    EXPECT_EQ(Eval("select('#', Logic.GetTributeCosts(9, 4))"), "17");
    // After the text come pairs of good and amount: good 1 gets 100, and the 5 left over has no
    // partner and is ignored.
    Run("Logic.AddTribute(1, 4, 0, 2, 'Offer', 1, 100, 5)");
    EXPECT_EQ(Eval("Logic.GetTributeCosts(1, 4)"), "100,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    // Pairs for the same good add up, so good 3 costs 20 + 5 = 25. Reading ends at the pair whose
    // good is the text 'x', so the 9 of good 17 is not taken in.
    Run("Logic.AddTribute(1, 6, 0, 2, 'Offer', 3, 20, 3, 5, 'x', 7, 17, 9)");
    EXPECT_EQ(Eval("Logic.GetTributeCosts(1, 6)"), "0,0,25,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(Eval("Logic.GetAllTributes(1)"), "2,4,6");
    // Adding under an id already in use replaces the costs of that tribute and does not make a
    // second one. The list, a count followed by the ids, stays the same.
    Run("Logic.AddTribute(1, 4, 0, 2, 'Offer', 2, 50)");
    EXPECT_EQ(Eval("Logic.GetAllTributes(1)"), "2,4,6");
    EXPECT_EQ(Eval("Logic.GetTributeCosts(1, 4)"), "0,50,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    // Removing an id that does not exist is no error and leaves the other tributes alone.
    Run("Logic.RemoveTribute(1, 4) Logic.RemoveTribute(1, 99)");
    EXPECT_EQ(Eval("Logic.GetAllTributes(1)"), "1,6");
}

TEST_F(PlayerFunctions, DiplomacyChangesOnlyBetweenPresentPlayers) {
    // The state holds both ways: setting it from 1 to 2 also changes what 2 has towards 1.
    Run("Logic.SetDiplomacyState(1, 2, Diplomacy.Hostile)");
    EXPECT_EQ(Eval("Logic.GetDiplomacyState(1, 2), Logic.GetDiplomacyState(2, 1)"), "3,3");
    // The earlier state is kept to show that the 3 read later comes from the call and was not
    // there from the start. The extra fourth argument 9 in that call does no harm.
    const std::string before = Eval("Logic.GetDiplomacyState(1, 3)");
    Run("Logic.SetDiplomacyState(1, 9, 3) Logic.SetDiplomacyState(9, 1, 3) Logic.SetDiplomacyState(1, 3, 3, 9)");
    EXPECT_EQ(Eval("Logic.GetDiplomacyState(1, 9)"), "0");
    EXPECT_EQ(Eval("Logic.GetDiplomacyState(1, 3)"), "3");
    EXPECT_NE(before, "3");
}

TEST_F(PlayerFunctions, QuestsAnnounceOnlyWithANumericFlag) {
    const uint32_t questChanged = GGL::FeedbackEvents::QuestChanged;
    // Of these four calls only AddQuestEx ends in the flag 1, and one event is expected in all. A
    // missing flag, the text 'yes' and 0 post nothing.
    Run("Logic.AddQuest(1, 5, 2, 'Name', 'Text')");
    Run("Logic.AddQuestEx(1, 6, 1, 'Name', 'Text', 100, 200, 1)");
    Run("Logic.SetQuestType(1, 5, 3, 'yes')");
    Run("Logic.SetQuestPosition(1, 5, 1, 2, 0)");
    EXPECT_EQ(Posted(questChanged), 1u);
    Run("Logic.SetSubQuestDoneFlag(1, 5, 25, 1, 1)");
    EXPECT_EQ(Posted(questChanged), 2u);
    // The flag alone is not enough: quest 77 does not exist, so nothing changes and no event is
    // posted.
    Run("Logic.RemoveQuest(1, 77, 1)");
    EXPECT_EQ(Posted(questChanged), 2u);
    // The count comes first, then the ids. Quest 6 stands before 5 although it was added later, so
    // the list is not in order of adding.
    EXPECT_EQ(Eval("Logic.GetAllQuests(1)"), "2,6,5");
    Run("Logic.RemoveQuest(1, 6, 1)");
    EXPECT_EQ(Posted(questChanged), 3u);
    EXPECT_EQ(Eval("Logic.GetAllQuests(1)"), "1,5");
}

TEST_F(PlayerFunctions, BuyableHerosAndTaxFactor) {
    Run("Logic.SetNumberOfBuyableHerosForPlayer(3, 2) Logic.SetPlayerTaxAmountFactor(3, 1.5)");
    EXPECT_EQ(Eval("Logic.GetNumberOfBuyableHerosForPlayer(3)"), "2");
    EXPECT_FLOAT_EQ(Player(3).taxAmountFactor, 1.5f);
    Run("Logic.SetPlayerPaysLeaderFlag(3, 0)");
    EXPECT_EQ(Eval("Logic.GetPlayerPaysLeaderFlag(3)"), "0");
    // The flag is read back as 0 or 1, whatever other number was set: 2 comes back as 1.
    Run("Logic.SetPlayerPaysLeaderFlag(3, 2)");
    EXPECT_EQ(Eval("Logic.GetPlayerPaysLeaderFlag(3)"), "1");
    // The function returns no value at all, which is not the same as returning nil; select would
    // count a nil as 1.
    EXPECT_EQ(Eval("select('#', Logic.WriteStatisticsToLogFile(3))"), "0");
}

}  // namespace

namespace {

TEST_F(PlayerFunctions, TheSampleMapScriptSetsUpItsPlayers) {
    const std::string script = QNTest::ReadFile(std::string(QN_SOURCE_DIR) + "/data/maps/singleplayer/Greenvale/MapScript.lua");
    // Without this stop a wrong path would show up only later, as a missing script function.
    ASSERT_FALSE(script.empty());
    // Running the script must come first, as it defines the function that is called next. Player 3
    // is not set up by it and keeps the state 0.
    Run(script);
    Run("Greenvale_SetupPlayers()");
    EXPECT_EQ(Player(1).playerNameStringRaw, "Eastfold");
    EXPECT_EQ(Player(2).playerNameStringRaw, "Westmoor");
    EXPECT_TRUE(Player(1).playerIsHumanFlag);
    EXPECT_FALSE(Player(2).playerIsHumanFlag);
    EXPECT_EQ(Player(2).playerColorR, 200);
    EXPECT_EQ(Eval("Logic.PlayerGetGameState(1), Logic.PlayerGetGameState(2), Logic.PlayerGetGameState(3)"), "1,1,0");
}

}  // namespace

namespace {

TEST_F(PlayerFunctions, RuleValuesAndMotivation) {
    // This is a reference to the shared rules, so the script functions see the new values at once.
    // The fractions are sums of powers of two and print without rounding.
    GGL::CLogicProperties& rules = *GGL::GetLogicProperties();
    rules.taxAmount = 12;
    rules.motivationThresholdHappy = 1.5f;
    rules.motivationThresholdSad = 0.75f;
    rules.motivationThresholdAngry = 0.5f;
    rules.motivationThresholdLeave = 0.25f;
    rules.averageMotivationVillageCenterLockThreshold = 0.625f;
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"GetTaxAmountOfWorker", "12"},
        {"GetLogicPropertiesMotivationThresholdHappy", "1.5"},
        {"GetLogicPropertiesMotivationThresholdSad", "0.75"},
        {"GetLogicPropertiesMotivationThresholdAngry", "0.5"},
        {"GetLogicPropertiesMotivationThresholdLeave", "0.25"},
        {"GetLogicPropertiesMotivationThresholdVCLock", "0.625"},
    };
    for (const auto& [function, value] : rows)
        EXPECT_EQ(Eval(std::string("Logic.") + function + "()"), value) << function;
    // The upper bound is set before the motivation, and 0.875 lies well below it, so the query
    // should give the value back unchanged.
    rules.motivationAbsoluteMaxMotivation = 3.0f;
    Player(2).SetCurrentMaxMotivation(0.875f);
    EXPECT_EQ(Eval("Logic.GetAverageMotivation(2)"), "0.875");
}

}  // namespace
