/*
 * Moves messages between network managers of one process by way of a single queue instead of
 * sockets. A handler's send calls become entries in the network's in-flight list, each with its
 * link, final target, first sender and arrival time. They wait there until the receiving machine
 * calls Update, which polls the network and passes what is due to that machine's manager. Clients
 * reach each other only by a second trip through the queue, made when the host polls. A node's
 * address is the shared sign of being connected: Init gives the host its address, while a client
 * needs Init and then Connect, with a host already present.
 */
#include "MemoryNetwork.h"

#include "net/NetTickExchange.h"
#include "net/NetworkManager.h"

#include <algorithm>
#include <set>

namespace NetTest {

namespace NetworkAddress = ENetworkX::NetworkAddress;

// One machine's side of the memory network.
class CMemoryHandler final : public ENetworkX::INetworkHandler {
public:
    // Handler and node point at each other without owning: the destructor clears the node's side
    // through Forget, and Detach clears this side when the network goes first.
    CMemoryHandler(CMemoryNetwork* network, CMemoryNetwork::Node* node) : m_network(network), m_node(node) {
        m_node->handler = this;
    }
    ~CMemoryHandler() override {
        if (m_network)
            m_network->Forget(this);
    }

    void Detach() {
        m_network = nullptr;
        m_node = nullptr;
    }
    void SetManager(ENetworkX::CNetworkManager* manager) override { m_manager = manager; }

    // A host has its address at once; a client is only marked started and stays without one until
    // Connect. Fails if this machine already has an address or another node is the host.
    bool Init(bool host) override {
        if (!m_node || m_node->address != NetworkAddress::None)
            return false;
        if (host) {
            if (m_network->FindNode(NetworkAddress::Host))
                return false;
            m_node->address = NetworkAddress::Host;
        }
        m_started = true;
        return true;
    }
    bool Connect(uint32_t, uint32_t, uint32_t, uint32_t) override {
        if (!m_started || m_node->address != NetworkAddress::None || !m_network->FindNode(NetworkAddress::Host))
            return false;
        // The counter only grows, so an address is not handed out twice: the first client gets
        // 0x0A000001, the next 0x0A000002, and a client that reconnects gets a new one.
        m_node->address = m_network->m_nextClient++;
        return true;
    }
    void Shutdown() override {
        m_started = false;
        if (m_node)
            m_node->address = NetworkAddress::None;
    }
    // Delivery happens inside this call, on the caller's thread; a machine that doesn't update
    // leaves its messages queued.
    bool Update() override {
        if (m_network && m_started)
            m_network->Poll(GetLocalAddress());
        return true;
    }
    void StopBroadcast() override {}

    uint32_t GetLocalAddress() const override { return m_node ? m_node->address : NetworkAddress::None; }
    bool SendToAll(uint16_t message, const uint8_t* data, uint32_t size) override {
        return Send(NetworkAddress::All, message, data, size);
    }
    bool SendToHost(uint16_t message, const uint8_t* data, uint32_t size) override {
        return Send(NetworkAddress::Host, message, data, size);
    }
    bool SendTo(uint16_t message, const uint8_t* data, uint32_t size, uint32_t target) override {
        return Send(target, message, data, size);
    }

    // Counts this machine and the host too, but not nodes that are not connected.
    int32_t GetNumberOfUsers() const override {
        if (!m_network || GetLocalAddress() == NetworkAddress::None)
            return 0;
        return static_cast<int32_t>(std::count_if(m_network->m_nodes.begin(), m_network->m_nodes.end(), [](const auto& n) {
            return n->address != NetworkAddress::None;
        }));
    }
    uint32_t GetUserAddressByIndex(int32_t index) const override {
        if (!m_network || GetLocalAddress() == NetworkAddress::None)
            return 0;
        // The index runs over connected nodes in the order their handlers were made. With a host,
        // an unconnected node and a client, index 1 skips the middle node and gives the client. An
        // index out of range, negative included, gives 0.
        for (const auto& node : m_network->m_nodes)
            if (node->address != NetworkAddress::None && index-- == 0)
                return node->address;
        return 0;
    }
    // The host ends a client's connection: what it sent and what was sent to it is lost.
    void Disconnect(uint32_t address) override {
        if (m_network && GetLocalAddress() == NetworkAddress::Host && address != NetworkAddress::Host)
            m_network->Disconnect(address);
    }
    void SetRelayed(uint32_t address, bool relayed) override {
        if (!m_network || GetLocalAddress() != NetworkAddress::Host)
            return;
        if (relayed)
            m_network->m_relayed.insert(address);
        else
            m_network->m_relayed.erase(address);
    }
    std::string GetUserName(uint32_t address) const override {
        const CMemoryNetwork::Node* node = m_network ? m_network->FindNode(address) : nullptr;
        return node ? node->userName : "<UNKNOWN>";
    }
    std::string GetUserAccountName(uint32_t) const override { return ""; }
    int32_t GetMinimumConnectionKind() const override {
        int32_t kind = 0;
        if (m_network) {
            for (const auto& node : m_network->m_nodes) {
                // A kind of 0 counts as not set and is passed over, so kinds 2, 0 and 3 give 2.
                if (node->address != NetworkAddress::None && node->connectionKind != 0 &&
                    (kind == 0 || node->connectionKind < kind))
                    kind = node->connectionKind;
            }
        }
        return kind;
    }

    // The round trip over the slowest of this machine's connections, in milliseconds.
    void PingAll() override {}
    void ResetPings() override {}
    int32_t GetHighestPing() const override {
        if (!m_network || GetLocalAddress() == NetworkAddress::None)
            return 0;
        double highest = 0.0;
        for (const auto& node : m_network->m_nodes) {
            const uint32_t other = node->address;
            if (other == NetworkAddress::None || other == GetLocalAddress())
                continue;
            // A client's only connection is the one to the host, so other clients don't count
            // towards its ping.
            if (GetLocalAddress() != NetworkAddress::Host && other != NetworkAddress::Host)
                continue;
            // Both directions add up: delays of 0.25 and 0.125 seconds give 375 milliseconds. A
            // link that was never set is created here with no delay.
            highest = std::max(highest, m_network->Link(GetLocalAddress(), other).delay +
                                            m_network->Link(other, GetLocalAddress()).delay);
        }
        return static_cast<int32_t>(highest * 1000.0);
    }
    void ClearTraffic() override {}
    std::string GetStatisticsText() const override {
        return m_network ? "Memory network: " + std::to_string(m_network->GetDeliveredCount()) + " delivered, " +
                               std::to_string(m_network->GetLostCount()) + " lost"
                         : "";
    }

    // A message whose time came, from the machine that sent it first.
    void Receive(uint32_t sender, uint16_t id, const std::vector<uint8_t>& bytes) {
        // Without a manager the message is dropped, though Poll has already counted it as
        // delivered.
        if (!m_manager)
            return;
        const auto size = static_cast<uint32_t>(bytes.size());
        switch (id) {
        case ENetworkX::TickMessage::EventBatch:
            m_manager->ReceiveEventBatch(sender, size, bytes.data());
            break;
        case ENetworkX::TickMessage::ClientCommands:
            m_manager->ReceiveClientCommands(sender, size, bytes.data());
            break;
        case ENetworkX::TickMessage::HostNetTick:
            m_manager->ReceiveHostNetTick(sender, size, bytes.data());
            break;
        default:
            break;
        }
    }

private:
    // False means only that this machine is not connected. An empty message, an unknown target or
    // a message lost on the link still returns true.
    bool Send(uint32_t target, uint16_t message, const uint8_t* data, uint32_t size) {
        const uint32_t local = GetLocalAddress();
        if (!m_network || local == NetworkAddress::None)
            return false;
        if (!data || size == 0)
            return true;
        if (local == NetworkAddress::Host) {
            if (target == NetworkAddress::All) {
                // One message per client, each with its own loss draw, so some clients may get it
                // and others not. The host gets no copy of its own broadcast.
                for (const auto& node : m_network->m_nodes) {
                    if (node->address != NetworkAddress::None && node->address != local)
                        m_network->Send(local, node->address, node->address, local, message, data, size);
                }
            } else if (target != local && m_network->FindNode(target)) {
                m_network->Send(local, target, target, local, message, data, size);
            }
            return true;
        }
        // A client reaches everyone through the host.
        m_network->Send(local, NetworkAddress::Host, target, local, message, data, size);
        return true;
    }

    CMemoryNetwork* m_network;
    CMemoryNetwork::Node* m_node;
    ENetworkX::CNetworkManager* m_manager = nullptr;
    bool m_started = false;
};

CMemoryNetwork::~CMemoryNetwork() {
    for (const auto& node : m_nodes) {
        if (node->handler)
            node->handler->Detach();
    }
}

std::unique_ptr<ENetworkX::INetworkHandler> CMemoryNetwork::MakeHandler(const std::string& userName,
                                                                         int32_t connectionKind) {
    auto node = std::make_unique<Node>();
    node->userName = userName;
    node->connectionKind = connectionKind;
    node->address = NetworkAddress::None;
    // The handler keeps a raw pointer to the node. It stays valid as the list grows, because the
    // list holds pointers and the node itself doesn't move.
    auto handler = std::make_unique<CMemoryHandler>(this, node.get());
    m_nodes.push_back(std::move(node));
    return handler;
}

CMemoryNetwork::Node* CMemoryNetwork::FindNode(uint32_t address) {
    // Every unconnected node carries None, so a search for it would find an arbitrary one of them.
    if (address == NetworkAddress::None || address == NetworkAddress::All || address == 0)
        return nullptr;
    for (const auto& node : m_nodes) {
        if (node->address == address)
            return node.get();
    }
    return nullptr;
}

// A small generator of our own keeps the losses the same on every build.
bool CMemoryNetwork::Lose(double share) {
    // A link without loss draws no number, so its traffic doesn't shift which messages other links
    // lose.
    if (share <= 0.0)
        return false;
    m_random = m_random * 1664525u + 1013904223u;
    // The upper 24 bits give a value from 0 to just below 1, so a share of 1 loses everything.
    // Seed 1 steps to 1015568748, which gives about 0.236: lost at a share of 0.25, kept at 0.2.
    return (m_random >> 8) / double(1u << 24) < share;
}

void CMemoryNetwork::Send(uint32_t from, uint32_t to, uint32_t target, uint32_t sender, uint16_t id,
                          const uint8_t* data, uint32_t size) {
    const LinkQuality& link = Link(from, to);
    if (Lose(link.loss)) {
        ++m_lost;
        return;
    }
    // The bytes are copied, so the caller may reuse its buffer. The arrival time is fixed here;
    // changing the link's delay later affects only later messages.
    m_inFlight.push_back({from, to, target, sender, id, m_clock + link.delay, std::vector<uint8_t>(data, data + size)});
}

void CMemoryNetwork::Poll(uint32_t address) {
    // Messages of a link keep their order: one that must wait holds back those after it.
    std::set<uint32_t> waitingLinks;
    std::vector<Message> due;
    std::vector<Message> waiting;
    for (Message& message : m_inFlight) {
        if (message.to != address) {
            waiting.push_back(std::move(message));
            continue;
        }
        // If the delay drops from 0.5 to 0.1 seconds between two sends, the second message could
        // arrive first; the set of waiting senders keeps it behind the first.
        if (waitingLinks.count(message.from) || Link(message.from, message.to).held || message.arrival > m_clock) {
            waitingLinks.insert(message.from);
            waiting.push_back(std::move(message));
            continue;
        }
        due.push_back(std::move(message));
    }
    // The queue must be settled before anything is delivered, since relaying below, and answers
    // sent by a manager, append to it.
    m_inFlight = std::move(waiting);
    for (Message& message : due) {
        // Looked up afresh for each message, because Receive hands control to the manager and the
        // node may have lost its address or handler since. The rest of the batch is then
        // discarded.
        Node* node = FindNode(address);
        if (!node || !node->handler)
            return;
        if (!FindNode(message.from))
            continue;  // its connection was dropped meanwhile
        // Counts link crossings, so a message relayed from one client to another counts twice.
        ++m_delivered;
        const bool forHere = message.target == address || message.target == NetworkAddress::All;
        const bool relayed = m_relayed.count(message.sender) > 0;
        if (address == NetworkAddress::Host && !forHere) {
            // Relayed to the one client it names, the original sender stamped.
            if (relayed && FindNode(message.target))
                Send(address, message.target, message.target, message.sender, message.id, message.bytes.data(),
                     static_cast<uint32_t>(message.bytes.size()));
            continue;
        }
        // Each copy names its receiver as target and starts a new trip from the current clock.
        // Sent at 1.0 over a 0.1 second link and polled by the host at 1.25, it reaches a client
        // 0.2 seconds away at 1.45. The host then receives the message itself as well.
        if (address == NetworkAddress::Host && message.target == NetworkAddress::All && relayed) {
            for (const auto& other : m_nodes) {
                if (other->address != NetworkAddress::None && other->address != address &&
                    other->address != message.sender)
                    Send(address, other->address, other->address, message.sender, message.id, message.bytes.data(),
                         static_cast<uint32_t>(message.bytes.size()));
            }
        }
        node->handler->Receive(message.sender, message.id, message.bytes);
    }
}

void CMemoryNetwork::Disconnect(uint32_t address) {
    Node* node = FindNode(address);
    if (!node)
        return;
    // The handler stays attached and started, so the machine can call Connect again.
    node->address = NetworkAddress::None;
    m_relayed.erase(address);
    // Copies the host has already relayed for this client still arrive, as their link starts at
    // the host. A batch Poll has already taken out is not covered here, hence its own check of the
    // link's sender.
    std::erase_if(m_inFlight, [address](const Message& m) { return m.from == address || m.to == address; });
}

void CMemoryNetwork::Forget(CMemoryHandler* handler) {
    for (const auto& node : m_nodes) {
        if (node->handler == handler) {
            node->handler = nullptr;
            // The node stays in the list, but without an address it is no longer counted, found or
            // sent to.
            node->address = NetworkAddress::None;
        }
    }
}

}  // namespace NetTest
