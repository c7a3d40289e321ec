/*
 * Reads a packed archive file: Open loads the directory and its hash table into memory, and
 * lookups then work on those blocks alone. FindEntry hashes the canonical path, probes the table
 * and has EntryAt decode the directory record; listing, file info and opening all start from it.
 * Entry data stays in the archive file until OpenFile or GetFileHandle asks for it. Offsets and
 * sizes from the file are checked against the loaded blocks or the file size before use.
 */
#include "core/QNArchiveFile.h"

#include "core/Exception.h"
#include "core/Hash.h"
#include "core/QNArchiveFileStream.h"

#include <cstring>

namespace QN {

namespace {

constexpr uint32_t MaxListedChildren = 8192;

// The canonical form of a path: lower case, "\" separators, one trailing "\"
// removed. False when nothing is left or it is longer than any stored path.
bool CanonicalPath(const char* path, std::string& out) {
    out = path ? path : "";
    for (char& c : out)
        c = PathChar(c);
    // Folders can be named with or without the trailing separator: "Data/Maps/" becomes
    // "data\maps". A lone separator leaves nothing and fails.
    if (!out.empty() && out.back() == '\\')
        out.pop_back();
    return !out.empty() && out.size() <= Qna::MaxPathLength;
}

// The unpacked bytes of a packed entry, named like a stored entry's stream,
// so that a reader's messages name the file.
class CPackedEntryStream : public CMemoryStream {
public:
    // The name is copied, so the stream does not depend on the caller's path text.
    explicit CPackedEntryStream(const char* name) : m_name(name ? name : "") {}
    const char* GetName() const override { return m_name.c_str(); }

private:
    std::string m_name;
};

}  // namespace

std::unique_ptr<CQNArchiveFile> CQNArchiveFile::Create() {
    return std::unique_ptr<CQNArchiveFile>(new CQNArchiveFile());
}

CQNArchiveFile::~CQNArchiveFile() {
    Close();
}

void CQNArchiveFile::Open(const char* path) {
    Close();
    m_file.Open(path, OpenMode::ReadExisting);
    m_path = path;
    bool valid = false;
    try {
        valid = ReadArchive();
    } catch (...) {
        // A read that fails halfway may have filled some members, so all are reset before the
        // exception goes on.
        Close();
        throw;
    }
    if (!valid) {
        Close();
        // The argument is used for the message because Close has already emptied m_path.
        throw CFileException(CFileException::KindInvalid, path);
    }
    m_file.SetPosition(0);
}

// Reads the blocks strictly in file order, each step starting where the last one stopped. A false
// return can leave members partly filled; Open then closes the archive.
bool CQNArchiveFile::ReadArchive() {
    uint8_t version[8];
    uint32_t skip = 0;
    if (!Qna::ReadHeader(m_file, Qna::TagFileHeader) || !Qna::ReadHeader(m_file, Qna::TagHeader)
        || m_file.Read(version, 8) != 8 || Qna::ReadU32(version) != Qna::FormatVersion)
        return false;
    uint32_t protection = Qna::ReadU32(version + 4) & Qna::ProtectionMask;
    // Only these two protection values are accepted; they decide below whether the directory is
    // read with the key.
    if (protection != Qna::ProtectionPlain && protection != Qna::ProtectionDirectory)
        return false;
    // The skipped length comes from the file, so it is held to the bytes that remain before the
    // position moves.
    if (!Qna::ReadHeader(m_file, Qna::TagSkip, &skip) || skip > BytesLeft(m_file))
        return false;
    m_file.SetPosition(m_file.GetPosition() + skip);
    if (!Qna::ReadHeader(m_file, Qna::TagDirectory) || !Qna::ReadHeader(m_file, Qna::TagEntries))
        return false;

    CMemoryStream directory;
    if (!Qna::ReadPackedBlock(m_file, protection == Qna::ProtectionDirectory ? &m_key : nullptr, directory)
        || directory.GetSize() < 4)
        return false;
    // The size must be taken before DetachBuffer, which resets it to zero.
    m_directorySize = directory.GetSize();
    m_directory = directory.DetachBuffer();

    uint32_t tableSize = 0;
    if (!Qna::ReadHeader(m_file, Qna::TagHashTable, &tableSize) || tableSize < 4 || tableSize > BytesLeft(m_file))
        return false;
    m_hashTable = std::make_unique_for_overwrite<uint8_t[]>(tableSize);
    if (m_file.Read(m_hashTable.get(), tableSize) != tableSize)
        return false;
    m_slotCount = Qna::ReadU32(m_hashTable.get());
    // Lookup wraps slot numbers with the mask m_slotCount - 1, which works only for a power of
    // two. Zero is refused separately, since it would pass the bit test.
    bool powerOfTwo = m_slotCount != 0 && (m_slotCount & (m_slotCount - 1)) == 0;
    // The table is a 4-byte count followed by 8 bytes a slot: 1024 slots need 8196 bytes. The sum
    // is 64-bit so that a huge count cannot wrap to a small size.
    return powerOfTwo && 4 + 8 * uint64_t(m_slotCount) <= tableSize;
}

void CQNArchiveFile::Close() {
    m_file.Close();
    m_path.clear();
    m_directory.reset();
    m_directorySize = 0;
    m_hashTable.reset();
    m_slotCount = 0;
}

bool CQNArchiveFile::EntryAt(int64_t offset, SEntry& entry) const {
    // The 64-bit offset serves both unsigned slot offsets and signed links: a link of -1 is
    // refused as negative, a slot offset of 4294967295 as past the end. At least one byte must
    // follow the header for the path.
    if (!m_directory || offset < 0 || offset + Qna::EntryHeaderSize >= EntriesSize())
        return false;
    const uint8_t* p = Entries() + offset;
    const char* path = reinterpret_cast<const char*>(p + Qna::EntryHeaderSize);
    size_t room = EntriesSize() - size_t(offset) - Qna::EntryHeaderSize;
    // The search stops at the end of the directory, so an unterminated path is refused and never
    // read beyond the block.
    const void* end = std::memchr(path, 0, room);
    if (!end)
        return false;
    entry.flags = Qna::ReadU32(p);
    entry.dataOffset = Qna::ReadU32(p + 4);
    entry.size = Qna::ReadU32(p + 8);
    entry.nameOffset = Qna::ReadU16(p + 14);
    entry.firstChild = int32_t(Qna::ReadU32(p + 16));
    entry.nextSibling = int32_t(Qna::ReadU32(p + 20));
    entry.lastWriteTime = Qna::ReadU64(p + 24);
    // The path points into the directory block and is valid only until Close or the next Open.
    entry.path = path;
    // Callers add the name offset to the path unchecked, so it must lie within the text; at the
    // terminator it gives an empty name.
    return entry.nameOffset <= static_cast<const char*>(end) - path;
}

// On a false return the entry may hold the fields of a record that was probed but did not match,
// so callers must not use it then.
bool CQNArchiveFile::FindEntry(const char* path, SEntry& entry) const {
    std::string canonical;
    if (!m_hashTable || !CanonicalPath(path, canonical))
        return false;
    const uint32_t hash = HashText(canonical.c_str());
    const uint32_t mask = m_slotCount - 1;
    uint32_t i = hash & mask;
    // Collisions move on to the next slot and wrap at the end: with 8 slots, hash 30 starts at
    // slot 6 and goes on to 7 and 0. The probe count ends the search in a table without an unused
    // slot.
    for (uint32_t probes = 0; probes < m_slotCount; ++probes, i = (i + 1) & mask) {
        const uint8_t* slot = HashSlot(i);
        uint32_t slotHash = Qna::ReadU32(slot);
        // Different paths can share a hash, so the stored path decides; the cheap hash test spares
        // most text comparisons.
        if (slotHash == hash && EntryAt(Qna::ReadU32(slot + 4), entry) && canonical == entry.path)
            return true;
        // A zero hash marks an unused slot, where the chain of collisions ends.
        if (slotHash == 0)
            return false;
    }
    return false;
}

void CQNArchiveFile::ForEachEntry(const std::function<void(const SEntry&)>& visit) const {
    // Entries are visited in slot order, not in folder order; records that fail the checks are
    // passed over.
    for (uint32_t i = 0; m_hashTable && i < m_slotCount; ++i) {
        const uint8_t* slot = HashSlot(i);
        SEntry entry;
        if (Qna::ReadU32(slot) != 0 && EntryAt(Qna::ReadU32(slot + 4), entry))
            visit(entry);
    }
}

void CQNArchiveFile::FindFiles(FileNameSet& out, const char* folder, uint32_t flags) {
    SEntry entry;
    if (!FindEntry(folder, entry) || !(entry.flags & Qna::EntryFolder))
        return;
    // The count bounds a walk whose links run in a circle.
    int32_t next = entry.firstChild;
    // The loop reuses one entry, so its sibling link is read after the body, also for entries that
    // the flags skip. A negative link fails in EntryAt and ends the list.
    for (uint32_t n = 0; n < MaxListedChildren && EntryAt(next, entry); ++n, next = entry.nextSibling) {
        bool isFolder = entry.flags & Qna::EntryFolder;
        if (isFolder ? (flags & FindNoFolders) : (flags & FindNoFiles))
            continue;
        // Only the last path component is listed: the name offset skips the folder part of the
        // stored path.
        out.insert(entry.path + entry.nameOffset);
    }
}

void CQNArchiveFile::GetFileInfo(SFileInfo& out, const char* path, uint32_t, char*) {
    out = SFileInfo();
    SEntry entry;
    if (!FindEntry(path, entry))
        return;
    out.lastWriteTime = entry.lastWriteTime;
    out.size = entry.size;
    out.exists = true;
    out.isFolder = entry.flags & Qna::EntryFolder;
}

std::unique_ptr<IStream> CQNArchiveFile::OpenFile(const char* path, uint32_t mode) {
    mode = OpenMode::Resolve(mode);
    SEntry entry;
    // A folder counts as a miss here. SilentMiss turns a miss into null, but does not quiet the
    // failures further down, which still throw.
    if (!FindEntry(path, entry) || (entry.flags & Qna::EntryFolder)) {
        if (mode & OpenMode::SilentMiss)
            return nullptr;
        throw CFileException(CFileException::KindUnspecified, "");
    }
    // Archive entries can only be opened as existing files for reading; other modes are refused.
    if (OpenMode::Creation(mode) != OpenMode::OpenExisting || (mode & OpenMode::Write))
        throw CFileException(CFileException::KindUnspecified, "");
    // Packed data is unpacked whole into a memory stream, so later reads and seeks need no access
    // to the archive file.
    if (entry.flags & Qna::EntryPacked) {
        auto stream = std::make_unique<CPackedEntryStream>(path);
        if (entry.dataOffset > m_file.GetSize())
            throw CFileException(CFileException::KindUnspecified, "");
        m_file.SetPosition(entry.dataOffset);
        // Entry data is read without the key, even when the directory was read with it.
        if (!Qna::ReadPackedBlock(m_file, nullptr, *stream))
            throw CFileException(CFileException::KindUnspecified, "");
        return stream;
    }
    // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits
    // and pass.
    if (uint64_t(entry.dataOffset) + entry.size > m_file.GetSize())
        throw CFileException(CFileException::KindUnspecified, "");  // data cut off
    return std::make_unique<CQNArchiveFileStream>(m_file, entry.dataOffset, entry.size, path,
                                                  entry.lastWriteTime);
}

bool CQNArchiveFile::GetFileHandle(const char* path, Files::Handle& handle, uint32_t& size) {
    handle = Files::InvalidHandle;
    size = 0;
    SEntry entry;
    // A raw handle on a packed entry would deliver its packed bytes, so such entries are refused
    // and must go through OpenFile.
    if (!FindEntry(path, entry) || (entry.flags & (Qna::EntryFolder | Qna::EntryPacked)))
        return false;
    int error = 0;
    // The archive is opened a second time, giving the caller a handle to own and close whose
    // position is independent of m_file.
    Files::Handle opened = Files::Open(m_path.c_str(), OpenMode::ReadExisting | OpenMode::SequentialScan, error);
    if (opened == Files::InvalidHandle)
        return false;
    uint64_t fileSize = 0;
    uint64_t position = 0;
    // The range is checked against the size seen through the new handle, which is then left at the
    // entry's first byte. The caller must stop after size bytes, because the file goes on beyond
    // the entry.
    if (Files::GetSize(opened, fileSize) != 0 || uint64_t(entry.dataOffset) + entry.size > fileSize
        || Files::Seek(opened, entry.dataOffset, 0, position) != 0) {
        Files::Close(opened);
        return false;
    }
    handle = opened;
    size = entry.size;
    return true;
}

}  // namespace QN
