/*
 * Runs Xvfb as a child process and sends input to windows on it through xdotool. Start picks a
 * display number and waits for the server's socket; after that each click or typing starts a tool
 * process with DISPLAY set to that number. The destructor ends the server and gives it ten
 * seconds.
 */
#include "Main/XDisplay.h"

#include <csignal>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace QNTest {

namespace fs = std::filesystem;

namespace {

// The fallback path is returned unchecked, so Available tests that the result exists.
fs::path ProgramPath(const char* program) {
    const fs::path usr = fs::path("/usr/bin") / program;
    return fs::exists(usr) ? usr : fs::path("/bin") / program;
}

fs::path SocketPath(int number) {
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

}  // namespace

CXDisplay::CXDisplay(const fs::path& folder) : m_folder(folder), m_server(folder / "server") {}

CXDisplay::~CXDisplay() {
    m_server.Signal(SIGTERM);
    m_server.Wait(10.0);
}

bool CXDisplay::Available() {
    return fs::exists(ProgramPath("Xvfb")) && fs::exists(ProgramPath("xdotool"));
}

bool CXDisplay::Start(const std::string& screen) {
    for (int tries = 0; tries < 50; ++tries) {
        // Numbers run from 100 to 899. Process id 1234 gives 100 + 434 = 534, then 547, so test
        // processes running side by side mostly begin at different numbers.
        m_number = 100 + int((getpid() + tries * 13) % 800);
        if (!fs::exists(SocketPath(m_number)) && !fs::exists("/tmp/.X" + std::to_string(m_number) + "-lock"))
            break;
    }
    m_server.SetArgs({Name(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    if (!m_server.Start(ProgramPath("Xvfb"), "/"))
        return false;
    // Up to 200 waits of 50 ms, ten seconds in all, since a started server takes clients only once
    // its socket is there.
    for (int wait = 0; wait < 200; ++wait) {
        if (fs::exists(SocketPath(m_number)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool CXDisplay::RunTool(std::vector<std::string> args) {
    // The counter gives each tool run its own folder: "tool1", "tool2" and so on.
    CGameProcess tool(m_folder / ("tool" + std::to_string(++m_tools)));
    tool.SetEnv("DISPLAY", Name());
    tool.SetArgs(std::move(args));
    return tool.Start(ProgramPath("xdotool"), m_folder) && tool.Wait(30.0) == 0;
}

bool CXDisplay::ClickAt(const std::string& title, int x, int y) {
    return RunTool({"search", "--sync", "--onlyvisible", "--name", title, "mousemove", "--window", "%1",
                    std::to_string(x), std::to_string(y), "sleep", "0.4", "click", "1"});
}

bool CXDisplay::Type(const std::string& title, const std::string& text, const std::vector<std::string>& keys) {
    // "type" takes every argument after it as text: the keys go in a call of their own.
    if (!RunTool({"search", "--sync", "--onlyvisible", "--name", title, "windowfocus", "--sync", "%1", "sleep", "0.2",
                  "type", "--delay", "60", text}))
        return false;
    if (keys.empty())
        return true;
    std::vector<std::string> args = {"search", "--sync", "--onlyvisible", "--name", title, "windowfocus", "--sync", "%1",
                                     "key", "--delay", "60"};
    args.insert(args.end(), keys.begin(), keys.end());
    return RunTool(std::move(args));
}

}  // namespace QNTest
