// netpeer: one headless machine of a multiplayer session over the real
// network library, with the real network manager and handler and a small
// game of its own (NetPeerGame.h). Clients join through the session's
// handshake; the host waits for its peers, attaches them to player slots in
// the order they came and starts the game; every machine then runs its turns
// in lock step, queues move commands at a seeded rate and records what it
// executes.
//
//   netpeer --role host|client --bind 127.0.0.N --config NetConfig.xml --out record.txt
//           [--host-ip 127.0.0.1] [--peers 2] [--turns 300] [--turn-ms 100]
//           [--commands-per-second 1] [--seed 1] [--stats stats.txt] [--log log.txt]
//           [--exit-at-turn N] [--deadline seconds]
//           [--differ-from N] [--differ-ticks 5] [--forge-at-turn N]
//           [--timeout-ms N] [--forge-rejoin 1]
//
// The record holds "command <net tick> <player> <bytes in hex> run|dropped" per
// executed command and "checksum <net tick> <crc>" per net tick. The stats file
// holds a line per user that left ("left <address>", at once) and at the end
// the machine's datagram counters over the turns ("traffic <bytes sent>
// <bytes received> <seconds>"), the longest manager update of the game in
// seconds ("longestupdate <seconds>": a reconnect's waits hold it), the game turns per net tick at the end
// ("netspeed <turns>") and a line per own command's latency from its
// queueing to its execution ("latency <ms>"). --exit-at-turn leaves at once without a
// goodbye, as a killed process does. The stats file also gets "departed
// <address>" when the session reports a user gone and "syncchanged <0|1>
// <text>" for each report of the synchronisation check. --differ-from makes
// this machine's game differ from the others (its checksum) from net tick N
// on for --differ-ticks net ticks; --forge-at-turn sends at that turn the
// events only the host may send and user information and an account link
// for another address. --log writes the session's log there.
//
// --config takes a path relative to the current folder; a file that cannot
// be read ends netpeer with exit code 2.
//
// A lost host is replaced (the reconnect of the session): --timeout-ms is
// the time after which a silent connection counts as lost (the library's
// QN_NET_TIMEOUT_MS); the stats get "playerleft <player>" when the game is
// told a player left (this "game script" handles it at once) and "kicked
// <reason>" when the host kicks this machine, which then ends. --forge-rejoin
// sends, right after this machine rejoined a new host, a second rejoin naming
// player 2's GUID (the first client's, which the election makes the new host).
// Exits 0 when the turns ran, else 1.
#include "NetPeerGame.h"

#include "core/Log.h"
#include "logic/interfaces/NetEvents.h"
#include "net/EventBase.h"
#include "net/EventGameInformation.h"
#include "net/NetworkContext.h"
#include "net/NetworkEvents.h"
#include "net/PellixHandler.h"
#include "net/StartUpData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace ENetworkX;

struct Options {
    bool host = true;
    std::string bind, hostIp = "127.0.0.1", config, out, stats, log;
    int32_t peers = 2, turns = 300, turnMs = 100, exitAtTurn = 0;
    int32_t differFrom = -1, differTicks = 5, forgeAtTurn = 0, timeoutMs = 0, forgeRejoin = 0;
    double commandsPerSecond = 1.0, deadline = 60.0;
    uint32_t seed = 1;
};

double Clock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool ParseOptions(int argc, char** argv, Options& o) {
    const std::map<std::string, std::string*> texts{
        {"--bind", &o.bind}, {"--host-ip", &o.hostIp}, {"--config", &o.config},
        {"--out", &o.out},   {"--stats", &o.stats},    {"--log", &o.log}};
    const std::map<std::string, int32_t*> numbers{{"--peers", &o.peers},
                                                  {"--turns", &o.turns},
                                                  {"--turn-ms", &o.turnMs},
                                                  {"--exit-at-turn", &o.exitAtTurn},
                                                  {"--differ-from", &o.differFrom},
                                                  {"--differ-ticks", &o.differTicks},
                                                  {"--forge-at-turn", &o.forgeAtTurn},
                                                  {"--timeout-ms", &o.timeoutMs},
                                                  {"--forge-rejoin", &o.forgeRejoin}};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--role")
            o.host = value == "host";
        else if (texts.count(key))
            *texts.at(key) = value;
        else if (numbers.count(key))
            *numbers.at(key) = std::atoi(value.c_str());
        else if (key == "--commands-per-second")
            o.commandsPerSecond = std::atof(value.c_str());
        else if (key == "--deadline")
            o.deadline = std::atof(value.c_str());
        else if (key == "--seed")
            o.seed = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
        else
            return false;
    }
    return argc % 2 == 1 && !o.out.empty() && o.peers >= 1 && o.peers <= 8 && o.turns > 0;
}

bool ParseIp(const std::string& text, uint32_t (&ip)[4]) {
    return std::sscanf(text.c_str(), "%u.%u.%u.%u", &ip[0], &ip[1], &ip[2], &ip[3]) == 4;
}

class CPeerEnvironment : public INetworkSessionEnvironment {
public:
    CPeerEnvironment(const Options& options, NetPeer::CGame& game) : m_options(options), m_game(game) {}
    void SetStats(std::FILE* stats) { m_stats = stats; }
    double GetClock() override { return Clock(); }
    std::string GetText(const char* key) override { return key; }
    bool IsGamePaused() override { return false; }
    bool GetPlayerLeftLogicFlag(int32_t slot) override { return m_handledLeft.count(slot) > 0; }
    void OnPlayerLeftGame(int32_t player) override {
        m_handledLeft.insert(player);
        Note("playerleft %d\n", player);
    }
    void KickSelf(const std::string& reason) override {
        QN::Log("netpeer: kicked: %s\n", reason.c_str());
        Note("kicked %s\n", reason.c_str());
        m_kicked = true;
    }
    bool IsKicked() const { return m_kicked; }
    void DoQuitGame() override {}
    bool GetStartUp(CNetworkStartUp& startUp) override {
        startUp.serverFlag = m_options.host;
        startUp.numberOfPlayers = m_options.peers;
        return ParseIp(m_options.hostIp, startUp.serverIp);
    }
    bool QueryGameChecksum(QN::IPostEvent&, int32_t& checksum) override {
        checksum = int32_t(m_game.Checksum());
        return true;
    }
    int32_t GetApplicationVersionID() override { return 1; }
    int32_t GetStaticDataChecksum() override { return 1; }
    void OnSyncChanged(const std::string& text, int32_t inSync) override {
        Note("syncchanged %d %s\n", inSync, text.c_str());
    }
    void OnClientLeftGame(uint32_t address) override {
        QN::Log("netpeer: user 0x%08X left.\n", address);
        Note("departed %x\n", address);
    }

private:
    template <typename... Args>
    void Note(const char* format, Args... args) {
        if (!m_stats)
            return;
        std::fprintf(m_stats, format, args...);
        std::fflush(m_stats);
    }

    const Options& m_options;
    NetPeer::CGame& m_game;
    std::FILE* m_stats = nullptr;
    std::set<int32_t> m_handledLeft;
    bool m_kicked = false;
};

class CPeer {
public:
    CPeer(const Options& options, std::FILE* record, const CNetworkConfigurationData& configuration)
        : m_options(options), m_game(options.peers, record), m_environment(options, m_game),
          m_configuration(configuration) {
        m_context.SetHandlerFactory([this] {
            auto handler = std::make_unique<Pellix::CPellixHandler>(m_configuration);
            m_handler = handler.get();
            return handler;
        });
        m_context.SetEnvironment(&m_environment);
        m_context.SetConfiguration(&m_configuration);
        m_context.CreateManager();
        Manager().SetSinks(&m_game, &m_game);
        m_game.SetClock(Clock);
        m_game.SetDifference(options.differFrom, options.differTicks);
        if (!options.stats.empty())
            m_stats = std::fopen(options.stats.c_str(), "w");
        m_environment.SetStats(m_stats);
    }
    ~CPeer() {
        if (m_stats)
            std::fclose(m_stats);
    }

    CNetworkManager& Manager() { return *m_context.GetManager(); }
    bool Expired() const { return Clock() > m_start + m_options.deadline; }

    bool Join();
    bool Play();
    void Leave();
    void WriteStats();

private:
    bool WaitForPeers();
    bool AllJoined();
    void SendForgedEvents();
    void SendForgedRejoin();
    void QueueCommand(std::mt19937& random);
    void NoteLeftUsers();
    void Sleep() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

    const Options& m_options;
    double m_start = Clock();
    NetPeer::CGame m_game;
    CPeerEnvironment m_environment;
    const CNetworkConfigurationData& m_configuration;
    CNetworkContext m_context;
    Pellix::CPellixHandler* m_handler = nullptr;
    std::set<uint32_t> m_users;
    std::FILE* m_stats = nullptr;
    PellixStatistics m_startCounters;
    double m_gameStart = 0.0, m_gameEnd = 0.0, m_longestUpdate = 0.0;
    PellixStatistics m_endCounters;
};

bool CPeer::Join() {
    if (!Manager().StartNetwork())
        return false;
    // A client may come before its host listens: it tries again.
    while (!Manager().StartSession())
        if (m_options.host || Expired())
            return false;
    QN::Log("netpeer: in the session as 0x%08X.\n", Manager().GetLocalNetworkAddress());
    if (m_options.host && !WaitForPeers())
        return false;
    while (Manager().GetState() != StateGameStarting) {
        if (Expired() || Manager().IsClosed())
            return false;
        Manager().Update();
        Sleep();
    }
    return Manager().SetGameStarted();
}

// Every peer is connected and its user information, with its GUID, is stored.
bool CPeer::AllJoined() {
    if (Manager().GetNumberOfUsers() != m_options.peers)
        return false;
    for (int32_t index = 0; index < m_options.peers; ++index)
        if (!m_handler->GetUserGUID(m_handler->GetUserAddressByIndex(index)).IsValid())
            return false;
    return true;
}

// The host attaches itself and its clients to slots 1, 2, ... in the order they came and starts the game.
bool CPeer::WaitForPeers() {
    CNetworkManager& manager = Manager();
    manager.SetMap("NetPeer", 8, 0, "netpeer-map", 0);
    while (!AllJoined()) {
        if (Expired())
            return false;
        manager.Update();
        Sleep();
    }
    for (int32_t index = 0; index < m_options.peers; ++index)
        manager.SetPlayerNetworkAddress(index + 1, m_handler->GetUserAddressByIndex(index));
    return manager.HostStartGame();
}

// What a cheating client might try: the host's own events, and user
// information and an account link naming another machine's address.
void CPeer::SendForgedEvents() {
    CNetworkManager& manager = Manager();
    const int32_t player = manager.GetLocalPlayerID();
    const uint32_t other = manager.GetGameInformation().GetNetworkAddressOfPlayer(player % m_options.peers + 1);
    CEventGameInformation information = manager.GetGameInformation();
    information.SetMapName("Forged");
    information.SetMachinesInGame(1);
    static_cast<CEventBase&>(information) = CEventBase(EventId::Restart, NetworkAddress::Host, 0);
    manager.SendEventToAll(information);
    static_cast<CEventBase&>(information) = CEventBase(EventId::StartGame, NetworkAddress::Host, 0);
    manager.SendEventToAll(information);
    CEventUserInformation user(EventId::UserInformation, other, 0);
    user.SetUserName("Forged");
    user.SetUserGUID(manager.GetLocalUserGUID());
    user.SetApplicationVersionID(1);
    user.SetStaticDataChecksum(1);
    manager.SendEventTo(user, NetworkAddress::Host);
    CEventUserConnectVexlinkAccount link(EventId::AccountLink, other, 0);
    link.SetPellixNetworkAddress(other);
    link.SetVexlinkAccountName("Forged");
    manager.SendEventTo(link, NetworkAddress::Host);
}

// A rejoin naming another player's GUID, from this machine's own address.
void CPeer::SendForgedRejoin() {
    CNetworkManager& manager = Manager();
    const CPlayerEntry* other = manager.GetGameInformation().GetPlayerEntry(2);
    if (!other)
        return;
    CEventUserReJoinGame rejoin(EventId::ReJoin, manager.GetLocalNetworkAddress(), 0);
    rejoin.SetUserGUID(other->userGuid);
    rejoin.SetCurrentNetTick(manager.GetNetTick());
    QN::Log("netpeer: forging a rejoin as player 2.\n");
    manager.SendEventTo(rejoin, NetworkAddress::Host);
}

void CPeer::QueueCommand(std::mt19937& random) {
    const int32_t player = Manager().GetLocalPlayerID();
    // Every fifth command names an entity of the next player: the game drops it.
    const bool foreign = m_options.peers > 1 && random() % 5 == 0;
    const int32_t owner = foreign ? player % m_options.peers + 1 : player;
    EGL::CNetEventEntityAndPosArray move(NetPeer::MoveCommandId);
    move.entityId = NetPeer::CGame::EntityOf(owner, int32_t(random() % NetPeer::EntitiesPerPlayer));
    move.positions.push_back(EGL::C2DVector{float(random() % 100), float(random() % 100)});
    if (Manager().QueueCommandEvent(move))
        m_game.OnQueued(Clock());
}

void CPeer::NoteLeftUsers() {
    for (int32_t i = 0; i < Manager().GetNumberOfUsers(); ++i)
        m_users.insert(m_handler->GetUserAddressByIndex(i));
    for (auto it = m_users.begin(); it != m_users.end();) {
        if (m_handler->HasUser(*it)) {
            ++it;
            continue;
        }
        if (m_stats) {
            std::fprintf(m_stats, "left %x\n", *it);
            std::fflush(m_stats);
        }
        it = m_users.erase(it);
    }
}

bool CPeer::Play() {
    CNetworkManager& manager = Manager();
    m_game.SetLocalPlayer(manager.GetLocalPlayerID());
    std::mt19937 random(m_options.seed * 1000u + uint32_t(manager.GetLocalPlayerID()));
    const int32_t turnsPerCommand = std::max(1, int32_t(10.0 / std::max(m_options.commandsPerSecond, 0.01)));
    m_handler->GetConnectionStatistics(m_handler->GetLocalAddress(), m_startCounters);
    m_gameStart = Clock();
    double nextTurn = m_gameStart;
    int32_t turn = 0, netTick = manager.GetNetTick();
    bool forgedRejoin = false;
    while (turn < m_options.turns) {
        if (Expired() || manager.IsClosed() || m_environment.IsKicked())
            return false;
        const double updateStart = Clock();
        manager.Update();
        m_longestUpdate = std::max(m_longestUpdate, Clock() - updateStart);
        NoteLeftUsers();
        if (m_options.forgeRejoin && !forgedRejoin && manager.GetReconnectState() == ReconnectWaitOnRestart) {
            forgedRejoin = true;
            SendForgedRejoin();
        }
        if (Clock() < nextTurn || !manager.CanRunNextGameTick()) {
            Sleep();
            continue;
        }
        nextTurn = std::max(nextTurn + m_options.turnMs / 1000.0, Clock() - 0.5);
        if (turn % turnsPerCommand == 0)
            QueueCommand(random);
        m_game.SetNetTick(netTick);
        m_game.Turn();
        manager.OnGameTick(++turn);
        if (manager.GetNetTick() != netTick) {
            m_game.RecordChecksum(netTick);
            netTick = manager.GetNetTick();
        }
        if (turn == m_options.exitAtTurn)
            _exit(0);
        if (turn == m_options.forgeAtTurn)
            SendForgedEvents();
    }
    m_gameEnd = Clock();
    m_handler->GetConnectionStatistics(m_handler->GetLocalAddress(), m_endCounters);
    return true;
}

// Stays a moment so that the last net ticks reach the others; the host until its clients went.
void CPeer::Leave() {
    // A client that took over as host after a lost host waits as the host does.
    const bool host = Manager().IsHost();
    const double end = Clock() + (host ? 3.0 : 0.5);
    while (Clock() < end && !Manager().IsClosed() && (!host || Manager().GetNumberOfUsers() > 1)) {
        Manager().Update();
        Sleep();
    }
    Manager().Stop(false);
}

void CPeer::WriteStats() {
    if (!m_stats)
        return;
    std::fprintf(m_stats, "traffic %d %d %.3f\n", m_endCounters.bytesSent - m_startCounters.bytesSent,
                 m_endCounters.bytesReceived - m_startCounters.bytesReceived, m_gameEnd - m_gameStart);
    std::fprintf(m_stats, "longestupdate %.3f\n", m_longestUpdate);
    std::fprintf(m_stats, "netspeed %d\n", Manager().GetGameTicksPerNetTick());
    for (double latency : m_game.GetLatencies())
        std::fprintf(m_stats, "latency %.3f\n", latency * 1000.0);
    std::fflush(m_stats);
}

// The file of --config, a relative path from the current folder; the defaults without one.
bool ReadConfiguration(const std::string& path, CNetworkConfigurationData& configuration) {
    if (path.empty())
        return true;
    const std::string full = std::filesystem::absolute(path).string();
    if (!configuration.ReadFile(full.c_str()))
        return false;
    QN::Log("netpeer: configuration \"%s\": game port %d.\n", full.c_str(), configuration.pellixGamePort);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: netpeer --role host|client --bind IP --config NetConfig.xml --out FILE [...]\n");
        return 2;
    }
    if (!options.bind.empty())
        setenv("QN_NET_BIND", options.bind.c_str(), 1);
    if (options.timeoutMs > 0)
        setenv("QN_NET_TIMEOUT_MS", std::to_string(options.timeoutMs).c_str(), 1);
    if (!options.log.empty())
        QN::InitLog(options.log.c_str(), QN::SuppressErrorReports);
    CNetworkConfigurationData configuration;
    if (!ReadConfiguration(options.config, configuration)) {
        std::fprintf(stderr, "netpeer: cannot read the configuration \"%s\"\n", options.config.c_str());
        QN::CloseLogFile();
        return 2;
    }
    std::FILE* record = std::fopen(options.out.c_str(), "w");
    if (!record)
        return 2;
    CreateStartUpData();
    GetStartUpData()->GetEventClassFilter().Add(EGL::CNetEventEntityAndPosArray::ClassId);
    int result = 1;
    {
        CPeer peer(options, record, configuration);
        if (!peer.Join())
            std::fprintf(stderr, "netpeer: the game did not start\n");
        else if (peer.Play())
            result = 0;
        else
            std::fprintf(stderr, "netpeer: the turns did not run\n");
        std::fflush(record);
        if (result == 0)
            peer.WriteStats();
        peer.Leave();
    }
    std::fclose(record);
    DestroyStartUpData();
    if (!options.log.empty())
        QN::CloseLogFile();
    return result;
}
