// Two players of the online service, each in a process of its own
// (tests/net/vexlinkpeer), against onlinesim on loopback: both log in and
// enter the lobby, the host creates a room, the guest joins it, the host
// starts the game, and both report the match's results.
#include "support/TempDir.h"
#include "tools/onlinesim/OnlineSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable; it hands the test's environment on to
// the peers.
extern char** environ;

namespace {

// A vexlinkpeer process, killed by its pid when it outlives the test.
class CPeerProcess {
public:
    // The program path goes in front as argv[0] and the output options at the end. Record() can be
    // used here because m_folder is initialised before the body runs.
    CPeerProcess(const std::filesystem::path& folder, std::vector<std::string> args) : m_folder(folder) {
        std::filesystem::create_directories(folder);
        args.insert(args.begin(), QN_VEXLINKPEER);
        args.insert(args.end(), {"--folder", folder.string(), "--out", Record().string()});
        // Holds pointers into the strings of args, so args must not change from here until the
        // spawn is done.
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (folder / "stderr.txt").string();
        // Sends the peer's standard error to a file, which Report() adds to a failure message.
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // After a failed spawn the pid is unspecified, so it is set back to -1, the mark for "no
        // process".
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // The guard matters: kill with pid -1 would signal every process the user may signal. The wait
    // afterwards collects the killed child so that no zombie remains.
    ~CPeerProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Two copies would both kill and wait for the same pid.
    CPeerProcess(const CPeerProcess&) = delete;
    CPeerProcess& operator=(const CPeerProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // True once the process ended; its exit code in `code`.
    bool Ended() {
        // Polls without blocking. A peer ended by a signal gets 128 plus its number, so SIGKILL
        // (9) gives 137. Clearing the pid makes later calls return true at once and keeps the
        // destructor from killing a reused pid. A process that never started counts as ended.
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            m_pid = -1;
        }
        return m_pid <= 0;
    }
    // Stays -1 until Ended() has collected the process, so a peer that is still running fails a
    // comparison with 0.
    int Code() const { return m_code; }
    std::filesystem::path Record() const { return m_folder / "record.txt"; }
    std::string Report() const {
        return QNTest::ReadFile(Record()) + QNTest::ReadFile(m_folder / "stderr.txt");
    }

private:
    std::filesystem::path m_folder;
    pid_t m_pid = -1;
    int m_code = -1;
};

TEST(RoomLoopbackProcessTest, TwoPlayersMeetInARoomStartItsGameAndReportTheMatch) {
    OnlineSim::Behaviour behaviour;
    behaviour.echo = false;
    behaviour.router.enabled = true;
    // The router is its own wait module, so that the lobby log-in reaches it.
    behaviour.router.waitModule = false;
    behaviour.lobby.enabled = true;
    behaviour.lobby.game = "Ashgrove";
    behaviour.lobby.hostAddresses = {{"alpha", "127.0.0.2"}, {"beta", "127.0.0.3"}};
    // These scores come back in the final text both peers record: 25 points won by alpha and 25
    // lost by beta.
    behaviour.lobby.scores = {{"alpha", {25, 1, 0, 0}}, {"beta", {-25, 0, 1, 0}}};
    OnlineSim::Server server(behaviour);
    ASSERT_TRUE(server.Start());
    // Can only be set after Start(), when the port is known.
    server.GetBehaviour().router.waitPort = server.TcpPort();
    const std::string port = std::to_string(server.TcpPort());

    // Declared before the peers, so they are killed and collected before their folders are
    // removed.
    QNTest::TempDir dir;
    CPeerProcess host(dir.Path() / "host", {"--role", "host", "--account", "alpha", "--other", "beta",
                                            "--router-port", port, "--deadline", "60"});
    CPeerProcess guest(dir.Path() / "guest", {"--role", "guest", "--account", "beta", "--other", "alpha",
                                              "--router-port", port, "--deadline", "60"});
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(guest.Started());
    // Ten seconds more than the deadline given to the peers, which leaves a stuck peer time to
    // give up by itself and leave a report.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(70);
    while (!(host.Ended() && guest.Ended()) && std::chrono::steady_clock::now() < end) {
        // The server is served from this loop, so the peers get answers only while it keeps
        // turning.
        server.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(host.Code(), 0) << host.Report();
    ASSERT_EQ(guest.Code(), 0) << guest.Report();

    const std::string final =
        "final The match result was recorded.|alpha won (25 points).|beta lost (25 points).|\n";
    const std::string hostRecord = QNTest::ReadFile(host.Record());
    EXPECT_NE(hostRecord.find("lobby 5\n"), std::string::npos) << hostRecord;
    EXPECT_NE(hostRecord.find("room alpha's room-"), std::string::npos) << hostRecord;
    // One search over consecutive lines also checks their order and that nothing comes between
    // them.
    EXPECT_NE(hostRecord.find("started 12\nhost-address 127.0.0.2\nmatch 4\nfinished 13\n" + final),
              std::string::npos)
        << hostRecord;
    const std::string guestRecord = QNTest::ReadFile(guest.Record());
    EXPECT_NE(guestRecord.find("room alpha's room-"), std::string::npos) << guestRecord;
    EXPECT_NE(guestRecord.find("started 12\nhost-address 127.0.0.2\nmatch 5\nfinished 13\n" + final),
              std::string::npos)
        << guestRecord;
}

}  // namespace
