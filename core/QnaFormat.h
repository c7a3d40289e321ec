#pragma once

#include "core/MemoryStream.h"
#include "core/Stream.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The packed archive format ".qna" (packed maps ".q7x" share it). Little-endian.
//
//   "QVF\2" 0 | "QVH\2" 0 | version 3, protection mode (low 4 bits: 0 plain,
//   1 directory enciphered) | "QVf\2" n, n bytes skipped | "QVd\2" 0 |
//   "QVe\2" 0, the directory as a packed block | "QVh\2" n, the hash table
//   (slot count, a power of two, then {path hash, entry offset} slots; hash 0
//   is empty) | file data at the offsets that the directory names.
//
// Packed block: magic, block size, then {packed size, unpacked size,
// checksum, zlib data}. The checksum is Adler-32 of the zlib bytes started
// from ChecksumStart instead of 1; it only catches accidents, it proves
// nothing. In protection mode 1 the directory block's bytes from offset 12 on
// are enciphered with XXTEA under the key below (the checksum is over the
// plain bytes). The key is obfuscation, not a secret: never log it, never
// trust an archive because it deciphers.
//
// Directory: an unused uint32, then entries addressed by their offset from
// the byte after it: flags (bit 0 folder, bit 1 packed), data offset, size,
// uint16 unused, uint16 name offset within the path, first child, next
// sibling (-1 none), last-write time (Windows file time), then the canonical
// path (lower case, "\" separators), null-terminated.
namespace QN::Qna {

constexpr uint32_t TagFileHeader = 0x02465651;  // "QVF\2"
constexpr uint32_t TagHeader = 0x02485651;      // "QVH\2"
constexpr uint32_t TagSkip = 0x02665651;        // "QVf\2"
constexpr uint32_t TagDirectory = 0x02645651;   // "QVd\2"
constexpr uint32_t TagEntries = 0x02655651;     // "QVe\2"
constexpr uint32_t TagHashTable = 0x02685651;   // "QVh\2"

constexpr uint32_t FormatVersion = 3;
constexpr uint32_t ProtectionMask = 0xF;
constexpr uint32_t ProtectionPlain = 0;
constexpr uint32_t ProtectionDirectory = 1;

constexpr uint32_t BlockMagic = 0x0637F2BD;
constexpr uint32_t BlockHeaderSize = 12;  // packed size, unpacked size, checksum
constexpr uint32_t ChecksumStart = 0x3D1A07C5;

constexpr uint32_t EntryFolder = 1;
constexpr uint32_t EntryPacked = 2;
constexpr uint32_t EntryHeaderSize = 32;
constexpr size_t MaxPathLength = 1023;

using Key = std::array<uint32_t, 4>;
// The key of protected directories, shared by our writer and reader.
constexpr Key DefaultKey = {0x6E51A4C3u, 0x1F7D2B98u, 0xC4E9035Au, 0x92B7F16Du};

inline uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t ReadU64(const uint8_t* p) { return uint64_t(ReadU32(p)) | uint64_t(ReadU32(p + 4)) << 32; }
inline void WriteU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Reads an 8-byte header {uint32 tag, uint32 value} and checks the tag; false
// when it is cut off or the tag differs.
bool ReadHeader(IStream& stream, uint32_t tag, uint32_t* value = nullptr);

// Adler-32 of the bytes started from ChecksumStart.
uint32_t Checksum(const uint8_t* bytes, size_t size);

// XXTEA over the whole little-endian words of `bytes`; a remainder of fewer
// than four bytes stays, and fewer than two words are left alone.
void Encipher(uint8_t* bytes, size_t size, const Key& key);
void Decipher(uint8_t* bytes, size_t size, const Key& key);

// Reads the packed block at the stream's position into `out` (unpacked, at
// position 0), deciphering first when a key is given. False for a bad magic,
// a block that does not fit the stream, a wrong checksum, bad zlib data or an
// unpacked length that differs from the block's.
bool ReadPackedBlock(IStream& stream, const Key* key, CMemoryStream& out);

}  // namespace QN::Qna
