/*
 * Lets several network managers talk within one process, with no sockets and no real time. Each
 * Machine pairs a manager with a FakeHandler, which puts outgoing messages into the shared
 * FakeStar's queue; a test then calls Deliver to hand them to the receiving managers.
 * FakeEnvironment and RecordingSink keep what the managers report, for tests to compare. JoinSlots
 * fills the player slots directly, without any messages.
 */
#pragma once

// An in-memory session for the network manager's tests: a star of managers
// whose handlers pass messages through a queue, a clock and texts by key.
#include "memory/MemoryPeer.h"

#include "core/Event.h"
#include "net/NetworkEvents.h"
#include "net/NetworkManager.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace NetTest {

using namespace ENetworkX;

constexpr uint32_t FakeCommandId = 0x11002;
constexpr uint32_t ClientA = 0x0A000001;
constexpr uint32_t ClientB = 0x0A000002;

class FakeEnvironment : public INetworkSessionEnvironment {
public:
    // Time stands still unless WaitSeconds runs or a test writes the field, so timeouts can be
    // stepped through exactly.
    double GetClock() override { return clock; }
    std::string GetText(const char* key) override { return std::string("<") + key + ">"; }
    bool IsGamePaused() override { return paused; }
    // Indexing the map adds a missing slot as false, so a slot the test never set reads as not
    // handled.
    bool GetPlayerLeftLogicFlag(int32_t slot) override { return handledLeft[slot]; }
    void DoQuitGame() override { ++quits; }
    int32_t GetApplicationVersionID() override { return versionId; }
    int32_t GetStaticDataChecksum() override { return staticChecksum; }
    // Flattened to one string for easy comparison: text "hi", allied true, player 2 is stored as
    // "hi|1|2".
    void ReceivedChatMessage(const std::string& text, bool allied, int32_t player) override {
        chats.push_back(text + "|" + std::to_string(allied) + "|" + std::to_string(player));
    }
    void ReceivedMarker(int32_t player, int32_t x, int32_t y) override {
        markers.push_back(std::to_string(player) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void KickSelf(const std::string& reason) override { selfKicks.push_back(reason); }
    void OnPlayerLeftGame(int32_t player) override { playersLeft.push_back(player); }
    int32_t AskQuitGame(int32_t, uint32_t) override { return quitAnswer; }
    void OnClientLeftGame(uint32_t address) override { clientsLeft.push_back(address); }
    // A name the test did not enter yields an empty string.
    std::string GetRealMapName(const std::string& name, int32_t) override { return realMapNames[name]; }
    // The reconnect's waits pass at once on this clock.
    void WaitSeconds(double seconds) override {
        clock += seconds;
        waited += seconds;
    }

    double clock = 100.0;
    double waited = 0.0;
    bool paused = false;
    int quits = 0;
    std::map<int32_t, bool> handledLeft;
    int32_t versionId = 7, staticChecksum = 9, quitAnswer = 0;
    std::vector<std::string> chats, markers, selfKicks;
    std::vector<int32_t> playersLeft;
    std::vector<uint32_t> clientsLeft;
    std::map<std::string, std::string> realMapNames;
};

// Holds its own copy of the payload, since the sender's buffer need not outlive the send.
struct StarMessage {
    uint32_t from, to;
    uint16_t id;
    std::vector<uint8_t> bytes;
};

// Machines of one star; messages wait until Deliver.
struct FakeStar {
    // Not owned. Keys are the addresses given to Machine's constructor and do not follow a handler
    // whose Init changes its address. A destroyed machine must be taken out before the next
    // Deliver.
    std::map<uint32_t, CNetworkManager*> managers;
    std::vector<StarMessage> queue;
    // Senders whose client packets are held back.
    std::set<uint32_t> withheldFrom;
    // Deliver only adds to this list; a test that wants these messages to arrive has to put them
    // back into queue itself.
    std::vector<StarMessage> withheld;

    // Runs until the queue is empty, so answers sent while receiving are delivered in the same
    // call. Managers that kept answering each other would keep it from returning.
    void Deliver() {
        while (!queue.empty()) {
            std::vector<StarMessage> batch;
            // A receiving manager may send, which appends to queue. Looping over a swapped-out
            // batch keeps that from invalidating the iterators in use.
            batch.swap(queue);
            for (StarMessage& m : batch) {
                if (withheldFrom.count(m.from) && m.id == TickMessage::ClientCommands) {
                    withheld.push_back(std::move(m));
                    continue;
                }
                for (auto& [address, manager] : managers) {
                    // Skips the sender for a message to all, and everyone but the target
                    // otherwise. From ClientA to All, the host and ClientB receive it; from
                    // ClientA to ClientB, only ClientB does.
                    if (m.to == NetworkAddress::All ? address == m.from : address != m.to)
                        continue;
                    const auto size = static_cast<uint32_t>(m.bytes.size());
                    // A message with an id other than these three is dropped silently.
                    if (m.id == TickMessage::EventBatch)
                        manager->ReceiveEventBatch(m.from, size, m.bytes.data());
                    else if (m.id == TickMessage::ClientCommands)
                        manager->ReceiveClientCommands(m.from, size, m.bytes.data());
                    else if (m.id == TickMessage::HostNetTick)
                        manager->ReceiveHostNetTick(m.from, size, m.bytes.data());
                }
            }
        }
    }
};

// Stands in for the real transport. Results and user data come from public fields a test may
// change at any time, and calls of interest are counted or listed.
class FakeHandler : public INetworkHandler {
public:
    FakeHandler(FakeStar* star, uint32_t address) : m_star(star), m_address(address) {}

    void SetManager(CNetworkManager* manager) override { m_manager = manager; }

    // A machine started as host takes the host's address, as after a lost host.
    bool Init(bool host) override {
        if (!initResult)
            return false;
        if (host)
            m_address = NetworkAddress::Host;
        ++inits;
        return m_started = true;
    }
    // Counts the attempt even when connectResult makes it fail, so retries can be checked.
    bool Connect(uint32_t, uint32_t, uint32_t, uint32_t) override {
        ++connects;
        return connectResult;
    }
    void Shutdown() override { m_started = false; }
    bool Update() override { return updateResult; }
    void StopBroadcast() override {}
    // The address is hidden until Init succeeds and again after Shutdown. Post ignores this state
    // and stamps messages with m_address regardless.
    uint32_t GetLocalAddress() const override { return m_started ? m_address : NetworkAddress::None; }
    // With sendToRelayedOnly the host's messages to all reach the relayed users, as the library's handler does.
    bool SendToAll(uint16_t message, const uint8_t* data, uint32_t size) override {
        // By default one entry addressed to All is queued. In relayed mode the host queues one
        // entry per relayed user: two users give two entries, none gives no entry, and the result
        // is still true.
        if (!sendToRelayedOnly || m_address != NetworkAddress::Host)
            return Post(NetworkAddress::All, message, data, size);
        for (uint32_t address : relayed)
            Post(address, message, data, size);
        return true;
    }
    bool SendToHost(uint16_t message, const uint8_t* data, uint32_t size) override {
        return Post(NetworkAddress::Host, message, data, size);
    }
    bool SendTo(uint16_t message, const uint8_t* data, uint32_t size, uint32_t target) override {
        return Post(target, message, data, size);
    }
    int32_t GetNumberOfUsers() const override { return users; }
    std::string GetUserName(uint32_t address) const override {
        return address == ClientA ? "Brenna" : address == ClientB ? "Corvin" : "Aldric";
    }
    std::string GetUserAccountName(uint32_t address) const override {
        const auto it = accounts.find(address);
        return it == accounts.end() ? "" : it->second;
    }
    int32_t GetMinimumConnectionKind() const override { return connectionKind; }
    void PingAll() override { ++pings; }
    void ResetPings() override {}
    int32_t GetHighestPing() const override { return highestPing; }
    void ClearTraffic() override {}
    std::string GetStatisticsText() const override { return "statistics"; }

    uint32_t GetUserAddressByIndex(int32_t index) const override {
        // The sign is tested before the cast, as a negative index would turn into a huge size_t.
        // Out of range gives 0.
        return index >= 0 && size_t(index) < userAddresses.size() ? userAddresses[size_t(index)] : 0;
    }
    CGUID GetUserGUID(uint32_t address) const override {
        const auto it = guids.find(address);
        return it == guids.end() ? CGUID() : it->second;
    }
    bool SetUserInformation(uint32_t address, const std::string& name, const std::string&, const CGUID& guid,
                            int32_t) override {
        // The GUID is stored before the manager is notified, so a lookup from inside
        // OnUserListChanged already finds it.
        stored.push_back(name + "@" + std::to_string(address));
        guids[address] = guid;
        if (m_manager)
            m_manager->OnUserListChanged();
        return true;
    }
    // Reports the departure back as a client's handler does, without the user's GUID.
    bool RemoveUser(uint32_t address) override {
        // Only records and reports the departure; users, userAddresses and guids stay as they
        // were, so a test that needs a shorter list must edit them.
        removed.push_back(address);
        if (m_manager)
            m_manager->UserLeft(CGUID(), address, 0, false);
        return true;
    }
    void Disconnect(uint32_t address) override { disconnected.push_back(address); }
    void SetRelayed(uint32_t address, bool relay) override {
        if (relay)
            relayed.insert(address);
        else
            relayed.erase(address);
    }
    void LockForGame() override { ++locks; }
    bool StartAnnouncing(const std::string& description) override {
        announcements.push_back(description);
        return true;
    }
    bool UpdateAnnouncement(const std::string& description) override {
        announcements.push_back(description);
        return true;
    }
    bool StartSearching() override { return true; }
    int32_t GetNumberOfServers() const override { return 2; }

    // These fields are independent of each other: changing users does not alter userAddresses, nor
    // the reverse.
    bool initResult = true, connectResult = true, updateResult = true, sendToRelayedOnly = false;
    int32_t users = 3, connectionKind = 2, highestPing = 0, pings = 0, locks = 0, inits = 0, connects = 0;
    std::vector<uint32_t> userAddresses{NetworkAddress::Host, ClientA, ClientB};
    std::map<uint32_t, CGUID> guids;
    std::map<uint32_t, std::string> accounts;
    std::vector<std::string> stored;
    std::vector<uint32_t> removed, disconnected;
    std::set<uint32_t> relayed;
    std::vector<std::string> announcements;

private:
    bool Post(uint32_t to, uint16_t message, const uint8_t* data, uint32_t size) {
        // With no star or an empty payload nothing is queued, yet the send still counts as
        // successful.
        if (m_star && size)
            m_star->queue.push_back({m_address, to, message, std::vector<uint8_t>(data, data + size)});
        return true;
    }

    FakeStar* m_star;
    CNetworkManager* m_manager = nullptr;
    uint32_t m_address;
    bool m_started = false;
};

class RecordingSink : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override {
        // Only a CEvent3Integers carries a serial, read from its integer 2; other events are
        // recorded with 0.
        const auto* ints = dynamic_cast<const CEvent3Integers*>(&event);
        events.push_back({event.GetEventType(), event.GetSender(), ints ? ints->GetInteger(2) : 0});
    }
    struct Entry {
        uint32_t id;
        int32_t sender, serial;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> events;
};

// A manager of the star, in the game with slots 1-3 taken by the host and two clients.
struct Machine {
    // The raw handler pointer is taken before the manager receives ownership and stays valid as
    // long as the manager keeps the handler. The manager is also given the address of this
    // object's sink, so a Machine must not be moved. A null star is allowed: the machine then runs
    // alone.
    Machine(FakeStar* star, uint32_t address, FakeEnvironment& env, const CNetworkConfigurationData& config) {
        auto fake = std::make_unique<FakeHandler>(star, address);
        handler = fake.get();
        CNetworkStartUp startUp;
        startUp.serverFlag = address == NetworkAddress::Host;
        manager = std::make_unique<CNetworkManager>(std::move(fake), env, config, startUp, CEventClassFilter());
        if (star)
            star->managers[address] = manager.get();
        manager->SetSinks(&sink, nullptr);
    }

    FakeHandler* handler;
    std::unique_ptr<CNetworkManager> manager;
    RecordingSink sink;
    int turn = 0;
};

// Machines must come in the order host, ClientA, ClientB, and there may be at most three, the size
// of the address array. With host and one client, slot 1 gets the host's address and slot 2
// ClientA's, in every machine's own game information.
inline void JoinSlots(std::vector<Machine*> machines) {
    const uint32_t addresses[] = {NetworkAddress::Host, ClientA, ClientB};
    for (Machine* m : machines) {
        CEventGameInformation& info = m->manager->GetGameInformation();
        // One more than the three addresses, so at least one valid slot stays without a human.
        info.SetMaximumNumberOfHumanPlayers(4);
        // Slots count from 1 but the arrays from 0, hence the slot - 1 below.
        for (size_t slot = 1; slot <= machines.size(); ++slot) {
            info.GetPlayerEntry(int(slot))->networkAddress = addresses[slot - 1];
            info.GetPlayerEntry(int(slot))->userGuid = machines[slot - 1]->manager->GetLocalUserGUID();
            // The host's handler knows each user's GUID from the handshake.
            m->handler->guids[addresses[slot - 1]] = machines[slot - 1]->manager->GetLocalUserGUID();
        }
    }
}

}  // namespace NetTest
