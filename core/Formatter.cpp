/*
 * Writes and reads nested blocks on a stream, each framed by a header in front and the complement
 * of its id behind. Sizes are unknown while writing, so block and chunk headers go out first and
 * are patched by seeking back once the end is reached; the stream must therefore allow seeking
 * when written. Begin and end calls have to pair up in nesting order, because m_blocks is a stack
 * shared by both directions. When reading, it serves mainly to name the innermost block in error
 * messages, and the primitive reads pass through ReadExactly, which throws on a short read.
 */
#include "core/Formatter.h"

#include "core/Exception.h"
#include "core/Stream.h"
#include "core/TextFunctions.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace QN {

static_assert(std::endian::native == std::endian::little, "block values are written as little-endian bytes");

namespace {

constexpr uint32_t BlockHeaderSize = 12;
// Fills the size field from WriteBlockBegin until WriteBlockEnd overwrites it, so a block that was
// never closed keeps this value.
constexpr uint32_t SizePlaceholder = 0xFFFFFFFF;

uint32_t CurrentPosition(IStream* stream) {
    return stream->Seek(0, 1);
}

}  // namespace

CBlockDesc::CBlockDesc(uint32_t blockId, uint32_t blockVersion, const char* blockName)
    : id(blockId), version(blockVersion) {
    // The length is taken from the copy, after the cut, so it counts what the array really holds.
    StrCopy(name, sizeof(name), blockName ? blockName : "");
    nameLength = static_cast<uint32_t>(std::strlen(name));
}

IFormatter* IFormatter::CreateFromStream(IStream* stream) {
    uint32_t header[2] = {};
    if (!stream || stream->Read(header, sizeof(header)) != sizeof(header)) {
        const char* name = stream ? stream->GetName() : nullptr;
        ThrowMessageException("Missing chunk header (stream: %s)!", name ? name : "<NULL>");
    }
    if (header[0] != BinaryFormatterId) {
        ThrowMessageException("Unsupported formatter ID (0x%08x) in chunk header!", header[0]);
    }
    return CBinaryFormatter::CreateForID(stream, header[0]);
}

CBinaryFormatter* CBinaryFormatter::CreateForID(IStream* stream, uint32_t formatterId) {
    return formatterId == BinaryFormatterId ? new CBinaryFormatter(stream) : nullptr;
}

CBinaryFormatter::CBinaryFormatter(IStream* stream) : m_stream(stream) {
    m_blocks.reserve(32);
}

void CBinaryFormatter::Release() {
    // Valid only for a formatter made with new; the private constructor leaves CreateForID as the
    // way to get one.
    delete this;
}

void CBinaryFormatter::WriteBlockBegin(const CBlockDesc& descriptor) {
    // The position is taken before the header is written, so it points at the id that
    // WriteBlockEnd returns to.
    m_blocks.push_back({descriptor.id, CurrentPosition(m_stream)});
    WriteUInt32(descriptor.id);
    WriteUInt32(SizePlaceholder);
    WriteUInt32(descriptor.version);
}

void CBinaryFormatter::WriteBlockEnd(const CBlockDesc& descriptor) {
    // The marker goes out before the end is measured and so counts in the size. A block holding
    // one u32 takes 12 + 4 + 4 = 20 bytes and stores 20 - 8 = 12: version, value and marker.
    WriteUInt32(~descriptor.id);
    if (m_blocks.empty()) {
        return;
    }
    const OpenBlock block = m_blocks.back();
    m_blocks.pop_back();
    const uint32_t end = CurrentPosition(m_stream);
    m_stream->SetPosition(block.start);
    // Writing the id again moves the stream on to the size field; afterwards the position must
    // return to the end, or the next write would land inside this block.
    WriteUInt32(block.id);
    WriteUInt32(end - block.start - 8);
    m_stream->SetPosition(end);
}

uint32_t CBinaryFormatter::ReadBlockBegin(const CBlockDesc& descriptor, uint32_t lowestVersion) {
    // With this value only the descriptor's own version passes both tests below. With a lowest
    // version of 1 and a descriptor version of 3, stored versions 1 to 3 are accepted and 4
    // throws.
    if (lowestVersion == DescriptorVersion) {
        lowestVersion = descriptor.version;
    }
    uint32_t header[3] = {};
    if (m_stream->Read(header, BlockHeaderSize) != BlockHeaderSize) {
        ThrowBlockError("Unexpected end of stream in begin block (block name: %s, stream: %s)!", descriptor);
    }
    const uint32_t version = header[2];
    if (header[0] != descriptor.id) {
        ThrowBlockError("Invalid ID in begin block (block name: %s, stream: %s)!", descriptor);
    }
    if (version < lowestVersion) {
        ThrowBlockError("Version to old (block name: %s, stream: %s)!", descriptor);
    }
    if (version > descriptor.version) {
        ThrowBlockError("Invalid version (block name: %s, stream: %s)!", descriptor);
    }
    // The start is 0 because reading patches nothing; only the id is used, by the messages of
    // ReadExactly.
    m_blocks.push_back({descriptor.id, 0});
    return version;
}

void CBinaryFormatter::ReadBlockEnd(const CBlockDesc& descriptor) {
    uint32_t marker = 0;
    if (m_stream->Read(&marker, 4) != 4) {
        ThrowBlockError("Unexpected end of stream in end block (block name: %s, stream: %s)!", descriptor);
    }
    // The stored size is not consulted here, so this marker is what reveals a reader that took
    // more or fewer bytes than the writer wrote.
    if (marker != ~descriptor.id) {
        ThrowBlockError("Invalid ID in end block (block name: %s, stream: %s)!", descriptor);
    }
    if (!m_blocks.empty()) {
        m_blocks.pop_back();
    }
}

void CBinaryFormatter::ReadBlockHeader(CBlockDesc& descriptor) {
    uint32_t header[3] = {};
    ReadExactly(header, BlockHeaderSize, "block header");
    descriptor = CBlockDesc(header[0], header[2], "");
}

void CBinaryFormatter::SkipBlock(CBlockDesc& descriptor) {
    uint32_t header[3] = {};
    ReadExactly(header, BlockHeaderSize, "block header");
    descriptor = CBlockDesc(header[0], header[2], "");
    // The stored length counts the version, the content and the end marker.
    const uint32_t length = header[1];
    // The version is already read, so length - 4 bytes remain: 8 for a stored length of 12.
    // Testing for less than 8 first keeps that subtraction from wrapping around.
    if (length < 8 || length - 4 > BytesLeft(*m_stream)) {
        ThrowMessageException("Invalid block length %u (block id: 0x%08x, stream: %s)!", length, header[0],
                              StreamName());
    }
    uint32_t left = length - 4;
    char buffer[256];
    while (left > 0) {
        // A remainder of 600 bytes is read in parts of 256, 256 and 88.
        const uint32_t part = left < sizeof(buffer) ? left : static_cast<uint32_t>(sizeof(buffer));
        ReadExactly(buffer, part, "skipped block");
        left -= part;
    }
}

void CBinaryFormatter::WriteData(const void* bytes, uint32_t count) {
    if (count) {
        m_stream->Write(bytes, count);
    }
}

void CBinaryFormatter::ReadData(void* bytes, uint32_t count) {
    if (count) {
        ReadExactly(bytes, count, "data");
    }
}

void CBinaryFormatter::WriteString(const std::string& text) {
    // The terminator is counted, so an empty string is stored as length 1 and one zero byte,
    // distinct from the bare length 0 that WriteText gives for null.
    const uint32_t length = static_cast<uint32_t>(text.size() + 1);
    WriteUInt32(length);
    m_stream->Write(text.c_str(), length);
}

void CBinaryFormatter::WriteText(const char* text) {
    if (!text) {
        WriteUInt32(0);
        return;
    }
    const uint32_t length = static_cast<uint32_t>(std::strlen(text) + 1);
    WriteUInt32(length);
    m_stream->Write(text, length);
}

void CBinaryFormatter::WriteUInt32(uint32_t value) {
    m_stream->Write(&value, 4);
}

void CBinaryFormatter::WriteInt32(int32_t value) {
    m_stream->Write(&value, 4);
}

void CBinaryFormatter::WriteFloat32(float value) {
    m_stream->Write(&value, 4);
}

void CBinaryFormatter::WriteBool(bool value) {
    const uint8_t byte = value ? 1 : 0;
    m_stream->Write(&byte, 1);
}

void CBinaryFormatter::ReadString(std::string& text) {
    const uint32_t length = ReadTextLength();
    if (length == 0) {
        text.clear();
        return;
    }
    // Reading into a local string leaves the caller's text unchanged when the stream ends early.
    std::string bytes(length, '\0');
    ReadExactly(bytes.data(), length, "text");
    bytes.resize(length - 1);
    text.assign(bytes.c_str());  // stops at a stray zero inside, as a text would
}

void CBinaryFormatter::ReadText(char*& text) {
    // The pointer is cleared before anything can throw, so a failed read leaves null and not a
    // pointer to freed memory.
    Free(text);
    text = nullptr;
    const uint32_t length = ReadTextLength();
    if (length == 0) {
        return;
    }
    char* bytes = StrAlloc(length);
    // Until the last line only this method knows the new buffer, so it must free it before passing
    // the exception on.
    try {
        ReadExactly(bytes, length, "text");
    } catch (...) {
        Free(bytes);
        throw;
    }
    // Overwrites the last stored byte, so the text is terminated even when the data was not.
    bytes[length - 1] = '\0';
    text = bytes;
}

bool CBinaryFormatter::ReadBool() {
    uint8_t byte = 0;
    ReadExactly(&byte, 1, "bool");
    return byte != 0;
}

uint32_t CBinaryFormatter::ReadUInt32() {
    uint32_t value = 0;
    ReadExactly(&value, 4, "number");
    return value;
}

int32_t CBinaryFormatter::ReadInt32() {
    int32_t value = 0;
    ReadExactly(&value, 4, "number");
    return value;
}

float CBinaryFormatter::ReadFloat32() {
    float value = 0.0f;
    ReadExactly(&value, 4, "number");
    return value;
}

void CBinaryFormatter::BeginChunk() {
    // There is one start position per formatter, so a chunk has to be ended before the next one
    // begins.
    m_chunkStart = CurrentPosition(m_stream);
    WriteUInt32(m_chunkId);
    WriteUInt32(0);
}

void CBinaryFormatter::EndChunk() {
    const uint32_t end = CurrentPosition(m_stream);
    m_stream->SetPosition(m_chunkStart + 4);
    // The 8 header bytes are left out: a chunk holding a single 20-byte block stores 20.
    WriteUInt32(end - m_chunkStart - 8);
    m_stream->SetPosition(end);
}

void CBinaryFormatter::ReadExactly(void* bytes, uint32_t count, const char* what) {
    if (m_stream->Read(bytes, count) != count) {
        const char* name = StreamName();
        ThrowMessageException("Unexpected end of stream reading %s (block id: 0x%08x, stream: %s)!", what,
                              m_blocks.empty() ? 0u : m_blocks.back().id, name);
    }
}

uint32_t CBinaryFormatter::ReadTextLength() {
    const uint32_t length = ReadUInt32();
    // Both limits apply before a buffer is sized by this length, so a damaged 0xFFFFFFFF throws
    // instead of asking for 4 GB.
    if (length > MaxTextLength || length > BytesLeft(*m_stream)) {
        ThrowMessageException("Text of %u bytes is longer than the data (stream: %s)!", length, StreamName());
    }
    return length;
}

// The format must take exactly two strings, the block name and then the stream name.
void CBinaryFormatter::ThrowBlockError(const char* format, const CBlockDesc& descriptor) const {
    ThrowMessageException(format, descriptor.name, StreamName());
}

const char* CBinaryFormatter::StreamName() const {
    const char* name = m_stream ? m_stream->GetName() : nullptr;
    return name ? name : "<NULL>";
}

}  // namespace QN
