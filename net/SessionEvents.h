#pragma once

#include "net/FaultLog.h"
#include "net/GUID.h"

#include <cstdint>
#include <string>

namespace QN {
class CEvent;
}

namespace ENetworkX {

class CEventGameInformation;

// What the session's event handling acts on: the manager, its handler's
// user records, the local machine and the menu (index 0) and game (index 1)
// scripts. Script calls do nothing where the state is missing.
class ISessionEventTarget {
public:
    virtual ~ISessionEventTarget() = default;

    virtual bool IsHost() const = 0;
    // 0 while there is none.
    virtual uint32_t GetLocalAddress() const = 0;
    virtual CEventGameInformation& GetGameInformation() = 0;
    virtual void SendEventTo(const QN::CEvent& event, uint32_t address) = 0;
    // The text of a text-table key in the current language.
    virtual std::string GetText(const char* key) = 0;

    // The local machine: user and account name, GUID, version id, rule-data checksum, connection kind.
    virtual std::string GetLocalUserName() = 0;
    virtual std::string GetLocalAccountName() = 0;
    virtual CGUID GetLocalUserGUID() = 0;
    virtual int32_t GetApplicationVersionID() = 0;
    virtual int32_t GetStaticDataChecksum() = 0;
    virtual int32_t GetInternetConnection() = 0;

    // The handler stores a user's names, GUID and connection kind (and sends the user list).
    virtual void SetUserInformation(uint32_t address, const std::string& name, const std::string& account,
                                    const CGUID& guid, int32_t connection) = 0;
    virtual void SetUserAccountName(uint32_t address, const std::string& account) = 0;
    // The host refreshes the slots and sends the game information.
    virtual void SendGameInformation() = 0;
    virtual void SetUserListText(const std::string& text) = 0;
    virtual bool KickUser(uint32_t address, const std::string& reason, bool sendKickEvent) = 0;
    virtual bool UserLeft(const CGUID& guid, uint32_t address, int32_t player, bool removeUser) = 0;

    // Menu "MPGame_ApplicationCallback_IsMPMapKnown": 0 missing, 1 another version; 0 without a menu.
    virtual int32_t IsMapKnown(const std::string& name, const std::string& guid, int32_t type) = 0;
    // Game, then menu "MPGame_ApplicationCallback_ReceivedChatMessage".
    virtual void ReceivedChatMessage(const std::string& text, bool allied, int32_t player) = 0;
    // Game "MPGame_ApplicationCallback_ReceivedMarkerMessage".
    virtual void ReceivedMarker(int32_t player, int32_t x, int32_t y) = 0;
    // Menu and game "..._ApplicationCallback_LocalUserKickSelf".
    virtual void KickSelf(const std::string& reason) = 0;
};

// The session's own events handled where they arrive: the join handshake
// (welcome, user information with the version and rule-data checks, account
// links), the host's game information with the client's map check, chat,
// markers, the user list, a user's departure and kicks. Each event is taken
// only from the machine that may send it, by the connection it came over:
// the game information, the welcome, a user's departure and a kick only from
// the host; user information and account links only at the host, the latter
// only for the sender's own address; chat and markers carry the slot of
// their connection. Anything else is dropped and logged (once per connection
// and reason).
class CSessionEvents {
public:
    // `faults` logs what is dropped; it outlives this object.
    CSessionEvents(ISessionEventTarget& target, CFaultLog& faults) : m_target(target), m_faults(faults) {}

    // True when `event` is one of these (handled or dropped); false for any other event.
    bool Handle(const QN::CEvent& event, uint32_t connection);
    // The kick of a client by itself, handled at once on this machine.
    void KickSelf(const char* key);

    // Every "@" from the first "> " on is doubled; a text without "> " stays as it is.
    static std::string EscapeChatMarkup(const std::string& text);

private:
    bool IsFromAllowedSender(const QN::CEvent& event, uint32_t connection) const;
    void Kicked(const std::string& reason);
    void HandleGameInformation(const QN::CEvent& event);
    void HandleWelcome(const QN::CEvent& event, uint32_t connection);
    void HandleUserInformation(const QN::CEvent& event, uint32_t connection);
    void HandleAccountLink(const QN::CEvent& event, uint32_t connection);
    void HandleChat(const QN::CEvent& event, uint32_t connection);
    void HandleMarker(const QN::CEvent& event, uint32_t connection);
    void HandleUserLeft(const QN::CEvent& event);

    // `format` takes the event id and the connection.
    void LogDropped(uint32_t id, uint32_t connection, const char* format) const;

    ISessionEventTarget& m_target;
    CFaultLog& m_faults;
};

}  // namespace ENetworkX
