// Two players, each a chatpeer process, log in to onlinesim, enter its lobby
// and chat on loopback: a line to the lobby's channel and a private line
// reach the other player; a text carrying CR LF and a QUIT sends nothing.
#include "online/NetTestSupport.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tools/onlinesim/OnlineSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn so that the child gets the test's own environment; POSIX leaves this
// declaration to the program.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A chatpeer process, ended by its pid only.
class CChatPeer {
public:
    // Takes the arguments by value, because the program's path is put in front of them and argv
    // needs writable strings.
    CChatPeer(const fs::path& folder, std::vector<std::string> args) : m_folder(folder) {
        args.insert(args.begin(), QN_CHATPEER);
        std::vector<char*> argv;
        // argv holds pointers into the strings of args, so args must not change from here until
        // the process has been spawned.
        for (std::string& arg : args)
            argv.push_back(arg.data());
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (folder / "stderr.txt").string();
        // Descriptor 2 of the child goes to a fresh stderr.txt, which Errors() reads for the
        // failure messages.
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // argv[0] is used as a path, with no search through PATH. After a failure the pid is
        // unspecified, so it is set to -1, which the other methods take as no process.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // Kills and then waits, so that no zombie stays behind. A process that Exit() has already
    // reaped is skipped, since its pid may belong to another process by then.
    ~CChatPeer() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would kill and reap the same pid a second time.
    CChatPeer(const CChatPeer&) = delete;
    CChatPeer& operator=(const CChatPeer&) = delete;

    // Turns false again once Exit() has reaped the process, so it is asked right after the start.
    bool Started() const { return m_pid > 0; }
    // Compares the whole content, so a partly written status does not count as ready.
    bool Ready() const { return QNTest::ReadFile(m_folder / "status.txt") == "ready\n"; }
    // The exit code once the process ended, else -1.
    int Exit() {
        int status = 0;
        // With WNOHANG waitpid answers 0 while the child runs, so this never blocks the loop that
        // pumps the server.
        if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            // A death by signal is told as 128 plus its number, so SIGKILL (9) gives 137. The code
            // is kept, and later calls answer the same.
            m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return m_code;
    }
    std::string Lines() const { return QNTest::ReadFile(m_folder / "lines.txt"); }
    std::string Errors() const { return QNTest::ReadFile(m_folder / "stderr.txt"); }

private:
    fs::path m_folder;
    pid_t m_pid = -1;
    int m_code = -1;
};

// Splits at line feeds and sorts, so "b\na\n" gives a, b. Duplicates stay, so a line shown twice
// is noticed; text after the last line feed is dropped.
std::vector<std::string> Sorted(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(ChatProcessTest, TwoPlayersInOneLobbyExchangeAGroupLineAndAPrivateLine) {
    OnlineTest::IsolatedRegistry registry;
    QNTest::TempDir dir;
    OnlineSim::Behaviour behaviour;
    behaviour.router.enabled = true;
    behaviour.router.waitModule = false;  // the router is its own wait module
    behaviour.router.players["ann"] = {"annc", "ann", "", "", "", "", ""};
    behaviour.router.players["bob"] = {"bobc", "bob", "", "", "", "", ""};
    behaviour.lobby.enabled = true;
    behaviour.lobby.game = "Ashgrove";
    behaviour.chat = true;
    behaviour.echo = false;
    OnlineSim::Server server(behaviour);
    ASSERT_TRUE(server.Start());
    // The port is known only once the server has started, so the behaviour is completed on the
    // running server.
    server.GetBehaviour().router.waitPort = server.TcpPort();
    const std::string config = "[Servers]\nRouterIP0=127.0.0.1\nRouterPort0=" + std::to_string(server.TcpPort()) +
                               "\nIRCIP0=127.0.0.1\nIRCPort0=" + std::to_string(server.Chat()->Port()) + "\n";
    const std::string script =
        (QNTest::TestDataDir().parent_path().parent_path() / "data" / "script" / "XMainMenu.lua").string();
    // Starts one player in a folder of its own, because both use the same file names. Each text
    // becomes a separate --say argument.
    const auto start = [&](const std::string& account, std::vector<std::string> say, int expect) {
        const fs::path folder = dir.Path() / account;
        fs::create_directories(folder);
        dir.WriteFile(account + "/config.ini", config);
        std::vector<std::string> args{"--folder", folder.string(), "--account", account, "--script", script,
                                      "--expect", std::to_string(expect), "--deadline", "40"};
        for (std::string& text : say)
            args.insert(args.end(), {"--say", std::move(text)});
        return std::make_unique<CChatPeer>(folder, args);
    };
    // No shell stands between, so the CR LF reaches the process unchanged.
    auto ann = start("ann", {"hello lobby", "hi\r\nQUIT :gone"}, 1);
    auto bob = start("bob", {"/send ann psst @ you"}, 1);
    ASSERT_TRUE(ann->Started() && bob->Started());

    // Pumps the server until `done` holds or the time is up. The server runs in this process, so
    // the players depend on this loop for their answers.
    const auto serve = [&](const std::function<bool()>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            server.Pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    // An early exit ends the wait too, so a player that fails at the start is reported at once and
    // not after 40 seconds.
    ASSERT_TRUE(serve([&] { return (ann->Ready() || ann->Exit() >= 0) && (bob->Ready() || bob->Exit() >= 0); }, 40))
        << ann->Errors() << bob->Errors();
    ASSERT_TRUE(ann->Ready()) << ann->Errors();
    ASSERT_TRUE(bob->Ready()) << bob->Errors();
    // Written only after both are ready, so that neither player gets the go while the other is
    // still logging in.
    dir.WriteFile("ann/go", "");
    dir.WriteFile("bob/go", "");
    EXPECT_TRUE(serve([&] { return ann->Exit() >= 0 && bob->Exit() >= 0; }, 40));
    // A player still running after the wait answers -1 and fails here with its error output.
    EXPECT_EQ(ann->Exit(), 0) << ann->Errors();
    EXPECT_EQ(bob->Exit(), 0) << bob->Errors();

    // Each shows its own lines as sent (the refusal in place of the one with a
    // line break) and the other's as received; lines of the two come in either order.
    EXPECT_EQ(Sorted(ann->Lines()), Sorted("ann > hello lobby\n"
                                           "@color:255,0,0,255 ann > NetworkVexlink/ErrorSend_LineBreak "
                                           "@color:255,255,255,255 \n"
                                           "@color:255,0,0,255 bob [bobc] > psst @@ you @color:255,255,255,255 \n"));
    // Bob sees his own @ single, while ann received it doubled: markup is escaped on receipt and
    // not for the sender.
    EXPECT_EQ(Sorted(bob->Lines()), Sorted("@color:255,0,0,255 bob > psst @ you @color:255,255,255,255 \n"
                                           "ann [annc] > hello lobby\n"));
    // The chat server saw one PRIVMSG from each and no QUIT before the end.
    ASSERT_EQ(server.Chat()->ConnectionCount(), 2u);
    // Which player connected first is not fixed, so both connections must meet the same counts.
    for (size_t c = 0; c < 2; ++c) {
        int privmsg = 0;
        int quit = 0;
        for (const std::string& line : server.Chat()->Lines(c)) {
            privmsg += line.rfind("PRIVMSG", 0) == 0;
            // "QUIT :" with no reason is the normal goodbye; a QUIT slipped in by the text would
            // carry "gone".
            quit += line.rfind("QUIT", 0) == 0 && line != "QUIT :";
        }
        EXPECT_EQ(privmsg, 1) << c;
        EXPECT_EQ(quit, 0) << c;
    }
}

}  // namespace
