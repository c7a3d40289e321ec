// The packing of a connection's frames: both ends keep one history, so a
// frame like the one before costs a few bytes; bytes that do not unpack, or
// unpack past the limit, break the stream for good.
#include "platform/devices/pellix/FrameStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using PellixWire::CFrameStream;

constexpr uint32_t Limit = 1u << 20;

// A Data frame shaped like a net tick: its header, the packet's magic and
// tick, and a record with a changing checksum among fixed words.
std::vector<uint8_t> NetTickFrame(uint32_t tick, uint32_t checksum) {
    std::vector<uint8_t> frame{4, 0xCC, 0xFF, 0xFF, 0xEF, 0xDD, 0xFF, 0xFF, 0xEF, 0x74, 0x27, 201, 0};
    for (uint32_t word : {0x4E503432u, tick, 0x4E503432u, 0xC38914B6u, 0x4000Bu, 2u, 2u, tick, checksum, 0x11223344u,
                          0x55667788u, 0x99AABBCCu, 0xDDEEFF01u})
        for (int i = 0; i < 4; ++i)
            frame.push_back(uint8_t(word >> (8 * i)));
    return frame;
}

bool RoundTrip(CFrameStream& sender, CFrameStream& receiver, const std::vector<uint8_t>& frame, size_t& packedSize) {
    std::vector<uint8_t> packed, unpacked;
    if (!sender.Pack(frame.data(), uint32_t(frame.size()), packed) ||
        !receiver.Unpack(packed.data(), uint32_t(packed.size()), Limit, unpacked))
        return false;
    packedSize = packed.size();
    return unpacked == frame;
}

TEST(PellixFrameStreamTest, FramesUnpackAsSentAndOneLikeTheLastCostsAFewBytes) {
    CFrameStream sender, receiver;
    size_t first = 0, last = 0;
    for (uint32_t tick = 0; tick < 20; ++tick) {
        ASSERT_TRUE(RoundTrip(sender, receiver, NetTickFrame(tick, 0x9E3779B9u * (tick + 1)), last)) << tick;
        if (tick == 0)
            first = last;
    }
    EXPECT_LT(last, 16u);
    EXPECT_LT(last * 3, first);
    // A large frame of bytes that do not shrink, and the stream goes on.
    std::vector<uint8_t> noise(200000);
    uint32_t state = 1;
    for (uint8_t& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    size_t size = 0;
    ASSERT_TRUE(RoundTrip(sender, receiver, noise, size));
    EXPECT_LT(size, noise.size() + 1024);
    EXPECT_TRUE(RoundTrip(sender, receiver, NetTickFrame(21, 5), size));
}

TEST(PellixFrameStreamTest, BytesThatDoNotUnpackBreakTheStream) {
    struct Case {
        const char* what;
        std::vector<uint8_t> packed;
        uint32_t limit;
    };
    CFrameStream packer;
    std::vector<uint8_t> large(5000, 7), packedLarge;
    ASSERT_TRUE(packer.Pack(large.data(), uint32_t(large.size()), packedLarge));
    const Case cases[] = {
        {"a block of the reserved type", {0xFF, 0xFF, 0xFF, 0xFF}, Limit},
        {"a frame past the limit", packedLarge, 4999},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CFrameStream sender, receiver;
        std::vector<uint8_t> frame;
        EXPECT_FALSE(receiver.Unpack(test.packed.data(), uint32_t(test.packed.size()), test.limit, frame));
        EXPECT_TRUE(frame.empty());
        const std::vector<uint8_t> good = NetTickFrame(1, 2);
        std::vector<uint8_t> packed;
        ASSERT_TRUE(sender.Pack(good.data(), uint32_t(good.size()), packed));
        EXPECT_FALSE(receiver.Unpack(packed.data(), uint32_t(packed.size()), Limit, frame)) << "the stream stays broken";
    }
}

}  // namespace
