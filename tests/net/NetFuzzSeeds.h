#pragma once

// The seeds of the network fuzzers (tests/fuzz/NetworkEventsFuzz.cpp,
// NetConfigFuzz.cpp, TickPacketFuzz.cpp, NetMessageFuzz.cpp), made by the
// library's writers: one packet per event class, one packet of them all,
// configuration files, tick packets and the session's messages.
#include "NetSampleEvents.h"

#include "core/MemoryStream.h"
#include "net/EventReader.h"
#include "net/NetTickExchange.h"
#include "net/NetworkEvents.h"
#include "net/TickPacket.h"

#include <string>
#include <vector>

namespace NetTest {

// The client's address in the session of tests/fuzz/NetMessageFuzz.cpp.
inline constexpr uint32_t ClientAddress = 0x0A000001;

struct SFuzzSeed {
    std::string harness;
    std::string name;
    std::string bytes;
};

// One part of a harness input made of parts: [op][length, 2 bytes little-endian][bytes].
inline void AppendFuzzPart(std::string& input, uint8_t op, const std::string& bytes) {
    input += static_cast<char>(op);
    input += static_cast<char>(bytes.size() & 0xFF);
    input += static_cast<char>((bytes.size() >> 8) & 0xFF);
    input += bytes;
}

inline std::string PacketBytes(const ENetworkX::CTickPacket& packet) {
    return std::string(reinterpret_cast<const char*>(packet.GetData()), packet.GetSize());
}

// The bytes of a packet of net tick `tick` with `commands` stand-in commands of the player `player`.
inline std::string CommandPacket(int32_t tick, int32_t player, int commands) {
    using namespace ENetworkX;
    CEventWriter writer;
    CTickPacket packet;
    packet.SetTick(tick);
    for (int i = 0; i < commands; ++i)
        packet.AddEvent(writer, CEvent3Integers(0x11002, 0, player, tick, i, 0));
    return PacketBytes(packet);
}

inline bool AppendBytes(ENetworkX::CTickPacket& packet, uint32_t sender, const std::string& bytes) {
    return packet.Append(sender, static_cast<uint32_t>(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()));
}

// Tick packets: appended, received into a list and executed, as tests/fuzz/TickPacketFuzz.cpp reads them.
inline void AddTickPacketSeeds(std::vector<SFuzzSeed>& seeds) {
    using namespace ENetworkX;
    const std::string five = CommandPacket(5, 2, 3);
    const std::string six = CommandPacket(6, 3, 2);
    std::string input;
    AppendFuzzPart(input, 0x04, five);
    AppendFuzzPart(input, 0x08, five);
    AppendFuzzPart(input, 0x0C, six);
    AppendFuzzPart(input, 0x02, "");
    seeds.push_back({"TickPacket", "AppendAndExecute", input});
    input.clear();
    AppendFuzzPart(input, 0x05, five);
    AppendFuzzPart(input, 0x09, six);
    AppendFuzzPart(input, 0x05, five.substr(CTickPacket::HeaderSize));
    seeds.push_back({"TickPacket", "Receive", input});
    CEventWriter writer;
    CTickPacket merged;
    merged.SetTick(7);
    merged.AddEvent(writer, CEventBase(EventId::ContributionSender, NetworkAddress::Host, 1));
    AppendBytes(merged, NetworkAddress::Host, CommandPacket(7, 1, 2));
    input.clear();
    AppendFuzzPart(input, 0x00, PacketBytes(merged));
    AppendFuzzPart(input, 0x02, "");
    seeds.push_back({"TickPacket", "MergedWithMarker", input});
}

// The session's messages at a host and a client, as tests/fuzz/NetMessageFuzz.cpp reads them:
// op bits 0-1 the message (100, 200, 201) or 3 a turn on both, bit 2 the client as receiver,
// bits 3-4 the sender (host, the client, an unknown address, 0).
inline void AddNetMessageSeeds(std::vector<SFuzzSeed>& seeds) {
    using namespace ENetworkX;
    CEventWriter writer;
    CTickPacket batch;
    batch.AddEvent(writer, CEvent3Integers(0x11002, 0, 2, 0, 1, 0));
    std::string input;
    AppendFuzzPart(input, 0x00 | 0x08, PacketBytes(batch));  // 100 from the client at the host
    AppendFuzzPart(input, 0x04, PacketBytes(batch));         // 100 from the host at the client
    for (int tick = 0; tick < 3; ++tick) {
        AppendFuzzPart(input, 0x01 | 0x08, CommandPacket(tick, 2, 2));  // 200 at the host
        AppendFuzzPart(input, 0x03, "");
    }
    seeds.push_back({"NetMessage", "ClientCommands", input});
    CTickPacket merged;
    merged.SetTick(0);
    merged.AddEvent(writer, CEventBase(EventId::ContributionSender, ClientAddress, 2));
    AppendBytes(merged, ClientAddress, CommandPacket(0, 2, 3));
    input.clear();
    AppendFuzzPart(input, 0x02 | 0x04, PacketBytes(merged));  // 201 from the host at the client
    AppendFuzzPart(input, 0x02 | 0x04 | 0x08, PacketBytes(merged));  // 201 from the client: refused
    for (int turn = 0; turn < 12; ++turn)
        AppendFuzzPart(input, 0x03, "");
    seeds.push_back({"NetMessage", "HostNetTick", input});
    // A machine without a player slot sends net ticks over and over: counted, then dropped.
    input.clear();
    for (int frame = 0; frame < 60; ++frame)
        AppendFuzzPart(input, 0x01 | 0x10, CommandPacket(0, 2, 1));
    AppendFuzzPart(input, 0x03, "");
    seeds.push_back({"NetMessage", "stranger-net-ticks", input});
    // A batch of more events than one machine's batch carries.
    CTickPacket many;
    for (int i = 0; i < 9; ++i)
        many.AddEvent(writer, CEventSendMessage(EventId::ChatToAll, ClientAddress, 2, "hi"));
    input.clear();
    AppendFuzzPart(input, 0x00 | 0x08, PacketBytes(many));
    seeds.push_back({"NetMessage", "batch-of-nine-events", input});
}

inline std::vector<SFuzzSeed> NetworkFuzzSeeds() {
    std::vector<SFuzzSeed> seeds;
    ENetworkX::CEventWriter writer;
    QN::CMemoryStream all;
    for (const auto& [name, event] : SampleEvents()) {
        QN::CMemoryStream one;
        writer.Append(one, *event);
        writer.Append(all, *event);
        seeds.push_back({"NetworkEvents", name, std::string(reinterpret_cast<const char*>(one.GetBuffer()), one.GetSize())});
    }
    seeds.push_back({"NetworkEvents", "AllClasses", std::string(reinterpret_cast<const char*>(all.GetBuffer()), all.GetSize())});
    seeds.push_back({"NetConfig", "Empty", "<root/>"});
    seeds.push_back({"NetConfig", "TicksPerNetTick", "<root><DefaultGameTicksPerNetTick>2</DefaultGameTicksPerNetTick></root>"});
    seeds.push_back({"NetConfig", "EveryKey",
                     "<root><PellixGamePort>9000</PellixGamePort><PellixBroadcastPort>9001</PellixBroadcastPort>"
                     "<PellixBroadcastTimeOutMS>500</PellixBroadcastTimeOutMS>"
                     "<PingUpdateFrequencyInMenu>0.5</PingUpdateFrequencyInMenu>"
                     "<PingUpdateFrequencyInGame>2.5</PingUpdateFrequencyInGame>"
                     "<ReconnectorTimeHostWaitsForClients>60</ReconnectorTimeHostWaitsForClients>"
                     "<ReconnectorTimeClientWaitsDefault>1.5</ReconnectorTimeClientWaitsDefault>"
                     "<ReconnectorTimesClientTriesToReconnect>7</ReconnectorTimesClientTriesToReconnect>"
                     "<ReconnectorTimeClientWaitsReconnectFailed>8</ReconnectorTimeClientWaitsReconnectFailed>"
                     "<DefaultGameTicksPerNetTick>3</DefaultGameTicksPerNetTick>"
                     "<NetSpeedMultiplier>1.25</NetSpeedMultiplier></root>"});
    AddTickPacketSeeds(seeds);
    AddNetMessageSeeds(seeds);
    return seeds;
}

}  // namespace NetTest
