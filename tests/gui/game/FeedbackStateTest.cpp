/*
 * Checks how feedback events move the manager through its stack of states: when a transition
 * fires, how long a state lasts, which filter applies, and what happens when the data files are
 * unusable. Most tests describe their states as file text, let Use() build a manager from them,
 * queue events and then read the stack, whose front is the current state and whose back is the
 * base. Time moves only through Step() and RunTo(), so expiry can be tested to half a second on
 * either side. The last test bypasses Use() and restarts the whole GUI for each spoiled file.
 */
#include "FeedbackFixture.h"

#include <functional>

namespace GuiGameTest {
namespace {

using namespace FeedbackXml;

const std::string Hurt = "FEEDBACK_EVENT_ENTITY_HURT";
const std::string Quest = "FEEDBACK_EVENT_QUEST_CHANGED";
const std::string Payday = "FEEDBACK_EVENT_PAYDAY";

class FeedbackStateTest : public CFeedbackTest {
protected:
    // Makes the manager again from the states given (name, file text), in their order.
    void Use(const std::vector<std::pair<std::string, std::string>>& states) {
        // The order of this list matters: the first state becomes the base at the bottom of the
        // stack and gets id 1.
        std::vector<std::string> names;
        for (const auto& [name, xml] : states) {
            names.push_back(name);
            SetState(name, xml);
        }
        SetStates(names);
        // A fatal assertion needs a function returning void, which is why Use() hands nothing
        // back.
        ASSERT_TRUE(Rebuild());
        Step(1.0f);
    }
};

TEST_F(FeedbackStateTest, OfTwoTransitionsFiringOnOneEventTheFirstInFileOrderWins) {
    const std::string filter = Filter(Hurt, 60.0f, 0);
    // Third stands before Second in the state list but after it among the transitions, so the
    // result shows that the order of the transitions decides and not that of the states.
    Use({{"Base", State(0.0f, filter, Transition(Hurt, 1, 10.0f, "Second") + Transition(Hurt, 1, 10.0f, "Third"))},
         {"Third", State(0.0f, "")},
         {"Second", State(0.0f, "")}});
    Feedback()->QueueFeedback(Event("ENTITY_HURT"));
    Feedback()->QueueFeedback(Event("ENTITY_HURT"));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"Second", "Base"}));
}

TEST_F(FeedbackStateTest, TwoEventsWithinTenSecondsFireOnTheThirdOnlyWhenTheEarlierWereQueued) {
    // The transition asks for two earlier events, so the third one is the first that can fire.
    // With the filter set to 5 and events sent with 3, nothing is queued, nothing counts, and the
    // third event leaves Base on top.
    const struct {
        const char* what;
        int p1Filtered;  // the filter lets only this Parameter1 through
        int p1Sent;
        bool fires;
    } cases[] = {
        {"queued by the filter", -1, 3, true},
        {"filtered out", 5, 3, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        Use({{"Base", State(0.0f, Filter(Hurt, 60.0f, 0, row.p1Filtered), Transition(Hurt, 2, 10.0f, "Battle"))},
             {"Battle", State(0.0f, "")}});
        Feedback()->QueueFeedback(Event("ENTITY_HURT", row.p1Sent));
        Feedback()->QueueFeedback(Event("ENTITY_HURT", row.p1Sent));
        EXPECT_EQ(Stack().size(), 1u);
        Feedback()->QueueFeedback(Event("ENTITY_HURT", row.p1Sent));
        EXPECT_EQ(Stack().front(), row.fires ? "Battle" : "Base");
    }
}

TEST_F(FeedbackStateTest, EventsOlderThanTheDurationDoNotCount) {
    // The filter keeps events for 60 seconds, far longer than the transition's 10, so the first
    // two are still queued at 11 and only their age can keep them from counting.
    Use({{"Base", State(0.0f, Filter(Hurt, 60.0f, 0), Transition(Hurt, 2, 10.0f, "Battle"))},
         {"Battle", State(0.0f, "")}});
    playBack.busy = true;  // nothing leaves the queue
    Feedback()->QueueFeedback(Event("ENTITY_HURT"));
    Feedback()->QueueFeedback(Event("ENTITY_HURT"));
    RunTo(11.0f);
    Feedback()->QueueFeedback(Event("ENTITY_HURT"));
    EXPECT_EQ(Stack().front(), "Base");
}

TEST_F(FeedbackStateTest, ALifetimeGrowsOnlyWhenNoTransitionFired) {
    // No transition listens for the quest event, so its increase moves Base's time stamp from 0 to
    // 5, which makes the state end later. The hurt event has both a transition and an increase of
    // 7; the transition fires and the stamp stays 5 instead of becoming 12.
    Use({{"Base", State(0.0f, Filter(Hurt, 60.0f, 0) + Filter(Quest, 60.0f, 0),
                        Transition(Hurt, 0, 10.0f, "Battle") + Increase(Hurt, 7.0f) + Increase(Quest, 5.0f))},
         {"Battle", State(30.0f, "")}});
    Feedback()->QueueFeedback(Event("QUEST_CHANGED"));
    EXPECT_FLOAT_EQ(Feedback()->GetMemory().State.front().AppearanceTimeStamp, 5.0f);
    Feedback()->QueueFeedback(Event("ENTITY_HURT"));
    ASSERT_EQ(Stack(), (std::vector<std::string>{"Battle", "Base"}));
    // Index 1 is Base, now that Battle has been pushed in front of it.
    EXPECT_FLOAT_EQ(Feedback()->GetMemory().State[1].AppearanceTimeStamp, 5.0f);
}

TEST_F(FeedbackStateTest, TimeInAnUpperStateDoesNotCountAgainstTheLowerOne) {
    // Long is entered at 100 and Short at 110. Short ends at 125 after its 15 seconds, and those
    // 15 are added to Long's time stamp, which goes from 100 to 115. Long therefore ends at 115 +
    // 30 = 145 instead of 130.
    Use({{"Base", State(0.0f, Filter(Hurt, 60.0f, 0) + Filter(Quest, 60.0f, 0), Transition(Hurt, 0, 1.0f, "Long"))},
         {"Long", State(30.0f, Filter(Quest, 60.0f, 0), Transition(Quest, 0, 1.0f, "Short"))},
         {"Short", State(15.0f, "")}});
    RunTo(100.0f);
    Feedback()->QueueFeedback(Event("ENTITY_HURT"));
    RunTo(110.0f);
    Feedback()->QueueFeedback(Event("QUEST_CHANGED"));
    ASSERT_EQ(Stack(), (std::vector<std::string>{"Short", "Long", "Base"}));
    RunTo(124.5f);
    EXPECT_EQ(Stack().front(), "Short");
    RunTo(125.5f);
    ASSERT_EQ(Stack().front(), "Long");
    EXPECT_FLOAT_EQ(Feedback()->GetMemory().State.front().AppearanceTimeStamp, 115.0f);
    RunTo(144.5f);
    EXPECT_EQ(Stack().front(), "Long");
    RunTo(145.5f);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"Base"}));
}

TEST_F(FeedbackStateTest, AConcreteFilterValueWinsOverTheWildcardAndTheFirstOfEqualKeysStays) {
    // The second and third filters share the key of event and Parameter1 5, so the third is
    // dropped and two remain. The first has no Parameter1 and serves as the wildcard.
    Use({{"Base", State(0.0f, Filter(Payday, 1.0f, 1) + Filter(Payday, 2.0f, 2, 5) + Filter(Payday, 3.0f, 3, 5))}});
    const GGUI::CFeedbackState& state = *Feedback()->GetState(1);
    ASSERT_EQ(state.GetFilter().size(), 2u);
    // Parameter1 0 is an ordinary value without a filter of its own, so like 4 it falls back to
    // the wildcard.
    const struct {
        int p1;
        int priority;
    } cases[] = {{5, 2}, {4, 1}, {0, 1}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.p1);
        EXPECT_EQ(state.FindFilterData(Event("PAYDAY", row.p1)).Priority, row.priority);
    }
    // An event without a filter also reports priority 0, which a real filter may have too, so only
    // PassesFilter() tells the two apart.
    EXPECT_EQ(state.FindFilterData(Event("QUEST_CHANGED")).Priority, 0);
    EXPECT_FALSE(state.PassesFilter(Event("QUEST_CHANGED")));
}

TEST_F(FeedbackStateTest, TheLongestTransitionLengthensWhatIsPlayed) {
    // The windows are 12 and 40 seconds and the larger one is kept. A played quest then gets its
    // filter's 2 seconds plus 40, which makes 42.
    Use({{"Base", State(0.0f, Filter(Quest, 2.0f, 0),
                        Transition(Hurt, 5, 12.0f, "Battle") + Transition(Payday, 5, 40.0f, "Battle"))},
         {"Battle", State(0.0f, "")}});
    EXPECT_FLOAT_EQ(Feedback()->GetMemory().Memory.MaximumLifeTimeOfPlayedSounds, 40.0f);
    Feedback()->QueueFeedback(Event("QUEST_CHANGED"));
    Step(0.5f);
    ASSERT_EQ(Played().size(), 1u);
    EXPECT_FLOAT_EQ(Played()[0].LifeTime, 42.0f);
}

TEST_F(FeedbackStateTest, ABaseStateWithALifetimeIsLoggedAndNeverLeavesTheStack) {
    // The lifetime would have run out at 5; by 20 the state must still be there.
    Use({{"Base", State(5.0f, Filter(Quest, 2.0f, 0))}});
    EXPECT_NE(log.Text().find("The base feedback state \"Base\" has a LifeTime"), std::string::npos);
    RunTo(20.0f);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"Base"}));
}

TEST_F(FeedbackStateTest, ACircleOfTransitionsStopsAfterAsManyPushesAsStates) {
    Use({{"Base", State(0.0f, Filter(Hurt, 2.0f, 0), Transition(Hurt, 0, 1.0f, "Other"))},
         {"Other", State(0.0f, Filter(Hurt, 2.0f, 0), Transition(Hurt, 0, 1.0f, "Base"))}});
    // Each state sends the event on to the other. With two states the chain is cut after two
    // pushes, so the stack grows from 1 to 3, and from 3 to 5 with the next event.
    Feedback()->QueueFeedback(Event("ENTITY_HURT"));
    EXPECT_EQ(Stack().size(), 3u);
    Feedback()->QueueFeedback(Event("ENTITY_HURT"));
    EXPECT_EQ(Stack().size(), 5u);
    EXPECT_EQ(Queue().size(), 1u);
    const std::string text = log.Text();
    EXPECT_NE(text.find("in a circle"), std::string::npos);
}

// A bad data file stops the feedback manager, so a game cannot start with it; the log names the file.
TEST_F(FeedbackStateTest, AMissingOrDamagedFileStopsTheFeedbackAndIsNamed) {
    const struct {
        const char* what;
        // Changes the fixture's files in place, while the GUI is shut down.
        std::function<void()> spoil;
        const char* named;
    } cases[] = {
        {"no state list", [this] { Files().erase("Data\\Config\\FeedbackStates.xml"); },
         "FeedbackStates.xml"},
        {"a state list without states", [this] { SetStates({}); }, "FeedbackStates.xml"},
        {"a state name that leaves the folder", [this] { SetStates({"..\\Base"}); }, "FeedbackStates.xml"},
        {"a missing state file", [this] { Files().erase(StatePath("Battle")); }, "Battle.xml"},
        {"a damaged state file", [this] { SetState("Battle", "<root><LifeTime>3</Life"); }, "Battle.xml"},
        {"a missing sound file", [this] { Files().erase(SoundPath("PAYDAY")); }, "FEEDBACK_EVENT_PAYDAY.xml"},
        {"a damaged sound file", [this] { Files()[SoundPath("PAYDAY")] = "<root><Sound"; },
         "FEEDBACK_EVENT_PAYDAY.xml"},
        {"a value where a rule belongs",
         [this] {
             SetSounds("PAYDAY", "<Sound classname=\"GGUI::SoundFeedback::CNormalValue\"><Value>1</Value></Sound>");
         },
         "FEEDBACK_EVENT_PAYDAY.xml"},
        {"a class that does not exist",
         [this] { SetSounds("PAYDAY", "<Sound classname=\"GGUI::SoundFeedback::CNothing\"></Sound>"); },
         "FEEDBACK_EVENT_PAYDAY.xml"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The GUI is running here, started by the fixture or by the end of the previous row, and
        // must be down before Init() can read the spoiled files.
        GGUI::Shutdown();
        // A copy and not a reference, because spoil() edits the very map that is restored from it
        // below.
        const std::map<std::string, std::string> good = Files();
        row.spoil();
        GGUI::SInitRecord record;
        record.engineInterface = &logic;
        record.guiInterface = &logic;
        // Created just before Init() so that it holds the messages of this start and not those of
        // earlier rows.
        GuiTest::CLogCapture capture;
        // Init() still answers true when the feedback cannot start; IsReady() is what reports the
        // failure.
        ASSERT_TRUE(GGUI::Init(record));
        EXPECT_FALSE(GGUI::IsReady());
        EXPECT_EQ(Feedback(), nullptr);
        EXPECT_EQ(GGUI::GetFeedbackStateIDManager(), nullptr);
        const std::string text = capture.Text();
        EXPECT_NE(text.find("The game GUI's feedback cannot start"), std::string::npos) << text;
        EXPECT_NE(text.find(row.named), std::string::npos) << text;
        GGUI::Shutdown();
        // Starting again with the good files shows that the failed start left nothing behind that
        // blocks a later one.
        Files() = good;
        ASSERT_TRUE(GGUI::Init(record));
        EXPECT_TRUE(GGUI::IsReady());
    }
}

}  // namespace
}  // namespace GuiGameTest
