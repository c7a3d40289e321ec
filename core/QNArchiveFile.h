#pragma once

#include "core/FileStream.h"
#include "core/FileSystem.h"
#include "core/QnaFormat.h"

#include <functional>
#include <memory>
#include <string>

namespace QN {

// A packed archive (".qna", ".q7x") read as a file system. The directory and
// the hash table stay in memory; stored files are read straight from the
// archive file, packed files are inflated whole into a memory stream. Every
// offset, link and name of the directory is checked before use, so a damaged
// archive finds nothing or fails the one file. The archive must outlive the
// streams it hands out. Nothing here writes archives.
class CQNArchiveFile : public IArchiveFile {
public:
    // One directory entry, as the directory holds it.
    struct SEntry {
        uint32_t flags = 0;  // Qna::EntryFolder, Qna::EntryPacked
        uint32_t dataOffset = 0;
        uint32_t size = 0;
        uint16_t nameOffset = 0;
        int32_t firstChild = -1;
        int32_t nextSibling = -1;
        uint64_t lastWriteTime = 0;
        const char* path = nullptr;  // inside the directory, valid while the archive is open
    };

    static std::unique_ptr<CQNArchiveFile> Create();
    ~CQNArchiveFile() override;

    // Reads the archive; throws QN::CFileException of kind 3 naming it when it
    // is not a valid archive (a missing file throws from the file stream).
    void Open(const char* path) override;
    void Close() override;
    // The key of a protected directory; Qna::DefaultKey unless set before Open.
    void SetProtectionKey(const Qna::Key& key) { m_key = key; }

    // Lists the children of a folder (at most 8,192); the top cannot be listed.
    void FindFiles(FileNameSet& out, const char* folder, uint32_t flags) override;
    // The real path is not written.
    void GetFileInfo(SFileInfo& out, const char* path, uint32_t flags, char* realPath) override;
    // Only reading an existing file is allowed. A missing path is null with the
    // silent-miss bit; missing, a wrong mode or a damaged packed file otherwise
    // throw QN::CFileException of kind 0 with an empty name.
    std::unique_ptr<IStream> OpenFile(const char* path, uint32_t mode) override;
    // Only for stored files.
    bool GetFileHandle(const char* path, Files::Handle& handle, uint32_t& size) override;

    // Looks a path up in any case and with either separator; false when missing.
    bool FindEntry(const char* path, SEntry& entry) const;
    // Calls `visit` for every entry that the hash table names, in slot order.
    void ForEachEntry(const std::function<void(const SEntry&)>& visit) const;

private:
    CQNArchiveFile() = default;

    // The headers, the directory and the hash table; false on any mismatch.
    bool ReadArchive();
    // The entry at an entry offset, false when it does not lie wholly inside the directory.
    bool EntryAt(int64_t offset, SEntry& entry) const;
    const uint8_t* Entries() const { return m_directory.get() + 4; }
    uint32_t EntriesSize() const { return m_directorySize - 4; }
    // Slot i of the hash table: {path hash, entry offset}.
    const uint8_t* HashSlot(uint32_t i) const { return m_hashTable.get() + 4 + 8 * size_t(i); }

    CFileStream m_file;
    std::string m_path;
    Qna::Key m_key = Qna::DefaultKey;
    std::unique_ptr<uint8_t[]> m_directory;
    uint32_t m_directorySize = 0;
    std::unique_ptr<uint8_t[]> m_hashTable;
    uint32_t m_slotCount = 0;
};

}  // namespace QN
