/*
 * Merges and clears bit arrays in whole eight-byte words.
 */
#include "core/BitArray.h"

#include <cstdint>
#include <cstring>

namespace QN {

void OrBytes(void* dst, const void* src, size_t n) {
    auto* out = static_cast<unsigned char*>(dst);
    const auto* in = static_cast<const unsigned char*>(src);
    for (size_t offset = 0; offset + 8 <= n; offset += 8) {
        uint64_t a;
        uint64_t b;
        // Copying through memcpy lets either pointer have any alignment.
        std::memcpy(&a, out + offset, 8);
        std::memcpy(&b, in + offset, 8);
        a |= b;
        std::memcpy(out + offset, &a, 8);
    }
}

void ClearBytes(void* dst, size_t n) {
    // The mask rounds n down: 20 clears 16 bytes.
    std::memset(dst, 0, n & ~static_cast<size_t>(7));
}

}  // namespace QN
