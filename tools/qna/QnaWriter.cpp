/*
 * Builds an archive image in memory from a list of entries, or from a folder that PackFolder reads
 * first. Paths are normalised into one sorted map of nodes, and the later passes walk that map in
 * the same order; this is what makes the computed offsets match the bytes BuildArchive finally
 * appends. File data must be prepared before the directory is written, because the directory holds
 * data offsets, and LayOutDirectory must run before the hash table, which holds entry offsets. The
 * result is the head, the directory block, the hash table and then the file data.
 */
#include "tools/qna/QnaWriter.h"

#include "core/Hash.h"
#include "platform/os/files/File.h"

#include <cctype>
#include <fstream>
#include <map>
#include <stdexcept>
#include <zlib.h>

namespace QnaTool {

namespace {

using QN::Qna::WriteU32;

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    WriteU32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Low byte first: 0x1234 is appended as 0x34, 0x12.
void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Appends eight bytes; BuildArchive counts on that when it tells DirectoryBlock how much follows
// the block.
void PutTag(std::vector<uint8_t>& out, uint32_t tag, uint32_t value) {
    PutU32(out, tag);
    PutU32(out, value);
}

// "/Data//Maps/" becomes "data\maps". Only A to Z are folded, by arithmetic, so the locale has no
// influence and other bytes pass unchanged. The result can be empty, which CollectNodes refuses.
std::string Canonical(const std::string& path) {
    std::string text;
    for (char c : path) {
        if (c == '/')
            c = '\\';
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c == '\\' && (text.empty() || text.back() == '\\'))
            continue;  // no leading or doubled separators
        text += c;
    }
    while (!text.empty() && text.back() == '\\')
        text.pop_back();
    return text;
}

// "a\b\c" gives "a\b"; a top-level name gives the empty string, which stands for the root.
std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// compressBound gives the worst-case size, so the buffer suffices for one call; compress2 then
// puts the real length into `length`, and the rest is cut off.
std::string Deflate(const std::string& data) {
    uLongf length = compressBound(uLong(data.size()));
    std::string packed(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length,
                  reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib could not pack the data");
    packed.resize(length);
    return packed;
}

// `blockSize` counts what follows the first two words: the three other header words, the packed
// bytes and any zero padding. The block is thus 8 + blockSize bytes long. blockSize must have room
// for the header words and the packed bytes, or the final resize would cut data off.
std::vector<uint8_t> BlockFromPacked(const std::string& packed, uint32_t unpackedSize, uint32_t blockSize) {
    std::vector<uint8_t> block;
    PutU32(block, QN::Qna::BlockMagic);
    PutU32(block, blockSize);
    PutU32(block, uint32_t(packed.size()));
    PutU32(block, unpackedSize);
    // Covers the packed bytes without padding, and is taken before BuildArchive enciphers them, so
    // it describes the deciphered data.
    PutU32(block, QN::Qna::Checksum(reinterpret_cast<const uint8_t*>(packed.data()), packed.size()));
    block.insert(block.end(), packed.begin(), packed.end());
    block.resize(8 + size_t(blockSize), 0);
    return block;
}

// A block just large enough for the packed bytes.
std::vector<uint8_t> FittedBlock(const std::string& packed, uint32_t unpackedSize) {
    return BlockFromPacked(packed, unpackedSize, uint32_t(QN::Qna::BlockHeaderSize + packed.size()));
}

struct SNode {
    SInputEntry input;
    // Counted in bytes from the first entry, that is, from behind the directory's leading count
    // word. The two links below use the same measure, with -1 for none.
    uint32_t entryOffset = 0;
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
    std::vector<uint8_t> data;  // stored bytes or a packed block
    bool packed = false;
};

// Sorted, canonical entries with every implied folder.
std::map<std::string, SNode> CollectNodes(std::vector<SInputEntry>& entries) {
    std::map<std::string, SNode> nodes;
    for (SInputEntry& entry : entries) {
        std::string path = Canonical(entry.path);
        // The length limit applies to the canonical path, the form that is written out.
        if (path.empty() || path.size() > QN::Qna::MaxPathLength)
            throw std::runtime_error("unusable path in archive: \"" + entry.path + "\"");
        if (nodes.count(path))
            throw std::runtime_error("two entries differ only in case or separators: \"" + entry.path + "\"");
        entry.path = path;
        // The path is replaced only after the checks, so their messages quote the caller's
        // spelling. The entry is moved from, which leaves the caller's vector with hollow
        // elements.
        nodes[path].input = std::move(entry);
    }
    // Parents are gathered first and added afterwards, so the walk sees just the given entries.
    // "a\b\c.txt" contributes "a\b" and "a"; repeats are harmless, since the next loop finds the
    // node already there.
    std::vector<std::string> implied;
    for (auto& [path, node] : nodes)
        for (std::string parent = ParentOf(path); !parent.empty(); parent = ParentOf(parent))
            implied.push_back(parent);
    for (const std::string& folder : implied) {
        SNode& node = nodes[folder];
        // An empty path marks a node that operator[] has just created, because empty paths were
        // refused above.
        if (node.input.path.empty()) {
            node.input.path = folder;
            node.input.isFolder = true;
        } else if (!node.input.isFolder) {
            throw std::runtime_error("\"" + folder + "\" is both a file and a folder");
        }
    }
    return nodes;
}

// Music and speech are streamed from the archive through its file handle,
// which reaches only stored files.
bool IsStreamedSound(const std::string& path) {
    // The dot must belong to the last path component: "music.ogg\readme" has no extension.
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find_first_of("\\/", dot) != std::string::npos)
        return false;
    std::string extension = path.substr(dot);
    // The cast matters: std::tolower is undefined for the negative values a plain char can hold.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".wav" || extension == ".ogg" || extension == ".flac" || extension == ".mp3";
}

// Fills `data` with the bytes to be written and sets `packed`. The original input.data stays in
// place, because DirectoryBytes records its size as the entry's size.
void PrepareData(SNode& node, Packing packing) {
    const std::string& data = node.input.data;
    if (node.input.isFolder)
        return;
    // The limit is 0x7FFFFFFF bytes, one byte short of 2 GiB.
    if (data.size() > 0xFFFFFFFFu / 2)
        throw std::runtime_error("file too large for an archive: \"" + node.input.path + "\"");
    if (packing != Packing::StoreAll && !(packing == Packing::Auto && IsStreamedSound(node.input.path))) {
        std::string packed = Deflate(data);
        // Compares the whole block, its leading 8 bytes and header included, with the plain data.
        // An empty file is therefore stored under Auto, while PackAll makes a block even of that.
        bool smaller = 8 + QN::Qna::BlockHeaderSize + packed.size() < data.size();
        if (packing == Packing::PackAll || smaller) {
            node.data = FittedBlock(packed, uint32_t(data.size()));
            node.packed = true;
            return;
        }
    }
    node.data.assign(data.begin(), data.end());
}

// Links children and siblings; answers the directory's size.
uint32_t LayOutDirectory(std::map<std::string, SNode>& nodes) {
    uint32_t offset = 0;
    for (auto& [path, node] : nodes) {
        node.entryOffset = offset;
        // Header, path and closing zero. This sum must agree with what DirectoryBytes writes for
        // an entry, or the links and the hash table would point to the wrong places.
        offset += QN::Qna::EntryHeaderSize + uint32_t(path.size()) + 1;
    }
    // Sorted order puts every folder's children in name order; link them backwards.
    std::map<std::string, int32_t> firstChildOf;
    // For "a", "a\x" and "a\y" the walk meets "a\y" first: it gets no sibling and becomes the
    // first child of "a". Then "a\x" gets "a\y" as its sibling and takes over as first child.
    // Top-level entries are chained in the same way under the empty parent.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        SNode& node = it->second;
        std::string parent = ParentOf(it->first);
        auto first = firstChildOf.find(parent);
        node.nextSibling = first == firstChildOf.end() ? -1 : first->second;
        firstChildOf[parent] = int32_t(node.entryOffset);
    }
    for (auto& [path, node] : nodes) {
        // Done in a pass of its own, when the first children are final. A folder without children
        // keeps -1.
        auto first = firstChildOf.find(path);
        if (node.input.isFolder && first != firstChildOf.end())
            node.firstChild = first->second;
    }
    return offset;
}

// `dataStart` is the archive offset of the first file's data. It changes the values written but
// not the number of bytes, which is why DirectoryBlock can call this repeatedly with one
// directorySize.
std::string DirectoryBytes(const std::map<std::string, SNode>& nodes, uint32_t dataStart) {
    std::vector<uint8_t> out;
    PutU32(out, uint32_t(nodes.size()));
    uint32_t dataOffset = dataStart;
    for (const auto& [path, node] : nodes) {
        uint32_t flags = (node.input.isFolder ? QN::Qna::EntryFolder : 0) | (node.packed ? QN::Qna::EntryPacked : 0);
        size_t slash = path.rfind('\\');
        PutU32(out, flags);
        PutU32(out, node.input.isFolder ? 0 : dataOffset);
        PutU32(out, node.input.isFolder ? 0 : uint32_t(node.input.data.size()));
        PutU16(out, 0);
        // Where the last path component starts: 2 for "a\b.txt", 0 for a top-level name.
        PutU16(out, uint16_t(slash == std::string::npos ? 0 : slash + 1));
        // -1 is written as 0xFFFFFFFF.
        PutU32(out, uint32_t(node.firstChild));
        PutU32(out, uint32_t(node.nextSibling));
        PutU32(out, uint32_t(node.input.lastWriteTime));
        PutU32(out, uint32_t(node.input.lastWriteTime >> 32));
        out.insert(out.end(), path.begin(), path.end());
        out.push_back(0);
        // Advances by the bytes really stored, packed or not, whereas the size field above holds
        // the unpacked size. Folders have no data and add nothing.
        dataOffset += uint32_t(node.data.size());
    }
    return std::string(out.begin(), out.end());
}

// Open addressing with linear probing. A slot is two words, the path's hash and the entry's
// offset, and a zero hash word marks it as free.
std::vector<uint8_t> HashTable(const std::map<std::string, SNode>& nodes) {
    // A power of two, so that masking can replace the modulo: three nodes need at least 6 slots
    // and get 8.
    uint32_t slots = 1;
    while (slots < 2 * nodes.size())  // at least one slot stays empty
        slots *= 2;
    std::vector<uint32_t> table(2 * size_t(slots), 0);
    for (const auto& [path, node] : nodes) {
        uint32_t hash = QN::HashText(path.c_str());
        uint32_t i = hash & (slots - 1);
        // Steps to the next slot on a collision and wraps at the end. It finishes because at most
        // half of the slots are ever taken.
        while (table[2 * size_t(i)] != 0)
            i = (i + 1) & (slots - 1);
        table[2 * size_t(i)] = hash;
        table[2 * size_t(i) + 1] = node.entryOffset;
    }
    std::vector<uint8_t> out;
    PutU32(out, slots);
    for (uint32_t value : table)
        PutU32(out, value);
    return out;
}

// The packed directory block, to stand between `before` and `after` bytes.
// The directory names the data offsets, which lie behind the block: reserve
// room for it and grow the room until the packed directory fits.
std::vector<uint8_t> DirectoryBlock(const std::map<std::string, SNode>& nodes, uint32_t directorySize, size_t before,
                                    size_t after) {
    // A first guess of half the worst case plus some slack; the loop corrects it when it is too
    // small.
    uint32_t reserved = uint32_t(QN::Qna::BlockHeaderSize + compressBound(directorySize) / 2 + 64);
    for (;;) {
        // The 8 is for the block's magic and size words, which `reserved` does not count.
        uint32_t dataStart = uint32_t(before + 8 + reserved + after);
        std::string packed = Deflate(DirectoryBytes(nodes, dataStart));
        // Room left over becomes zero padding, so the data starts exactly where the directory
        // says.
        if (QN::Qna::BlockHeaderSize + packed.size() <= reserved)
            return BlockFromPacked(packed, directorySize, reserved);
        // A larger reserve changes the offsets, and with them the packed size, so some spare room
        // is added: 1600 packed bytes get 100 + 64 more than they need.
        reserved = uint32_t(QN::Qna::BlockHeaderSize + packed.size() + packed.size() / 16 + 64);
    }
}

}  // namespace

// The same layout as a packed file inside an archive, without padding.
std::vector<uint8_t> MakePackedBlock(const std::string& data) {
    return FittedBlock(Deflate(data), uint32_t(data.size()));
}

std::vector<uint8_t> BuildArchive(std::vector<SInputEntry> entries, const SPackOptions& options) {
    std::map<std::string, SNode> nodes = CollectNodes(entries);
    // Must come before DirectoryBlock, which adds up the prepared sizes.
    for (auto& [path, node] : nodes)
        PrepareData(node, options.packing);
    // The 4 is the entry count in front of the entries.
    uint32_t directorySize = 4 + LayOutDirectory(nodes);
    std::vector<uint8_t> table = HashTable(nodes);

    std::vector<uint8_t> head;
    PutTag(head, QN::Qna::TagFileHeader, 0);
    PutTag(head, QN::Qna::TagHeader, 0);
    PutU32(head, QN::Qna::FormatVersion);
    PutU32(head, options.protect ? QN::Qna::ProtectionDirectory : QN::Qna::ProtectionPlain);
    PutTag(head, QN::Qna::TagSkip, 0);
    PutTag(head, QN::Qna::TagDirectory, 0);
    // Stands last because the directory block follows directly. Tags added to the head must go in
    // before DirectoryBlock is called, as head.size() enters the data offsets.
    PutTag(head, QN::Qna::TagEntries, 0);

    std::vector<uint8_t> block = DirectoryBlock(nodes, directorySize, head.size(), 8 + table.size());
    // Only the packed bytes and their padding are enciphered, in place and without a change of
    // length. The block's magic, sizes and checksum remain readable.
    if (options.protect)
        QN::Qna::Encipher(block.data() + 8 + QN::Qna::BlockHeaderSize, block.size() - 8 - QN::Qna::BlockHeaderSize,
                          options.key);

    std::vector<uint8_t> out = std::move(head);
    out.insert(out.end(), block.begin(), block.end());
    PutTag(out, QN::Qna::TagHashTable, uint32_t(table.size()));
    out.insert(out.end(), table.begin(), table.end());
    // The same order in which DirectoryBytes counted the offsets.
    for (const auto& [path, node] : nodes) {
        out.insert(out.end(), node.data.begin(), node.data.end());
        // Offsets are 32 bits wide and would have wrapped in the directory; checking after each
        // node stops before such an archive is returned.
        if (out.size() > 0xFFFFFFFFu)
            throw std::runtime_error("archive larger than 4 GB");
    }
    return out;
}

void PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                const SPackOptions& options) {
    if (!std::filesystem::is_directory(folder))
        throw std::runtime_error("not a folder: " + folder.string());
    std::vector<SInputEntry> entries;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        // Skips things such as sockets and devices. is_directory follows links but the iterator by
        // default does not enter them, so a link to a folder yields a folder entry without
        // contents.
        if (!item.is_directory() && !item.is_regular_file())
            continue;
        SInputEntry entry;
        // By name: relative() would resolve a link to where it points, outside the folder.
        entry.path = item.path().lexically_relative(folder).generic_string();
        entry.isFolder = item.is_directory();
        Files::EntryInfo info;
        // When the lookup fails the time stays 0 and packing goes on.
        if (Files::GetInfo(item.path().c_str(), info))
            entry.lastWriteTime = info.lastWriteTime;
        if (!entry.isFolder) {
            std::ifstream in(item.path(), std::ios::binary);
            entry.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // A file that could not be opened has its fail bit set, and the whole run stops
            // instead of packing it as empty.
            if (!in.good() && !in.eof())
                throw std::runtime_error("cannot read " + item.path().string());
        }
        entries.push_back(std::move(entry));
    }
    std::vector<uint8_t> bytes = BuildArchive(std::move(entries), options);
    // Opened only when the image is complete, so an error while collecting or packing leaves an
    // existing archive untouched.
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + archive.string());
}

}  // namespace QnaTool
