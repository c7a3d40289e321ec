/*
 * Reads the archive format's tagged headers and packed blocks. ReadPackedBlock takes a whole block
 * into memory, deciphers it when a key is given, checks its inner sizes and checksum, and only
 * then inflates it. The word helpers let the cipher work on 32-bit values whatever the alignment
 * of the bytes.
 */
#include "core/QnaFormat.h"

#include "core/BlockScramble.h"

#include <new>
#include <vector>
#include <zlib.h>

namespace QN::Qna {

namespace {

// deflate never packs better than about 1032:1; a larger claim is damage.
constexpr uint64_t MaxInflateRatio = 1040;

std::vector<uint32_t> LoadWords(const uint8_t* bytes, size_t count) {
    std::vector<uint32_t> words(count);
    for (size_t i = 0; i < count; ++i)
        words[i] = ReadU32(bytes + 4 * i);
    return words;
}

void StoreWords(uint8_t* bytes, const std::vector<uint32_t>& words) {
    for (size_t i = 0; i < words.size(); ++i)
        WriteU32(bytes + 4 * i, words[i]);
}

}  // namespace

bool ReadHeader(IStream& stream, uint32_t tag, uint32_t* value) {
    uint8_t header[8];
    if (stream.Read(header, 8) != 8 || ReadU32(header) != tag)
        return false;
    if (value)
        *value = ReadU32(header + 4);
    return true;
}

uint32_t Checksum(const uint8_t* bytes, size_t size) {
    uLong sum = ChecksumStart;
    while (size > 0) {
        // zlib's length type can be narrower than size_t, so the input goes in pieces of at most 1
        // GiB with the sum carried over; 2.5 GiB takes three rounds.
        uInt chunk = size > 0x40000000u ? 0x40000000u : uInt(size);
        sum = adler32(sum, bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }
    return uint32_t(sum);
}

void Encipher(uint8_t* bytes, size_t size, const Key& key) {
    std::vector<uint32_t> v = LoadWords(bytes, size / 4);
    ScrambleBlock(v.data(), v.size(), key);
    StoreWords(bytes, v);
}

void Decipher(uint8_t* bytes, size_t size, const Key& key) {
    std::vector<uint32_t> v = LoadWords(bytes, size / 4);
    UnscrambleBlock(v.data(), v.size(), key);
    StoreWords(bytes, v);
}

bool ReadPackedBlock(IStream& stream, const Key* key, CMemoryStream& out) {
    uint32_t blockSize = 0;
    // The block size excludes the 8 header bytes just consumed. The lower bound keeps the later
    // subtractions of 12 from wrapping, and the upper one stops a damaged size from allocating
    // more than the stream still holds.
    if (!ReadHeader(stream, BlockMagic, &blockSize) || blockSize < BlockHeaderSize || blockSize > BytesLeft(stream))
        return false;
    std::vector<uint8_t> block(blockSize);
    if (stream.Read(block.data(), blockSize) != blockSize)
        return false;
    if (key)
        Decipher(block.data() + BlockHeaderSize, blockSize - BlockHeaderSize, *key);

    const uint32_t packedSize = ReadU32(block.data());
    const uint32_t unpackedSize = ReadU32(block.data() + 4);
    const uint8_t* packed = block.data() + BlockHeaderSize;
    // The product is 64-bit and cannot overflow; 10 packed bytes may claim at most 10,400. The
    // first test must precede the checksum, which reads packedSize bytes.
    if (packedSize > blockSize - BlockHeaderSize || uint64_t(unpackedSize) > packedSize * MaxInflateRatio)
        return false;
    if (Checksum(packed, packedSize) != ReadU32(block.data() + 8))
        return false;

    out.Clear();
    try {
        if (unpackedSize == 0)
            out.Reserve(16);
        else
            out.Resize(unpackedSize, false);
    } catch (const std::bad_alloc&) {
        return false;  // a size claim that memory cannot hold is damage too
    }
    uLongf length = unpackedSize;
    // `length` goes in as the capacity and comes back as the bytes written, so a result shorter
    // than claimed fails too.
    if (uncompress(out.GetBuffer(), &length, packed, packedSize) != Z_OK || length != unpackedSize) {
        out.Clear();
        return false;
    }
    out.SetPosition(0);
    return true;
}

}  // namespace QN::Qna
