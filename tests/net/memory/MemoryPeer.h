#pragma once

// A machine of the memory network with a game of its own that only records:
// the network manager made through its own context, a fake game that logs
// every command handed to it (net tick, sender, bytes) and answers the
// checksum query with a CRC of that log, and the clock of the network.
#include "MemoryNetwork.h"

#include "core/Crc32.h"
#include "core/MemoryStream.h"
#include "net/EventReader.h"
#include "net/NetworkContext.h"

#include <functional>
#include <string>
#include <vector>

namespace NetTest {

struct ExecutedCommand {
    int32_t netTick;
    int32_t sender;
    std::vector<uint8_t> bytes;
    bool operator==(const ExecutedCommand&) const = default;
};

class CFakeGame : public QN::IPostEvent {
public:
    explicit CFakeGame(std::function<int32_t()> netTick) : m_netTick(std::move(netTick)) {}

    void PostEvent(const QN::CEvent& event) override {
        QN::CMemoryStream stream;
        m_writer.Append(stream, event);
        const uint8_t* bytes = stream.GetBuffer();
        log.push_back({m_netTick(), event.GetSender(), std::vector<uint8_t>(bytes, bytes + stream.GetSize())});
        QN::CRC32Update(crc, bytes, stream.GetSize());
    }

    std::vector<ExecutedCommand> log;
    uint32_t crc = 0;

private:
    std::function<int32_t()> m_netTick;
    ENetworkX::CEventWriter m_writer;
};

// The program around a peer: the network's clock, texts by key, the host or client role.
class CPeerEnvironment : public ENetworkX::INetworkSessionEnvironment {
public:
    CPeerEnvironment(const CMemoryNetwork& network, bool host) : m_network(network), m_host(host) {}

    double GetClock() override { return m_network.GetClock(); }
    std::string GetText(const char* key) override { return std::string("<") + key + ">"; }
    bool IsGamePaused() override { return false; }
    bool GetPlayerLeftLogicFlag(int32_t) override { return false; }
    void DoQuitGame() override {}
    bool GetStartUp(ENetworkX::CNetworkStartUp& startUp) override {
        startUp.serverFlag = m_host;
        return true;
    }
    void ReceivedChatMessage(const std::string& text, bool, int32_t player) override {
        chats.push_back(text + " " + std::to_string(player));
    }
    bool QueryGameChecksum(QN::IPostEvent& sink, int32_t& checksum) override {
        const auto* game = dynamic_cast<const CFakeGame*>(&sink);
        checksum = game ? static_cast<int32_t>(game->crc) : 0;
        return game != nullptr;
    }

    // "text player" of each chat line the session handed to the scripts.
    std::vector<std::string> chats;

private:
    const CMemoryNetwork& m_network;
    bool m_host;
};

class CMemoryPeer {
public:
    CMemoryPeer(CMemoryNetwork& network, const std::string& userName, bool host,
                const ENetworkX::CNetworkConfigurationData& configuration)
        : environment(network, host) {
        context.SetHandlerFactory([&network, userName] { return network.MakeHandler(userName); });
        context.SetEnvironment(&environment);
        context.SetConfiguration(&configuration);
        context.CreateManager();
        Manager().SetSinks(&game, &game);
    }

    ENetworkX::CNetworkManager& Manager() { return *context.GetManager(); }

    // One frame of a game mode: poll, and run a turn when the gate lets it.
    bool Frame() {
        ENetworkX::CNetworkManager& manager = Manager();
        if (manager.IsClosed())
            return false;
        manager.Update();
        if (!manager.CanRunNextGameTick())
            return false;
        manager.OnGameTick(++turn);
        return true;
    }

    CPeerEnvironment environment;
    ENetworkX::CNetworkContext context;
    CFakeGame game{[this] { return context.GetManager() ? context.GetManager()->GetNetTick() : 0; }};
    int32_t turn = 0;
};

// The host's start of the game: its game information under id 0x40001.
inline ENetworkX::CEventGameInformation MakeStartEvent(const ENetworkX::CEventGameInformation& information) {
    ENetworkX::CEventGameInformation start = information;
    static_cast<ENetworkX::CEventBase&>(start) =
        ENetworkX::CEventBase(ENetworkX::EventId::StartGame, ENetworkX::NetworkAddress::Host, 0);
    return start;
}

// Starts every machine's network and session (the host first), gives player
// slots 1, 2, ... to the machines in order and has the host start the game
// (which reaches the clients on their next poll).
inline bool StartSession(std::vector<CMemoryPeer*> peers, int32_t maximumHumans = 4) {
    for (CMemoryPeer* peer : peers) {
        if (!peer->Manager().StartNetwork() || !peer->Manager().StartSession())
            return false;
    }
    ENetworkX::CEventGameInformation& info = peers.front()->Manager().GetGameInformation();
    info.SetMaximumNumberOfHumanPlayers(maximumHumans);
    info.SetMachinesInGame(static_cast<int32_t>(peers.size()));
    for (size_t i = 0; i < peers.size(); ++i) {
        ENetworkX::CPlayerEntry& entry = *info.GetPlayerEntry(static_cast<int>(i + 1));
        entry.networkAddress = peers[i]->Manager().GetLocalNetworkAddress();
        entry.userGuid = peers[i]->Manager().GetLocalUserGUID();
    }
    return peers.front()->Manager().SendEventToAll(MakeStartEvent(info));
}

}  // namespace NetTest
