#pragma once

// Starts a session of netpeer processes on loopback: the host on 127.0.0.1,
// client i on 127.0.0.(i + 1), each with its own folder, "NetConfig.xml",
// record and stats files. Processes are ended by their pid only.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace NetPeer {

struct SessionOptions {
    int32_t peers = 2;
    int32_t turns = 300;
    int32_t turnMs = 100;
    int32_t ticksPerNetTick = 4;  // 0: the configuration's default
    double commandsPerSecond = 1.0;
    uint32_t seed = 1;
    uint16_t gamePort = 7073;
    // Pings every so many seconds of a game; a large value keeps the turns per
    // net tick as they start; 0 the configuration's default.
    double pingSeconds = 3.0;
    int32_t clientExitAtTurn = 0;  // the last client leaves without a goodbye at this turn
    int32_t differingPeer = -1;    // this peer's game differs from net tick differFrom on for differTicks
    int32_t differFrom = 0;
    int32_t differTicks = 5;
    int32_t forgingPeer = -1;      // this client sends forged session events at turn forgeAtTurn
    int32_t forgeAtTurn = 0;
    double deadline = 60.0;        // seconds each process may take
    std::map<int32_t, int32_t> exitAtTurn;     // peer: leaves without a goodbye at this turn
    std::map<int32_t, std::string> config;     // peer: more keys of its "NetConfig.xml"
    int32_t timeoutMs = 0;                     // the time a silent connection takes to count as lost; 0 the library's
    int32_t forgingRejoinPeer = -1;            // this client forges a rejoin right after its own
    bool joinInOrder = false;                  // each peer starts once the one before is in the session
};

class CSession {
public:
    CSession(std::filesystem::path netpeer, std::filesystem::path folder, const SessionOptions& options)
        : m_netpeer(std::move(netpeer)), m_folder(std::move(folder)), m_options(options) {}
    ~CSession() {
        for (size_t i = 0; i < m_pids.size(); ++i)
            Kill(int32_t(i));
    }
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    std::filesystem::path Folder(int32_t peer) const { return m_folder / ("peer" + std::to_string(peer)); }
    std::filesystem::path Record(int32_t peer) const { return Folder(peer) / "record.txt"; }
    std::filesystem::path Stats(int32_t peer) const { return Folder(peer) / "stats.txt"; }
    std::filesystem::path Log(int32_t peer) const { return Folder(peer) / "log.txt"; }

    // Starts the host, then the clients; false when a process cannot start.
    bool Start() {
        for (int32_t peer = 0; peer < m_options.peers; ++peer) {
            if (!StartPeer(peer))
                return false;
            if (m_options.joinInOrder && !WaitUntilInSession(peer))
                return false;
        }
        return true;
    }

    // Waits up to `seconds` for every process; answers each exit code (-1: still running, then killed).
    std::vector<int> Wait(double seconds) {
        std::vector<int> codes(m_pids.size(), -1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        size_t done = 0;
        while (done < m_pids.size() && std::chrono::steady_clock::now() < end) {
            for (size_t i = 0; i < m_pids.size(); ++i) {
                int status = 0;
                if (m_pids[i] > 0 && waitpid(m_pids[i], &status, WNOHANG) == m_pids[i]) {
                    codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                    m_pids[i] = -1;
                    ++done;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (size_t i = 0; i < m_pids.size(); ++i)
            Kill(int32_t(i));
        return codes;
    }

    void Kill(int32_t peer) {
        pid_t& pid = m_pids[size_t(peer)];
        if (pid <= 0)
            return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

private:
    bool StartPeer(int32_t peer) {
        std::filesystem::create_directories(Folder(peer));
        const std::filesystem::path config = Folder(peer) / "NetConfig.xml";
        std::ofstream file(config);
        file << "<root><PellixGamePort>" << m_options.gamePort << "</PellixGamePort>"
             << "<PellixBroadcastPort>" << m_options.gamePort + 1 << "</PellixBroadcastPort>";
        if (m_options.ticksPerNetTick > 0)
            file << "<DefaultGameTicksPerNetTick>" << m_options.ticksPerNetTick << "</DefaultGameTicksPerNetTick>";
        if (m_options.pingSeconds > 0)
            file << "<PingUpdateFrequencyInGame>" << m_options.pingSeconds << "</PingUpdateFrequencyInGame>";
        file << ConfigOf(peer) << "</root>";
        file.close();
        const bool host = peer == 0;
        std::vector<std::string> args{m_netpeer.string(),
                                      "--role", host ? "host" : "client",
                                      "--bind", "127.0.0." + std::to_string(peer + 1),
                                      "--host-ip", "127.0.0.1",
                                      "--config", config.string(),
                                      "--out", Record(peer).string(),
                                      "--stats", Stats(peer).string(),
                                      "--log", Log(peer).string(),
                                      "--peers", std::to_string(m_options.peers),
                                      "--turns", std::to_string(m_options.turns),
                                      "--turn-ms", std::to_string(m_options.turnMs),
                                      "--commands-per-second", std::to_string(m_options.commandsPerSecond),
                                      "--seed", std::to_string(m_options.seed),
                                      "--deadline", std::to_string(m_options.deadline)};
        if (m_options.clientExitAtTurn > 0 && peer == m_options.peers - 1 && !host) {
            args.push_back("--exit-at-turn");
            args.push_back(std::to_string(m_options.clientExitAtTurn));
        }
        if (const auto it = m_options.exitAtTurn.find(peer); it != m_options.exitAtTurn.end())
            args.insert(args.end(), {"--exit-at-turn", std::to_string(it->second)});
        if (m_options.timeoutMs > 0)
            args.insert(args.end(), {"--timeout-ms", std::to_string(m_options.timeoutMs)});
        if (peer == m_options.forgingRejoinPeer)
            args.insert(args.end(), {"--forge-rejoin", "1"});
        if (peer == m_options.differingPeer) {
            args.insert(args.end(), {"--differ-from", std::to_string(m_options.differFrom), "--differ-ticks",
                                     std::to_string(m_options.differTicks)});
        }
        if (peer == m_options.forgingPeer && !host)
            args.insert(args.end(), {"--forge-at-turn", std::to_string(m_options.forgeAtTurn)});
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (Folder(peer) / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        m_pids.push_back(failed ? -1 : pid);
        return failed == 0;
    }

    // The peer's log says it is in the session (within 20 s).
    bool WaitUntilInSession(int32_t peer) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            std::ifstream log(Log(peer));
            const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            if (text.find("netpeer: in the session") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string ConfigOf(int32_t peer) const {
        const auto it = m_options.config.find(peer);
        return it == m_options.config.end() ? std::string() : it->second;
    }

    std::filesystem::path m_netpeer;
    std::filesystem::path m_folder;
    SessionOptions m_options;
    std::vector<pid_t> m_pids;
};

}  // namespace NetPeer
