/*
 * Sorts arriving events and carries out the session's own ones. Handle first tests the id range,
 * then lets IsFromAllowedSender check class, sender and receiving side, and only then passes the
 * event to a handler, whose casts rely on that class check. The handlers keep no state here: they
 * read and change the game information, users and scripts through m_target, while dropped events
 * are noted in m_faults. A client's own kick and one ordered by the host meet in Kicked.
 */
#include "net/SessionEvents.h"

#include "core/Event.h"
#include "core/Log.h"
#include "net/EventGameInformation.h"
#include "net/NetTickExchange.h"
#include "net/NetworkEvents.h"

#include <cmath>
#include <limits>

namespace ENetworkX {

namespace {

// Takes every id from StartGame to Kick as a session event, so an id placed between them needs a
// row in ClassOf too; without one it falls to the default there and must arrive as a
// CEventKickUser.
bool IsSessionEvent(uint32_t id) {
    return id >= EventId::StartGame && id <= EventId::Kick;
}

// The events only the host makes and sends.
bool IsHostOnly(uint32_t id) {
    return id == EventId::StartGame || id == EventId::GameInformation || id == EventId::Welcome ||
           id == EventId::UserLeft || id == EventId::Restart || id == EventId::Kick;
}

// The class each session id travels as; another class with that id is dropped.
uint32_t ClassOf(uint32_t id) {
    switch (id) {
    case EventId::StartGame:
    case EventId::GameInformation:
    case EventId::Restart:
        return CEventGameInformation::ClassId;
    case EventId::Welcome:
    case EventId::NetSpeed:
        return CEvent3Integers::ClassId;
    case EventId::UserInformation:
        return CEventUserInformation::ClassId;
    case EventId::AccountLink:
        return CEventUserConnectVexlinkAccount::ClassId;
    case EventId::ChatToAll:
    case EventId::ChatToAllies:
    case EventId::UserList:
        return CEventSendMessage::ClassId;
    case EventId::MapMarker:
        return CEventSendMarker::ClassId;
    case EventId::Checksum:
        return CEventUserChecksum::ClassId;
    case EventId::Leaving:
    case EventId::UserLeft:
    case EventId::PlayerLeft:
        return CEventUserLeave::ClassId;
    case EventId::ReJoin:
        return CEventUserReJoinGame::ClassId;
    default:
        return CEventKickUser::ClassId;
    }
}

// A world coordinate truncated toward zero; outside the 32-bit range it is held at the nearest end.
int32_t TruncatedCoordinate(float value) {
    // Casting NaN or a float that int32_t cannot hold is undefined in C++, so these cases are
    // caught before the cast. The upper literal rounds to 2147483648 as a float, and the next
    // float below it, 2147483520, still fits. In range, -3.7 becomes -3.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace

void CSessionEvents::LogDropped(uint32_t id, uint32_t connection, const char* format) const {
    // One kind per reason: each reason is a format of its own below.
    m_faults.Note(connection, format, id, connection);
}

// The part before the first "> " keeps its single signs: "a@b> c@d" becomes "a@b> c@@d".
std::string CSessionEvents::EscapeChatMarkup(const std::string& text) {
    const size_t start = text.find("> ");
    if (start == std::string::npos)
        return text;
    std::string out = text.substr(0, start);
    for (size_t i = start; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '@')
            out += '@';
    }
    return out;
}

bool CSessionEvents::IsFromAllowedSender(const QN::CEvent& event, uint32_t connection) const {
    const uint32_t id = event.GetEventType();
    // This test comes before the others because the account link below is cast to its class
    // without a further check, as are the events in the handlers.
    if (event.GetClassIdentifier() != ClassOf(id)) {
        LogDropped(id, connection, "Session event 0x%X from 0x%08X dropped: another class than its id's.\n");
        return false;
    }
    if (IsHostOnly(id) && connection != NetworkAddress::Host) {
        LogDropped(id, connection, "Session event 0x%X from 0x%08X dropped: only the host sends it.\n");
        return false;
    }
    if ((id == EventId::UserInformation || id == EventId::AccountLink) && !m_target.IsHost()) {
        LogDropped(id, connection, "Session event 0x%X from 0x%08X dropped: only the host takes it.\n");
        return false;
    }
    if (id == EventId::AccountLink &&
        static_cast<const CEventUserConnectVexlinkAccount&>(event).GetPellixNetworkAddress() != connection) {
        LogDropped(id, connection, "Session event 0x%X from 0x%08X dropped: an account link for another address.\n");
        return false;
    }
    return true;
}

bool CSessionEvents::Handle(const QN::CEvent& event, uint32_t connection) {
    const uint32_t id = event.GetEventType();
    if (!IsSessionEvent(id))
        return false;
    // A dropped event still returns true, so the caller counts it as dealt with and does not go on
    // to act on it. The default row below returns false for events that passed the checks, such as
    // StartGame or Checksum, and leaves them to the caller.
    if (!IsFromAllowedSender(event, connection))
        return true;
    switch (id) {
    case EventId::GameInformation:
        HandleGameInformation(event);
        break;
    case EventId::Welcome:
        HandleWelcome(event, connection);
        break;
    case EventId::UserInformation:
        HandleUserInformation(event, connection);
        break;
    case EventId::AccountLink:
        HandleAccountLink(event, connection);
        break;
    case EventId::ChatToAll:
    case EventId::ChatToAllies:
        HandleChat(event, connection);
        break;
    case EventId::MapMarker:
        HandleMarker(event, connection);
        break;
    case EventId::UserList:
        m_target.SetUserListText(static_cast<const CEventSendMessage&>(event).GetMessage());
        break;
    case EventId::UserLeft:
        HandleUserLeft(event);
        break;
    case EventId::Kick:
        Kicked(static_cast<const CEventKickUser&>(event).GetKickReason());
        break;
    default:
        return false;  // the manager's own rows
    }
    return true;
}

void CSessionEvents::KickSelf(const char* key) {
    Kicked(m_target.GetText(key));
}

// The scripts hear of it through their callbacks; the log keeps the reason too.
void CSessionEvents::Kicked(const std::string& reason) {
    QN::Log("Kicked from the session: %s\n", reason.c_str());
    m_target.KickSelf(reason);
}

// The host's game information becomes this machine's; a client checks it has the map.
void CSessionEvents::HandleGameInformation(const QN::CEvent& event) {
    const auto& information = static_cast<const CEventGameInformation&>(event);
    CEventGameInformation& own = m_target.GetGameInformation();
    own = information;
    // Without a name or a GUID there is nothing to look the map up by, so the check is skipped
    // instead of ending in a kick. Answers other than 0 and 1 let the client stay.
    if (m_target.IsHost() || own.GetMapName().empty() || own.GetMapGUID().empty())
        return;
    const int32_t known = m_target.IsMapKnown(own.GetMapName(), own.GetMapGUID(), own.GetMapType());
    if (known == 0)
        KickSelf("NetworkBasics/MessageKickPlayerMapNotExisting");
    else if (known == 1)
        KickSelf("NetworkBasics/MessageKickPlayerMapWrongVersion");
}

void CSessionEvents::HandleWelcome(const QN::CEvent& event, uint32_t connection) {
    uint32_t address = m_target.GetLocalAddress();
    // A machine that has no address of its own yet takes the one in the welcome's first integer,
    // so that its answer can still name a sender.
    if (address == 0)
        address = static_cast<uint32_t>(static_cast<const CEvent3Integers&>(event).GetInteger(0));
    CEventUserInformation answer(EventId::UserInformation, address, 0);
    const std::string account = m_target.GetLocalAccountName();
    answer.SetVexlinkUserName(account.c_str());
    // An account name wins over the local user name. The temporary string behind c_str() lives
    // until the call ends; a pointer to it kept in a variable would dangle.
    answer.SetUserName(account.empty() ? m_target.GetLocalUserName().c_str() : account.c_str());
    answer.SetUserGUID(m_target.GetLocalUserGUID());
    answer.SetApplicationVersionID(m_target.GetApplicationVersionID());
    answer.SetStaticDataChecksum(m_target.GetStaticDataChecksum());
    answer.SetInternetConnection(m_target.GetInternetConnection());
    m_target.SendEventTo(answer, connection);
}

// A joiner with another program or other rule data is kicked and not stored.
void CSessionEvents::HandleUserInformation(const QN::CEvent& event, uint32_t connection) {
    const auto& information = static_cast<const CEventUserInformation&>(event);
    // A differing address is only noted. Everything below works with the connection, so naming
    // another user's address does not change that user's record.
    if (information.GetSenderNetworkAddress() != connection)
        m_faults.Note(connection, "Session event 0x%X from 0x%08X names 0x%08X: taken as the connection's own.\n",
                      event.GetEventType(), connection, information.GetSenderNetworkAddress());
    // The version is compared before the checksum, so a joiner failing both gets the version
    // message. Either mismatch returns before SetUserInformation, and the true asks for a kick
    // event to be sent.
    if (information.GetApplicationVersionID() != m_target.GetApplicationVersionID()) {
        m_target.KickUser(connection, m_target.GetText("NetworkBasics/MessageKickPlayerVersionIDMismatch"), true);
        return;
    }
    if (information.GetStaticDataChecksum() != m_target.GetStaticDataChecksum()) {
        m_target.KickUser(connection, m_target.GetText("NetworkBasics/MessageKickPlayerStaticDataMismatch"), true);
        return;
    }
    m_target.SetUserInformation(connection, information.GetUserName(), information.GetVexlinkUserName(),
                                information.GetUserGUID(), information.GetInternetConnection());
    m_target.SendGameInformation();
}

void CSessionEvents::HandleAccountLink(const QN::CEvent& event, uint32_t connection) {
    const auto& link = static_cast<const CEventUserConnectVexlinkAccount&>(event);
    m_target.SetUserAccountName(connection, link.GetVexlinkAccountName());
    m_target.SendGameInformation();
}

void CSessionEvents::HandleChat(const QN::CEvent& event, uint32_t connection) {
    const auto& chat = static_cast<const CEventSendMessage&>(event);
    const int32_t player = m_target.GetGameInformation().GetPlayerIDOfNetworkAddress(connection);
    // Escaping is done on receipt and so does not depend on the sender. Text that was already
    // escaped would be doubled again, "@@" after the "> " becoming "@@@@".
    m_target.ReceivedChatMessage(EscapeChatMarkup(chat.GetMessage()), event.GetEventType() == EventId::ChatToAllies,
                                 player);
}

void CSessionEvents::HandleMarker(const QN::CEvent& event, uint32_t connection) {
    const auto& marker = static_cast<const CEventSendMarker&>(event);
    const int32_t player = m_target.GetGameInformation().GetPlayerIDOfNetworkAddress(connection);
    m_target.ReceivedMarker(player, TruncatedCoordinate(marker.GetWorldX()), TruncatedCoordinate(marker.GetWorldY()));
}

// The host sent it and has handled the departure already.
void CSessionEvents::HandleUserLeft(const QN::CEvent& event) {
    if (m_target.IsHost())
        return;
    const auto& left = static_cast<const CEventUserLeave&>(event);
    // The GUID, address and slot are those named in the event, not those of the connection, which
    // is the host's; the true has the user removed.
    m_target.UserLeft(left.GetUserGUID(), left.GetSenderNetworkAddress(), left.GetSenderPlayerID(), true);
}

}  // namespace ENetworkX
