// The game started from the game tree opens the rendering engine in the mode
// the display start-up settled: headless on the recording back end, or with
// the OpenGL back end whose presented frames are dumped as pictures.
#include "Main/GameProcess.h"
#include "Main/ProgramState.h"
#include "support/Image.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

class CEngineRun {
public:
    void SetDefaultResolution(const std::string& value) {
        fs::create_directories(m_home.Path() / "reg");
        std::ofstream(m_home.Path() / "reg" / "LocalMachine.reg")
            << "[Software\\Quarnel\\The Dorvains - Ashgrove\\Development]\n\"DefaultResolution\"=\"" << value
            << "\"\n";
    }
    void SetEnv(const std::string& name, const std::string& value) { m_game.SetEnv(name, value); }
    void WriteMenuUserScript(const std::string& text) {
        m_home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/MainMenuUserScript.lua", text);
    }

    // The exit code; -1 when the program did not start or end in time.
    int Run(std::vector<std::string> args) {
        m_game.SetArgs(std::move(args));
        if (!m_game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()))
            return -1;
        return m_game.Wait(120.0);
    }
    std::string Stderr() const { return m_game.Stderr(); }

    std::string Log() const {
        const fs::path folder = m_home.Path() / "docs" / "THE DORVAINS - Ashgrove" / "Temp" / "Logs" / "Game";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            return QNTest::ReadFile(entry.path());
        return std::string();
    }

private:
    QNTest::TempDir m_home;
    CGameProcess m_game{m_home.Path()};
};

TEST(EngineStartRun, AHeadlessGameOpensTheEngineInTheSettledMode) {
    CEngineRun run;
    // Ends once the map runs; the limit in real seconds is a cap for a slow start.
    run.SetEnv("QN_QUIT_AFTER_TURNS", "10");
    ASSERT_EQ(run.Run({"-MAP:Greenvale", "-TICKRATE:50", "-AUTOSHUTDOWN:100"}), 0) << run.Stderr();
    const std::string log = run.Log();
    EXPECT_NE(log.find("Display: 1024 x 768 x 32 full screen on adapter 0.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" (1024 x 768 x 32).\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Using video mode "), std::string::npos) << log;
    EXPECT_NE(log.find("Using medium resolution textures.\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("The rendering engine is not there yet"), std::string::npos) << log;
    EXPECT_EQ(log.find("file-system manager is not there yet"), std::string::npos) << log;
    EXPECT_EQ(log.find("the display start-up asks a stand-in"), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

TEST(EngineStartRun, AFullScreenSizeWithoutAModeIsAFatalErrorWithTheEnginesRecordAndTheOfferedModes) {
    CEngineRun run;
    run.SetDefaultResolution("1100");  // 1100 x 825 x 32: the adapter has no such mode
    EXPECT_EQ(run.Run({"-AUTOSHUTDOWN:3"}), Framework::ExitFailed) << run.Stderr();
    const std::string log = run.Log();
    EXPECT_NE(log.find("Display: 1100 x 825 x 32 full screen on adapter 0.\r\n"), std::string::npos) << log;
    // Headless, the common sizes.
    EXPECT_NE(log.find("The video mode 1100 x 825 x 32 is not offered; the adapter offers 640 x 480 x 16, "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(", 1920 x 1200 x 32.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("The rendering engine did not start: RwEngineSetVideoMode(VideoMode) (error record: plugin "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ERROR: FATAL ERROR!"), std::string::npos) << log;
}

TEST(EngineStartRun, OpenGlFramesOfTheMainMenuAreDumpedInTheClearColour) {
    QNTest::TempDir frames;
    CEngineRun run;
    run.SetEnv("QN_D3D9_BACKEND", "opengl");
    run.SetEnv("QN_D3D9_FRAME_DUMP", frames.Path().string());
    // As for every test drawing through Mesa (run-tests.sh says why).
    run.SetEnv("LSAN_OPTIONS",
               "use_tls=0:suppressions=" + (QNTest::TestDataDir().parent_path() / "lsan-opengl.supp").string());
    run.SetEnv("LP_NUM_THREADS", "0");
    // With every widget of the menu's screen hidden the GUI draws nothing over the cleared camera.
    run.WriteMenuUserScript("XGUIEng.ShowAllSubWidgets('MainMenu', 0)\n");
    ASSERT_EQ(run.Run({"-AUTOSHUTDOWN:3"}), 0) << run.Stderr() << run.Log();
    QNTest::Image first;
    ASSERT_TRUE(QNTest::ReadPng(frames.Path() / "frame_000000.png", first)) << run.Log();
    EXPECT_EQ(first.width, 1024u);
    EXPECT_EQ(first.height, 768u);
    QNTest::Image cleared = first;
    for (size_t i = 0; i < cleared.rgba.size(); i += 4) {
        cleared.rgba[i] = cleared.rgba[i + 1] = cleared.rgba[i + 2] = 0;
        cleared.rgba[i + 3] = first.rgba[i + 3];  // the back buffer's alpha is not the picture's
    }
    EXPECT_TRUE(QNTest::ImagesMatch(first, cleared, 0, "EngineStartRunClearColour"));
}

}  // namespace
