#include "platform/devices/pellix/FrameStream.h"

#include <zlib.h>

#include <algorithm>

namespace PellixWire {

namespace {

// A 4 KB window holds the last frames of a connection: a net tick repeats
// most of the one before it.
constexpr int WindowBits = 12;
constexpr int MemoryLevel = 5;
constexpr uint8_t FlushTail[4] = {0x00, 0x00, 0xFF, 0xFF};
constexpr uint32_t Chunk = 4096;
// Frames like one of the last: how many are kept, up to which length, and how
// many first bytes must be equal (a Data frame's header).
constexpr size_t RecentFrames = 8;
constexpr uint32_t RecentLength = 4096;
constexpr uint32_t LikeBytes = 13;

}  // namespace

struct CFrameStream::CZlib {
    z_stream deflater{};
    z_stream inflater{};
    bool packing = false;
    bool unpacking = false;

    CZlib() {
        packing = deflateInit2(&deflater, Z_BEST_COMPRESSION, Z_DEFLATED, -WindowBits, MemoryLevel,
                               Z_DEFAULT_STRATEGY) == Z_OK;
        unpacking = inflateInit2(&inflater, -WindowBits) == Z_OK;
    }
    ~CZlib() {
        deflateEnd(&deflater);
        inflateEnd(&inflater);
    }
};

CFrameStream::CFrameStream() : m_zlib(std::make_unique<CZlib>()) {}

CFrameStream::~CFrameStream() = default;

int CFrameStream::FindLike(const Recent& recent, const uint8_t* frame, uint32_t size) {
    for (size_t i = 0; i < recent.size(); ++i) {
        const std::vector<uint8_t>& kept = recent[i];
        if (kept.size() == size && std::equal(kept.begin(), kept.begin() + std::min(size, LikeBytes), frame))
            return int(i);
    }
    return -1;
}

void CFrameStream::Keep(Recent& recent, std::vector<uint8_t> frame) {
    if (frame.size() > RecentLength)
        return;
    const int like = FindLike(recent, frame.data(), uint32_t(frame.size()));
    if (like >= 0)
        recent.erase(recent.begin() + like);
    recent.push_front(std::move(frame));
    if (recent.size() > RecentFrames)
        recent.pop_back();
}

bool CFrameStream::Pack(const uint8_t* frame, uint32_t size, std::vector<uint8_t>& packed) {
    z_stream& z = m_zlib->deflater;
    packed.clear();
    if (!m_zlib->packing)
        return false;
    const int like = FindLike(m_sent, frame, size);
    std::vector<uint8_t> body(size + 1);
    body[0] = uint8_t(like + 1);
    for (uint32_t i = 0; i < size; ++i)
        body[i + 1] = uint8_t(frame[i] - (like >= 0 ? m_sent[size_t(like)][i] : 0));
    Keep(m_sent, std::vector<uint8_t>(frame, frame + size));
    size = uint32_t(body.size());
    z.next_in = body.data();
    z.avail_in = size;
    int result = Z_OK;
    do {
        const size_t used = packed.size();
        packed.resize(used + size + 64);
        z.next_out = packed.data() + used;
        z.avail_out = uInt(packed.size() - used);
        result = deflate(&z, Z_SYNC_FLUSH);
        packed.resize(packed.size() - z.avail_out);
    } while (result == Z_OK && z.avail_out == 0);
    // The flush ends in an empty stored block, whose last four bytes are always the same.
    if ((result != Z_OK && result != Z_BUF_ERROR) || z.avail_in != 0 || packed.size() < 4 ||
        !std::equal(std::begin(FlushTail), std::end(FlushTail), packed.end() - 4)) {
        m_zlib->packing = false;
        packed.clear();
        return false;
    }
    packed.resize(packed.size() - 4);
    return true;
}

bool CFrameStream::Unpack(const uint8_t* packed, uint32_t size, uint32_t limit, std::vector<uint8_t>& frame) {
    z_stream& z = m_zlib->inflater;
    frame.clear();
    if (!m_zlib->unpacking)
        return false;
    std::vector<uint8_t> input(packed, packed + size);
    input.insert(input.end(), std::begin(FlushTail), std::end(FlushTail));
    z.next_in = input.data();
    z.avail_in = uInt(input.size());
    // The frame and its place byte; one byte more tells an over-long frame.
    const size_t bodyLimit = size_t(limit) + 1;
    bool ok = true;
    while (ok) {
        const size_t used = frame.size();
        const size_t room = std::min<size_t>(Chunk, bodyLimit + 1 - used);
        frame.resize(used + room);
        z.next_out = frame.data() + used;
        z.avail_out = uInt(room);
        const int result = inflate(&z, Z_SYNC_FLUSH);
        frame.resize(frame.size() - z.avail_out);
        ok = (result == Z_OK || result == Z_BUF_ERROR) && frame.size() <= bodyLimit;
        if (z.avail_in == 0 && z.avail_out != 0)
            break;
        // No progress with input and room left: the bytes end inside a block.
        if (ok && result == Z_BUF_ERROR && z.avail_out != 0)
            ok = false;
    }
    if (ok && !frame.empty()) {
        const uint8_t place = frame[0];
        frame.erase(frame.begin());
        if (place > 0) {
            const size_t like = size_t(place - 1);
            ok = like < m_received.size() && m_received[like].size() == frame.size();
            for (size_t i = 0; ok && i < frame.size(); ++i)
                frame[i] = uint8_t(frame[i] + m_received[like][i]);
        }
    } else {
        ok = false;
    }
    if (!ok) {
        m_zlib->unpacking = false;
        frame.clear();
        return false;
    }
    Keep(m_received, frame);
    return true;
}

}  // namespace PellixWire
