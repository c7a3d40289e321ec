// The block format: the chunk is read once by the layout the seed writer uses, which is
// written again and must read the same; then once more driven by the input's last bytes.
#include "core/Exception.h"
#include "core/Formatter.h"
#include "core/TextFunctions.h"
#include "core/MemoryStream.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Checks that a chunk survives a read, a write and a second read, then tries the reader with calls
// in arbitrary order. ReadContent turns the stream into a Content, WriteContent makes a new chunk
// from it, and Same compares that Content with what ReadContent gets from the new chunk.
// ReadByProgram then runs on the input without its tail, which chooses the calls. A QN::CException
// ends the pass it occurs in, and the run still returns 0.
struct FormatterRelease {
    // unique_ptr calls this in place of delete, and only for a non-null pointer.
    void operator()(QN::IFormatter* formatter) const { formatter->Release(); }
};
using FormatterPtr = std::unique_ptr<QN::IFormatter, FormatterRelease>;

const QN::CBlockDesc Outer{0x0B10C001, 2, "FuzzOuter"};
const QN::CBlockDesc Inner{0x0B10C002, 1, "FuzzInner"};

// What the seeds hold: an outer block with numbers and texts around an inner block of raw bytes.
struct Content {
    uint32_t version = 0;
    uint32_t number = 0;
    int32_t signedNumber = 0;
    float ratio = 0;
    bool flag = false;
    std::string text;
    std::string heapText;
    // Tells a null text from an empty one, since heapText is "" for both.
    bool hasHeapText = false;
    bool hasSecondText = false;
    uint8_t raw[16] = {};
};

Content ReadContent(QN::IStream& stream) {
    FormatterPtr formatter(QN::IFormatter::CreateFromStream(&stream));
    Content content;
    content.version = formatter->ReadBlockBegin(Outer, 1);
    content.number = formatter->ReadUInt32();
    content.signedNumber = formatter->ReadInt32();
    content.ratio = formatter->ReadFloat32();
    content.flag = formatter->ReadBool();
    formatter->ReadString(content.text);
    // Must start as null, because ReadText frees what the pointer holds before it stores the next
    // text.
    char* heap = nullptr;
    formatter->ReadText(heap);
    content.hasHeapText = heap != nullptr;
    content.heapText = heap ? heap : "";
    formatter->ReadText(heap);  // frees the first; the seeds hold a null text here
    content.hasSecondText = heap != nullptr;
    QN::Free(heap);
    formatter->ReadBlockBegin(Inner, QN::IFormatter::DescriptorVersion);
    formatter->ReadData(content.raw, sizeof content.raw);
    formatter->ReadBlockEnd(Inner);
    formatter->ReadBlockEnd(Outer);
    return content;
}

std::string WriteContent(const Content& content) {
    // Declared before the formatter, so it is destroyed after the formatter that was given its
    // address.
    QN::CMemoryStream stream;
    FormatterPtr formatter(QN::CBinaryFormatter::CreateForID(&stream, QN::IFormatter::BinaryFormatterId));
    formatter->BeginChunk();
    // Carries the version that was read, not Outer's own 2; otherwise a chunk of version 1 would
    // come back as 2 and fail the comparison.
    formatter->WriteBlockBegin(QN::CBlockDesc(Outer.id, content.version, Outer.name));
    formatter->WriteUInt32(content.number);
    formatter->WriteInt32(content.signedNumber);
    formatter->WriteFloat32(content.ratio);
    formatter->WriteBool(content.flag);
    formatter->WriteString(content.text);
    formatter->WriteText(content.hasHeapText ? content.heapText.c_str() : nullptr);
    // Only the presence of the second text was kept, so an empty one stands for whatever it held.
    formatter->WriteText(content.hasSecondText ? "" : nullptr);
    formatter->WriteBlockBegin(Inner);
    formatter->WriteData(content.raw, sizeof content.raw);
    formatter->WriteBlockEnd(Inner);
    formatter->WriteBlockEnd(Outer);
    formatter->EndChunk();
    return QnFuzz::Contents(stream);
}

// The ratio is compared by its bytes because a NaN is unequal to itself under ==, which would
// report a faithful copy as different.
bool Same(const Content& a, const Content& b) {
    return a.version == b.version && a.number == b.number && a.signedNumber == b.signedNumber &&
           std::memcmp(&a.ratio, &b.ratio, sizeof a.ratio) == 0 && a.flag == b.flag && a.text == b.text &&
           a.hasHeapText == b.hasHeapText && a.heapText == b.heapText && a.hasSecondText == b.hasSecondText &&
           std::memcmp(a.raw, b.raw, sizeof a.raw) == 0;
}

// Reads as the program's bytes say: each picks the next read.
void ReadByProgram(QN::IStream& stream, const uint8_t* program, size_t count) {
    FormatterPtr formatter(QN::IFormatter::CreateFromStream(&stream));
    QN::CBlockDesc header;
    std::string text;
    char* heap = nullptr;
    uint8_t bytes[64];
    try {
        for (size_t i = 0; i < count; ++i) {
            // The remainder picks the call and the rest of the byte varies it: 11 reads a block
            // header, while 132 (0x84) also leaves 0 but has the top bit set and skips a block.
            switch (program[i] % 11) {
            case 0:
                if (program[i] & 0x80)
                    formatter->SkipBlock(header);
                else
                    formatter->ReadBlockHeader(header);
                break;
            // The quotient is the version argument, 0 to 23: byte 1 gives 0, byte 23 gives 2.
            case 1: formatter->ReadBlockBegin(Outer, program[i] / 11); break;
            case 2: formatter->ReadBlockEnd(Outer); break;
            case 3: formatter->ReadBlockBegin(Inner, QN::IFormatter::DescriptorVersion); break;
            case 4: formatter->ReadBlockEnd(Inner); break;
            case 5: formatter->ReadUInt32(); break;
            case 6: formatter->ReadFloat32(); break;
            case 7: formatter->ReadBool(); break;
            case 8: formatter->ReadString(text); break;
            case 9: formatter->ReadText(heap); break;
            // Remainder 10 lands here; the length stays below the 64 bytes of the buffer, so byte
            // 76 reads 12.
            default: formatter->ReadData(bytes, program[i] % sizeof bytes); break;
            }
        }
    } catch (...) {
        // The last text is still owned here when a read throws; it is freed and the exception goes
        // on to the caller's handler.
        QN::Free(heap);
        throw;
    }
    QN::Free(heap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data, size);
    try {
        const Content content = ReadContent(stream);
        const std::string written = WriteContent(content);
        QN::CMemoryStream again;
        QnFuzz::Fill(again, reinterpret_cast<const uint8_t*>(written.data()), written.size());
        if (!Same(ReadContent(again), content)) {
            QnFuzz::Violated("a chunk written from what was read reads differently");
        }
    } catch (const QN::CException&) {
    }
    // An input of 100 bytes gives 84 to the stream and 16 to the program; one of 10 bytes is all
    // program over an empty stream.
    const size_t programSize = size < 16 ? size : 16;
    QnFuzz::Fill(stream, data, size - programSize);
    try {
        ReadByProgram(stream, data + size - programSize, programSize);
    } catch (const QN::CException&) {
    }
    return 0;
}
