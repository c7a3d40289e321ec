#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <sys/types.h>

namespace QNTest {

// The game executable of the build's game tree, run as a child process with
// a clean environment whose user, runtime and registry folders lie below
// `home`. Standard error goes to a file.
class CGameProcess {
public:
    explicit CGameProcess(const std::filesystem::path& home);
    ~CGameProcess();

    static std::filesystem::path Executable();
    // Sets or overrides one variable of the child's environment.
    void SetEnv(const std::string& name, const std::string& value) { m_env[name] = value; }
    // Command-line arguments after the program's name.
    void SetArgs(std::vector<std::string> args) { m_args = std::move(args); }
    // With `force`, Start adds "ForceFFP" 1 to the registry's local-machine
    // hive below the home (after whatever the test wrote there): the game
    // then draws on the fixed-function path whatever the device offers. The
    // options database gets the display options a device without shaders
    // defaults to, where the test stored none.
    void SetForceFFP(bool force) { m_forceFFP = force; }
    // Starts the program from `workingFolder`; false when it cannot be started.
    bool Start(const std::filesystem::path& executable, const std::filesystem::path& workingFolder);
    // Waits up to `seconds` for the end; answers the exit code, or -1.
    int Wait(double seconds = 60.0);
    void Signal(int signal);
    std::string Stderr() const;
    // The game's log in the user folder below the home; empty while there is none.
    std::string Log() const;
    // Waits up to `seconds` for the log to hold `text`.
    bool WaitForLog(const std::string& text, double seconds) const;

private:
    std::filesystem::path m_home;
    std::map<std::string, std::string> m_env;
    std::vector<std::string> m_args;
    bool m_forceFFP = false;
    pid_t m_pid = -1;
};

}  // namespace QNTest
