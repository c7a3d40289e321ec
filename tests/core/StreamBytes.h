#pragma once

#include "core/MemoryStream.h"
#include "core/Stream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Moving bytes between tests and streams.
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

// Everything written to the stream, whatever its position.
inline std::string StreamText(const QN::CMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
}

// Reads the stream from its position up to its size.
inline std::string ReadAll(QN::IStream& stream) {
    std::string bytes(stream.GetSize(), '\0');
    bytes.resize(stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
}

}  // namespace QNTest
