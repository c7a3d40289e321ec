// libFuzzer harness: one frame of the network library's wire (connection,
// relay and ping frames). A frame that parses writes back to the same bytes,
// and its payload lies within the input. Seeds: PellixWire::Write.
#include "platform/pellix/PellixWire.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 21))
        return 0;
    PellixWire::Frame frame;
    if (!PellixWire::Parse(data, uint32_t(size), frame))
        return 0;
    if (frame.payload && (frame.payload < data || frame.payload + frame.payloadSize > data + size))
        QnFuzz::Violated("a payload outside the frame");
    if (PellixWire::Write(frame) != std::vector<uint8_t>(data, data + size))
        QnFuzz::Violated("a frame that does not write back to its bytes");
    return 0;
}
