/*
 * Converts between bitmap files and images, one row at a time through a temporary buffer. Reading
 * follows the file's order of headers, palette, gap and pixels, and a running count of consumed
 * bytes tells how far the pixel data still lies ahead. Files store the bottom row first, so both
 * directions flip the rows. In memory, images of depth 4 and 8 hold one palette index per byte,
 * while the others hold red, green, blue and alpha bytes. Writing produces uncompressed files of
 * 4, 8 or 24 bits.
 */
#include "render/world/images/RtBMPImage.h"

#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"

#include <cstring>

namespace {

constexpr uint32_t RowBufferHint = 0x10000;
constexpr uint32_t CoreHeaderSize = 12;
constexpr uint32_t StandardHeaderSize = 40;
// Also fixes the size of the stack buffer in ReadHeaders, so the limit and that buffer change
// together.
constexpr uint32_t LargestInfoSize = 1028;
constexpr uint32_t FileHeaderSize = 14;
// Larger images are refused before their pixels are allocated.
constexpr int32_t LargestSide = 8192;

// Builds the value from single bytes, low byte first, so neither the alignment of the buffer nor
// the byte order of the machine matters. The bytes 34 12 give 0x1234.
uint32_t Get16(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8;
}

uint32_t Get32(const uint8_t* at) {
    return Get16(at) | Get16(at + 2) << 16;
}

// Bits above the low 16 are dropped, which Put32 relies on for its lower half.
void Put16(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

void Raise(uint32_t code) {
    RwErrorRaise(RtBMPPluginId, code, nullptr);
}

struct BmpInfo {
    // Besides the header's length, this decides how many bytes a palette entry takes.
    uint32_t infoSize;
    int32_t width;
    int32_t height;
    uint32_t bitCount;
    uint32_t compression;
    // The palette entries stored in the file; 0 above 8 bits per pixel.
    uint32_t colours;
    uint32_t dataOffset;
    // Bytes from the start of the file that are already read. Each step that reads before the
    // pixels must add to it, or SkipToPixels lands in the wrong place.
    uint64_t consumed;
};

// The info header after its size; false for sizes, depths and counts the reader refuses.
bool ParseInfo(const uint8_t* rest, BmpInfo* info) {
    // The size field is already taken off, so offsets here are 4 less than in the header itself.
    // The short header has 16-bit sides, which cannot come out negative.
    if (info->infoSize == CoreHeaderSize) {
        info->width = int32_t(Get16(rest));
        info->height = int32_t(Get16(rest + 2));
        info->bitCount = Get16(rest + 6);
        info->compression = 0;
        info->colours = info->bitCount <= 8 ? 1u << info->bitCount : 0;
    } else {
        info->width = int32_t(Get32(rest));
        info->height = int32_t(Get32(rest + 4));
        info->bitCount = Get16(rest + 10);
        info->compression = Get32(rest + 12);
        const uint32_t used = Get32(rest + 28);
        // The test on 8 bits also keeps the shift within range for absurd bit counts, which are
        // refused only at the end.
        const uint32_t most = info->bitCount <= 8 ? 1u << info->bitCount : 0;
        // At 8 bits a stored count of 16 is used as it is, while 0 or 300 gives the full 256.
        info->colours = used >= 1 && used <= most ? used : most;
    }
    // This refusal raises an error of its own; the range test below fails without raising one.
    if (info->compression == 2) {
        Raise(RwErrConversion);
        return false;
    }
    // A negative height, which marks a bitmap stored top row first, is refused with the other bad
    // sizes.
    return info->width > 0 && info->height > 0 && info->width <= LargestSide && info->height <= LargestSide &&
           info->bitCount > 0 && info->bitCount <= 32;
}

bool ReadHeaders(RwStream* stream, BmpInfo* info) {
    // Holds the 14-byte file header and the 4-byte size of the info header after it. The first 4
    // bytes are read alone, so a file of another kind is turned away early.
    uint8_t head[4 + FileHeaderSize];
    if (RwStreamRead(stream, head, 4) != 4 || head[0] != 'B' || head[1] != 'M' ||
        RwStreamRead(stream, head + 4, FileHeaderSize) != FileHeaderSize)
        return false;
    info->dataOffset = Get32(head + 10);
    info->infoSize = Get32(head + 14);
    if (info->infoSize != CoreHeaderSize && (info->infoSize < StandardHeaderSize || info->infoSize > LargestInfoSize)) {
        Raise(RwErrConversion);
        return false;
    }
    uint8_t rest[LargestInfoSize - 4];
    // The size was limited above, so at most 1024 bytes arrive, exactly what the buffer holds. The
    // smallest long header, 40 bytes, still covers the last field that ParseInfo reads.
    if (RwStreamRead(stream, rest, info->infoSize - 4) != info->infoSize - 4)
        return false;
    // With a 40-byte info header this is 54.
    info->consumed = FileHeaderSize + info->infoSize;
    return ParseInfo(rest, info);
}

int32_t DepthFor(uint32_t bitCount) {
    // One-bit images are widened to depth 4, since the image has no smaller palette form here.
    if (bitCount == 1 || bitCount == 4)
        return 4;
    return bitCount == 8 ? 8 : 32;
}

bool ReadPalette(RwStream* stream, BmpInfo* info, RwImage* image) {
    // Must come before the header size test, so that longer headers are accepted for images
    // without a palette.
    if (info->bitCount > 8)
        return true;
    uint32_t entryBytes;
    if (info->infoSize == CoreHeaderSize) {
        entryBytes = 3;
    } else if (info->infoSize == StandardHeaderSize) {
        entryBytes = 4;
    } else {
        Raise(RwErrConversion);
        return false;
    }
    // Bit counts 2 to 7 make 32-bit images: their palette is read past, not kept.
    const int32_t room = !image->palette ? 0 : image->depth == 4 ? 16 : 256;
    for (uint32_t i = 0; i < info->colours; ++i) {
        uint8_t entry[4];
        if (RwStreamRead(stream, entry, entryBytes) != entryBytes)
            return false;
        // The file stores blue, green, red. A fourth byte is read but ignored, and alpha is always
        // 255. Entries the file does not supply keep the zeros set by ReadImage.
        if (int32_t(i) < room)
            image->palette[i] = RwRGBA{entry[2], entry[1], entry[0], 255};
    }
    // A full 8-bit palette after a 40-byte header brings the count from 54 to 1078.
    info->consumed += uint64_t(info->colours) * entryBytes;
    return true;
}

bool SkipToPixels(RwStream* stream, const BmpInfo& info) {
    // The stream only moves forward, so pixels said to begin inside the part already read cannot
    // be reached. The test also keeps the subtraction from wrapping.
    if (info.dataOffset < info.consumed)
        return false;
    const uint64_t gap = info.dataOffset - info.consumed;
    return gap == 0 || RwStreamSkip(stream, uint32_t(gap));
}

// Converts one file row into the image row; false (with its error) when the pair is unknown.
bool ConvertRow(const uint8_t* row, uint32_t bitCount, RwImage* image, int32_t y) {
    uint8_t* out = image->pixels + size_t(y) * size_t(image->stride);
    const auto width = uint32_t(image->width);
    switch (bitCount) {
    case 1:
        // The leftmost pixel is the highest bit: x = 0 shifts by 7, and x = 9 takes the second
        // byte shifted by 6.
        for (uint32_t x = 0; x < width; ++x)
            out[x] = (row[x / 8] >> (7 - x % 8)) & 1;
        return true;
    case 4:
        // The high half comes first, so the byte 0x3A gives indices 3 and 10.
        for (uint32_t x = 0; x < width; ++x)
            out[x] = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        return true;
    case 8:
        std::memcpy(out, row, width);
        return true;
    case 15:
    case 16:
        for (uint32_t x = 0; x < width; ++x) {
            // The channels are moved to the top of their bytes and the low bits stay zero, so full
            // red becomes 248, not 255. With 16 bits green has six bits and reaches 252.
            const uint32_t v = Get16(row + 2 * x);
            const bool five = bitCount == 15;
            out[4 * x] = uint8_t(five ? (v >> 7) & 0xF8 : (v >> 8) & 0xF8);
            out[4 * x + 1] = uint8_t(five ? (v >> 2) & 0xF8 : (v >> 3) & 0xFC);
            out[4 * x + 2] = uint8_t((v << 3) & 0xFF);
            out[4 * x + 3] = 255;
        }
        return true;
    case 24:
    case 32: {
        // The pixel is 3 or 4 bytes long with blue first. The fourth byte of a 32-bit pixel is
        // ignored and alpha is set to 255.
        const uint32_t step = bitCount / 8;
        for (uint32_t x = 0; x < width; ++x) {
            out[4 * x] = row[step * x + 2];
            out[4 * x + 1] = row[step * x + 1];
            out[4 * x + 2] = row[step * x];
            out[4 * x + 3] = 255;
        }
        return true;
    }
    default:
        Raise(RwErrImageDepth);
        return false;
    }
}

// Bytes of a stored row, padded to 4.
uint64_t StoredRowBytes(uint32_t bitCount, int32_t width) {
    // Rounds up to whole bytes, then to a multiple of 4. Three 24-bit pixels take 9 bytes and are
    // stored in 12; nine 1-bit pixels take 2 and are stored in 4.
    return ((uint64_t(bitCount) * uint64_t(width) + 7) / 8 + 3) & ~uint64_t(3);
}

bool ReadPlainRows(RwStream* stream, const BmpInfo& info, uint8_t* buffer, RwImage* image) {
    const uint64_t rowBytes = StoredRowBytes(info.bitCount, info.width);
    bool unconvertible = false;
    for (int32_t r = 0; r < info.height; ++r) {
        if (RwStreamRead(stream, buffer, uint32_t(rowBytes)) != rowBytes)
            return false;
        // The first row in the file is the lowest in the image: with a height of 4, row 0 goes to
        // y = 3.
        if (!unconvertible && !ConvertRow(buffer, info.bitCount, image, info.height - 1 - r))
            unconvertible = true;  // recorded once; the rows stay as allocated
    }
    return true;
}

enum class RunStep { Next, EndOfRow, EndOfBitmap, Failed };

// One (count, value) pair of a run-length row into the buffer at `x`.
RunStep ReadRunPair(RwStream* stream, uint8_t* buffer, uint32_t capacity, uint32_t* x) {
    uint8_t pair[2];
    if (RwStreamRead(stream, pair, 2) != 2)
        return RunStep::Failed;
    const uint32_t count = pair[0];
    const uint32_t value = pair[1];
    if (count > 0) {
        // Written as a subtraction so it cannot overflow. It relies on x never passing the
        // capacity, which this test and the one for literal bytes maintain.
        if (count > capacity - *x)
            return RunStep::Failed;
        // The pair (5, 7) at x = 10 fills positions 10 to 14 with 7 and moves x to 15.
        std::memset(buffer + *x, int(value), count);
        *x += count;
        return RunStep::Next;
    }
    if (value == 0)
        return RunStep::EndOfRow;
    if (value == 1)
        return RunStep::EndOfBitmap;
    // With a count of zero, values from 3 up announce that many literal bytes. Value 2, a jump
    // within the bitmap, is not supported and fails.
    if (value == 2 || value > capacity - *x)
        return RunStep::Failed;
    if (RwStreamRead(stream, buffer + *x, value) != value)
        return RunStep::Failed;
    *x += value;
    // Literal bytes are padded to an even number in the file. After 3 of them one more byte must
    // be consumed, or the next pair would be read out of step.
    uint8_t pad;
    if ((value & 1) && RwStreamRead(stream, &pad, 1) != 1)
        return RunStep::Failed;
    return RunStep::Next;
}

bool ReadRunLengthRows(RwStream* stream, const BmpInfo& info, uint8_t* buffer, uint32_t capacity,
                       RwImage* image) {
    for (int32_t r = 0; r < info.height; ++r) {
        // Cleared for each row, so a short row shows no bytes of the one before.
        std::memset(buffer, 0, capacity);
        uint32_t x = 0;
        RunStep step = RunStep::Next;
        while (step == RunStep::Next)
            step = ReadRunPair(stream, buffer, capacity, &x);
        if (step == RunStep::Failed)
            return false;
        // Done before the end of the bitmap is tested, so a row that the end marker cuts off is
        // kept. The rows above it stay zero.
        ConvertRow(buffer, info.bitCount, image, info.height - 1 - r);
        if (step == RunStep::EndOfBitmap)
            return true;
    }
    return true;
}

bool ReadPixels(RwStream* stream, const BmpInfo& info, RwImage* image) {
    // The width is rounded up to a multiple of 8 and multiplied by whole bytes per pixel: 10
    // pixels of 8 bits give 16.
    const uint64_t bufferBytes = ((uint64_t(info.width) + 7) & ~uint64_t(7)) * ((info.bitCount + 7) / 8);
    // The buffer is allocated with 8 bytes more than this size, so the test ensures a padded file
    // row fits before any is read.
    if (StoredRowBytes(info.bitCount, info.width) > bufferBytes + 8) {
        Raise(RwErrConversion);
        return false;
    }
    auto* buffer = static_cast<uint8_t*>(RwMalloc(size_t(bufferBytes) + 8, RowBufferHint));
    if (!buffer) {
        Raise(RwErrNoMemory);
        return false;
    }
    bool read = false;
    // For 24 and 32 bits the compression field is ignored. HoldsPlainRows makes the same choice,
    // and the two must stay in agreement.
    if (info.compression == 0 || info.bitCount == 24 || info.bitCount == 32)
        read = ReadPlainRows(stream, info, buffer, image);
    else if (info.compression == 1)
        read = ReadRunLengthRows(stream, info, buffer, uint32_t(bufferBytes), image);
    else
        Raise(RwErrConversion);
    RwFree(buffer);
    return read;
}

// Rows must all be in the file before an image is made for them; only
// run-length rows may end the bitmap early.
bool HoldsPlainRows(const RwStream* stream, const BmpInfo& info) {
    if (info.compression == 1 && info.bitCount != 24 && info.bitCount != 32)
        return true;
    // The palette is not read yet, so the gap includes it. For an 8-bit image of 10 by 2 with
    // pixels at 1078, it is 1024, and with two rows of 12 the stream must still hold 1048 bytes.
    // An offset that is too small counts as no gap and is refused later by SkipToPixels.
    const uint64_t gap = info.dataOffset > info.consumed ? info.dataOffset - info.consumed : 0;
    return gap + uint64_t(info.height) * StoredRowBytes(info.bitCount, info.width) <= RwStreamBytesLeft(stream);
}

RwImage* ReadImage(RwStream* stream) {
    BmpInfo info{};
    if (!ReadHeaders(stream, &info))
        return nullptr;
    if (!HoldsPlainRows(stream, info)) {
        Raise(RwErrStreamRead);
        return nullptr;
    }
    RwImage* image = RwImageCreate(info.width, info.height, DepthFor(info.bitCount));
    if (!image)
        return nullptr;
    if (!RwImageAllocatePixels(image)) {
        RwImageDestroy(image);
        return nullptr;
    }
    // Rows that an early end leaves out, and rows that cannot be converted, are never written, so
    // they must start as zeros.
    std::memset(image->pixels, 0, size_t(image->stride) * size_t(image->height));
    if (image->palette)
        std::memset(image->palette, 0, sizeof(RwRGBA) * (image->depth == 4 ? 16 : 256));
    // The order is that of the file. ReadPalette has to update the consumed count before
    // SkipToPixels measures the gap.
    if (!ReadPalette(stream, &info, image) || !SkipToPixels(stream, info) || !ReadPixels(stream, info, image)) {
        RwImageDestroy(image);
        return nullptr;
    }
    return image;
}

uint32_t BitCountOf(const RwImage* image) {
    // Any other depth is written as 24 bits, so its alpha is lost.
    return image->depth == 4 || image->depth == 8 ? uint32_t(image->depth) : 24;
}

bool WriteHeaders(RwStream* stream, const RwImage* image, uint32_t bitCount, uint32_t rowBytes) {
    const uint32_t colours = bitCount <= 8 ? 1u << bitCount : 0;
    const uint32_t paletteBytes = 4 * colours;
    // The bytes not listed are zero, and the fields left unset rely on that, among them the
    // compression, where zero means plain rows.
    uint8_t head[54] = {'B', 'M'};
    // An 8-bit image of 10 by 2 has rows of 12 bytes and a 1024-byte palette, which gives 24 + 54
    // + 1024 = 1102.
    Put32(head + 2, rowBytes * uint32_t(image->height) + 54 + paletteBytes);
    Put32(head + 10, 54 + paletteBytes);
    Put32(head + 14, StandardHeaderSize);
    Put32(head + 18, uint32_t(image->width));
    Put32(head + 22, uint32_t(image->height));
    Put16(head + 26, 1);
    Put16(head + 28, bitCount);
    Put32(head + 46, colours);
    Put32(head + 50, colours);
    if (!RwStreamWrite(stream, head, sizeof head))
        return false;
    // The whole palette for the bit count is written, 16 or 256 entries, whether or not the pixels
    // use them all.
    for (uint32_t i = 0; i < colours; ++i) {
        const RwRGBA c = image->palette[i];
        const uint8_t entry[4] = {c.blue, c.green, c.red, 0xFF};
        if (!RwStreamWrite(stream, entry, 4))
            return false;
    }
    return true;
}

// Packs image row `y` into `out` as the file stores it; answers the bytes before padding.
uint32_t PackRow(const RwImage* image, int32_t y, uint32_t bitCount, uint8_t* out) {
    const uint8_t* in = image->pixels + size_t(y) * size_t(image->stride);
    const auto width = uint32_t(image->width);
    if (bitCount == 4) {
        // Two index bytes share one byte, the left one in the high half. With an odd width the
        // last low half is zero, so 3 pixels give 2 bytes.
        for (uint32_t x = 0; x < width; x += 2)
            out[x / 2] = uint8_t((in[x] & 0xF) << 4 | (x + 1 < width ? in[x + 1] & 0xF : 0));
        return (width + 1) / 2;
    }
    if (bitCount == 8) {
        std::memcpy(out, in, width);
        return width;
    }
    // Expects 4 bytes per pixel in memory; red and blue change places and alpha is left out.
    for (uint32_t x = 0; x < width; ++x) {
        out[3 * x] = in[4 * x + 2];
        out[3 * x + 1] = in[4 * x + 1];
        out[3 * x + 2] = in[4 * x];
    }
    return 3 * width;
}

bool WriteRows(RwStream* stream, const RwImage* image, uint32_t bitCount, uint32_t rowBytes) {
    auto* row = static_cast<uint8_t*>(RwMalloc(size_t(rowBytes) + 4, RowBufferHint));
    if (!row)
        return false;
    bool written = true;
    for (int32_t y = image->height - 1; y >= 0 && written; --y) {
        const uint32_t bytes = PackRow(image, y, bitCount, row);
        // Clears the padding, which would otherwise carry leftover memory into the file. Three
        // 24-bit pixels fill 9 of 12 bytes, so 3 are cleared.
        std::memset(row + bytes, 0, rowBytes - bytes);
        written = RwStreamWrite(stream, row, rowBytes) != nullptr;
    }
    RwFree(row);
    return written;
}

}  // namespace

RwImage* RtBMPImageRead(const char* fileName) {
    RwStream* stream = fileName ? RwStreamOpen(RwStreamKindFileName, RwStreamAccessRead, fileName) : nullptr;
    if (!stream)
        return nullptr;
    RwImage* image = ReadImage(stream);
    // Closed whether or not the read succeeded; the image returned then belongs to the caller.
    RwStreamClose(stream, nullptr);
    return image;
}

RwImage* RtBMPImageWrite(RwImage* image, const char* fileName) {
    if (!image || !fileName || !image->pixels)
        return nullptr;
    RwStream* stream = RwStreamOpen(RwStreamKindFileName, RwStreamAccessWrite, fileName);
    if (!stream)
        return nullptr;
    const uint32_t bitCount = BitCountOf(image);
    // Gives the same padded length as StoredRowBytes: three 24-bit pixels make (72 + 31) / 8 = 12,
    // and four make 15, cut down to 12.
    const uint32_t rowBytes = uint32_t(((uint64_t(image->width) * bitCount + 31) / 8) & ~uint64_t(3));
    const bool written =
        WriteHeaders(stream, image, bitCount, rowBytes) && WriteRows(stream, image, bitCount, rowBytes);
    RwStreamClose(stream, nullptr);
    // The caller's own image is returned as the sign of success, not a copy. After a failed write,
    // the file may be left incomplete.
    return written ? image : nullptr;
}
