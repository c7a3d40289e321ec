/*
 * Reads and writes std::string members as texts with a length limit, and cuts texts before they
 * are sent. The three handlers differ only in the limit compiled into their read function; writing
 * and conversion to and from text go to the core's string handling with no limit applied. A sender
 * therefore passes its text through BoundedText with the same constant, or the receiving side
 * refuses it.
 */
#include "net/BoundedText.h"

#include "core/Exception.h"
#include "core/Stream.h"
#include "core/TypeHandlerStream.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace ENetworkX {

namespace {

[[noreturn]] void Refuse(const char* format, uint32_t value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    throw QN::CMessageException(text);
}

template <size_t MaxLength>
void ReadBounded(void* value, QN::IStream* stream) {
    uint32_t stored = 0;
    if (stream->Read(&stored, sizeof stored) != sizeof stored)
        throw QN::CMessageException("a text's length is missing");
    // The stored length counts the terminator; 0 is an absent text.
    if (stored > MaxLength + 1)
        Refuse("a text of %u bytes is longer than allowed", stored);
    if (stored > QN::BytesLeft(*stream))
        Refuse("a text of %u bytes is longer than the data", stored);
    // The extra zero byte keeps strlen inside the buffer when the data has no terminator; a stored
    // length of 0 gives an empty string.
    std::vector<char> bytes(stored + 1, '\0');
    if (stored && stream->Read(bytes.data(), stored) != stored)
        Refuse("a text of %u bytes is longer than the data", stored);
    // Cuts at the first zero byte: the five stored bytes a, b, 0, c, 0 become "ab".
    static_cast<std::string*>(value)->assign(bytes.data(), std::strlen(bytes.data()));
}

void WriteText(QN::IStream* stream, const void* value) {
    QN::WriteValue(stream, *static_cast<const std::string*>(value));
}

void TextFromText(void* value, const char* text) {
    QN::StdStringFieldHandler.FromText(value, text);
}

int TextToText(char* buffer, int bufferSize, const void* value) {
    return QN::StdStringFieldHandler.ToText(buffer, bufferSize, value);
}

const std::string EmptyText;

template <size_t MaxLength>
constexpr QN::CFieldTypeHandler Handler() {
    return {&TextFromText, &TextToText, &ReadBounded<MaxLength>, &WriteText, nullptr, 0, &EmptyText};
}

}  // namespace

// Constant-initialised, so field tables built during static initialisation can point to them in
// whatever order files start.
constinit const QN::CFieldTypeHandler NameTextHandler = Handler<MaxNameLength>();
constinit const QN::CFieldTypeHandler MessageTextHandler = Handler<MaxMessageLength>();
constinit const QN::CFieldTypeHandler MapTextHandler = Handler<MaxMapTextLength>();

std::string BoundedText(const char* text, size_t maxLength) {
    if (!text)
        return std::string();
    return std::string(text, strnlen(text, maxLength));
}

}  // namespace ENetworkX
