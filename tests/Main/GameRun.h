#pragma once
// One run of the game from the build's game tree below a home of its own:
// the user scripts it starts with, and the log, replay and files it leaves in
// the user folder.
#include "Main/GameProcess.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QNTest {

class CGameRun {
public:
    CGameRun() = default;

    std::filesystem::path Home() const { return m_home.Path(); }
    std::filesystem::path UserFolder() const;
    // Writes a script of the user folder's "Script" folder ("UserScript.lua",
    // "MainMenuUserScript.lua").
    void WriteScript(const std::string& name, const std::string& text);
    CGameProcess& Process() { return m_game; }
    // Writes the registry's "DefaultResolution" the run starts with.
    void SetDefaultResolution(const std::string& value);
    // The registry's "ForceFFP" at start (1 draws on the fixed-function path, 0 as the device allows).
    void SetForceFFP(bool force) { m_game.SetForceFFP(force); }

    // Runs the game with the arguments from the game tree (or `tree`),
    // waiting at most `seconds`; fails the test when it cannot start or ends
    // with another code than 0.
    void Run(std::vector<std::string> args, double seconds = 180.0, const std::filesystem::path& tree = {});
    // Runs it until game turn `turns` (then the game quits) and expects the
    // log to say it ended well.
    void RunToTurn(std::vector<std::string> args, int turns, double seconds = 300.0);

    // The game's log; empty when there is none.
    std::string Log() const;
    // The replay the run recorded; empty when there is none.
    std::filesystem::path Replay() const;
    // The folder of the saved game `name`.
    std::filesystem::path Save(const char* name) const;
    // Copies a saved game's folder in as the saved game `name`.
    void CopySave(const std::filesystem::path& from, const char* name) const;

private:
    void WriteRegistry();

    TempDir m_home;
    std::string m_resolution;
    CGameProcess m_game{m_home.Path()};
};

// Greenvale played headless for a few seconds with a user script that starts
// the map once more; fails the test unless the map started twice.
void RunGreenvaleRestartedOnce(CGameRun& run);

}  // namespace QNTest
