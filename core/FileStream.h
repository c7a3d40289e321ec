#pragma once

#include "core/Stream.h"
#include "platform/os/files/File.h"

#include <string>

namespace QN {

// A stream on a file of the operating system. Every failed system call throws
// QN::CFileException with the kind derived from the system error and the
// stream's name; with no file open every operation answers 0 or does nothing.
class CFileStream : public IStream {
public:
    CFileStream() = default;
    ~CFileStream() override;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // Closes what is open and opens `path` with an open mode (-1 means 0x113).
    // With the silent-miss bit, opening an existing file that is not there
    // answers false instead of throwing.
    bool Open(const char* path, uint32_t mode);
    void Close();
    bool IsOpen() const { return m_handle != Files::InvalidHandle; }

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return true; }
    // The path given to Open; null when closed.
    const char* GetName() const override;
    uint64_t GetFileTime() const override;
    uint32_t GetSize() const override;
    // Cuts or extends the file to `size` and leaves the file pointer there.
    void SetSize(uint32_t size) override;
    uint32_t GetPosition() const override;
    void SetPosition(uint32_t position) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Seek(int32_t offset, uint32_t origin) override;
    void Write(const void* buffer, uint32_t count) override;

private:
    // Throws CFileException for an errno value unless it is 0.
    void Check(int error) const;

    Files::Handle m_handle = Files::InvalidHandle;
    std::string m_name;
};

}  // namespace QN
