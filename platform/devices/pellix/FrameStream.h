#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace PellixWire {

// The frames of one connection in one direction, packed as one raw deflate
// stream: each frame is compressed against the frames before it and flushed
// to a byte boundary; the flush's closing bytes 00 00 FF FF stay off the wire
// and are put back when unpacking. A small frame like one of the last few
// (the same length and first bytes: a net tick differs from the one before
// in a few counters) goes as its byte-wise difference from it: the stream
// holds one byte before each frame, 0 for a frame as it is, else the place
// (1-8) of the frame it differs from among the last kept. ENet delivers a
// connection's packets reliably and in order, so both ends keep the same
// history; a frame that does not unpack breaks the stream for good.
class CFrameStream {
public:
    CFrameStream();
    ~CFrameStream();
    CFrameStream(const CFrameStream&) = delete;
    CFrameStream& operator=(const CFrameStream&) = delete;

    // Packs the next frame to send; false when the stream is broken.
    bool Pack(const uint8_t* frame, uint32_t size, std::vector<uint8_t>& packed);
    // Unpacks the next packet received into `frame`; false (the stream broken)
    // when its bytes do not unpack, or unpack to more than `limit` bytes.
    bool Unpack(const uint8_t* packed, uint32_t size, uint32_t limit, std::vector<uint8_t>& frame);

private:
    struct CZlib;
    using Recent = std::deque<std::vector<uint8_t>>;

    static int FindLike(const Recent& recent, const uint8_t* frame, uint32_t size);
    static void Keep(Recent& recent, std::vector<uint8_t> frame);

    std::unique_ptr<CZlib> m_zlib;
    Recent m_sent;      // the last small frames packed, newest first
    Recent m_received;  // the last small frames unpacked, newest first
};

}  // namespace PellixWire
