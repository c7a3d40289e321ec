// Units and effects through the program: headless Greenvale on the OpenGL
// device, user scripts holding the camera still over one place. A walking
// serf stands somewhere else in every frame of a turn (the glide between
// turns); the settlement's serf at work matches its golden frame while the
// replay keeps its checksums; the beacon's sparks and dust show.
#include "Main/PictureRun.h"
#include "Main/ReplayFileReader.h"
#include "Main/SettlementReplayFile.h"
#include "support/Image.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNTest::Image;

// The camera of every run is held still 600 units from the point the script
// names. A serf is 190 units tall and the near clip plane 100 units from the
// camera: 600 units away, 50 degrees above the ground, a person stands a
// tenth of the frame's height tall.
class CPictureRun : public QNTest::CPictureRun {
public:
    explicit CPictureRun(const std::string& script) : QNTest::CPictureRun(script + QNTest::FixedCameraScript(600)) {}
};

struct SBox {
    uint32_t left, top, right, bottom;  // right and bottom excluded
};

bool SamePixel(const uint8_t* a, const uint8_t* b) {
    for (int c = 0; c < 4; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > 8)
            return false;
    return true;
}

// The mean column of the pixels of the box that differ from the background
// frame; -1 when none does.
double MeanColumnOfChange(const Image& frame, const Image& background, const SBox& box, size_t& count) {
    double sum = 0.0;
    count = 0;
    for (uint32_t y = box.top; y < box.bottom; ++y)
        for (uint32_t x = box.left; x < box.right; ++x)
            if (!SamePixel(frame.At(x, y), background.At(x, y))) {
                sum += x;
                ++count;
            }
    return count > 0 ? sum / double(count) : -1.0;
}

// Serf1_1 walks east through its village below the camera, 36 units a turn;
// with -TICKRATE:50 each turn has five frames.
constexpr const char* WalkingSerf = R"(
LookX, LookY = 2700, 5100
function TestStart()
    Logic.MoveEntity(Logic.GetEntityIDByName("Serf1_1"), LookX + 600, LookY)
end
)";
constexpr int WalkTurns = 12;
constexpr size_t FramesPerTurn = 5;

TEST(UnitMotionRunOpenGl, AWalkingSerfStandsAtAnotherPlaceInEveryFrameOfATurn) {
    CPictureRun run(WalkingSerf);
    run.Run({"-MAP:Greenvale", "-TICKRATE:50"}, WalkTurns);
    // Eight turns before the end the serf was 300 units further west: that
    // frame shows the ground where it walks at the end, below the look-at point.
    const Image background = run.FrameFromEnd(8 * FramesPerTurn);
    ASSERT_EQ(background.width, 1024u);
    const SBox serfAtTheEnd{420, 270, 580, 400};
    std::vector<double> columns;
    for (size_t back = FramesPerTurn + 1; back-- > 0;) {
        const Image frame = run.FrameFromEnd(back);
        size_t count = 0;
        columns.push_back(MeanColumnOfChange(frame, background, serfAtTheEnd, count));
        EXPECT_GT(count, 30u) << "the serf " << back << " frames before the end";
    }
    // Six frames in a row span one turn and more: the serf went east in every one of them.
    for (size_t i = 1; i < columns.size(); ++i)
        EXPECT_GT(columns[i], columns[i - 1] + 0.5) << "frame " << i << " of the last six";
}

// The serf sent for wood at turn 20 works at its tree from turn 90 on: the run
// hurries there at twenty times the speed, then plays on at one. The camera
// looks south at it, so the stump it works at stands behind it.
constexpr const char* SerfAtWork = R"(
LookX, LookY, CameraTurn = 3840, 7260, 180
function TestStart()
    Game.GameTimeSetFactor(20)
    Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_TURN, nil, "Test_SlowDown", 1)
end
function Test_SlowDown()
    if Logic.GetCurrentTurn() >= SerfWorkTurn - 2 then
        Game.GameTimeSetFactor(1)
        return true
    end
    return false
end
)";
constexpr int SerfWorkTurn = 100;

TEST(UnitMotionRunOpenGl, TheSettlementsSerfWorksAsInTheGoldenFrameAndTheReplayKeepsItsChecksums) {
    QNTest::TempDir fixtures;
    const fs::path replay = QNTest::WriteSettlementReplay(fixtures.Path(), SerfWorkTurn + 10);
    CPictureRun run("SerfWorkTurn = " + std::to_string(SerfWorkTurn) + "\n" + SerfAtWork);
    run.Run({"-REPLAY:" + replay.string(), "-TICKRATE:50"}, SerfWorkTurn);
    EXPECT_NE(run.Log().find("The replay plays back."), std::string::npos) << run.Log();
    QNTest::MatchesGolden(run.FrameFromEnd(0), "serf_work");

    // The display on the OpenGL device leaves the logic as the Release build plays it.
    QNTest::CReplayContents contents;
    ASSERT_TRUE(QNTest::ReadReplayFile(run.Replay(), contents)) << run.Log();
    const int compared = QNTest::CompareWithReleaseChecksums(QNTest::ReplayChecksums(contents));
    // The hurried part of the run records few checksums; those there are compared.
    EXPECT_GE(compared, 3) << run.Log();
}

// Beacon1's dust rises from its foot from the first turns on; the test's
// script switches its glow on at turn 4. The camera looks down on the beacon.
constexpr const char* BeaconGlow = R"(
LookX, LookY = 2400, 3000
function TestStart()
    Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_TURN, nil, "Test_Glow", 1)
end
function Test_Glow()
    if Logic.GetCurrentTurn() >= 4 then
        Logic.ActivateParticleEffect(Logic.GetEntityIDByName("Beacon1"), 1)
        return true
    end
    return false
end
)";

struct SEffectPixels {
    size_t sparks = 0;  // yellow and orange, added over the flame
    size_t dust = 0;    // brown, blended over the ground
};

// The beacon stands below the frame's centre: its glow and sparks above,
// near row 190, its foot and the dust near row 380.
SEffectPixels EffectPixelsAroundTheBeacon(const Image& frame) {
    SEffectPixels count;
    for (uint32_t y = 150; y < 430; ++y)
        for (uint32_t x = 450; x < 570; ++x) {
            const uint8_t* p = frame.At(x, y);
            if (p[0] >= 200 && p[1] >= 120 && p[2] <= 140)
                ++count.sparks;
            else if (p[0] > p[2] + 25 && p[0] >= p[1] && p[1] > p[2] && p[0] < 200)
                ++count.dust;
        }
    return count;
}

TEST(UnitMotionRunOpenGl, TheBeaconsSparksAndDustShow) {
    CPictureRun run(BeaconGlow);
    run.Run({"-MAP:Greenvale", "-TICKRATE:50"}, 9);
    const Image glowing = run.FrameFromEnd(0);
    const Image dark = run.FrameFromEnd(6 * FramesPerTurn);
    ASSERT_EQ(glowing.width, 1024u);
    ASSERT_EQ(dark.width, 1024u);
    const SEffectPixels before = EffectPixelsAroundTheBeacon(dark);
    const SEffectPixels after = EffectPixelsAroundTheBeacon(glowing);
    EXPECT_EQ(before.sparks, 0u) << "no sparks before the glow is switched on";
    EXPECT_GT(after.sparks, 10u) << "sparks once it is on";
    EXPECT_GT(before.dust, 50u) << "the dust of the burning beacon";
    EXPECT_GT(after.dust, 50u);
    QNTest::MatchesGolden(glowing, "beacon_effects");
}

}  // namespace
