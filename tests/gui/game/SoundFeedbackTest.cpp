/*
 * Tests how the sound rules of a feedback event decide which sounds are queued. Small builders
 * write the rules as XML, SetSounds stores them for an event and Rebuild loads them, so a changed
 * rule takes effect only after a Rebuild. Most tests then call PlayEventSounds directly and
 * compare its result and the ids collected in playBack; the last two send events through the
 * feedback queue and let time pass instead. The technology names are looked up in a global table
 * that the fixture sets and clears.
 */
#include "FeedbackFixture.h"

#include "gui/game/SoundFeedback.h"

#include "core/ClassFactory.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "support/TempDir.h"

namespace GuiGameTest {
namespace {

using namespace FeedbackXml;

// Compares one word of the event with a number and plays the nested data on a match. If the number
// differs, an ignorable rule lets the walk go on to the next rule, while any other ends it with
// nothing played. The data must be a rule written with the tag Data.
std::string ParamValue(int index, int value, bool canBeIgnored, const std::string& data, bool stopOnValid = false) {
    return std::string("<Sound classname=\"GGUI::SoundFeedback::CParamValueSound\">") +
           (stopOnValid ? "<StopOnValid>true</StopOnValid>" : "") + "<ParameterIndex>" + std::to_string(index) +
           "</ParameterIndex><ParameterValue>" + std::to_string(value) + "</ParameterValue><CanBeIgnored>" +
           (canBeIgnored ? "true" : "false") + "</CanBeIgnored>" + data + "</Sound>";
}

// Takes the value as a complete ParameterValue element, not as a number; an empty string leaves
// the element out, which makes the rule one that cannot apply.
std::string ParamValueEx(int index, const std::string& value, bool canBeIgnored, const std::string& data) {
    return "<Sound classname=\"GGUI::SoundFeedback::CParamValueExSound\"><ParameterIndex>" + std::to_string(index) +
           "</ParameterIndex>" + value + "<CanBeIgnored>" + (canBeIgnored ? "true" : "false") + "</CanBeIgnored>" +
           data + "</Sound>";
}

// Used in two places: with the default tag as an entry of a value list, where its own sound is
// played, and with the tag ParameterValue as the thing to compare with, where its sound is not
// used and the rule's data plays instead.
std::string Value(const char* cls, const char* field, const std::string& value, const std::string& sound,
                  const char* tag = "ValueSound") {
    return "<" + std::string(tag) + " classname=\"GGUI::SoundFeedback::" + cls + "\"><SoundID>" + sound +
           "</SoundID><" + field + ">" + value + "</" + field + "></" + tag + ">";
}

// Looks for the event's word among the values and plays the sound of the entry that matches, so
// each entry needs its own sound.
std::string DataRule(int index, const std::string& values) {
    return "<Sound classname=\"GGUI::SoundFeedback::CData\"><ParameterIndex>" + std::to_string(index) +
           "</ParameterIndex>" + values + "</Sound>";
}

// Sound ids of the fixture.
constexpr int32_t Quest = 2;
constexpr int32_t Bell = 3;
constexpr int32_t Hammer = 4;

class SoundFeedbackTest : public CFeedbackTest {
protected:
    SoundFeedbackTest() {
        m_technologies->AddID("GT_Construction", 0);
        // The order matters: GT_Mathematics has to end up with id 2, the word the technology cases
        // put in their event.
        m_technologies->AddID("GT_Mathematics", 0);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, m_technologies.get());
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while the
    // table still exists.
    ~SoundFeedbackTest() override { GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, nullptr); }

    QN::TReleasePtr<QN::CIDManagerEx> m_technologies{QN::CIDManagerEx::Create()};
};

TEST_F(SoundFeedbackTest, TheRuleClassesAreRegisteredWithTheirIds) {
    const struct {
        uint32_t id;
        const char* name;
    } classes[] = {
        {0xD8C12453, "GGUI::SoundFeedback::CSingleSound"},    {0x90C03583, "GGUI::SoundFeedback::CParamValueSound"},
        {0x49C94153, "GGUI::SoundFeedback::CParamValueExSound"}, {0x85435E63, "GGUI::SoundFeedback::CData"},
        {0x70295D23, "GGUI::SoundFeedback::CNormalValue"},    {0x034AECF3, "GGUI::SoundFeedback::CEntityType"},
        {0x67C6B5C3, "GGUI::SoundFeedback::CGoodType"},       {0x451B5863, "GGUI::SoundFeedback::CTechnologyType"},
        {0xCD0D0AC3, "GGUI::SoundFeedback::CUpgradeCategory"}, {0x3FF3BAC3, "GGUI::SoundFeedback::CAbilityType"},
    };
    for (const auto& row : classes) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QN::GetClassFactory()->GetIdentifierByName(row.name), row.id);
        // Being known by name is not enough; the class must also describe its members.
        EXPECT_NE(QN::GetClassFactory()->GetMemberDescription(row.id), nullptr);
    }
}

TEST_F(SoundFeedbackTest, TheRulesChooseTheSoundsOfAnEvent) {
    const std::string bell = Single("Bell", false, "Data");
    const struct {
        const char* what;
        std::string rules;
        // The first word is 0 here and is replaced by the event's id before playing. The others
        // are the words 1 to 3 that the rules' indices refer to.
        GGUI::SFeedbackEvent event;  // of FEEDBACK_EVENT_PAYDAY
        // Not the same as having queued a sound: an empty list counts as played, while an unknown
        // sound name or a match without data ends the walk as not played. Rules that cannot apply,
        // with index 4 or no value, are passed over even when they are not ignorable, so Hammer
        // still sounds.
        bool played;
        std::vector<int32_t> queued;
    } cases[] = {
        {"an empty list", "", {0, 3}, true, {}},
        {"two single sounds", Single("Bell") + Single("Hammer"), {0, 3}, true, {Bell, Hammer}},
        {"a single sound that stops the walk", Single("Bell", true) + Single("Hammer"), {0, 3}, true, {Bell}},
        {"a sound of an unknown name", Single("Nothing") + Single("Hammer"), {0, 3}, false, {}},
        {"a parameter that matches", ParamValue(1, 3, false, bell) + Single("Hammer"), {0, 3}, true, {Bell, Hammer}},
        {"a parameter that does not match", ParamValue(1, 9, false, bell) + Single("Hammer"), {0, 3}, false, {}},
        {"a parameter that does not match, ignorable", ParamValue(1, 9, true, bell) + Single("Hammer"), {0, 3}, true,
         {Hammer}},
        {"a match without data", ParamValue(2, 0, false, "") + Single("Hammer"), {0, 3}, false, {}},
        {"the event type as the parameter", ParamValue(0, 16, false, bell, true), {0, 3}, true, {Bell}},
        {"a value object that matches",
         ParamValueEx(3, Value("CNormalValue", "Value", "5", "Quest", "ParameterValue"), false, bell), {0, 0, 0, 5},
         true, {Bell}},
        {"a value object that does not match",
         ParamValueEx(3, Value("CNormalValue", "Value", "5", "Quest", "ParameterValue"), false, bell), {0, 0, 0, 4},
         false, {}},
        {"a value object without its value", ParamValueEx(3, "", false, bell) + Single("Hammer"), {0, 0, 0, 4}, true,
         {Hammer}},
        {"an index outside the words", ParamValue(4, 0, false, bell) + Single("Hammer"), {0, 3}, true, {Hammer}},
        {"a value list on the technology",
         DataRule(1, Value("CTechnologyType", "TechnologyType", "GT_Construction", "Hammer") +
                         Value("CTechnologyType", "TechnologyType", "GT_Mathematics", "Quest")),
         {0, 2}, true, {Quest}},
        {"a value list without the value",
         DataRule(1, Value("CTechnologyType", "TechnologyType", "GT_Construction", "Hammer")), {0, 2}, false, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        SetSounds("PAYDAY", row.rules);
        ASSERT_TRUE(Rebuild());
        // Every row shares one playBack, so the sounds of the row before have to go first.
        playBack.queued.clear();
        GGUI::SFeedbackEvent event = row.event;
        event.EventType = EventId("PAYDAY");
        EXPECT_EQ(GGUI::SoundFeedback::PlayEventSounds(Feedback()->GetSoundData(), event, &playBack), row.played);
        EXPECT_EQ(playBack.queued, row.queued);
    }
}

TEST_F(SoundFeedbackTest, ARuleThatCannotApplyIsLoggedOnceAtLoad) {
    SetSounds("PAYDAY", ParamValue(7, 0, false, "") + ParamValueEx(1, "", false, ""));
    ASSERT_TRUE(Rebuild());
    // Playing repeatedly shows that the complaint belongs to loading: the counts below stay at 1
    // however often the event comes.
    for (int i = 0; i < 3; ++i)
        GGUI::SoundFeedback::PlayEventSounds(Feedback()->GetSoundData(), Event("PAYDAY"), &playBack);
    const std::string text = log.Text();
    const auto count = [&text](const std::string& what) { return QNTest::CountOf(text, what); };
    EXPECT_EQ(count("CParamValueSound has a ParameterIndex outside 0-3"), 1u) << text;
    EXPECT_EQ(count("CParamValueExSound has no ParameterValue"), 1u) << text;
    // The log has to name the file, so that whoever wrote the rule can find it.
    EXPECT_NE(text.find("FEEDBACK_EVENT_PAYDAY.xml"), std::string::npos);
}

TEST_F(SoundFeedbackTest, AnEventWithoutAListPlaysNothing) {
    GGUI::SoundFeedback::CSoundData none;
    // Having no list at all is not played, unlike a list that is present but empty.
    EXPECT_FALSE(GGUI::SoundFeedback::PlayEventSounds(none, Event("PAYDAY"), &playBack));
    EXPECT_TRUE(playBack.queued.empty());
}

TEST_F(SoundFeedbackTest, AnEmptyListCountsAsPlayedAndItsIgnorePatternsApply) {
    const std::string payday = "FEEDBACK_EVENT_PAYDAY";
    SetState("Base", State(0.0f, Filter(payday, 20.0f, 0, -1, Ignore(payday, -1, 5.0f))));
    ASSERT_TRUE(Rebuild());
    Step(1.0f);
    Feedback()->QueueFeedback(Event("PAYDAY"));
    Feedback()->QueueFeedback(Event("PAYDAY"));
    Step(0.5f);
    // The first event counts as played although it has no sound, so its ignore pattern is
    // remembered and holds the second, equal event in the queue.
    EXPECT_EQ(Played().size(), 1u);
    EXPECT_EQ(Queue().size(), 1u);
    EXPECT_EQ(Feedback()->GetMemory().IgnoreMemory.IgnoreData.size(), 1u);
    RunTo(6.0f);
    EXPECT_TRUE(Queue().empty());
    // By now the pattern has run out and the waiting event has been played too, still without a
    // sound.
    EXPECT_EQ(Played().size(), 2u);
    EXPECT_TRUE(playBack.queued.empty());
}

TEST_F(SoundFeedbackTest, ASoundOfThePlayedFeedbackGoesToTheChannel) {
    SetSounds("QUEST_CHANGED", Single("Quest"));
    ASSERT_TRUE(Rebuild());
    Step(1.0f);
    Feedback()->QueueFeedback(Event("QUEST_CHANGED"));
    // Queueing alone plays nothing; the sound reaches the channel when the feedback is next
    // stepped.
    Step(0.5f);
    EXPECT_EQ(playBack.queued, (std::vector<int32_t>{Quest}));
}

}  // namespace
}  // namespace GuiGameTest
