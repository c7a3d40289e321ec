// The debug statistics through the program: on a development machine,
// Game.ShowFPS(1) from Greenvale's user script draws the four statistics
// lines in the GUI's default font; the frames dumped on the OpenGL device
// hold white text in their rows from x = 12, y = 66, which a run without it
// does not.
#include "Main/FrameDumps.h"
#include "Main/GameProcess.h"
#include "core/Log.h"
#include "platform/os/win32/SystemInfo.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string DevelopmentRegistry() {
    char key[16];
    std::snprintf(key, sizeof key, "%08x", QN::DevelopmentMachineKey(Win32::GetComputerName().c_str()));
    return std::string("[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n\"DevelopmentMachine\"=dword:") +
           key + "\n";
}

// White pixels of the overlay's rows (y 66 to 146, x 12 to 512) in the last dumped frame; -1 without frames.
int WhitePixelsOfTheLastFrame(bool showFps) {
    QNTest::TempDir home;
    QNTest::TempDir frames;
    home.WriteFile("reg/LocalMachine.reg", DevelopmentRegistry());
    home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", showFps ? "Game.ShowFPS(1)\n" : "\n");
    QNTest::CGameProcess game(home.Path());
    QNTest::DrawOnOpenGl(game, frames.Path());
    game.SetArgs({"-MAP:Greenvale", "-AUTOSHUTDOWN:3"});
    if (!game.Start(QNTest::CGameProcess::Executable(),
                    QNTest::CGameProcess::Executable().parent_path().parent_path()) ||
        game.Wait(180.0) != 0)
        return -1;
    fs::path last;
    for (const auto& entry : fs::directory_iterator(frames.Path()))
        if (entry.path().extension() == ".png" && entry.path() > last)
            last = entry.path();
    QNTest::Image frame;
    if (last.empty() || !QNTest::ReadPng(last, frame))
        return -1;
    int white = 0;
    for (uint32_t y = 66; y < 146 && y < frame.height; ++y)
        for (uint32_t x = 12; x < 512 && x < frame.width; ++x) {
            const uint8_t* p = frame.At(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200)
                ++white;
        }
    return white;
}

TEST(GuiOverlayRunOpenGl, ShowFpsDrawsTheStatisticsLinesInWhite) {
    const int without = WhitePixelsOfTheLastFrame(false);
    const int with = WhitePixelsOfTheLastFrame(true);
    ASSERT_GE(without, 0) << "no frames were dumped";
    ASSERT_GE(with, 0) << "no frames were dumped";
    EXPECT_GT(with, without + 400);
}

}  // namespace
