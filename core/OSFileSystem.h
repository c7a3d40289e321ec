#pragma once

#include "core/FileSystem.h"

namespace QN {

// The operating system's files: every path goes to the system unchanged (the
// files layer reads "\" as "/" and ignores case where needed). Listed names
// are lower-cased. One instance, made on first use.
class COSFileSystem : public IFileSystem {
public:
    static COSFileSystem& Instance();

    void FindFiles(FileNameSet& out, const char* folder, uint32_t flags) override;
    // The real path is the path itself; the flags are not used.
    void GetFileInfo(SFileInfo& out, const char* path, uint32_t flags, char* realPath) override;
    std::unique_ptr<IStream> OpenFile(const char* path, uint32_t mode) override;
    bool GetFileHandle(const char* path, Files::Handle& handle, uint32_t& size) override;
};

}  // namespace QN
