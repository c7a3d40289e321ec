#pragma once

#include "net/NetworkHandler.h"

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace NetTest {

class CMemoryHandler;

// How one direction of a connection carries messages: the seconds a message
// takes, the share of messages lost (0 to 1, drawn from the network's seeded
// generator) and whether the link holds its messages back until released.
struct LinkQuality {
    double delay = 0.0;
    double loss = 0.0;
    bool held = false;
};

// An in-memory star network for several network managers of one process, in
// place of the network library. One machine hosts at 0xEFFFFFCC; each client
// that connects gets the next address from 0x0A000001 (never a reserved one).
// Clients send only to the host, which relays what is meant for all or for
// another client, stamped with the sender of the connection it came in on,
// from the clients its manager marks relayed (as the network library does).
// Each direction of a connection is reliable and ordered unless it loses
// messages; a message is handed to its manager when the receiver polls
// (INetworkHandler::Update) and its link's delay has passed on the network's
// clock, which the test sets.
class CMemoryNetwork {
public:
    static constexpr uint32_t FirstClientAddress = 0x0A000001;

    explicit CMemoryNetwork(uint32_t seed = 1) : m_random(seed ? seed : 1) {}
    ~CMemoryNetwork();
    CMemoryNetwork(const CMemoryNetwork&) = delete;
    CMemoryNetwork& operator=(const CMemoryNetwork&) = delete;

    // A handler for a new machine whose user name the others see. The
    // handler may outlive the network; it then sends and receives nothing.
    std::unique_ptr<ENetworkX::INetworkHandler> MakeHandler(const std::string& userName, int32_t connectionKind = 2);

    void SetClock(double seconds) { m_clock = seconds; }
    double GetClock() const { return m_clock; }
    // The link from one address to another (host and client addresses).
    void SetLink(uint32_t from, uint32_t to, const LinkQuality& quality) { m_links[{from, to}] = quality; }
    LinkQuality& Link(uint32_t from, uint32_t to) { return m_links[{from, to}]; }

    // Messages that crossed a link, and those lost on one.
    int32_t GetDeliveredCount() const { return m_delivered; }
    int32_t GetLostCount() const { return m_lost; }

private:
    friend class CMemoryHandler;
    struct Message {
        uint32_t from;    // the connection it travels on comes from here
        uint32_t to;      // this link's far end
        uint32_t target;  // the final address: a machine or NetworkAddress::All
        uint32_t sender;  // the machine that sent it first
        uint16_t id;
        double arrival;
        std::vector<uint8_t> bytes;
    };
    struct Node {
        std::string userName;
        int32_t connectionKind = 2;
        uint32_t address;  // NetworkAddress::None while not connected
        CMemoryHandler* handler = nullptr;
    };

    Node* FindNode(uint32_t address);
    // The host dropped the connection of `address`: the node is left without an address.
    void Disconnect(uint32_t address);
    // Puts a message on the link from -> to, unless the link loses it.
    void Send(uint32_t from, uint32_t to, uint32_t target, uint32_t sender, uint16_t id, const uint8_t* data,
              uint32_t size);
    // Hands every message for `address` whose time has come to its handler, in link order.
    void Poll(uint32_t address);
    void Forget(CMemoryHandler* handler);
    bool Lose(double share);

    std::vector<std::unique_ptr<Node>> m_nodes;
    std::map<std::pair<uint32_t, uint32_t>, LinkQuality> m_links;
    std::vector<Message> m_inFlight;
    std::set<uint32_t> m_relayed;
    double m_clock = 0.0;
    uint32_t m_random;
    uint32_t m_nextClient = FirstClientAddress;
    int32_t m_delivered = 0;
    int32_t m_lost = 0;
};

}  // namespace NetTest
