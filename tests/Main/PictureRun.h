#pragma once
// What the picture runs share: the game run headless on the OpenGL device
// with a user script and every frame dumped, and the dumped frames compared
// with golden frames under "display" of the test data.
#include "Main/GameRun.h"
#include "support/Image.h"
#include "support/TempDir.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace QNTest {

// A user script for Greenvale that cancels the map's opening flight as the
// game starts, runs `onStart` after it, and sets the camera's turn (unless
// `angle` is below 0), look-at point and the zoom factor of a fresh camera
// (0.7), whatever the map starts with. With `keepZoom` the zoom keeps the
// camera's starting distance and angle.
struct SGreenvaleView {
    int lookX = 0;
    int lookY = 0;
    int angle = -1;
    bool keepZoom = false;
    std::string onStart;
};
std::string GreenvaleViewScript(const SGreenvaleView& view);

// A camera held still, for the end of a user script: no opening flight, no
// turning, `distance` units from the point the script names in `LookX` and
// `LookY`, 50 degrees above the ground, looking north or turned by
// `CameraTurn` degrees; the script's `TestStart` runs after the game starts.
// The zoom factor is a fresh camera's (0.7), whatever the map starts with.
std::string FixedCameraScript(int distance);

// One run of the game on the OpenGL device with the user script; every frame
// is dumped into a temporary folder unless `dumpFrames` is false.
class CPictureRun : public CGameRun {
public:
    explicit CPictureRun(const std::string& userScript, bool dumpFrames = true);

    // Plays until game turn `turns` (then the game quits), waiting at most
    // five minutes; fails the test when the game does not end well.
    void Run(std::vector<std::string> args, int turns) { RunToTurn(std::move(args), turns); }

    // The dumped frames, oldest first.
    std::vector<std::filesystem::path> Frames() const;
    // The frame `back` frames before the last one; fails the test when there is none.
    Image FrameFromEnd(size_t back) const;

private:
    QNTest::TempDir m_frames;
};

// Compares the frame with "display/<name>.png" of the test data (written
// first when QN_WRITE_GOLDEN is set); false, with a failure, when they differ.
bool MatchesGolden(const Image& frame, const std::string& name);

// The share of the frame's pixels something was drawn on (alpha not 0).
double DrawnShare(const Image& frame);

}  // namespace QNTest
