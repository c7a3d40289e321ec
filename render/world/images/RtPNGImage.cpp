/*
 * Reads PNG files into engine images and writes them back, running libpng on engine streams and
 * engine memory. Each direction opens the stream, creates the library's structures and runs its
 * steps below a setjmp point, to which a library error jumps back past all frames between. What
 * the steps acquire is therefore kept in a PngWork owned by the public function, outside the jump.
 * After success and failure alike, that function destroys the structures, frees the blocks and
 * closes the stream.
 */
#include "render/world/images/RtPNGImage.h"

#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwMemory.h"
#include "render/core/RwStream.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t MemoryHint = 0x3010D;
// Deflate packs at most 1032 bytes into one.
constexpr uint64_t MaxDeflateRatio = 1032;

// libpng's errors jump back to the reader or writer; nothing is printed.
void OnError(png_structp png, png_const_charp) {
    // libpng requires that its error handler does not return. The 1 comes back out of setjmp and
    // selects the failure branch there.
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

png_voidp Allocate(png_structp, png_alloc_size_t size) {
    return RwMalloc(size, MemoryHint);
}

void Release(png_structp, png_voidp block) {
    RwFree(block);
}

RwStream* StreamOf(png_structp png) {
    auto* stream = static_cast<RwStream*>(png_get_io_ptr(png));
    if (!stream)
        png_error(png, "no stream");
    return stream;
}

// A short read is an error: libpng must not decode stale bytes.
void ReadBytes(png_structp png, png_bytep data, size_t length) {
    if (RwStreamRead(StreamOf(png), data, uint32_t(length)) != length)
        png_error(png, "file cut short");
}

void WriteBytes(png_structp png, png_bytep data, size_t length) {
    if (!RwStreamWrite(StreamOf(png), data, uint32_t(length)))
        png_error(png, "write failed");
}

// Must exist although it does nothing: given a null flush function, libpng falls back to its stdio
// one and would take the RwStream for a FILE.
void Flush(png_structp) {}

// What both directions clean up; filled by the steps, read after a library error.
struct PngWork {
    png_structp png = nullptr;
    png_infop info = nullptr;
    RwStream* stream = nullptr;
    // When reading, the image being made, destroyed after an error; when writing, the caller's
    // image, which is not destroyed here.
    RwImage* image = nullptr;
    // Only the table of row pointers is owned; the rows themselves are the image's pixels.
    png_bytepp rows = nullptr;
    png_bytep paletteBytes = nullptr;
    png_bytep alphaBytes = nullptr;
};

void FreeBlocks(PngWork& work) {
    RwFree(work.rows);
    RwFree(work.paletteBytes);
    RwFree(work.alphaBytes);
    work.rows = nullptr;
    work.paletteBytes = work.alphaBytes = nullptr;
}

void CloseStream(PngWork& work) {
    if (work.stream)
        RwStreamClose(work.stream, nullptr);
    work.stream = nullptr;
}

// Has to agree with the row layout SetUpTransformations asks for: one byte per pixel for grey and
// palette files, four for the rest. A 2-bit palette file gives depth 4, a 16-bit RGB file depth
// 32.
int32_t DepthFor(int colourType, int bitDepth) {
    if (colourType == PNG_COLOR_TYPE_GRAY)
        return 8;
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        return bitDepth == 8 ? 8 : 4;
    return 32;
}

void SetUpTransformations(png_structp png, int colourType, int bitDepth) {
    // Changes nothing for files of 8 bits or fewer, so it needs no condition.
    png_set_strip_16(png);
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        // Scales the value to the full range, so that it indexes the grey ramp of FillPalette
        // correctly: a 2-bit grey of 2 becomes 170.
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        break;
    case PNG_COLOR_TYPE_RGB:
        // Appends an opaque alpha byte, which widens the 3-byte pixels to the 4 bytes of depth 32.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        break;
    case PNG_COLOR_TYPE_PALETTE:
        // Unpacks the indices to a byte each without scaling them: 2-bit pixels in the byte 0x1B
        // become 0, 1, 2 and 3.
        if (bitDepth < 8)
            png_set_packing(png);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        // Turns two channels into four, with the file's alpha staying last.
        png_set_gray_to_rgb(png);
        break;
    default:
        break;
    }
}

int32_t PaletteSize(const RwImage* image) {
    return image->depth == 4 ? 16 : 256;
}

// The order of the three passes matters: the PLTE loop sets alpha to 255, so the tRNS alphas must
// come after it. With 10 colours and 3 alphas, entries 0 to 2 take both, 3 to 9 are opaque colours
// and the rest stay grey ramp. Both counts are capped at the image's palette size.
void FillPalette(png_structp png, png_infop info, RwImage* image) {
    const int32_t size = PaletteSize(image);
    for (int32_t i = 0; i < size; ++i) {
        const auto grey = uint8_t(i);
        image->palette[i] = RwRGBA{grey, grey, grey, 255};
    }
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_valid(png, info, PNG_INFO_PLTE) && png_get_PLTE(png, info, &entries, &count))
        for (int32_t i = 0; i < std::min(count, size); ++i)
            image->palette[i] = RwRGBA{entries[i].red, entries[i].green, entries[i].blue, 255};
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p colour = nullptr;
    // The alphas are null for a grey file, whose tRNS chunk holds one transparent colour instead
    // of a list.
    if (png_get_valid(png, info, PNG_INFO_tRNS) && png_get_tRNS(png, info, &alphas, &alphaCount, &colour) && alphas)
        for (int32_t i = 0; i < std::min(alphaCount, size); ++i)
            image->palette[i].alpha = alphas[i];
}

// Steps by the stride, not the width: with a stride of 260, row 2 starts at byte 520. The image
// must have its pixels already, and a failed allocation leaves through png_error, so callers get
// no null.
png_bytepp RowTable(png_structp png, RwImage* image) {
    auto rows = static_cast<png_bytepp>(RwMalloc(sizeof(png_bytep) * size_t(image->height), MemoryHint));
    if (!rows)
        png_error(png, "no memory for the row table");
    for (int32_t y = 0; y < image->height; ++y)
        rows[y] = image->pixels + size_t(y) * size_t(image->stride);
    return rows;
}

// The steps after the error return point is set; library errors jump out of them.
RwImage* ReadSteps(PngWork& work) {
    png_structp png = work.png;
    png_infop info = work.info;
    // Has to come before png_read_info, which checks the header against these limits.
    png_set_user_limits(png, RtPNGMaxSide, RtPNGMaxSide);
    // Only the header, palette, transparency and pixel chunks are read: libpng
    // would allocate another chunk's claimed length whole before reading it.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(png, work.stream, ReadBytes);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    // Keeps the sides within range for the int32_t casts and the row table below.
    if (width > RtPNGMaxSide || height > RtPNGMaxSide)
        png_error(png, "image too large");
    // The rows (each with its filter byte) must fit what the rest of the file can inflate to.
    if (uint64_t(height) * (png_get_rowbytes(png, info) + 1) >
        uint64_t(RwStreamBytesLeft(work.stream)) * MaxDeflateRatio)
        png_error(png, "more pixels than the file holds");
    SetUpTransformations(png, colourType, bitDepth);
    // Has to be requested before png_read_update_info; png_read_image then runs the interlace
    // passes over the same rows.
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    // From here on png_get_rowbytes counts transformed rows. For 100 RGB pixels of 8 bits the test
    // above saw 300 bytes, the one below sees 400.
    png_read_update_info(png, info);
    const int32_t depth = DepthFor(colourType, bitDepth);
    // Stored in the work record at once, so that an error in any later step still finds it and
    // destroys it.
    work.image = RwImageCreate(int32_t(width), int32_t(height), depth);
    if (!work.image || !RwImageAllocatePixels(work.image))
        png_error(png, "no image");
    // libpng writes through bare row pointers, so a row longer than the stride would run into the
    // next one, and the last row past the pixels.
    if (png_get_rowbytes(png, info) > size_t(work.image->stride))
        png_error(png, "rows wider than the image");
    work.rows = RowTable(png, work.image);
    if (depth != 32)
        FillPalette(png, info, work.image);
    png_read_image(png, work.rows);
    // Reads on to the end chunk, so a file cut off behind its last pixel row still fails.
    png_read_end(png, nullptr);
    return work.image;
}

// The setjmp frame must still be live when an error jumps, which is why the steps are called from
// here instead of following a helper that sets the point and returns. The half-made image is
// destroyed here and not in FreeBlocks, because the write direction keeps the caller's image in
// the same field.
RwImage* ReadWithReturnPoint(PngWork& work) {
    if (setjmp(png_jmpbuf(work.png))) {
        if (work.image)
            RwImageDestroy(work.image);
        work.image = nullptr;
        return nullptr;
    }
    return ReadSteps(work);
}

void SetPaletteChunks(PngWork& work, const RwImage* image) {
    const int32_t size = PaletteSize(image);
    // Both blocks go straight into the work record, so if only one allocation succeeds, FreeBlocks
    // still releases it after the error.
    work.paletteBytes = static_cast<png_bytep>(RwMalloc(3 * size_t(size), MemoryHint));
    work.alphaBytes = static_cast<png_bytep>(RwMalloc(size_t(size), MemoryHint));
    if (!work.paletteBytes || !work.alphaBytes)
        png_error(work.png, "no memory for the palette");
    for (int32_t i = 0; i < size; ++i) {
        work.paletteBytes[3 * i] = image->palette[i].red;
        work.paletteBytes[3 * i + 1] = image->palette[i].green;
        work.paletteBytes[3 * i + 2] = image->palette[i].blue;
        work.alphaBytes[i] = image->palette[i].alpha;
    }
    png_set_PLTE(work.png, work.info, reinterpret_cast<png_colorp>(work.paletteBytes), size);
    png_set_tRNS(work.png, work.info, work.alphaBytes, size, nullptr);
}

RwImage* WriteSteps(PngWork& work, RwImage* image) {
    png_structp png = work.png;
    png_set_write_fn(png, work.stream, WriteBytes, Flush);
    // Depths other than 4, 8 and 32 leave the bit depth at 0, which png_set_IHDR rejects with an
    // error, so the write answers null.
    int bitDepth = 0;
    int colourType = 0;
    if (image->depth == 4 || image->depth == 8) {
        bitDepth = image->depth;
        colourType = PNG_COLOR_TYPE_PALETTE;
    } else if (image->depth == 32) {
        bitDepth = 8;
        colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    }
    png_set_IHDR(png, work.info, png_uint_32(image->width), png_uint_32(image->height), bitDepth, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        SetPaletteChunks(work, image);
    png_write_info(png, work.info);
    // Packs the image's one index per byte to the file's bit depth: at depth 4, indices 3 and 10
    // become the byte 0x3A. It must follow png_write_info, which fixes the bit depth this depends
    // on; depths 8 and 32 are unaffected.
    png_set_packing(png);
    work.rows = RowTable(png, image);
    png_write_image(png, work.rows);
    png_write_end(png, nullptr);
    return image;
}

// The image travels in the work record: a local kept across setjmp may be clobbered.
RwImage* WriteWithReturnPoint(PngWork& work) {
    // The image belongs to the caller and is left as it was.
    if (setjmp(png_jmpbuf(work.png)))
        return nullptr;
    return WriteSteps(work, work.image);
}

}  // namespace

RwImage* RtPNGImageRead(const char* fileName) {
    if (!fileName) {
        RwErrorRaise(RtPNGPluginId, RwErrNullArgument, nullptr);
        return nullptr;
    }
    PngWork work;
    work.stream = RwStreamOpen(RwStreamKindFileName, RwStreamAccessRead, fileName);
    if (!work.stream)
        return nullptr;
    work.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning, nullptr, Allocate,
                                        Release);
    work.info = work.png ? png_create_info_struct(work.png) : nullptr;
    RwImage* image = work.info ? ReadWithReturnPoint(work) : nullptr;
    png_destroy_read_struct(work.png ? &work.png : nullptr, work.info ? &work.info : nullptr, nullptr);
    FreeBlocks(work);
    CloseStream(work);
    return image;
}

RwImage* RtPNGImageWrite(RwImage* image, const char* fileName) {
    if (!image || !fileName)
        return image;
    PngWork work;
    work.stream = RwStreamOpen(RwStreamKindFileName, RwStreamAccessWrite, fileName);
    if (!work.stream)
        return nullptr;
    work.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning, nullptr, Allocate,
                                         Release);
    work.info = work.png ? png_create_info_struct(work.png) : nullptr;
    work.image = image;
    RwImage* written = work.info ? WriteWithReturnPoint(work) : nullptr;
    png_destroy_write_struct(work.png ? &work.png : nullptr, work.info ? &work.info : nullptr);
    FreeBlocks(work);
    CloseStream(work);
    return written;
}
