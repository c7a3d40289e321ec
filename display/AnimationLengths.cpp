/*
 * Builds a table of animation durations, indexed by id, by opening one file per named id and
 * reading a few header fields. The constructor does all the file work, and GetSeconds is then a
 * bounds-checked lookup. A length of 0 stands for every kind of failure, so callers cannot tell a
 * missing file from a malformed one.
 */
#include "display/AnimationLengths.h"

#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "render/core/RwChunk.h"
#include "render/world/anim/RtAnim.h"

#include <cmath>
#include <cstring>
#include <string>

namespace ED {

namespace {

constexpr const char* AnimationFolder = "Data\\Graphics\\Animations\\";
// Longer than any animation plays: a bound against absurd headers.
constexpr float MaxSeconds = 100000.0f;

// Assembles a little-endian word whatever the host's byte order or the pointer's alignment: bytes
// 10 01 00 00 (hex) give 0x110.
uint32_t Word(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

float FileDuration(const std::string& path) {
    try {
        QN::CFileStreamEx file;
        return file.Open(path.c_str(), QN::OpenMode::ReadExistingSilent) ? CAnimationLengths::ReadDuration(file)
                                                                          : 0.0f;
    } catch (const QN::CException&) {
        return 0.0f;
    }
}

}  // namespace

CAnimationLengths::CAnimationLengths(const QN::IIDManager* animationIds) {
    if (!animationIds)
        return;
    m_seconds.assign(animationIds->GetCount(), 0.0f);
    uint32_t missing = 0;
    // Slot 0 is left at 0 and is not part of the logged total; ids without a name are not counted
    // as missing.
    for (uint32_t id = 1; id < m_seconds.size(); ++id) {
        const char* name = animationIds->GetNameByID(id);
        if (!name || !*name)
            continue;
        m_seconds[id] = FileDuration(std::string(AnimationFolder) + name + ".anm");
        missing += m_seconds[id] > 0.0f ? 0 : 1;
    }
    if (missing > 0)
        QN::Log("%u of %u animations have no readable .anm file: their length is 0.\n", missing,
                static_cast<uint32_t>(m_seconds.size() - 1));
}

float CAnimationLengths::GetSeconds(uint32_t animationId) const {
    return animationId < m_seconds.size() ? m_seconds[animationId] : 0.0f;
}

// The first animation chunk decides: if it is rejected the answer is 0, even when another one
// follows.
float CAnimationLengths::ReadDuration(QN::IStream& stream) {
    uint8_t chunk[RwChunkHeaderSize];
    while (stream.Read(chunk, RwChunkHeaderSize) == RwChunkHeaderSize) {
        const uint32_t type = Word(chunk);
        const uint32_t length = Word(chunk + 4);
        uint32_t version = 0, build = 0;
        RwChunkDecodeVersionWord(Word(chunk + 8), &version, &build);
        if (type != RtAnimChunkAnimation) {
            // Skipped as the engine's chunk search does; a length past the end ends the search.
            if (length > QN::BytesLeft(stream))
                return 0.0f;
            stream.Seek(static_cast<int32_t>(length), 1);
            continue;
        }
        uint8_t header[RtAnimStreamHeaderSize];
        // The length must cover the fixed header, which also keeps the subtraction in the key
        // count check below from wrapping.
        if (!RwChunkVersionReadable(version) || length < uint32_t(RtAnimStreamHeaderSize) ||
            length > QN::BytesLeft(stream) || stream.Read(header, sizeof(header)) != sizeof(header))
            return 0.0f;
        const int32_t format = static_cast<int32_t>(Word(header));
        const int32_t keys = static_cast<int32_t>(Word(header + 8));
        const uint32_t durationBits = Word(header + 16);
        float duration = 0.0f;
        std::memcpy(&duration, &durationBits, sizeof(duration));
        // The key count is tested for a negative sign before its unsigned cast, and may not exceed
        // the bytes after the header. NaN would pass both duration comparisons, so isfinite has to
        // reject it.
        if (format != RtAnimStreamFormat || keys < 0 || uint32_t(keys) > length - RtAnimStreamHeaderSize ||
            !std::isfinite(duration) || duration <= 0.0f || duration > MaxSeconds)
            return 0.0f;
        return duration;
    }
    return 0.0f;
}

}  // namespace ED
