#pragma once

#include "core/Event.h"
#include "core/FieldTable.h"

#include <cstdint>

namespace ENetworkX {

// Event ids of the multiplayer session; they mean something only on the network manager's path.
namespace EventId {
inline constexpr uint32_t StartGame = 0x40001;
inline constexpr uint32_t GameInformation = 0x40002;
inline constexpr uint32_t Welcome = 0x40003;
inline constexpr uint32_t UserInformation = 0x40004;
inline constexpr uint32_t AccountLink = 0x40005;
inline constexpr uint32_t ChatToAll = 0x40007;
inline constexpr uint32_t ChatToAllies = 0x40008;
inline constexpr uint32_t MapMarker = 0x40009;
inline constexpr uint32_t UserList = 0x4000A;
inline constexpr uint32_t Checksum = 0x4000B;
inline constexpr uint32_t Leaving = 0x4000C;
inline constexpr uint32_t UserLeft = 0x4000D;
inline constexpr uint32_t PlayerLeft = 0x4000E;
inline constexpr uint32_t NetSpeed = 0x4000F;
inline constexpr uint32_t ReJoin = 0x40010;
inline constexpr uint32_t Restart = 0x40011;
inline constexpr uint32_t Kick = 0x40012;
}  // namespace EventId

// Size of a CEventBase in stored formats: the event's 8 bytes, then the sender's address and player id.
inline constexpr uint32_t StoredEventBaseSize = 16;

// The root of the session's own events: the event id, plus the network
// address of the machine that made the event (0 where it does not matter) and
// the sender's player slot (1-8 while a game runs, else 0).
class CEventBase : public QN::CEvent {
public:
    static constexpr uint32_t ClassId = 0x4C2F07F6;

    CEventBase() : QN::CEvent(0) {}
    CEventBase(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId)
        : QN::CEvent(eventId), m_senderNetworkAddress(senderAddress), m_senderPlayerId(senderPlayerId) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    // "SenderNetworkAddress", "SenderPlayerID" after the event id.
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t GetSenderNetworkAddress() const { return m_senderNetworkAddress; }
    int32_t GetSenderPlayerID() const { return m_senderPlayerId; }
    void SetSenderNetworkAddress(uint32_t address) { m_senderNetworkAddress = address; }
    void SetSenderPlayerID(int32_t player) { m_senderPlayerId = player; }

private:
    uint32_t m_senderNetworkAddress = 0;
    int32_t m_senderPlayerId = 0;
};

// The base-class row of a class derived from CEventBase.
inline QN::CFieldInfo EventBaseRow() {
    return QN::CFieldInfo::BaseClass(sizeof(CEventBase), CEventBase::GetFieldTable()).Stored(0, StoredEventBaseSize);
}

}  // namespace ENetworkX
