/*
 * Moves player commands between machines in lock step. A command is serialised into m_outgoing; at
 * the net tick's end a client sends that packet to the host, while the host adds its own to
 * m_collected beside those ReceiveClientCommands accepted. One net tick later the host sends the
 * collected packet out and files it in m_merged, where clients put what they receive; one more net
 * tick later ExecutePacket runs it. CanEndNetTick is to be asked before the turn that ends a net
 * tick, and EndNetTick follows once CountTurn returns true. Event batches bypass both lists and
 * run on arrival.
 */
#include "net/NetTickExchange.h"

#include "net/EventGameInformation.h"
#include "net/NetworkEvents.h"

namespace ENetworkX {

namespace {

constexpr int32_t MaxPlayerSlot = 8;
// Slots 0 to 8: the loops over addresses include slot 0, while ReceiveClientCommands takes
// commands from slots 1 to 8 only.
constexpr int32_t SlotCount = 9;
// Packets of older net ticks are dropped.
constexpr int32_t KeptNetTicks = 5;

// The upper 16 bits name the family: 0x40013 masks to 0x40000 and belongs to it, 0x50013 masks to
// 0x50000 and does not.
bool IsSessionEvent(uint32_t id) {
    return (id & 0xFFFF0000u) == 0x40000u;
}

}  // namespace

CNetTickExchange::CNetTickExchange(INetTickPeer& peer, CEventGameInformation& info, const CEventClassFilter& filter,
                                   CFaultLog& faults)
    : m_peer(peer), m_info(info), m_faults(faults), m_reader(filter) {
    // This already calls the peer's OnOutgoingReset, so the peer must be able to take that call
    // while the exchange is still being constructed.
    ResetOutgoingPacket(0);
    m_collected.Find(-1, true);
}

CNetTickExchange::~CNetTickExchange() = default;

void CNetTickExchange::Start(int32_t gameTicksPerNetTick) {
    m_netTick = 0;
    m_startNetTick = 0;
    m_gameTicksPerNetTick = gameTicksPerNetTick;
    m_gameTicksInNetTick = 0;
    m_lastGameTurn = 0;
    m_lastGameTickTime = 0.0;
    // A manager that ran a game before still holds its packets.
    m_collected.Clear();
    m_merged.Clear();
    ResetOutgoingPacket(0);
    // The host's first EndNetTick, at net tick 0, looks for the collected packet of net tick -1;
    // this empty one gives it something to send.
    m_collected.Find(-1, true);
}

void CNetTickExchange::Restart(int32_t gameTicksPerNetTick) {
    // m_netTick is kept, so the fresh packet carries the number the session has reached.
    // m_lastGameTurn is kept as well, unlike in Start.
    ResetOutgoingPacket(m_netTick);
    m_collected.Clear();
    m_merged.Clear();
    m_collected.Find(m_netTick - 1, true);
    // CanEndNetTick counts its grace period from here: the lists were just emptied, so waiting for
    // packets of earlier net ticks would never end.
    m_startNetTick = m_netTick;
    m_gameTicksPerNetTick = gameTicksPerNetTick;
    m_gameTicksInNetTick = 0;
    m_lastGameTickTime = 0.0;
}

bool CNetTickExchange::CountTurn(int32_t turn, double clock) {
    m_lastGameTurn = turn;
    ++m_gameTicksInNetTick;
    m_lastGameTickTime = clock;
    // With 4 turns per net tick, the first three calls return false and the fourth returns true
    // and sets the count back to 0. Because this is a less-than test, lowering the turns per net
    // tick midway still ends it on the next turn.
    if (m_gameTicksInNetTick < m_gameTicksPerNetTick)
        return false;
    m_gameTicksInNetTick = 0;
    return true;
}

bool CNetTickExchange::EndNetTick(bool executingOldPackages) {
    // Nothing is found in the first two net ticks after a start, and that is no error: no commands
    // are due yet.
    if (CTickPacket* merged = m_merged.Find(m_netTick - 2, false)) {
        ExecutePacket(*merged);
        // Leaves before anything is sent or m_netTick moves on.
        if (m_peer.IsQuitRequested())
            return false;
    }
    // While old packages are executed nothing is sent or collected, but the net tick still
    // advances and the outgoing packet is still reset below, so commands queued meanwhile are
    // discarded.
    if (!executingOldPackages) {
        const uint32_t local = m_peer.GetLocalAddress();
        if (m_peer.IsHost()) {
            // At the end of net tick 10 the host sends out collected packet 9, then adds its own
            // commands of net tick 10 to collected packet 10. That one goes out at the end of 11
            // and runs at the end of 12.
            if (CTickPacket* collected = m_collected.Find(m_netTick - 1, false)) {
                m_peer.SendMessage(NetworkAddress::All, TickMessage::HostNetTick, collected->GetData(),
                                   collected->GetSize());
                // The host files the packet under the collected packet's own net tick, where its
                // EndNetTick finds it one net tick later.
                m_merged.Find(collected->GetTick(), true)->AppendPacket(local, *collected);
            }
            AppendContribution(*m_collected.Find(m_outgoing.GetTick(), true), local, SlotOf(local), m_outgoing);
        } else {
            m_peer.SendMessage(NetworkAddress::Host, TickMessage::ClientCommands, m_outgoing.GetData(),
                               m_outgoing.GetSize());
        }
    }
    ++m_netTick;
    ResetOutgoingPacket(m_netTick);
    // Pruning starts when m_netTick reaches 6, with a bound of 1. The packets still needed, one
    // and two net ticks back, stay well above the bound.
    if (m_netTick - KeptNetTicks > 0) {
        m_collected.PruneBelow(m_netTick - KeptNetTicks);
        m_merged.PruneBelow(m_netTick - KeptNetTicks);
    }
    return true;
}

bool CNetTickExchange::CanEndNetTick(bool executingOldPackages) const {
    // From a start at net tick 0, the end of 0 waits for nothing, the end of 1 makes the host wait
    // for every part of 0, and from the end of 2 on each machine also needs the merged packet of
    // two net ticks before. The host does not wait for parts while old packages are executed,
    // since EndNetTick sends none then.
    if (m_peer.IsHost() && !executingOldPackages && m_netTick >= m_startNetTick + 1 && !HasCollectedAll())
        return false;
    return m_netTick < m_startNetTick + 2 || HasMergedPacket();
}

// Asked every frame: answers without building the list of those missing.
bool CNetTickExchange::HasCollectedAll() const {
    const CTickPacket* collected = m_collected.Find(m_netTick - 1);
    if (!collected)
        return false;
    for (int slot = 0; slot < SlotCount; ++slot) {
        const uint32_t address = GetSlotAddress(slot);
        // An address of 0 means an empty slot, which owes no contribution.
        if (address && !collected->HasContribution(address))
            return false;
    }
    return true;
}

std::vector<int> CNetTickExchange::GetMissingContributors() const {
    std::vector<int> missing;
    const CTickPacket* collected = m_collected.Find(m_netTick - 1);
    for (int slot = 0; slot < SlotCount; ++slot) {
        const uint32_t address = GetSlotAddress(slot);
        // Without a collected packet every occupied slot counts as missing, which agrees with
        // HasCollectedAll returning false in that case.
        if (address && (!collected || !collected->HasContribution(address)))
            missing.push_back(slot);
    }
    return missing;
}

uint32_t CNetTickExchange::GetSlotAddress(int slot) const {
    const CPlayerEntry* entry = m_info.GetEntry(slot);
    return entry ? entry->networkAddress : 0;
}

bool CNetTickExchange::HasMergedPacket() const {
    const CTickPacket* merged = m_merged.Find(m_netTick - 2);
    // A packet that exists but holds no contribution does not count as arrived.
    return merged && merged->GetContributionCount() > 0;
}

bool CNetTickExchange::QueueCommand(const QN::CEvent& event) {
    const uint32_t before = m_outgoing.GetSize();
    if (!AddToOutgoing(event))
        return false;
    // Only commands queued here are counted; events added through AddToOutgoing directly take no
    // share of the limit.
    m_queuedCommandBytes += m_outgoing.GetSize() - before;
    if (m_queuedCommandBytes <= TickMessage::MaxQueuedCommandsSize)
        return true;
    // Takes the command back out, count, size and write position alike, so the next event is
    // written where this one began. With the limit at 114688 bytes and 114000 queued, a command of
    // 1000 is undone, yet a later one of 600 still fits.
    m_queuedCommandBytes -= m_outgoing.GetSize() - before;
    m_outgoing.SetSize(before);
    m_outgoing.SetPosition(before);
    m_faults.Note(m_peer.GetLocalAddress(), "Player command 0x%X dropped: the net tick's commands are full.\n",
                  event.GetEventType());
    return false;
}

bool CNetTickExchange::AddToOutgoing(const QN::CEvent& event) {
    return m_outgoing.AddEvent(m_writer, event);
}

void CNetTickExchange::SendEventToAll(const QN::CEvent& event) {
    CTickPacket packet;
    if (!packet.AddEvent(m_writer, event))
        return;
    // The receivers refuse a larger batch by its size: this machine does not run it either.
    if (packet.GetSize() > TickMessage::MaxEventBatchSize) {
        m_faults.Note(m_peer.GetLocalAddress(), "Event 0x%X not sent: larger than a batch may be.\n",
                      event.GetEventType());
        return;
    }
    m_peer.SendMessage(NetworkAddress::All, TickMessage::EventBatch, packet.GetData(), packet.GetSize());
    const uint32_t local = m_peer.GetLocalAddress();
    // The local run goes through the same serialised bytes and reader as on the receivers, with
    // this machine's own slot and connection.
    ExecutePacket(packet, SlotOf(local), false, local);
}

void CNetTickExchange::SendEventTo(const QN::CEvent& event, uint32_t address) {
    CTickPacket packet;
    if (!packet.AddEvent(m_writer, event))
        return;
    if (address == m_peer.GetLocalAddress())
        ExecutePacket(packet, SlotOf(address), false, address);
    else
        m_peer.SendMessage(address, TickMessage::EventBatch, packet.GetData(), packet.GetSize());
}

bool CNetTickExchange::ReceiveEventBatch(uint32_t sender, uint32_t size, const uint8_t* bytes) {
    // The size is tested before the bytes are copied into a packet.
    if (size > TickMessage::MaxEventBatchSize) {
        m_faults.Note(sender, "Event batch from 0x%08X dropped: %u bytes.\n", sender, size);
        return false;
    }
    CTickPacket packet;
    if (!packet.Append(0, size, bytes))
        return false;
    return ExecutePacket(packet, SlotOf(sender), false, sender);
}

bool CNetTickExchange::ReceiveClientCommands(uint32_t sender, uint32_t size, const uint8_t* bytes) {
    if (!m_peer.IsHost()) {
        m_faults.Note(sender, "Net tick commands from 0x%08X dropped: this machine is no host.\n", sender);
        return false;
    }
    const int32_t slot = SlotOf(sender);
    // SlotOf gives 0 for an address of 0, so this also turns away a sender without an address.
    if (slot < 1 || slot > MaxPlayerSlot) {
        m_faults.Note(sender, "Net tick commands from 0x%08X dropped: no player slot.\n", sender);
        return false;
    }
    if (size > TickMessage::MaxClientCommandsSize) {
        m_faults.Note(sender, "Net tick commands from 0x%08X dropped: %u bytes.\n", sender, size);
        return false;
    }
    if (!CTickPacket::HasHeader(bytes, size)) {
        m_faults.Note(sender, "Net tick commands from 0x%08X dropped: no net tick header.\n", sender);
        return false;
    }
    // A client is never more than a few net ticks from the host; packets far
    // off would stay in the list for good.
    const int32_t tick = CTickPacket::ReadTick(bytes, size);
    // With the host at net tick 100, packets of net ticks 95 to 105 are accepted.
    if (tick < m_netTick - KeptNetTicks || tick > m_netTick + KeptNetTicks) {
        m_faults.Note(sender, "Net tick commands from 0x%08X dropped: net tick %d is far from %d.\n", sender, tick,
                      m_netTick);
        return false;
    }
    // Read once, to check every event against its sender before it is merged.
    std::vector<std::unique_ptr<QN::CEvent>> events;
    if (!m_reader.ReadAll(bytes + CTickPacket::HeaderSize, size - CTickPacket::HeaderSize, events)) {
        m_faults.Note(sender, "Net tick commands from 0x%08X dropped: unreadable (%s).\n", sender,
                      m_reader.GetLastError().c_str());
        return false;
    }
    // One event that is not allowed drops the whole packet, so a contribution is merged complete
    // or not at all.
    for (const auto& event : events) {
        if (!IsContributionAllowed(*event, sender, slot)) {
            m_faults.Note(sender, "Net tick commands from 0x%08X dropped: event 0x%X not allowed from player %d.\n",
                          sender, event->GetEventType(), slot);
            return false;
        }
    }
    CTickPacket contribution;
    contribution.Append(sender, size, bytes);
    // The packet is filed under the net tick it names, not the host's current one: a client may be
    // slightly ahead or behind. The list makes the entry if this is the first part for that net
    // tick.
    AppendContribution(*m_collected.Find(contribution.GetTick(), true), sender, slot, contribution);
    return true;
}

bool CNetTickExchange::ReceiveHostNetTick(uint32_t sender, uint32_t size, const uint8_t* bytes) {
    if (sender != NetworkAddress::Host) {
        m_faults.Note(sender, "Net tick from 0x%08X dropped: only the host sends them.\n", sender);
        return false;
    }
    if (size > TickMessage::MaxHostNetTickSize) {
        m_faults.Note(sender, "Net tick from 0x%08X dropped: %u bytes.\n", sender, size);
        return false;
    }
    // Only sender and size are checked in this method; the events are judged when ExecutePacket
    // runs the packet two net ticks after its own.
    m_merged.Receive(0, size, bytes);
    return true;
}

bool CNetTickExchange::ExecutePacket(CTickPacket& packet, int32_t slot, bool inNetTick, uint32_t sender) {
    if (packet.IsEmpty())
        return true;
    packet.SeekToEvents();
    std::vector<std::unique_ptr<QN::CEvent>> events;
    const uint32_t start = packet.GetPosition();
    const bool readAll = m_reader.ReadAll(packet.GetData() + start, packet.GetSize() - start, events);
    packet.SetPosition(packet.GetSize());
    // The events read before the failure are still handled below; the failure only shows in the
    // return value.
    if (!readAll)
        m_faults.Note(sender, "Events from 0x%08X unreadable after %zu of them (%s).\n", sender, events.size(),
                      m_reader.GetLastError().c_str());
    if (!inNetTick && events.size() > TickMessage::MaxEventsPerBatch) {
        m_faults.Note(sender, "Event batch from 0x%08X dropped: %zu events.\n", sender, events.size());
        return false;
    }
    bool refused = false;  // the events after a marker naming no player slot
    for (auto& event : events) {
        // The class is checked along with the id because the cast below relies on the object being
        // a CEventBase.
        if (event->GetEventType() == EventId::ContributionSender &&
            event->GetClassIdentifier() == CEventBase::ClassId) {
            if (inNetTick) {
                const int32_t named = static_cast<const CEventBase&>(*event).GetSenderPlayerID();
                // The flag holds until the next marker. For marker 1, event A, marker 9, event B,
                // marker 2, event C, A runs as slot 1, B is skipped and C runs as slot 2.
                refused = named < 0 || named > MaxPlayerSlot;
                if (refused)
                    m_faults.Note(sender, "Contribution marker naming slot %d ignored with its events.\n", named);
                else
                    slot = named;
            } else {
                m_faults.Note(sender, "Contribution marker from 0x%08X outside a net tick ignored.\n", sender);
            }
            continue;
        }
        if (refused)
            continue;
        // A net tick's packet passes this test because its sender defaults to the host.
        if (event->GetEventType() == EventId::StartGame && sender != NetworkAddress::Host) {
            m_faults.Note(sender, "Start of the game from 0x%08X ignored: only the host starts it.\n", sender);
            continue;
        }
        event->SetSender(slot);
        // The peer can end the packet here; the events after this one are then not handled.
        if (!m_peer.HandleEventFrom(*event, sender, inNetTick))
            return false;
    }
    return readAll;
}

void CNetTickExchange::ResetOutgoingPacket(int32_t tick) {
    m_outgoing.Reset();
    m_queuedCommandBytes = 0;
    m_outgoing.SetTick(tick);
    // Called last, when the packet already has its net tick and the command count is zero.
    m_peer.OnOutgoingReset(m_outgoing);
}

void CNetTickExchange::AppendContribution(CTickPacket& target, uint32_t sender, int32_t slot,
                                          const CTickPacket& packet) {
    // The marker must come before the commands, since ExecutePacket applies a marker to the events
    // that follow it.
    target.AddEvent(m_writer, CEventBase(EventId::ContributionSender, sender, slot));
    target.AppendPacket(sender, packet);
}

// A client may send its own commands, its own checksum and leaving, and the
// note that a human left a slot; no other event of the session's family.
bool CNetTickExchange::IsContributionAllowed(const QN::CEvent& event, uint32_t sender, int32_t slot) const {
    const uint32_t id = event.GetEventType();
    if (!IsSessionEvent(id))
        return !m_commandCheck || m_commandCheck(event, slot);
    const uint32_t classId = event.GetClassIdentifier();
    switch (id) {
    case EventId::Checksum:
        // The class test comes first so that the cast is valid; the address inside the event must
        // then match the connection it came over.
        return classId == CEventUserChecksum::ClassId &&
               static_cast<const CEventBase&>(event).GetSenderNetworkAddress() == sender;
    case EventId::Leaving:
        return (classId == CEventBase::ClassId || classId == CEventUserLeave::ClassId) &&
               static_cast<const CEventBase&>(event).GetSenderNetworkAddress() == sender;
    case EventId::PlayerLeft:
        // The slot named here may be another player's, so it is checked against the session's own
        // record instead of the sender.
        return classId == CEventUserLeave::ClassId &&
               m_info.HasHumanLeft(static_cast<const CEventBase&>(event).GetSenderPlayerID());
    default:
        // This also refuses ContributionSender (0x40013), so a client's packet cannot carry a
        // marker that would run its commands under another slot.
        return false;
    }
}

int32_t CNetTickExchange::SlotOf(uint32_t address) const {
    // An address of 0 is not looked up, because empty slots carry that value too; it maps to slot
    // 0.
    return address ? m_info.GetPlayerIDOfNetworkAddress(address) : 0;
}

}  // namespace ENetworkX
