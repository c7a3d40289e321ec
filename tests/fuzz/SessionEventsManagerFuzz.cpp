// libFuzzer harness: a message-100 batch received by a network manager in a
// running game of three machines, at the host or at a client, over the
// connection of the host, the client in slot 2, another client or address 0;
// the session's events go through the manager's handling, game events to a
// recording sink. Input as SessionEventsFuzz: [role][connection][events].
// Checks: a batch from any connection but the host's leaves the state, the
// turns per net tick, the expected users and the map alone; at a client, a
// batch from another client leaves the slots alone.
// Seeds: tests/net/SessionFuzzSeeds.h.
#include "net/FakeSession.h"
#include "net/SessionFuzzSeeds.h"
#include "support/FuzzSupport.h"

#include <cstdint>

namespace {

using namespace ENetworkX;

std::vector<uint8_t> Batch(const QN::CEvent& event) {
    CEventWriter writer;
    QN::CMemoryStream stream;
    writer.Append(stream, event);
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// A machine of a started game with slots 1-3 taken by the host and two clients.
void StartGame(NetTest::Machine& machine, bool client) {
    CNetworkManager& manager = *machine.manager;
    manager.StartNetwork();
    manager.StartSession();
    CEventGameInformation& info = manager.GetGameInformation();
    info.SetMaximumNumberOfHumanPlayers(4);
    info.SetMapName("Greenvale");
    const uint32_t addresses[] = {NetworkAddress::Host, NetTest::ClientA, NetTest::ClientB};
    for (int slot = 1; slot <= 3; ++slot) {
        info.GetPlayerEntry(slot)->networkAddress = addresses[slot - 1];
        info.GetPlayerEntry(slot)->userGuid = CGUID(uint32_t(slot), 2, 3, 4);
        machine.handler->guids[addresses[slot - 1]] = CGUID(uint32_t(slot), 2, 3, 4);
    }
    info.SetMachinesInGame(3);
    const CEventGameInformation start = NetTest::MakeStartEvent(info);
    if (client) {
        const std::vector<uint8_t> bytes = Batch(start);
        manager.ReceiveEventBatch(NetworkAddress::Host, uint32_t(bytes.size()), bytes.data());
    } else {
        manager.SendEventToAll(start);
    }
    manager.SetGameStarted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const bool client = (data[0] & 1) != 0;
    static const uint32_t connections[] = {NetworkAddress::Host, NetTest::ClientA, NetTest::ClientB, 0};
    const uint32_t connection = connections[data[1] & 3];

    NetTest::FakeEnvironment environment;
    CNetworkConfigurationData configuration;
    NetTest::Machine machine(nullptr, client ? NetTest::ClientA : NetworkAddress::Host, environment, configuration);
    StartGame(machine, client);
    CNetworkManager& manager = *machine.manager;
    const ENetworkState state = manager.GetState();
    const int32_t ticks = manager.GetGameTicksPerNetTick();
    const int32_t expected = manager.GetExpectedUsers();
    const CEventGameInformation before = manager.GetGameInformation();

    manager.ReceiveEventBatch(connection, uint32_t(size - 2), data + 2);

    if (connection == NetworkAddress::Host)
        return 0;
    const CEventGameInformation& after = manager.GetGameInformation();
    if (manager.GetState() != state || manager.GetGameTicksPerNetTick() != ticks)
        QnFuzz::Violated("a client's batch changed the state or the turns per net tick");
    if (manager.GetExpectedUsers() != expected || after.GetMapName() != before.GetMapName())
        QnFuzz::Violated("a client's batch changed the expected users or the map");
    if (client)
        for (int slot = 0; slot <= 8; ++slot)
            if (after.GetNetworkAddressOfPlayer(slot) != before.GetNetworkAddressOfPlayer(slot))
                QnFuzz::Violated("another client's batch changed a slot at a client");
    return 0;
}
