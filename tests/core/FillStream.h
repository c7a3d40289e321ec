#pragma once

#include "core/MemoryStream.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace QNTest {

// Writes the bytes into the stream and rewinds it for a reader.
inline void FillStream(QN::CMemoryStream& stream, std::string_view bytes) {
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.SetPosition(0);
}

inline void FillStream(QN::CMemoryStream& stream, const std::vector<uint8_t>& bytes) {
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.SetPosition(0);
}

}  // namespace QNTest
