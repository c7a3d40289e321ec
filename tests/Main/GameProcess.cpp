/*
 * Runs the game as a child process in a home folder of its own and reads back the files it leaves
 * there. The constructor lays out the folders and the environment, the setters change what the
 * next Start uses, and Start turns it all into the arrays posix_spawn takes. The child's id is the
 * shared state: it is positive while a child has not been reaped and -1 otherwise, and waiting,
 * signalling and destruction act only on a positive one. Standard error and the log are read from
 * files, so they can be asked for during the run and after it.
 */
#include "Main/GameProcess.h"

#include "Main/GDB.h"
#include "Main/GDBFile.h"

#include "support/Paths.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace QNTest {

// The child inherits nothing from the test's own environment: it sees these entries and what
// SetEnv adds or replaces. Folders that exist already are kept.
CGameProcess::CGameProcess(const std::filesystem::path& home) : m_home(home) {
    std::filesystem::create_directories(home / "docs");
    std::filesystem::create_directories(home / "run");
    std::filesystem::create_directories(home / "reg");
    m_env = {
        {"PATH", "/usr/bin:/bin"},
        {"HOME", home.string()},
        {"XDG_DOCUMENTS_DIR", (home / "docs").string()},
        {"XDG_RUNTIME_DIR", (home / "run").string()},
        {"QN_REGISTRY_DIR", (home / "reg").string()},
        {"SDL_VIDEODRIVER", "dummy"},
        {"LANG", "C"},
        // The quarantine of run-tests.sh (it says why): a game of 300 turns
        // costs about a sixth less CPU than with the default 256 MB.
        {"ASAN_OPTIONS", "detect_leaks=1:quarantine_size_mb=32"},
    };
}

CGameProcess::~CGameProcess() {
    // Reached with a child that Wait has not reaped, for example after a timeout. SIGKILL cannot
    // be caught, so the blocking waitpid returns and no zombie stays behind.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

std::filesystem::path CGameProcess::Executable() {
    return GameDir() / "bin" / "DorvainsAshgrove";
}

namespace {

// ForceFFP lowers the defaults of two display options (ornamental and terrain
// detail 0); the golden frames show the defaults of a device without shaders
// (2, which that device's limits bring down to 1). The options database keeps
// those unless the test stored values of its own.
void KeepDisplayDefaults(const std::filesystem::path& home) {
    const std::filesystem::path file = home / "docs" / "THE DORVAINS - Ashgrove" / "Data" / "GDB.bin";
    GDB::CList options;
    // A failed load ends here before anything is written, so a database that cannot be read is not
    // replaced by one holding just these two options.
    if (!GDB::LoadFile(options, file.string().c_str()))
        return;
    for (const char* key : {"Config\\Display\\Ornamental", "Config\\Display\\TerrainDetail"})
        if (!options.ExistsByPath(key))
            options.SetValueByPath(key, 2.0f);
    std::filesystem::create_directories(file.parent_path());
    GDB::SaveFile(options, file.string().c_str());
}

}  // namespace

bool CGameProcess::Start(const std::filesystem::path& executable, const std::filesystem::path& workingFolder) {
    if (m_forceFFP) {
        // Appending keeps the hive the test wrote, and the leading newline puts the section on a
        // line of its own even if that text lacks a final one. The temporary stream closes at the
        // end of the statement, so the file is complete before the child starts.
        std::ofstream(m_home / "reg" / "LocalMachine.reg", std::ios::app)
            << "\n[Software\\Quarnel\\The Dorvains - Ashgrove]\n\"ForceFFP\"=dword:00000001\n";
        KeepDisplayDefaults(m_home);
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : m_env)
        envText.push_back(name + "=" + value);
    // The pointers lead into the strings of envText, so that vector must be complete before this
    // loop and live until the spawn; growing it could move the characters. Both arrays end with a
    // null pointer, as posix_spawn requires.
    std::vector<char*> envp;
    for (std::string& text : envText)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = executable.string();
    std::vector<std::string> args = m_args;
    std::vector<char*> argv = {program.data()};
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string errPath = (m_home / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string folder = workingFolder.string();
    // File actions run in the order they were added, so standard error is opened before the child
    // changes its folder and a relative home still resolves from the test's folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    int result = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn leaves the id unspecified; -1 keeps the other methods from acting on it.
    if (result != 0)
        m_pid = -1;
    return result == 0;
}

// Polls every 10 ms without blocking. The answer -1 stands for no child, an end by signal or a
// timeout; after a timeout the id stays set, so the child can be waited for again or killed. Once
// it has ended the id is cleared, since the system may give the number to another process.
int CGameProcess::Wait(double seconds) {
    if (m_pid <= 0)
        return -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

void CGameProcess::Signal(int signal) {
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

std::string CGameProcess::Stderr() const {
    return ReadFile(m_home / "stderr.txt");
}

std::string CGameProcess::Log() const {
    std::error_code error;
    const std::filesystem::path logs = m_home / "docs" / "THE DORVAINS - Ashgrove" / "Temp" / "Logs" / "Game";
    // The error code turns a missing folder into an empty loop, and so into an empty string,
    // instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(logs, error))
        return ReadFile(entry.path());
    return std::string();
}

// The log is read anew before each look at the clock, so text that is already there is found even
// with 0 seconds.
bool CGameProcess::WaitForLog(const std::string& text, double seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Log().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

}  // namespace QNTest
