#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QN {

class IStream;

// Stream forms of the values of the type handlers. Numbers are their raw
// little-endian bytes; a read that gets fewer bytes than the value has leaves
// the value unchanged. Texts are a u32 length counting the terminating zero,
// then that many bytes (a null text is the length 0 alone); a length beyond
// the bytes left in the stream reads only what is there.
void ReadValue(IStream* stream, bool& value);
void ReadValue(IStream* stream, uint8_t& value);
void ReadValue(IStream* stream, int32_t& value);
void ReadValue(IStream* stream, uint32_t& value);
void ReadValue(IStream* stream, int64_t& value);
void ReadValue(IStream* stream, float& value);
void ReadValue(IStream* stream, double& value);
// Frees the text the value held, then sets a new heap text (null for the length 0).
void ReadValue(IStream* stream, char*& value);
void ReadValue(IStream* stream, std::string& value);
// The u32 count, then the elements, 4 bytes each.
void ReadValue(IStream* stream, std::vector<uint32_t>& value);

void WriteValue(IStream* stream, bool value);
void WriteValue(IStream* stream, uint8_t value);
void WriteValue(IStream* stream, int32_t value);
void WriteValue(IStream* stream, uint32_t value);
void WriteValue(IStream* stream, int64_t value);
void WriteValue(IStream* stream, float value);
void WriteValue(IStream* stream, double value);
void WriteValue(IStream* stream, const char* value);
void WriteValue(IStream* stream, const std::string& value);
void WriteValue(IStream* stream, const std::vector<uint32_t>& value);

}  // namespace QN
