#pragma once

#include "core/FileStream.h"

#include <string>

namespace QN {

// A read-only stream over a file stored in an archive: a window of the
// archive's file stream, which it borrows and repositions on every read (so
// several of them can be read in turn). SetSize and Write throw
// QN::CFileException of kind 0.
class CQNArchiveFileStream : public IStream {
public:
    static constexpr uint32_t StreamId = 0x0ED841AD;

    CQNArchiveFileStream(CFileStream& archive, uint32_t dataOffset, uint32_t size, const char* name,
                         uint64_t lastWriteTime);

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return false; }
    const char* GetName() const override { return m_name.c_str(); }
    uint64_t GetFileTime() const override { return m_lastWriteTime; }
    uint32_t GetSize() const override { return m_size; }
    void SetSize(uint32_t size) override;
    uint32_t GetPosition() const override { return m_position; }
    void SetPosition(uint32_t position) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Seek(int32_t offset, uint32_t origin) override;
    void Write(const void* buffer, uint32_t count) override;
    // Tells an archive stream apart from other streams.
    virtual uint32_t GetStreamId() const { return StreamId; }

private:
    CFileStream& m_archive;
    uint32_t m_dataOffset;
    uint32_t m_size;
    std::string m_name;
    uint64_t m_lastWriteTime;
    uint32_t m_position = 0;
};

}  // namespace QN
