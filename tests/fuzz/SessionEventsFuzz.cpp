// libFuzzer harness: a message-100 batch of events handled as session events
// at a host or a client, over the connection of the host, a joiner, another
// client or address 0; what is no session event goes to a fake game sink.
// Checks: a client stores no user and sends no game information; chat and
// markers carry a slot 0-8; what a client forged changes nothing at a client.
// Seeds: tests/net/SessionFuzzSeeds.h.
#include "net/FakeSessionTarget.h"
#include "net/SessionFuzzSeeds.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ENetworkX;
    if (size < 2)
        return 0;
    const bool client = (data[0] & 1) != 0;
    static const uint32_t connections[] = {NetworkAddress::Host, NetTest::ClientAddress, 0x0A000002, 0};
    const uint32_t connection = connections[data[1] & 3];

    const CEventClassFilter filter;
    CEventReader reader(filter);
    std::vector<std::unique_ptr<QN::CEvent>> events;
    reader.ReadAll(data + 2, static_cast<uint32_t>(size - 2), events);

    NetTest::FakeSessionTarget target;
    target.host = !client;
    target.localAddress = client ? NetTest::ClientAddress : NetworkAddress::Host;
    target.information.GetEntry(2)->networkAddress = NetTest::ClientAddress;
    CFaultLog faults;
    CSessionEvents session(target, faults);
    int gameEvents = 0;
    for (const auto& event : events)
        if (!session.Handle(*event, connection))
            ++gameEvents;

    if (client && (!target.stored.empty() || target.gameInformationSent != 0))
        QnFuzz::Violated("a client stored a user or sent the game information");
    for (const auto& chat : target.chats)
        if (chat.player < 0 || chat.player > 8)
            QnFuzz::Violated("a chat without a slot");
    for (const auto& marker : target.markers)
        if (marker.player < 0 || marker.player > 8)
            QnFuzz::Violated("a marker without a slot");
    if (client && connection != NetworkAddress::Host &&
        (!target.selfKicks.empty() || !target.left.empty() || target.information.GetMapName() != ""))
        QnFuzz::Violated("a client took a host's event from another machine");
    (void)gameEvents;
    return 0;
}
