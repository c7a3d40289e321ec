// libFuzzer harness: the datagram loop of a connection element with the UDP
// channel. The input is a run of datagrams, each [flags][length][bytes]: flag
// bit 0 writes the element's own connect id into payload bytes 0-3 (so the
// datagram passes the id check and its body is decoded). They are sent from
// 127.0.0.1, the server's address, to the element's port, and the element's
// messages are taken until none is left; only game messages come out, never
// the connect echo. Seeds: tests/fuzz/corpus/UdpReceive (made by
// tests/online/NetFuzzSeedsTest.cpp). Links qn_online.
#include "online/ConnectElem.h"
#include "online/GameMessage.h"
#include "online/NetUtils.h"
#include "online/UDPClient.h"
#include "platform/os/winsock/Socket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kPayloadStart = 7;  // the game header's size

struct CPair {
    clConnectElem element{clConnectElem::kFlagUdp, 0, 4, 1, 105, 0, 0};
    Winsock::Socket sender;
    CPair() {
        if (!element.Connect("127.0.0.1", 7000, 0) || !sender.CreateUdp() ||
            !sender.Bind(ParseAddress("127.0.0.1"), 0))
            std::abort();
    }
};

CPair& Pair() {
    static CPair* pair = new CPair;  // lives to the end of the run
    return *pair;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPair& pair = Pair();
    const uint32_t ownId = pair.element.OwnConnectId();
    const uint16_t port = pair.element.UdpClient()->LocalPort();
    // A few datagrams at a time: more could overflow the socket's buffer and be dropped by chance.
    int datagrams = 0;
    for (size_t at = 0; at + 2 <= size && datagrams < 64; ++datagrams) {
        const uint8_t flags = data[at];
        const size_t length = data[at + 1] < size - at - 2 ? data[at + 1] : size - at - 2;
        std::vector<uint8_t> datagram(data + at + 2, data + at + 2 + length);
        at += 2 + length;
        if ((flags & 1) && datagram.size() >= kPayloadStart + 4)
            for (int i = 0; i < 4; ++i)
                datagram[kPayloadStart + i] = static_cast<uint8_t>(ownId >> (8 * i));
        pair.sender.SendToAddress(datagram.data(), static_cast<uint32_t>(datagram.size()), ParseAddress("127.0.0.1"),
                                  port);
    }
    uint32_t channel = 0;
    // A call reads at most 64 datagrams: as many calls as datagrams were sent drain the socket.
    for (int call = 0; call < datagrams; ++call) {
        clMessage* message = pair.element.GetMessage(channel);
        if (!message)
            continue;
        auto* game = dynamic_cast<clGameMessage*>(message);
        if (channel != clConnectElem::kFlagUdp || !game || game->GetTargetKind() == clConnectElem::kEventUdpConnect)
            std::abort();
        delete message;
    }
    return 0;
}
