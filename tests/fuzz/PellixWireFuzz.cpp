// libFuzzer harness: what the network library reads from the wire, a frame of
// the star (connection, relay and ping frames), a packet of a connection's
// packed frames and a discovery datagram. Each input goes to every reader;
// what parses writes back to the same bytes, a frame's payload lies within
// the input, and a packet unpacks to no more than its limit. Seeds:
// PellixWire::Write, CFrameStream::Pack and PellixWire::WriteDiscovery.
#include "platform/devices/pellix/FrameStream.h"
#include "platform/devices/pellix/PellixWire.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 21))
        return 0;
    const std::vector<uint8_t> input(data, data + size);
    PellixWire::Frame frame;
    if (PellixWire::Parse(data, uint32_t(size), frame)) {
        if (frame.payload && (frame.payload < data || frame.payload + frame.payloadSize > data + size))
            QnFuzz::Violated("a payload outside the frame");
        if (PellixWire::Write(frame) != input)
            QnFuzz::Violated("a frame that does not write back to its bytes");
    }
    constexpr uint32_t Limit = 1u << 16;
    std::vector<uint8_t> unpacked;
    if (PellixWire::CFrameStream().Unpack(data, uint32_t(size), Limit, unpacked) && unpacked.size() > Limit)
        QnFuzz::Violated("a packet unpacked past its limit");
    PellixWire::Discovery discovery;
    if (PellixWire::ParseDiscovery(data, uint32_t(size), discovery)) {
        if (discovery.name.size() > PellixWire::MaxDiscoveryName || discovery.text.size() > PellixWire::MaxDiscoveryText)
            QnFuzz::Violated("a discovery name or text over its maximum");
        if (PellixWire::WriteDiscovery(discovery) != input)
            QnFuzz::Violated("a discovery datagram that does not write back to its bytes");
    }
    return 0;
}
