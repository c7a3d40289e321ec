/*
 * Reads and writes the binary stream forms of numbers, texts and number lists. Numbers go through
 * ReadNumber and WriteNumber, and both text types share ReadText and WriteText. Lengths and counts
 * found in a stream are first cut down by Available, so a damaged length does not decide how much
 * memory is allocated. A value is replaced only once its number, length or count has been read in
 * full.
 */
#include "core/TypeHandlerStream.h"

#include "core/Stream.h"
#include "core/TextFunctions.h"
#include "core/ValueConversions.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace QN {

namespace {

// Reads below this size on a stream that cannot tell what is left.
constexpr uint32_t MaxUnboundedRead = 1u << 24;

template <class T>
void ReadNumber(IStream* stream, T& value) {
    // Reading into a local keeps a partial read from overwriting some of the bytes of the caller's
    // value.
    T read;
    if (stream->Read(&read, sizeof(T)) == sizeof(T)) {
        value = read;
    }
}

template <class T>
void WriteNumber(IStream* stream, T value) {
    stream->Write(&value, sizeof(T));
}

// The bytes a read of `wanted` can get at most.
uint32_t Available(IStream* stream, uint32_t wanted) {
    // Without seeking there is no way to ask what is left, so a fixed ceiling of 16 MiB bounds the
    // allocation instead.
    if (!stream->CanSeek()) {
        return std::min(wanted, MaxUnboundedRead);
    }
    return std::min(wanted, BytesLeft(*stream));
}

// Reads a text's length and bytes; false when no length could be read.
bool ReadText(IStream* stream, std::unique_ptr<char[]>& text, uint32_t& length) {
    uint32_t stored = 0;
    if (stream->Read(&stored, sizeof(stored)) != sizeof(stored)) {
        return false;
    }
    length = 0;
    text.reset();
    if (stored == 0) {
        return true;
    }
    // With a stored length of 100 and 10 bytes left, wanted is 10: 11 bytes are allocated, and the
    // terminator goes right after the bytes really read.
    const uint32_t wanted = Available(stream, stored);
    text = std::make_unique<char[]>(static_cast<size_t>(wanted) + 1);
    const uint32_t got = wanted ? stream->Read(text.get(), wanted) : 0;
    text[got] = '\0';
    // The length is measured again because the text may be cut short or hold an early zero: the 6
    // bytes "ab", 0, "cd", 0 give length 3.
    length = static_cast<uint32_t>(std::strlen(text.get())) + 1;
    return true;
}

void WriteText(IStream* stream, const char* text, size_t length) {
    // The text must be terminated at text[length], since that zero byte is counted and written
    // too.
    const uint32_t stored = static_cast<uint32_t>(length + 1);
    stream->Write(&stored, sizeof(stored));
    stream->Write(text, stored);
}

}  // namespace

void ReadValue(IStream* stream, bool& value) {
    // Going through a byte turns a stored value such as 2 into true; a bool must not hold any bit
    // pattern but 0 or 1.
    uint8_t byte = 0;
    if (stream->Read(&byte, 1) == 1) {
        value = byte != 0;
    }
}
void ReadValue(IStream* stream, uint8_t& value) { ReadNumber(stream, value); }
void ReadValue(IStream* stream, int32_t& value) { ReadNumber(stream, value); }
void ReadValue(IStream* stream, uint32_t& value) { ReadNumber(stream, value); }
void ReadValue(IStream* stream, int64_t& value) { ReadNumber(stream, value); }
void ReadValue(IStream* stream, float& value) { ReadNumber(stream, value); }
void ReadValue(IStream* stream, double& value) { ReadNumber(stream, value); }

void ReadValue(IStream* stream, char*& value) {
    std::unique_ptr<char[]> text;
    uint32_t length = 0;
    if (!ReadText(stream, text, length)) {
        return;
    }
    // The old text is freed only after a length was read, so a stream that has already ended
    // leaves it in place.
    Free(value);
    value = nullptr;
    if (text) {
        value = StrAlloc(length);
        std::memcpy(value, text.get(), length);
    }
}

void ReadValue(IStream* stream, std::string& value) {
    std::unique_ptr<char[]> text;
    uint32_t length = 0;
    if (ReadText(stream, text, length)) {
        value.assign(text ? text.get() : "");
    }
}

void ReadValue(IStream* stream, std::vector<uint32_t>& value) {
    uint32_t count = 0;
    if (stream->Read(&count, sizeof(count)) != sizeof(count)) {
        return;
    }
    const uint32_t wanted = std::min(count, MaxU32VectorCount);
    // The count is capped at 2^20 first, so the multiplication by 4 cannot overflow. The division
    // drops an incomplete element: 10 bytes left give 2 elements.
    const uint32_t present = Available(stream, wanted * 4u) / 4u;
    value.assign(present, 0);
    if (present) {
        // A short read shrinks the vector to the whole elements received, so no zero filler stays
        // at its end.
        const uint32_t got = stream->Read(value.data(), present * 4u) / 4u;
        value.resize(got);
    }
}

void WriteValue(IStream* stream, bool value) {
    const uint8_t byte = value ? 1 : 0;
    stream->Write(&byte, 1);
}
void WriteValue(IStream* stream, uint8_t value) { WriteNumber(stream, value); }
void WriteValue(IStream* stream, int32_t value) { WriteNumber(stream, value); }
void WriteValue(IStream* stream, uint32_t value) { WriteNumber(stream, value); }
void WriteValue(IStream* stream, int64_t value) { WriteNumber(stream, value); }
void WriteValue(IStream* stream, float value) { WriteNumber(stream, value); }
void WriteValue(IStream* stream, double value) { WriteNumber(stream, value); }

void WriteValue(IStream* stream, const char* value) {
    if (!value) {
        // Null and "" stay distinct: null is the length 0 alone, while "" is the length 1 and a
        // zero byte.
        WriteNumber<uint32_t>(stream, 0);
        return;
    }
    WriteText(stream, value, std::strlen(value));
}

void WriteValue(IStream* stream, const std::string& value) {
    WriteText(stream, value.c_str(), value.size());
}

void WriteValue(IStream* stream, const std::vector<uint32_t>& value) {
    WriteNumber(stream, static_cast<uint32_t>(value.size()));
    if (!value.empty()) {
        stream->Write(value.data(), static_cast<uint32_t>(value.size() * 4));
    }
}

}  // namespace QN
