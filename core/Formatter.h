#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QN {

class IStream;

// Names one kind of versioned block: each saving class keeps its descriptors
// as static objects, e.g. {0x3B01AB4E, 1, "GAIMain"}.
struct CBlockDesc {
    static constexpr uint32_t NameSize = 36;

    CBlockDesc() = default;
    // Copies the name, cut to 35 characters.
    CBlockDesc(uint32_t id, uint32_t version, const char* name);

    uint32_t id = 0;
    uint32_t version = 0;
    uint32_t nameLength = 0;
    char name[NameSize] = {};
};

// Frames a stream as one chunk of nested, versioned blocks of primitive
// values. Writers open a block, write values and close it; the sizes are
// filled in afterwards. Readers check each block's id and version against
// their own descriptor.
//
// Every failed check and every read that finds fewer bytes than it needs
// throws QN::CMessageException naming the block and the stream; the stream's
// position is then undefined and the caller abandons what it was reading.
// Numbers are little-endian u32; a text is a u32 length counting its
// terminating zero, then the bytes (a null text is the length 0 alone).
class IFormatter {
public:
    // The chunk header's id of the one block format.
    static constexpr uint32_t BinaryFormatterId = 0x191A370D;
    // A lowest version of this means the descriptor's own version.
    static constexpr uint32_t DescriptorVersion = 0xFFFFFFFF;

    virtual ~IFormatter() = default;
    // Destroys the formatter (not the stream).
    virtual void Release() = 0;
    virtual void WriteBlockBegin(const CBlockDesc& descriptor) = 0;
    virtual void WriteBlockEnd(const CBlockDesc& descriptor) = 0;
    // Reads and checks a block header; answers its stored version.
    virtual uint32_t ReadBlockBegin(const CBlockDesc& descriptor, uint32_t lowestVersion) = 0;
    virtual void ReadBlockEnd(const CBlockDesc& descriptor) = 0;
    // Reads a block header into `descriptor` (id and version, an empty name).
    virtual void ReadBlockHeader(CBlockDesc& descriptor) = 0;
    // Reads the next block's header into `descriptor` and passes over the
    // rest of the block by its stored length, end marker included; throws
    // when the length is too small for a block or longer than the data.
    virtual void SkipBlock(CBlockDesc& descriptor) = 0;
    virtual void WriteData(const void* bytes, uint32_t count) = 0;
    virtual void ReadData(void* bytes, uint32_t count) = 0;
    virtual void WriteString(const std::string& text) = 0;
    virtual void WriteText(const char* text) = 0;
    virtual void WriteUInt32(uint32_t value) = 0;
    virtual void WriteInt32(int32_t value) = 0;
    virtual void WriteFloat32(float value) = 0;
    virtual void WriteBool(bool value) = 0;
    virtual void ReadString(std::string& text) = 0;
    // Frees the old heap text (QN::Free) and sets a new one, null for the length 0.
    virtual void ReadText(char*& text) = 0;
    virtual bool ReadBool() = 0;
    virtual uint32_t ReadUInt32() = 0;
    virtual int32_t ReadInt32() = 0;
    virtual float ReadFloat32() = 0;
    // Starts the chunk: writes its header with the size still 0.
    virtual void BeginChunk() = 0;
    // Writes the chunk's size into its header.
    virtual void EndChunk() = 0;

    // Reads the chunk header and answers a formatter for it, owned by the caller.
    // Throws for an unknown formatter id or a header that is not there.
    static IFormatter* CreateFromStream(IStream* stream);
};

// The one block format: 12-byte block headers {id, size, version}, ~id after the block.
class CBinaryFormatter : public IFormatter {
public:
    // Texts longer than this are taken as damage.
    static constexpr uint32_t MaxTextLength = 1u << 24;

    // A new formatter on the stream for the id 0x191A370D, ended by the caller with
    // Release; null for another id.
    static CBinaryFormatter* CreateForID(IStream* stream, uint32_t formatterId);

    void Release() override;
    void WriteBlockBegin(const CBlockDesc& descriptor) override;
    void WriteBlockEnd(const CBlockDesc& descriptor) override;
    uint32_t ReadBlockBegin(const CBlockDesc& descriptor, uint32_t lowestVersion) override;
    void ReadBlockEnd(const CBlockDesc& descriptor) override;
    void ReadBlockHeader(CBlockDesc& descriptor) override;
    void SkipBlock(CBlockDesc& descriptor) override;
    void WriteData(const void* bytes, uint32_t count) override;
    void ReadData(void* bytes, uint32_t count) override;
    void WriteString(const std::string& text) override;
    void WriteText(const char* text) override;
    void WriteUInt32(uint32_t value) override;
    void WriteInt32(int32_t value) override;
    void WriteFloat32(float value) override;
    void WriteBool(bool value) override;
    void ReadString(std::string& text) override;
    void ReadText(char*& text) override;
    bool ReadBool() override;
    uint32_t ReadUInt32() override;
    int32_t ReadInt32() override;
    float ReadFloat32() override;
    void BeginChunk() override;
    void EndChunk() override;

private:
    struct OpenBlock {
        uint32_t id;
        uint32_t start;
    };

    explicit CBinaryFormatter(IStream* stream);

    // Reads exactly `count` bytes or throws naming `what`.
    void ReadExactly(void* bytes, uint32_t count, const char* what);
    uint32_t ReadTextLength();
    [[noreturn]] void ThrowBlockError(const char* format, const CBlockDesc& descriptor) const;
    const char* StreamName() const;

    IStream* m_stream;
    uint32_t m_chunkId = BinaryFormatterId;
    uint32_t m_chunkStart = 0;
    std::vector<OpenBlock> m_blocks;
};

}  // namespace QN
