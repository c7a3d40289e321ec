/*
 * Turns a few hand-filled session events into named fuzz seeds. SessionEventFuzzSeeds builds the
 * events as locals, and SessionBatch serialises a chosen list through one writer into one stream
 * and puts the two control bytes in front. Both fuzz targets get the same three batches, so a
 * change to one row belongs in its twin as well.
 */
#pragma once

// Seeds of tests/fuzz/SessionEventsFuzz.cpp and SessionEventsManagerFuzz.cpp, made by the event writer: an
// input is [role][connection][the events of a message-100 batch]; role bit 0
// a client (else the host), connection 0 the host, 1 the joiner, 2 another
// client, 3 address 0.
#include "NetFuzzSeeds.h"

#include "core/MemoryStream.h"
#include "net/EventGameInformation.h"
#include "net/EventReader.h"
#include "net/NetTickExchange.h"
#include "net/NetworkEvents.h"

#include <string>
#include <vector>

namespace NetTest {

// The pointers are borrowed and written in list order, so the events need only live until the
// return.
inline std::string SessionBatch(char role, char connection, std::initializer_list<const QN::CEvent*> events) {
    ENetworkX::CEventWriter writer;
    QN::CMemoryStream stream;
    for (const QN::CEvent* event : events)
        writer.Append(stream, *event);
    // Braces make a two-character string of the raw values; parentheses would read them as a count
    // and a fill character. The stream's size is passed along because event bytes may contain
    // zeros.
    return std::string{role, connection} + std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
}

inline std::vector<SFuzzSeed> SessionEventFuzzSeeds() {
    using namespace ENetworkX;
    const uint32_t host = NetworkAddress::Host;
    CEvent3Integers welcome(EventId::Welcome, host, 0, int32_t(ClientAddress), 0, 0);
    CEventUserInformation user(EventId::UserInformation, ClientAddress, 0);
    user.SetUserName("Brenna");
    user.SetApplicationVersionID(111);
    user.SetStaticDataChecksum(222);
    CEventGameInformation information(EventId::GameInformation, host, 0);
    information.SetMapName("Greenvale");
    information.SetMapGUID("g-1");
    information.GetEntry(2)->networkAddress = ClientAddress;
    CEventSendMessage chat(EventId::ChatToAll, ClientAddress, 2, "Brenna> meet @ the mill");
    CEventSendMarker marker(EventId::MapMarker, ClientAddress, 2, 1, 1234.9f, -20.5f);
    // Every name ends with a newline, the last one included.
    CEventSendMessage list(EventId::UserList, host, 0, "* Aldric\nBrenna\n");
    CEventUserLeave left(EventId::UserLeft, ClientAddress, 2);
    left.SetUserGUID(CGUID(1, 2, 3, 4));
    CEventKickUser kick(EventId::Kick, host, 0);
    kick.SetKickReason("bye");
    CEventUserConnectVexlinkAccount link(EventId::AccountLink, ClientAddress, 0);
    link.SetPellixNetworkAddress(ClientAddress);
    link.SetVexlinkAccountName("brenna");
    CEvent3Integers command(0x11002, 0, 2, 1, 2, 3);
    // The forged rows use role 1 with connection 2, so a client gets events that name the host as
    // sender from another client instead.
    return {
        {"SessionEvents", "JoinAtHost", SessionBatch(0, 1, {&user, &link, &chat, &marker, &command})},
        {"SessionEvents", "HostToClient", SessionBatch(1, 0, {&welcome, &information, &list, &left, &kick})},
        {"SessionEvents", "ForgedByClient", SessionBatch(1, 2, {&information, &kick, &left, &user})},
        {"SessionEventsManager", "JoinAtHost", SessionBatch(0, 1, {&user, &link, &chat, &marker, &command})},
        {"SessionEventsManager", "HostToClient", SessionBatch(1, 0, {&welcome, &information, &list, &left, &kick})},
        {"SessionEventsManager", "ForgedByClient", SessionBatch(1, 2, {&information, &kick, &left, &user})},
    };
}

}  // namespace NetTest
