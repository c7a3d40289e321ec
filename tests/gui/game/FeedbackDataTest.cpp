/*
 * Runs the feedback manager on the game's real configuration instead of the small data set of the
 * fixture. The constructor copies the XML files into the in-memory file map and loads the real
 * sound list, and SetUp then makes the manager from them. One test walks every loaded sound rule
 * to see that the classes are recognised and the sound names resolve to ids. The other drives the
 * clock and the events through a change of state and back.
 */
#include "FeedbackFixture.h"

#include "gui/game/SoundFeedback.h"

#include "core/IDListReader.h"
#include "core/MemoryStream.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <filesystem>
#include <set>

namespace GuiGameTest {
namespace {

namespace fs = std::filesystem;

// The game's own feedback data, with the game's sound list.
class FeedbackDataTest : public CFeedbackTest {
protected:
    FeedbackDataTest() {
        const fs::path config = QNTest::TestDataDir().parent_path().parent_path() / "data" / "config";
        // The base constructor has already written its default states and sound lists; they must
        // go, or they would mix with the game's files.
        Files().clear();
        Files()["Data\\Config\\FeedbackStates.xml"] = QNTest::ReadFile(config / "FeedbackStates.xml");
        for (const char* folder : {"FeedbackStates", "FeedbackEventSoundData"}) {
            for (const fs::directory_entry& file : fs::directory_iterator(config / folder))
                Files()["Data\\Config\\" + std::string(folder) + "\\" + file.path().filename().string()] =
                    QNTest::ReadFile(file.path());
        }
        QN::CMemoryStream sounds;
        const std::string list = QNTest::ReadFile(config / "Sounds.xml");
        sounds.Write(list.data(), static_cast<uint32_t>(list.size()));
        // Back to the start, so that the reader gets the list from its first byte.
        sounds.SetPosition(0);
        QN::LoadIDsFromXmlStream(m_sounds.get(), &sounds);
        // Replaces the table with the four test sounds that the base constructor had set.
        ESnd::SetSoundIDTable(m_sounds.get());
    }

    // Every rule and value object of the lists, by class id.
    static void Walk(QN::IObject* object, std::multiset<uint32_t>& classes) {
        // An optional value or data object may be absent; the branch ends there and nothing is
        // counted.
        if (!object)
            return;
        // Counted before the casts, so a class that none of them matches is still recorded.
        classes.insert(object->GetClassIdentifier());
        if (auto* single = QN::CastByClassId<GGUI::SoundFeedback::CSingleSound>(object)) {
            EXPECT_NE(single->SoundID, 0u);
        } else if (auto* value = QN::CastByClassId<GGUI::SoundFeedback::CParamValueSound>(object)) {
            Walk(value->Data, classes);
        } else if (auto* ex = QN::CastByClassId<GGUI::SoundFeedback::CParamValueExSound>(object)) {
            Walk(ex->ParameterValue, classes);
            Walk(ex->Data, classes);
        } else if (auto* data = QN::CastByClassId<GGUI::SoundFeedback::CData>(object)) {
            // The sounds in the data are objects of their own, so they are walked too and their
            // classes counted.
            for (QN::IObject* sound : data->ValueSound) {
                EXPECT_NE(GGUI::SoundFeedback::AsValueSound(sound)->SoundID, 0u);
                Walk(sound, classes);
            }
        }
    }

    QN::TReleasePtr<QN::CIDManagerEx> m_sounds{QN::CIDManagerEx::Create()};
};

TEST_F(FeedbackDataTest, TheGamesDataLoadsWithEveryRuleClassAndItsSounds) {
    ASSERT_TRUE(GGUI::IsReady()) << log.Text();
    EXPECT_EQ(Feedback()->GetSoundData().size(), GGUI::FeedbackEventCount);
    std::multiset<uint32_t> classes;
    for (const auto& [event, list] : Feedback()->GetSoundData()) {
        for (QN::IObject* rule : list->GetRules())
            Walk(rule, classes);
    }
    // Each of these class ids must turn up at least once in the walked rules; how often does not
    // matter.
    for (uint32_t id : {0xD8C12453u, 0x90C03583u, 0x49C94153u, 0x85435E63u, 0x70295D23u, 0x034AECF3u, 0x67C6B5C3u,
                        0x451B5863u, 0xCD0D0AC3u, 0x3FF3BAC3u})
        EXPECT_NE(classes.count(id), 0u) << std::hex << id;
    const std::string text = log.Text();
    EXPECT_EQ(text.find("never applies"), std::string::npos) << text;
    EXPECT_EQ(text.find("base feedback state"), std::string::npos) << text;
}

TEST_F(FeedbackDataTest, HurtUnitsEnterTheBattleStateWhichFallsBackToTheCalmOne) {
    const GGUI::CFeedbackState& calm = *Feedback()->GetState(1);
    EXPECT_EQ(calm.GetLifeTime(), 0.0f);
    RunTo(20.0f);
    // Entities 100, 101 and 102 are hurt in the same frame, with no clock step between them.
    for (int i = 0; i < 3; ++i)
        Feedback()->QueueFeedback(Event("ENTITY_HURT", 7, 100 + i, 3));
    ASSERT_EQ(Stack(), (std::vector<std::string>{"Battle", "Calm"}));
    const float life = Feedback()->GetState(2)->GetLifeTime();
    EXPECT_GT(life, 0.0f);
    // The hurt unit that entered the state also lengthened it.
    RunTo(Feedback()->GetMemory().State.front().AppearanceTimeStamp + life + 1.0f);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"Calm"}));
}

}  // namespace
}  // namespace GuiGameTest
