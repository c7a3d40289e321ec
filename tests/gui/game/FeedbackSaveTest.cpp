/*
 * Checks that the feedback memory survives saving and loading, both as raw bytes and through the
 * GUI's save folder, and that a refused load leaves the running manager as it was. The fixture
 * first drives the manager until its stack, queue, played list and ignore list all hold something.
 * Saved() turns that memory into a string and LoadBytes() feeds one back, so the tests compare
 * whole saves instead of single fields. Rebuild() in between gives a manager that has to take
 * everything from the bytes.
 */
#include "FeedbackFixture.h"

#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "support/TempDir.h"

#include <filesystem>

namespace GuiGameTest {
namespace {

using namespace FeedbackXml;

const std::string Hurt = "FEEDBACK_EVENT_ENTITY_HURT";
const std::string Quest = "FEEDBACK_EVENT_QUEST_CHANGED";

// Rewinds before reading because a stream that was just written stands at its end, and rewinds
// again so the caller can still read it from the start.
std::string Bytes(QN::CMemoryStream& stream) {
    std::string bytes(stream.GetSize(), '\0');
    stream.SetPosition(0);
    stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.SetPosition(0);
    return bytes;
}

class FeedbackSaveTest : public CFeedbackTest {
protected:
    // Base lets hurt units and quests through; two hurt units enter Battle.
    void SetUp() override {
        // The states have to be in place before the base SetUp, since nothing rebuilds the manager
        // afterwards.
        SetStates({"Base", "Battle"});
        SetState("Base", State(0.0f, Filter(Hurt, 30.0f, 1) + Filter(Quest, 30.0f, 0, -1, Ignore(Quest, -2, 20.0f)),
                               Transition(Hurt, 1, 10.0f, "Battle")));
        SetState("Battle", State(60.0f, Filter(Hurt, 30.0f, 0, -1, Ignore(Hurt, -1, 10.0f)) + Filter(Quest, 30.0f, 2)));
        CFeedbackTest::SetUp();
        Step(1.0f);
        // Battle entered at 2, a hurt unit played, a quest waiting behind a busy channel.
        RunTo(2.0f);
        // The transition wants one earlier hurt event within 10 seconds: the first call supplies
        // it and the second fires.
        Feedback()->QueueFeedback(Event("ENTITY_HURT", 1, 2, 3));
        Feedback()->QueueFeedback(Event("ENTITY_HURT", 4, 5, 6));
        Step(0.5f);
        // Set only after the hurt unit has played, so that the quest stays queued. The two
        // half-second steps take the clock from 2 to 3.
        playBack.busy = true;
        Feedback()->QueueFeedback(Event("QUEST_CHANGED", 9));
        Step(0.5f);
    }

    std::string Saved() {
        QN::CMemoryStream stream;
        Feedback()->SaveTo(stream);
        return Bytes(stream);
    }
    bool LoadBytes(const std::string& bytes) {
        QN::CMemoryStream stream;
        stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Without this the load would start reading at the end of what was just written.
        stream.SetPosition(0);
        return Feedback()->LoadFrom(stream, "SpeechSystem.bin");
    }
};

TEST_F(FeedbackSaveTest, TheMemoryRoundTripsByteForByteIntoANewManager) {
    // These make sure that no part of the memory is empty, as a round trip of empty lists would
    // prove nothing.
    ASSERT_EQ(Stack(), (std::vector<std::string>{"Battle", "Base"}));
    ASSERT_EQ(Queue().size(), 1u);
    ASSERT_EQ(Played().size(), 1u);
    ASSERT_EQ(Feedback()->GetMemory().IgnoreMemory.IgnoreData.size(), 1u);
    const std::string written = Saved();
    // Field, state and event names stand in the saved bytes themselves, so renaming one changes
    // the save.
    for (const char* name : {"Memory", "ToBePlayedData", "PlayedData", "MaximumLifeTimeOfPlayedSounds", "CurrentTime",
                             "State", "StateType", "AppearanceTimeStamp", "IgnoreMemory", "IgnoreData", "Battle",
                             "FEEDBACK_EVENT_QUEST_CHANGED"})
        EXPECT_NE(written.find(name), std::string::npos) << name;

    ASSERT_TRUE(Rebuild());
    ASSERT_TRUE(LoadBytes(written));
    EXPECT_EQ(Saved(), written);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"Battle", "Base"}));
    EXPECT_FLOAT_EQ(Now(), 3.0f);
    // The first update after loading only takes the time.
    playBack.busy = false;
    // The long step would show up as 103 if the time between save and load were counted.
    Step(100.0f);
    EXPECT_FLOAT_EQ(Now(), 3.0f);
}

TEST_F(FeedbackSaveTest, GuiSaveWritesTheFeedbackBeforeTheManagerAndReadsBoth) {
    QNTest::TempDir dir;
    const std::string folder = dir.Path().string();
    ASSERT_TRUE(GGUI::Save(folder.c_str()));
    const std::string speech = QNTest::ReadFile(dir.Path() / GGUI::SpeechSystemFileName);
    // No step lies between the two saves, so the clock inside them is equal and the bytes can be
    // compared.
    EXPECT_EQ(speech, Saved());
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "Manager.bin"));
    ASSERT_TRUE(Rebuild());
    ASSERT_TRUE(GGUI::Load(folder.c_str()));
    EXPECT_EQ(Saved(), speech);

    // A save whose feedback is missing does not load; one that cannot be written is no save.
    std::filesystem::remove(dir.Path() / GGUI::SpeechSystemFileName);
    EXPECT_FALSE(GGUI::Load(folder.c_str()));
    EXPECT_FALSE(GGUI::Save((folder + "/missing/folder").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
}

TEST_F(FeedbackSaveTest, ASaveNamingWhatIsNotLoadedFailsAndChangesNothing) {
    const std::string good = Saved();
    // Written while a third state existed and was current.
    SetStates({"Base", "Battle", "Siege"});
    SetState("Siege", State(0.0f, ""));
    // With no earlier event required, a single hurt event is enough to push Siege.
    SetState("Base", State(0.0f, Filter(Hurt, 30.0f, 1), Transition(Hurt, 0, 10.0f, "Siege")));
    ASSERT_TRUE(Rebuild());
    Feedback()->QueueFeedback(Event("ENTITY_HURT"));
    ASSERT_EQ(Stack().front(), "Siege");
    const std::string siege = Saved();

    SetStates({"Base", "Battle"});
    ASSERT_TRUE(Rebuild());
    // Taken from the fresh two-state manager; each refused load below is measured against it.
    const std::string before = Saved();

    GGUI::SFeedbackMemory unknownEvent;
    unknownEvent.State.push_back({0.0f, 1});
    // State 1 exists, which leaves the event number beyond FeedbackEventCount as the only reason
    // to refuse this memory.
    unknownEvent.Memory.PlayedData.push_back({{GGUI::FeedbackEventCount + 1, 0, 0, 0}, 0.0f, 1.0f, 0});
    GGUI::SFeedbackMemory noState;
    const auto write = [](const GGUI::SFeedbackMemory& memory) {
        QN::CMemoryStream stream;
        QN::TReleasePtr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(
            QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
        // Goes through the field table directly, because a manager's own save can only contain
        // what that manager holds.
        serializer->SerializeStruct(&stream, &memory, GGUI::SFeedbackMemory::GetFieldTable(), 0);
        return Bytes(stream);
    };
    // The last row appends as many zero bytes as the size limit allows in total, so it exceeds the
    // limit however short the good save is.
    const struct {
        const char* what;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"an unknown state", siege, "names a feedback state or event that is not loaded"},
        {"an unknown event", write(unknownEvent), "names a feedback state or event that is not loaded"},
        {"no state at all", write(noState), "names a feedback state or event that is not loaded"},
        {"cut short", good.substr(0, good.size() / 2), "is damaged"},
        {"too long", good + std::string(GGUI::MaxSpeechSystemFileSize, '\0'), "is damaged"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        GuiTest::CLogCapture capture;
        EXPECT_FALSE(LoadBytes(row.bytes));
        EXPECT_EQ(Saved(), before);
        const std::string text = capture.Text();
        EXPECT_NE(text.find(row.logged), std::string::npos) << text;
        EXPECT_NE(text.find("SpeechSystem.bin"), std::string::npos) << text;
    }
    // The refused loads must not have spoiled the manager for a good save, which names only Base
    // and Battle.
    EXPECT_TRUE(LoadBytes(good));
}

}  // namespace
}  // namespace GuiGameTest
