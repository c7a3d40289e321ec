/*
 * Position arithmetic for streams, kept within the stream's bounds.
 */
#include "core/Stream.h"

#include <algorithm>

namespace QN {

uint32_t BytesLeft(const IStream& stream) {
    const uint32_t size = stream.GetSize();
    return size - std::min(size, stream.GetPosition());
}

uint32_t ClampedSeek(uint32_t position, uint32_t size, int32_t offset, uint32_t origin) {
    int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    // Widened to 64 bits so that a negative sum survives until the clamp: position 10 with offset
    // -20 gives -10, then 0.
    case 1: target = int64_t(position) + offset; break;
    case 2: target = offset >= 0 ? int64_t(size) : int64_t(size) + offset; break;
    default: return position;
    }
    return static_cast<uint32_t>(std::clamp<int64_t>(target, 0, size));
}

}  // namespace QN
