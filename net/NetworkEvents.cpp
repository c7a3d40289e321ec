/*
 * Describes the session's events to the field system and bounds the texts they carry. Each field
 * table starts with the base event's row, lists the class's own fields and closes with an end row.
 * A row pairs two layouts: where the member lies in this program's object, and where it lies in
 * the fixed stored format, whose own fields begin at offset 16. The three row helpers keep these
 * pairs uniform, and the text setters share their length limits with the handlers' two kinds of
 * text, names and messages.
 */
#include "net/NetworkEvents.h"

#include "core/TypeHandler.h"
#include "net/BoundedText.h"

namespace ENetworkX {

namespace {

using QN::CFieldInfo;

// Offsets in stored formats follow the 32-bit layout: a text is a 4-byte
// pointer, an embedded GUID its interface word and four values.
constexpr uint32_t StoredTextSize = 4;
// One 4-byte word and four 4-byte values make 4 + 4 * 4 = 20, so a field that follows a GUID
// stored at 24 starts at 44.
constexpr uint32_t StoredGuidSize = 20;

// The size in memory is the compiler's sizeof(CGUID) while the stored size stays 20, so the two
// may differ. The GUID's own table describes its inside.
CFieldInfo GuidRow(const char* name, uint32_t offset, uint32_t storedOffset) {
    return CFieldInfo::Embedded(name, offset, sizeof(CGUID), CGUID::GetFieldTable()).Stored(storedOffset, StoredGuidSize);
}

// The size is fixed at 4 bytes, so the member behind the row has to be a 32-bit signed integer.
CFieldInfo IntRow(const char* name, uint32_t offset, uint32_t storedOffset) {
    return CFieldInfo::Member(name, offset, 4, &QN::IntFieldHandler).Stored(storedOffset, 4);
}

// The caller picks the handler, which has to suit the limit of the field's setter: names go with
// MaxNameLength, messages with MaxMessageLength.
CFieldInfo TextRow(const char* name, uint32_t offset, const QN::CFieldTypeHandler& handler, uint32_t storedOffset) {
    return CFieldInfo::Member(name, offset, sizeof(std::string), &handler).Stored(storedOffset, StoredTextSize);
}

}  // namespace

// The three rows point into one array, 4 bytes apart in memory as in the stored format (16, 20,
// 24). The table is built at the first call and shared afterwards, so the returned pointer stays
// valid.
const CFieldInfo* CEvent3Integers::GetFieldTable() {
    static const CFieldInfo table[] = {
        EventBaseRow(),
        IntRow("Integer1", QN_FIELD_OFFSET(CEvent3Integers, m_integers) + 0, 16),
        IntRow("Integer2", QN_FIELD_OFFSET(CEvent3Integers, m_integers) + 4, 20),
        IntRow("Integer3", QN_FIELD_OFFSET(CEvent3Integers, m_integers) + 8, 24),
        CFieldInfo::End(),
    };
    return table;
}

// The stored offsets add up from 16: two texts of 4 bytes reach 24, the GUID's 20 bytes reach 44,
// and the integers follow at 44, 48 and 52. A field put in between shifts every later offset.
const CFieldInfo* CEventUserInformation::GetFieldTable() {
    static const CFieldInfo table[] = {
        EventBaseRow(),
        TextRow("UserName", QN_FIELD_OFFSET(CEventUserInformation, m_userName), NameTextHandler, 16),
        TextRow("VexlinkUserName", QN_FIELD_OFFSET(CEventUserInformation, m_vexlinkUserName), NameTextHandler, 20),
        GuidRow("UserGUID", QN_FIELD_OFFSET(CEventUserInformation, m_userGuid), 24),
        IntRow("ApplicationVersionID", QN_FIELD_OFFSET(CEventUserInformation, m_applicationVersionId), 44),
        IntRow("StaticDataChecksum", QN_FIELD_OFFSET(CEventUserInformation, m_staticDataChecksum), 48),
        IntRow("InternetConnection", QN_FIELD_OFFSET(CEventUserInformation, m_internetConnection), 52),
        CFieldInfo::End(),
    };
    return table;
}

// The text is cut before it is stored, so the member holds what NameTextHandler will write.
void CEventUserInformation::SetUserName(const char* name) {
    m_userName = BoundedText(name, MaxNameLength);
}

void CEventUserInformation::SetVexlinkUserName(const char* name) {
    m_vexlinkUserName = BoundedText(name, MaxNameLength);
}

// The address is unsigned, so its row is written out with the unsigned handler instead of going
// through IntRow.
const CFieldInfo* CEventUserConnectVexlinkAccount::GetFieldTable() {
    static const CFieldInfo table[] = {
        EventBaseRow(),
        CFieldInfo::Member("PellixNetworkAddress", QN_FIELD_OFFSET(CEventUserConnectVexlinkAccount, m_pellixNetworkAddress),
                           4, &QN::UIntFieldHandler)
            .Stored(16, 4),
        TextRow("VexlinkAccountName", QN_FIELD_OFFSET(CEventUserConnectVexlinkAccount, m_vexlinkAccountName),
                NameTextHandler, 20),
        CFieldInfo::End(),
    };
    return table;
}

void CEventUserConnectVexlinkAccount::SetVexlinkAccountName(const char* name) {
    m_vexlinkAccountName = BoundedText(name, MaxNameLength);
}

// Chat text uses the message handler, in step with the longer-text limit that SetMessage applies.
const CFieldInfo* CEventSendMessage::GetFieldTable() {
    static const CFieldInfo table[] = {
        EventBaseRow(),
        TextRow("Message", QN_FIELD_OFFSET(CEventSendMessage, m_message), MessageTextHandler, 16),
        CFieldInfo::End(),
    };
    return table;
}

void CEventSendMessage::SetMessage(const char* message) {
    m_message = BoundedText(message, MaxMessageLength);
}

// The coordinates need the float handler, which the integer helper does not offer; both still take
// 4 stored bytes.
const CFieldInfo* CEventSendMarker::GetFieldTable() {
    static const CFieldInfo table[] = {
        EventBaseRow(),
        IntRow("MarkerType", QN_FIELD_OFFSET(CEventSendMarker, m_markerType), 16),
        CFieldInfo::Member("WorldX", QN_FIELD_OFFSET(CEventSendMarker, m_worldX), 4, &QN::FloatFieldHandler).Stored(20, 4),
        CFieldInfo::Member("WorldY", QN_FIELD_OFFSET(CEventSendMarker, m_worldY), 4, &QN::FloatFieldHandler).Stored(24, 4),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CEventUserChecksum::GetFieldTable() {
    static const CFieldInfo table[] = {
        EventBaseRow(),
        IntRow("NetTick", QN_FIELD_OFFSET(CEventUserChecksum, m_netTick), 16),
        IntRow("GameChecksum", QN_FIELD_OFFSET(CEventUserChecksum, m_gameChecksum), 20),
        GuidRow("UserGUID", QN_FIELD_OFFSET(CEventUserChecksum, m_userGuid), 24),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CEventUserLeave::GetFieldTable() {
    static const CFieldInfo table[] = {
        EventBaseRow(),
        GuidRow("UserGUID", QN_FIELD_OFFSET(CEventUserLeave, m_userGuid), 16),
        CFieldInfo::End(),
    };
    return table;
}

// The GUID takes 16 to 35, which puts the net tick at 16 + 20 = 36.
const CFieldInfo* CEventUserReJoinGame::GetFieldTable() {
    static const CFieldInfo table[] = {
        EventBaseRow(),
        GuidRow("UserGUID", QN_FIELD_OFFSET(CEventUserReJoinGame, m_userGuid), 16),
        IntRow("CurrentNetTick", QN_FIELD_OFFSET(CEventUserReJoinGame, m_currentNetTick), 36),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CEventKickUser::GetFieldTable() {
    static const CFieldInfo table[] = {
        EventBaseRow(),
        TextRow("KickReason", QN_FIELD_OFFSET(CEventKickUser, m_kickReason), MessageTextHandler, 16),
        CFieldInfo::End(),
    };
    return table;
}

// The reason shares the chat's limit because its row uses the same MessageTextHandler.
void CEventKickUser::SetKickReason(const char* reason) {
    m_kickReason = BoundedText(reason, MaxMessageLength);
}

}  // namespace ENetworkX
