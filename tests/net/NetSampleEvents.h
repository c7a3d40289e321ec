/*
 * Builds a fixed list of named events with the same values on every call, which the fuzz seed code
 * writes as one packet per event and one packet of them all. SampleEvents makes the list and takes
 * its largest entry from SampleGameInformation; both get their GUIDs from SampleGUID. The client
 * of player entry 2 keeps one address and one GUID through the events that mention it. Changing a
 * value, a name or the order changes the seeds that NetFuzzSeedsTest.cpp compares with the corpus.
 */
#pragma once

// One filled event of every class of the session's family, for the tests,
// the golden byte files and the fuzz seeds.
#include "net/EventGameInformation.h"
#include "net/NetworkEvents.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace NetTest {

using SampleEvent = std::pair<std::string, std::unique_ptr<QN::CEvent>>;

// The seed is added to all four parts, so seed 1 reads "B-C-D-E". All low bytes stay capital
// letters up to seed 22, where the last one reaches 'Z'.
inline ENetworkX::CGUID SampleGUID(uint32_t seed) {
    // Low bytes are letters, so that the text form reads "A-B-C-D" for seed 0.
    return ENetworkX::CGUID(0x12345641u + seed, 0x23456742u + seed, 0x34567843u + seed, 0x45678944u + seed);
}

inline std::unique_ptr<ENetworkX::CEventGameInformation> SampleGameInformation() {
    using namespace ENetworkX;
    auto info = std::make_unique<CEventGameInformation>(EventId::GameInformation, 0xEFFFFFCC, 0);
    info->SetMachinesInGame(2);
    info->SetMapName("greenvale");
    info->SetMapType(1);
    info->SetMapGUID("{0f1e2d3c}");
    info->SetMaximumNumberOfHumanPlayers(4);
    info->SetMinimumNumberOfTeams(2);
    // The flag set holds two options and the game options below only one of them, so the two
    // fields differ and a mix-up between them shows in the bytes.
    info->SetGameOptionsFlagSet(CEventGameInformation::OptionFreeAlliances | CEventGameInformation::OptionPeaceTime);
    info->SetFreeGameMode(0);
    info->SetGameOptions(CEventGameInformation::OptionPeaceTime);
    info->SetPeaceTime(10);
    // The entry is changed in place through the reference. The pointer is not checked, so 1 and 2
    // must be valid entries.
    CPlayerEntry& host = *info->GetPlayerEntry(1);
    host.networkAddress = 0xEFFFFFCC;
    host.SetUserName("Aldric");
    host.userGuid = SampleGUID(0);
    host.playerColor = 3;
    host.teamId = 1;
    CPlayerEntry& client = *info->GetPlayerEntry(2);
    client.networkAddress = 0x0100007F;
    client.SetUserName("Brenna");
    client.SetVexlinkAccountName("brenna_v");
    client.userGuid = SampleGUID(1);
    client.playerColor = 5;
    client.teamId = 2;
    client.playerWillNotReconnect = true;
    return info;
}

// Each name becomes a seed's file name, so it must be unique and usable as one. The events are
// held by unique_ptr, so callers walk the list by reference.
inline std::vector<SampleEvent> SampleEvents() {
    using namespace ENetworkX;
    std::vector<SampleEvent> events;
    events.emplace_back("EventBase", std::make_unique<CEventBase>(EventId::Leaving, 0x0100007F, 3));
    events.emplace_back("Event3Integers",
                        std::make_unique<CEvent3Integers>(EventId::Welcome, 0xEFFFFFCC, 0, 0x0100007F, -2, 7));
    events.emplace_back("EventGameInformation", SampleGameInformation());
    auto user = std::make_unique<CEventUserInformation>(EventId::UserInformation, 0x0100007F, 0);
    user->SetUserName("Brenna");
    user->SetUserGUID(SampleGUID(1));
    user->SetApplicationVersionID(0x12345678);
    // Negative here and in the checksum event, so that the sign has to survive writing and
    // reading.
    user->SetStaticDataChecksum(-5);
    user->SetInternetConnection(2);
    events.emplace_back("EventUserInformation", std::move(user));
    auto link = std::make_unique<CEventUserConnectVexlinkAccount>(EventId::AccountLink, 0x0100007F, 0);
    // Differs from the sender's address given to the constructor, which keeps the two address
    // fields apart.
    link->SetPellixNetworkAddress(0x0200007F);
    link->SetVexlinkAccountName("brenna_v");
    events.emplace_back("EventUserConnectVexlinkAccount", std::move(link));
    events.emplace_back("EventSendMessage",
                        std::make_unique<CEventSendMessage>(EventId::ChatToAllies, 0x0100007F, 2, "Hold the bridge!"));
    // Both coordinates are exact in binary floating point, so they can be compared without a
    // tolerance.
    events.emplace_back("EventSendMarker",
                        std::make_unique<CEventSendMarker>(EventId::MapMarker, 0x0100007F, 2, 1, 1250.5f, -3.25f));
    auto checksum = std::make_unique<CEventUserChecksum>(EventId::Checksum, 0x0100007F, 2);
    checksum->SetNetTick(41);
    checksum->SetGameChecksum(-123456789);
    checksum->SetUserGUID(SampleGUID(1));
    events.emplace_back("EventUserChecksum", std::move(checksum));
    auto leave = std::make_unique<CEventUserLeave>(EventId::PlayerLeft, 0, 2);
    leave->SetUserGUID(SampleGUID(1));
    events.emplace_back("EventUserLeave", std::move(leave));
    auto rejoin = std::make_unique<CEventUserReJoinGame>(EventId::ReJoin, 0x0100007F, 2);
    rejoin->SetUserGUID(SampleGUID(1));
    rejoin->SetCurrentNetTick(99);
    events.emplace_back("EventUserReJoinGame", std::move(rejoin));
    auto kick = std::make_unique<CEventKickUser>(EventId::Kick, 0xEFFFFFCC, 0);
    kick->SetKickReason("NetworkBasics/MessageKickedByHost");
    events.emplace_back("EventKickUser", std::move(kick));
    return events;
}

}  // namespace NetTest
