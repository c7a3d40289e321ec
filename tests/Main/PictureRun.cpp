/*
 * Builds the camera scripts for picture tests, starts the game with them and evaluates the frames
 * it leaves behind. A run writes its script and chooses the dump folder on construction; after the
 * game has ended, Frames() lists the pictures and FrameFromEnd() loads one. MatchesGolden() and
 * DrawnShare() then judge a loaded image.
 */
#include "Main/PictureRun.h"

#include "Main/FrameDumps.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace QNTest {

namespace fs = std::filesystem;

std::string GreenvaleViewScript(const SGreenvaleView& view) {
    // The map's own start function is saved and called first, so the cutscene it may begin is
    // there to cancel.
    std::string script =
        "\nlocal start = GameCallback_OnGameStart\n"
        "function GameCallback_OnGameStart()\n"
        "    start()\n"
        "    Cutscene.Cancel()\n";
    if (!view.onStart.empty())
        script += "    " + view.onStart + "\n";
    script += "end\n";
    if (view.angle >= 0)
        script += "Camera.RotSetAngle(" + std::to_string(view.angle) + ")\n";
    script += "Camera.ZoomSetFactor(0.7)\n";
    script += "Camera.ScrollSetLookAt(" + std::to_string(view.lookX) + ", " + std::to_string(view.lookY) + ")\n";
    if (view.keepZoom)
        script += "function GameCallback_Camera_CalculateZoom() end\n";
    return script;
}

std::string FixedCameraScript(int distance) {
    // The number is spliced between the call's brackets: 3000 gives
    // "Camera.ZoomSetDistance(3000)". LookX, LookY and TestStart are globals read only when the
    // game starts.
    return R"(
local mapStart = GameCallback_OnGameStart
function GameCallback_OnGameStart()
    mapStart()
    Cutscene.Cancel()
    Camera.RotSetFlipBack(0)
    Camera.RotSetAngle(CameraTurn or 0)
    Camera.ScrollSetLookAt(LookX, LookY)
    if TestStart then
        TestStart()
    end
end
function GameCallback_Camera_CalculateZoom(factor)
    Camera.ZoomSetDistance()" +
           std::to_string(distance) + R"()
    Camera.ZoomSetAngle(50)
end
Camera.ZoomSetFactor(0.7)
)";
}

CPictureRun::CPictureRun(const std::string& userScript, bool dumpFrames) {
    WriteScript("UserScript.lua", userScript);
    // An empty path stands for no dumping.
    DrawOnOpenGl(Process(), dumpFrames ? m_frames.Path() : std::filesystem::path());
}

std::vector<fs::path> CPictureRun::Frames() const {
    std::vector<fs::path> frames;
    std::error_code error;
    // With the error code, an unreadable folder yields an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(m_frames.Path(), error))
        if (entry.path().extension() == ".png")
            frames.push_back(entry.path());
    // Directory order is unspecified; sorting gives frame order as long as the names sort that
    // way.
    std::sort(frames.begin(), frames.end());
    return frames;
}

Image CPictureRun::FrameFromEnd(size_t back) const {
    const std::vector<fs::path> frames = Frames();
    Image image;
    EXPECT_GT(frames.size(), back) << "too few frames were dumped\n" << Log();
    // The expectation above does not stop the test, so this keeps the index from wrapping. With 10
    // frames, 0 back reads index 9.
    if (frames.size() > back)
        EXPECT_TRUE(ReadPng(frames[frames.size() - 1 - back], image)) << frames[frames.size() - 1 - back];
    return image;
}

bool MatchesGolden(const Image& frame, const std::string& name) {
    const fs::path golden = TestDataDir() / "display" / (name + ".png");
    // The file just written is read back below, so the frame is compared with itself.
    if (std::getenv("QN_WRITE_GOLDEN"))
        EXPECT_TRUE(WritePng(golden, frame));
    Image expected;
    EXPECT_TRUE(ReadPng(golden, expected)) << golden;
    const testing::AssertionResult match = ImagesMatch(frame, expected, 2, name);
    EXPECT_TRUE(match);
    return bool(match);
}

double DrawnShare(const Image& frame) {
    size_t drawn = 0;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x)
            drawn += frame.At(x, y)[3] != 0 ? 1 : 0;
    return double(drawn) / double(size_t(frame.width) * frame.height);
}

}  // namespace QNTest
