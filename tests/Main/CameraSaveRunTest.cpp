// The camera in saved games, through the program: a headless Greenvale whose
// user script moves the camera and saves; the save's "Camera.bin" brings the
// camera back when the game is loaded in a fresh user folder. A second run
// flies the camera by script and reads where it went.
#include "Main/GDB.h"
#include "Main/GDBFile.h"
#include "Main/GameProcess.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using QNTest::CGameProcess;

// Runs end at a game turn; this caps one in real seconds.
constexpr const char* Cap = "-AUTOSHUTDOWN:100";

// One run of the game in a user folder of its own.
class CCameraRun {
public:
    fs::path UserFolder() const { return m_home.Path() / "docs" / "THE DORVAINS - Ashgrove"; }
    void WriteUserScript(const std::string& text) const {
        fs::create_directories(UserFolder() / "Script");
        m_home.WriteFile("docs/THE DORVAINS - Ashgrove/Script/UserScript.lua", text);
    }
    // Ends the game at turn `turn`; "-AUTOSHUTDOWN:" is only a cap.
    void Run(std::vector<std::string> args, int turn) {
        m_game.SetEnv("QN_QUIT_AFTER_TURNS", std::to_string(turn));
        m_game.SetArgs(std::move(args));
        ASSERT_TRUE(m_game.Start(CGameProcess::Executable(), CGameProcess::Executable().parent_path().parent_path()));
        EXPECT_EQ(m_game.Wait(180.0), 0) << m_game.Stderr();
    }
    std::string Log() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(UserFolder() / "Temp" / "Logs" / "Game", error))
            return QNTest::ReadFile(entry.path());
        return std::string();
    }
    // The options database the scripts wrote their findings to.
    void ReadFindings(GDB::CList& options) const {
        EXPECT_TRUE(GDB::LoadFile(options, (UserFolder() / "Data" / "GDB.bin").string().c_str())) << Log();
    }

private:
    QNTest::TempDir m_home;
    CGameProcess m_game{m_home.Path()};
};

// What the inspection tool prints of a file.
std::string Inspect(const fs::path& file, const fs::path& scratch) {
    const std::string tool = (QNTest::BuildDir() / "tools" / "qninspect" / "qninspect").string();
    const std::string output = (scratch / "inspect.txt").string();
    std::vector<std::string> args{tool, file.string()};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return QNTest::ReadFile(output);
}

// The line that holds `what` after `from`, without its indent.
std::string LineOf(const std::string& text, const std::string& what, size_t from) {
    const size_t at = text.find(what, from);
    if (at == std::string::npos)
        return std::string();
    return text.substr(at, text.find('\n', at) - at);
}

constexpr const char* ReadLookAt = R"(
    local x, y = Camera.ScrollGetLookAt()
    GDB.SetValue('Test\\LookAtX', x)
    GDB.SetValue('Test\\LookAtY', y)
    GDB.Save()
)";

// Loads a copy of the save in a fresh user folder; answers the log.
std::string LoadCopy(const fs::path& save, void (*damage)(const fs::path& folder), float& x, float& y) {
    CCameraRun loaded;
    const fs::path copy = loaded.UserFolder() / "SaveGames" / "S1";
    fs::create_directories(copy.parent_path());
    fs::copy(save, copy, fs::copy_options::recursive);
    if (damage)
        damage(copy);
    loaded.WriteUserScript(ReadLookAt);
    loaded.Run({"-SAVEGAME:S1", "-TICKRATE:50", Cap}, 10);
    const std::string log = loaded.Log();
    EXPECT_NE(log.find("The saved game \"S1\" goes on at turn"), std::string::npos) << log;
    GDB::CList findings;
    loaded.ReadFindings(findings);
    x = findings.GetValueByPath("Test\\LookAtX");
    y = findings.GetValueByPath("Test\\LookAtY");
    return log;
}

TEST(CameraSaveRun, ASavedGameKeepsTheCameraInCameraBin) {
    CCameraRun saving;
    saving.WriteUserScript(R"(
        Camera.ScrollSetLookAt(3000, 4000)
        Framework.SaveGame('S1', '', 0)
    )");
    saving.Run({"-MAP:Greenvale", "-TICKRATE:50", Cap}, 10);
    const fs::path save = saving.UserFolder() / "SaveGames" / "S1";
    ASSERT_TRUE(fs::exists(save / "Camera.bin")) << saving.Log();
    const std::string printed = Inspect(save / "Camera.bin", saving.UserFolder());
    const size_t info = printed.find("CameraInfo");
    ASSERT_NE(info, std::string::npos) << printed;
    // Four bytes print as a number and as a float.
    EXPECT_EQ(LineOf(printed, "LookAtX = ", info), "LookAtX = 1161527296 (float 3000)") << printed;
    EXPECT_EQ(LineOf(printed, "LookAtY = ", info), "LookAtY = 1165623296 (float 4000)") << printed;

    float x = 0.0f;
    float y = 0.0f;
    std::string log = LoadCopy(save, nullptr, x, y);
    EXPECT_EQ(x, 3000.0f) << log;
    EXPECT_EQ(y, 4000.0f) << log;
    EXPECT_EQ(QNTest::CountOf(log, "Camera.bin"), 0u) << log;

    // Without the camera, or with half of it, the game still loads where the camera happens to be.
    log = LoadCopy(save, [](const fs::path& folder) { fs::remove(folder / "Camera.bin"); }, x, y);
    EXPECT_EQ(QNTest::CountOf(log, "Camera.bin\" was not loaded"), 1u) << log;
    EXPECT_NE(x, 3000.0f) << log;
    log = LoadCopy(
        save, [](const fs::path& folder) { fs::resize_file(folder / "Camera.bin", fs::file_size(folder / "Camera.bin") / 2); },
        x, y);
    EXPECT_EQ(QNTest::CountOf(log, "Camera.bin\" was not loaded"), 1u) << log;
    EXPECT_NE(x, 3000.0f) << log;
}

// A flight from (3000, 4000) to (1000, 2000) in two seconds of game time,
// started by an every-second trigger, which also writes down where the camera
// looks each second.
TEST(CameraSaveRun, AScriptFliesTheCameraOnGreenvale) {
    CCameraRun flying;
    flying.WriteUserScript(R"(
        Camera.ScrollSetLookAt(3000, 4000)
        Test_Seconds = 0
        function Test_EverySecond()
            Test_Seconds = Test_Seconds + 1
            if Test_Seconds == 1 then
                Camera.InitCameraFlight()
                Camera.FlyToLookAt(1000, 2000, 2)
                Camera.SetControlMode(1)
            end
            local x, y = Camera.ScrollGetLookAt()
            GDB.SetValueNoSave('Test\\X' .. Test_Seconds, x)
            GDB.SetValueNoSave('Test\\Y' .. Test_Seconds, y)
            GDB.Save()
        end
        Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_SECOND, nil, 'Test_EverySecond', 1)
    )");
    // Past the fourth game second.
    flying.Run({"-MAP:Greenvale", "-TICKRATE:50", Cap}, 45);
    const std::string log = flying.Log();
    EXPECT_EQ(QNTest::CountOf(log, "Script error"), 0u) << log;
    GDB::CList findings;
    flying.ReadFindings(findings);
    EXPECT_EQ(findings.GetValueByPath("Test\\X1"), 3000.0f) << log;
    // Under way a second later, there after three.
    const float x2 = findings.GetValueByPath("Test\\X2");
    const float y2 = findings.GetValueByPath("Test\\Y2");
    EXPECT_GT(x2, 1000.0f) << log;
    EXPECT_LT(x2, 3000.0f) << log;
    EXPECT_GT(y2, 2000.0f) << log;
    EXPECT_LT(y2, 4000.0f) << log;
    EXPECT_EQ(findings.GetValueByPath("Test\\X4"), 1000.0f) << log;
    EXPECT_EQ(findings.GetValueByPath("Test\\Y4"), 2000.0f) << log;
}

}  // namespace
