// Living buildings through the program: headless Greenvale on the OpenGL
// device with a user script that builds on an empty meadow and holds the
// camera over it. A residence falling down sinks a little in every frame of
// a turn, not once a turn; a badly damaged one burns; the settlement replay
// keeps its checksums with the buildings' display behaviours at work.
#include "Main/PictureRun.h"
#include "Main/ReplayFileReader.h"
#include "Main/SettlementReplayFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::CPictureRun;
using QNTest::Image;

// The camera is held still this far from the point the script names.
constexpr int CameraDistance = 1400;

bool SamePixel(const uint8_t* a, const uint8_t* b) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > 12)
            return false;
    return true;
}

// Rows from the topmost to the bottommost pixel of the column band
// [left, right) that differ from the background; 0 when none does. The
// building's shaking moves its top and its foot alike, so the span follows
// how far it stands out of the ground.
int ChangedSpan(const Image& frame, const Image& background, uint32_t left, uint32_t right) {
    int top = -1;
    int bottom = -1;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = left; x < right; ++x)
            if (!SamePixel(frame.At(x, y), background.At(x, y))) {
                if (top < 0)
                    top = int(y);
                bottom = int(y);
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

// Flame pixels (bright orange and yellow) in the box.
size_t FirePixels(const Image& frame, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    size_t count = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            const uint8_t* p = frame.At(x, y);
            if (p[0] >= 220 && p[1] >= 80 && p[1] <= 190 && p[2] <= 90)
                ++count;
        }
    return count;
}

// On the empty meadow south-east of player 1's village: a residence below
// the camera falls from turn 5 on (it takes ten turns); one to its right is
// hurt down to a fifth of its health; one to its left is placed as a
// construction site and stands in the ground until serfs build it.
constexpr const char* Meadow = R"(
LookX, LookY = 5000, 4000
function TestStart()
    Falling = Logic.CreateEntity(Entities.PB_Residence1, LookX, LookY, 0, 1)
    local burning = Logic.CreateEntity(Entities.PB_Residence1, LookX + 800, LookY + 300, 0, 1)
    Logic.HurtEntity(burning, Logic.GetEntityHealth(burning) * 4 / 5)
    Logic.CreateConstructionSite(LookX - 800, LookY + 300, 0, Entities.PB_Residence1, 1)
    Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_TURN, nil, "Test_Fall", 1)
end
function Test_Fall()
    if Logic.GetCurrentTurn() >= 5 then
        Logic.HurtEntity(Falling, Logic.GetEntityHealth(Falling))
        return true
    end
    return false
end
)";
constexpr int MeadowTurns = 22;
constexpr size_t FramesPerTurn = 5;

Image Read(const fs::path& path) {
    Image image;
    EXPECT_TRUE(QNTest::ReadPng(path, image)) << path;
    return image;
}

TEST(BuildingBehaviourRunOpenGl, AFallingResidenceSinksInEveryFrameAndAHurtOneBurns) {
    CPictureRun run(Meadow + QNTest::FixedCameraScript(CameraDistance));
    run.Run({"-MAP:Greenvale", "-TICKRATE:50"}, MeadowTurns);
    const std::vector<fs::path> paths = run.Frames();
    // The frames of the game's turns 3 on (those before may show the loading screen).
    const size_t count = (MeadowTurns - 3) * FramesPerTurn;
    ASSERT_GT(paths.size(), count) << run.Log();
    // At the end the fallen residence is gone: the meadow behind it is the background.
    const Image background = Read(paths.back());
    ASSERT_EQ(background.width, 1024u);
    // A band of columns just left of the middle, clear of the roof's fires and the corners' dust.
    std::vector<int> spans;
    for (size_t i = paths.size() - count; i < paths.size(); ++i)
        spans.push_back(ChangedSpan(Read(paths[i]), background, 490, 506));
    const int standing = spans.front();
    ASSERT_GT(standing, 40) << "the residence below the camera is not drawn";
    // The frames of the fall: from the first lower than standing to the last before it is gone.
    size_t first = 0;
    while (first < spans.size() && spans[first] >= standing - 2)
        ++first;
    size_t last = first;
    while (last + 1 < spans.size() && spans[last + 1] > 0)
        ++last;
    std::ostringstream trace;
    for (int span : spans)
        trace << span << ' ';
    ASSERT_GE(last - first + 1, 4 * FramesPerTurn) << "the fall is too short to measure: " << trace.str();
    // The residence sinks in most frames of its fall; were it moved once a
    // turn, four frames in five would keep its height (a frame that is late
    // by a turn shows the new height at once and keeps it to the turn's end).
    size_t sinking = 0;
    for (size_t i = first; i < last; ++i)
        if (spans[i + 1] < spans[i])
            ++sinking;
    EXPECT_GE(sinking * 10, (last - first) * 6) << "spans " << trace.str();

    // The hurt residence to the right burns on its roof (the fallen one's fires are gone with it).
    EXPECT_GT(FirePixels(background, 560, 0, 1024, 768), 20u) << "no flames on the hurt residence";
}

// The residence of the settlement is built from turn 10 on: it rises, its
// dust rolls and its banner shows while the replay plays on the OpenGL device.
TEST(BuildingBehaviourRunOpenGl, TheSettlementReplayKeepsItsChecksumsWithLivingBuildings) {
    constexpr int32_t Turns = 150;
    QNTest::TempDir fixtures;
    const fs::path replay = QNTest::WriteSettlementReplay(fixtures.Path(), Turns + 10);
    // Five turns a frame, the camera on the residence's place.
    CPictureRun run("LookX, LookY = 3200, 4400\nfunction TestStart() Game.GameTimeSetFactor(5) end\n" +
                        QNTest::FixedCameraScript(CameraDistance),
                    false);
    run.Run({"-REPLAY:" + replay.string(), "-TICKRATE:50"}, Turns);
    EXPECT_NE(run.Log().find("The replay plays back."), std::string::npos) << run.Log();
    QNTest::CReplayContents contents;
    ASSERT_TRUE(QNTest::ReadReplayFile(run.Replay(), contents)) << run.Log();
    const int compared = QNTest::CompareWithReleaseChecksums(QNTest::ReplayChecksums(contents));
    EXPECT_GE(compared, 3) << run.Log();
}

}  // namespace
