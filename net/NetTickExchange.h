#pragma once

#include "net/EventClassFilter.h"
#include "net/EventReader.h"
#include "net/FaultLog.h"
#include "net/TickPacket.h"
#include "net/TickPacketList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace QN {
class CEvent;
}

namespace ENetworkX {

class CEventGameInformation;

// Addresses the network library gives to connections.
namespace NetworkAddress {
inline constexpr uint32_t Host = 0xEFFFFFCC;
inline constexpr uint32_t All = 0xEFFFFFDD;
inline constexpr uint32_t None = 0xEFFFFFEE;
}  // namespace NetworkAddress

// The session's messages, all under one application id.
namespace TickMessage {
inline constexpr uint32_t ApplicationId = 10100;
inline constexpr uint32_t EventBatch = 100;      // bare events, handled at once
inline constexpr uint32_t ClientCommands = 200;  // a client's packet of a net tick, to the host
inline constexpr uint32_t HostNetTick = 201;     // the host's merged packet of a net tick, to all

// The largest message of each kind the session takes: a larger one is refused
// by its size before it is read. A merged net tick of eight players' largest
// packets with their markers fits the largest net tick, which the network
// library carries whole.
inline constexpr uint32_t MaxEventBatchSize = 64 * 1024;
inline constexpr uint32_t MaxClientCommandsSize = 120 * 1024;
inline constexpr uint32_t MaxHostNetTickSize = 1024 * 1024;
// A batch carries one event from this session's machines; more are refused whole.
inline constexpr size_t MaxEventsPerBatch = 8;
// The player commands of one machine's net tick: a command that would make
// them larger is dropped where it is given, which leaves room for the net
// tick's own events below MaxClientCommandsSize.
inline constexpr uint32_t MaxQueuedCommandsSize = 112 * 1024;
}  // namespace TickMessage

namespace EventId {
// A CEventBase the host writes before each contribution of a net tick: the
// contributor's address and player slot. Commands after it run as that slot's.
inline constexpr uint32_t ContributionSender = 0x40013;
}  // namespace EventId

// The machine around the exchange: its address, its messages and the
// handling of executed events.
class INetTickPeer {
public:
    virtual ~INetTickPeer() = default;
    virtual uint32_t GetLocalAddress() const = 0;
    virtual bool IsHost() const = 0;
    // One message of the session's application id to an address, NetworkAddress::All or ::Host.
    virtual void SendMessage(uint32_t address, uint32_t message, const uint8_t* bytes, uint32_t size) = 0;
    // An executed event, its sender set to the player slot it came from; false ends its packet.
    virtual bool HandleEvent(QN::CEvent& event) = 0;
    // The same with the connection the event came over (the host for a net
    // tick's packet, the sender of a message-100 batch, this machine for its
    // own) and whether it came in a net tick, the lock step's only road for
    // player commands.
    virtual bool HandleEventFrom(QN::CEvent& event, uint32_t connection, bool inNetTick) {
        (void)connection, (void)inNetTick;
        return HandleEvent(event);
    }
    // A handled event asked to quit the game: the net tick stops after its execution.
    virtual bool IsQuitRequested() const { return false; }
    // The outgoing packet was reset for a new net tick.
    virtual void OnOutgoingReset(CTickPacket& packet) { (void)packet; }
};

// Groups logic turns into net ticks and moves each net tick's commands:
// clients send theirs to the host (200), the host merges every player's and
// sends them to all (201), and every machine executes the commands of net
// tick N after the last turn of N + 2.
class CNetTickExchange {
public:
    // Whether a game command (not of the session's family) may come from the player slot.
    using CommandCheck = std::function<bool(const QN::CEvent& command, int32_t slot)>;

    // `faults` logs what other machines send wrongly; it outlives the exchange.
    CNetTickExchange(INetTickPeer& peer, CEventGameInformation& info, const CEventClassFilter& filter,
                     CFaultLog& faults);
    ~CNetTickExchange();
    CNetTickExchange(const CNetTickExchange&) = delete;
    CNetTickExchange& operator=(const CNetTickExchange&) = delete;

    void SetCommandCheck(CommandCheck check) { m_commandCheck = std::move(check); }

    // A new game: counters at 0, both lists emptied, the outgoing packet at
    // net tick 0 and an empty collected packet of net tick -1.
    void Start(int32_t gameTicksPerNetTick);
    // After a lost host: the net tick goes on; the outgoing packet, both
    // lists and the counters start again from it as at a game's start.
    void Restart(int32_t gameTicksPerNetTick);

    // After a logic turn: counts it; true when it ends the net tick.
    bool CountTurn(int32_t turn, double clock);
    // The net tick's end: executes the merged packet of two net ticks ago,
    // sends this machine's part and advances. False, and nothing more
    // done, when an executed event asked to quit.
    bool EndNetTick(bool executingOldPackages);

    // Whether the next logic turn ends the net tick; only such a turn waits for packets.
    bool NextTurnEndsNetTick() const { return m_gameTicksInNetTick + 1 >= m_gameTicksPerNetTick; }
    // The packets the turn that ends the net tick waits for: on the host
    // every player's part of the last net tick, on every machine the merged
    // packet of two net ticks ago.
    bool CanEndNetTick(bool executingOldPackages) const;
    bool HasCollectedAll() const;
    bool HasCollectedPacket() const { return m_collected.Find(m_netTick - 1) != nullptr; }
    bool HasMergedPacket() const;
    // Player slots 0-8 whose address has not contributed to the collected packet of the last net tick.
    std::vector<int> GetMissingContributors() const;
    // The network address in player slot 0-8, 0 when none.
    uint32_t GetSlotAddress(int slot) const;

    // Serialises a player command into the outgoing packet; false, logged
    // once, when the net tick's commands would grow beyond MaxQueuedCommandsSize.
    bool QueueCommand(const QN::CEvent& event);
    bool AddToOutgoing(const QN::CEvent& event);
    // Message 100 to all, then executed here.
    void SendEventToAll(const QN::CEvent& event);
    // Message 100 to one machine, or executed here when that is this machine.
    void SendEventTo(const QN::CEvent& event, uint32_t address);

    bool ReceiveEventBatch(uint32_t sender, uint32_t size, const uint8_t* bytes);
    bool ReceiveClientCommands(uint32_t sender, uint32_t size, const uint8_t* bytes);
    bool ReceiveHostNetTick(uint32_t sender, uint32_t size, const uint8_t* bytes);

    // Hands the packet's events to the peer in order. A net tick's markers
    // set the slot of the commands after them; outside a net tick (a batch,
    // or this machine's own send) `slot` is the sender's. False when an event
    // could not be read or was refused; the events before it were handled.
    // A batch from another machine than the host (`sender`) may not start
    // the game.
    bool ExecutePacket(CTickPacket& packet, int32_t slot = 0, bool inNetTick = true,
                       uint32_t sender = NetworkAddress::Host);

    int32_t GetNetTick() const { return m_netTick; }
    int32_t GetStartNetTick() const { return m_startNetTick; }
    int32_t GetGameTicksPerNetTick() const { return m_gameTicksPerNetTick; }
    void SetGameTicksPerNetTick(int32_t ticks) { m_gameTicksPerNetTick = ticks; }
    int32_t GetGameTicksInNetTick() const { return m_gameTicksInNetTick; }
    int32_t GetLastGameTurn() const { return m_lastGameTurn; }
    double GetLastGameTickTime() const { return m_lastGameTickTime; }
    CTickPacket& GetOutgoingPacket() { return m_outgoing; }
    CTickPacketList& GetCollectedPackets() { return m_collected; }
    CTickPacketList& GetMergedPackets() { return m_merged; }

private:
    void ResetOutgoingPacket(int32_t tick);
    void AppendContribution(CTickPacket& target, uint32_t sender, int32_t slot, const CTickPacket& packet);
    bool IsContributionAllowed(const QN::CEvent& event, uint32_t sender, int32_t slot) const;
    int32_t SlotOf(uint32_t address) const;

    INetTickPeer& m_peer;
    CEventGameInformation& m_info;
    CFaultLog& m_faults;
    CEventWriter m_writer;
    CEventReader m_reader;
    CommandCheck m_commandCheck;
    CTickPacket m_outgoing;
    CTickPacketList m_collected;
    CTickPacketList m_merged;
    int32_t m_netTick = 0;
    int32_t m_startNetTick = 0;
    int32_t m_gameTicksPerNetTick = 4;
    int32_t m_gameTicksInNetTick = 0;
    int32_t m_lastGameTurn = 0;
    double m_lastGameTickTime = 0.0;
    uint32_t m_queuedCommandBytes = 0;  // the player commands of the outgoing packet
};

}  // namespace ENetworkX
