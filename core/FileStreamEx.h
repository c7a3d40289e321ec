#pragma once

#include "core/Stream.h"

#include <memory>

namespace QN {

// A stream on a data path opened through the file-system manager (made when
// there is none yet); it forwards to whatever stream the manager gave. With
// nothing open it answers false, null or 0 and ignores changes.
class CFileStreamEx : public IStream {
public:
    CFileStreamEx() = default;
    ~CFileStreamEx() override = default;
    CFileStreamEx(const CFileStreamEx&) = delete;
    CFileStreamEx& operator=(const CFileStreamEx&) = delete;

    // Releases the held stream and opens `path` (mode -1 means 0x113). False
    // for a missing file with the silent-miss bit; otherwise a failure throws.
    bool Open(const char* path, uint32_t mode);
    // The mode as its creation, access and sharing words, ORed.
    bool Open(const char* path, uint32_t creation, uint32_t access, uint32_t sharing);
    void Close() { m_stream.reset(); }
    bool IsOpen() const { return m_stream != nullptr; }

    bool CanRead() const override { return m_stream && m_stream->CanRead(); }
    bool CanSeek() const override { return m_stream && m_stream->CanSeek(); }
    bool CanWrite() const override { return m_stream && m_stream->CanWrite(); }
    const char* GetName() const override { return m_stream ? m_stream->GetName() : nullptr; }
    uint64_t GetFileTime() const override { return m_stream ? m_stream->GetFileTime() : 0; }
    uint32_t GetSize() const override { return m_stream ? m_stream->GetSize() : 0; }
    void SetSize(uint32_t size) override;
    uint32_t GetPosition() const override { return m_stream ? m_stream->GetPosition() : 0; }
    void SetPosition(uint32_t position) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Seek(int32_t offset, uint32_t origin) override;
    void Write(const void* buffer, uint32_t count) override;

private:
    std::unique_ptr<IStream> m_stream;
};

}  // namespace QN
