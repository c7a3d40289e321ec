#pragma once

#include "net/EventBase.h"
#include "net/GUID.h"

#include <cstdint>
#include <string>

// The session's events other than the game information (EventGameInformation.h).
// Each has a default constructor for the class factory (ids, numbers 0, texts
// empty, GUIDs all zero) and one taking the event id, the sender's address
// and player id. Text setters cut a text to the length a reader accepts
// (BoundedText.h). Fields travel in the order of their field tables.
namespace ENetworkX {

// Welcome (0x40003: Integer1 the user's own address) and net speed (0x4000F: Integer1 the turns per net tick).
class CEvent3Integers : public CEventBase {
public:
    static constexpr uint32_t ClassId = 0x23AA6296;

    CEvent3Integers() = default;
    CEvent3Integers(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId)
        : CEventBase(eventId, senderAddress, senderPlayerId) {}
    CEvent3Integers(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId, int32_t integer1,
                    int32_t integer2, int32_t integer3)
        : CEventBase(eventId, senderAddress, senderPlayerId), m_integers{integer1, integer2, integer3} {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // Integer 1 to 3 (index 0 to 2).
    int32_t GetInteger(int index) const { return m_integers[index]; }
    void SetInteger(int index, int32_t value) { m_integers[index] = value; }

private:
    int32_t m_integers[3] = {};
};

// A machine's answer to the welcome (0x40004).
class CEventUserInformation : public CEventBase {
public:
    static constexpr uint32_t ClassId = 0x355B0986;

    CEventUserInformation() = default;
    CEventUserInformation(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId)
        : CEventBase(eventId, senderAddress, senderPlayerId) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    const std::string& GetUserName() const { return m_userName; }
    void SetUserName(const char* name);
    const std::string& GetVexlinkUserName() const { return m_vexlinkUserName; }
    void SetVexlinkUserName(const char* name);
    const CGUID& GetUserGUID() const { return m_userGuid; }
    void SetUserGUID(const CGUID& guid) { m_userGuid = guid; }
    int32_t GetApplicationVersionID() const { return m_applicationVersionId; }
    void SetApplicationVersionID(int32_t id) { m_applicationVersionId = id; }
    int32_t GetStaticDataChecksum() const { return m_staticDataChecksum; }
    void SetStaticDataChecksum(int32_t checksum) { m_staticDataChecksum = checksum; }
    int32_t GetInternetConnection() const { return m_internetConnection; }
    void SetInternetConnection(int32_t kind) { m_internetConnection = kind; }

private:
    std::string m_userName;
    std::string m_vexlinkUserName;
    CGUID m_userGuid;
    int32_t m_applicationVersionId = 0;
    int32_t m_staticDataChecksum = 0;
    int32_t m_internetConnection = 0;
};

// Links a user's network address to an online-service account (0x40005).
class CEventUserConnectVexlinkAccount : public CEventBase {
public:
    static constexpr uint32_t ClassId = 0xD388D3E6;

    CEventUserConnectVexlinkAccount() = default;
    CEventUserConnectVexlinkAccount(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId)
        : CEventBase(eventId, senderAddress, senderPlayerId) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t GetPellixNetworkAddress() const { return m_pellixNetworkAddress; }
    void SetPellixNetworkAddress(uint32_t address) { m_pellixNetworkAddress = address; }
    const std::string& GetVexlinkAccountName() const { return m_vexlinkAccountName; }
    void SetVexlinkAccountName(const char* name);

private:
    uint32_t m_pellixNetworkAddress = 0;
    std::string m_vexlinkAccountName;
};

// Chat to all (0x40007), to allies (0x40008) and the user list (0x4000A).
class CEventSendMessage : public CEventBase {
public:
    static constexpr uint32_t ClassId = 0xE5D2A656;

    CEventSendMessage() = default;
    CEventSendMessage(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId)
        : CEventBase(eventId, senderAddress, senderPlayerId) {}
    CEventSendMessage(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId, const char* message)
        : CEventBase(eventId, senderAddress, senderPlayerId) {
        SetMessage(message);
    }

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    const std::string& GetMessage() const { return m_message; }
    void SetMessage(const char* message);

private:
    std::string m_message;
};

// A map marker (0x40009) at a world position.
class CEventSendMarker : public CEventBase {
public:
    static constexpr uint32_t ClassId = 0x8FDB74E6;

    CEventSendMarker() = default;
    CEventSendMarker(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId)
        : CEventBase(eventId, senderAddress, senderPlayerId) {}
    CEventSendMarker(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId, int32_t markerType,
                     float worldX, float worldY)
        : CEventBase(eventId, senderAddress, senderPlayerId), m_markerType(markerType), m_worldX(worldX),
          m_worldY(worldY) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t GetMarkerType() const { return m_markerType; }
    float GetWorldX() const { return m_worldX; }
    float GetWorldY() const { return m_worldY; }

private:
    int32_t m_markerType = 0;
    float m_worldX = 0.0f;
    float m_worldY = 0.0f;
};

// A machine's game checksum of a net tick (0x4000B).
class CEventUserChecksum : public CEventBase {
public:
    static constexpr uint32_t ClassId = 0xC38914B6;

    CEventUserChecksum() = default;
    CEventUserChecksum(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId)
        : CEventBase(eventId, senderAddress, senderPlayerId) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    int32_t GetNetTick() const { return m_netTick; }
    void SetNetTick(int32_t tick) { m_netTick = tick; }
    int32_t GetGameChecksum() const { return m_gameChecksum; }
    void SetGameChecksum(int32_t checksum) { m_gameChecksum = checksum; }
    const CGUID& GetUserGUID() const { return m_userGuid; }
    void SetUserGUID(const CGUID& guid) { m_userGuid = guid; }

private:
    int32_t m_netTick = 0;
    int32_t m_gameChecksum = 0;
    CGUID m_userGuid;
};

// A user leaving (0x4000C), left (0x4000D) or a player slot whose human is gone (0x4000E).
class CEventUserLeave : public CEventBase {
public:
    static constexpr uint32_t ClassId = 0xBAE70356;

    CEventUserLeave() = default;
    CEventUserLeave(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId)
        : CEventBase(eventId, senderAddress, senderPlayerId) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    const CGUID& GetUserGUID() const { return m_userGuid; }
    void SetUserGUID(const CGUID& guid) { m_userGuid = guid; }

private:
    CGUID m_userGuid;
};

// A reconnected client's rejoin at a new host (0x40010).
class CEventUserReJoinGame : public CEventBase {
public:
    static constexpr uint32_t ClassId = 0x68967286;

    CEventUserReJoinGame() = default;
    CEventUserReJoinGame(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId)
        : CEventBase(eventId, senderAddress, senderPlayerId) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    const CGUID& GetUserGUID() const { return m_userGuid; }
    void SetUserGUID(const CGUID& guid) { m_userGuid = guid; }
    int32_t GetCurrentNetTick() const { return m_currentNetTick; }
    void SetCurrentNetTick(int32_t tick) { m_currentNetTick = tick; }

private:
    CGUID m_userGuid;
    int32_t m_currentNetTick = 0;
};

// A kick (0x40012) with its reason text.
class CEventKickUser : public CEventBase {
public:
    static constexpr uint32_t ClassId = 0x98ADBCE6;

    CEventKickUser() = default;
    CEventKickUser(uint32_t eventId, uint32_t senderAddress, int32_t senderPlayerId)
        : CEventBase(eventId, senderAddress, senderPlayerId) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    const std::string& GetKickReason() const { return m_kickReason; }
    void SetKickReason(const char* reason);

private:
    std::string m_kickReason;
};

}  // namespace ENetworkX
