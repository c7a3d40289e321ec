#pragma once

#include "core/FileSystem.h"

#include <string>
#include <vector>

namespace QN {

// A folder whose files are handed out only as system handles (streamed sound
// and video): it lists nothing and opens no streams. Paths are joined to the
// root; a path with a ".." component or one that does not fit 511 characters
// is not found, so nothing outside the folder is reached.
class CDirectoryFileSystemSpecialOpenFileOnly : public IFileSystem {
public:
    explicit CDirectoryFileSystemSpecialOpenFileOnly(const char* root);

    void FindFiles(FileNameSet& out, const char* folder, uint32_t flags) override;
    // Answers only when a real-path buffer is given.
    void GetFileInfo(SFileInfo& out, const char* path, uint32_t flags, char* realPath) override;
    std::unique_ptr<IStream> OpenFile(const char* path, uint32_t mode) override;
    bool GetFileHandle(const char* path, Files::Handle& handle, uint32_t& size) override;

    // The root: "\" separators, ending in "\".
    const std::string& GetRoot() const { return m_root; }

protected:
    // Root + path in `out` (RealPathSize bytes); false for an empty path, a
    // ".." component or a result that does not fit.
    bool JoinPath(char* out, const char* path) const;

private:
    std::string m_root;
};

// A folder of loose files. An optional prefix filter (up to four folder
// prefixes such as "maps\user\") limits the paths that it answers.
class CDirectoryFileSystem : public CDirectoryFileSystemSpecialOpenFileOnly {
public:
    CDirectoryFileSystem(const char* root, const std::set<std::string>& prefixes);

    // With a filter, only folders below a prefix (compared byte for byte) are listed.
    void FindFiles(FileNameSet& out, const char* folder, uint32_t flags) override;
    void GetFileInfo(SFileInfo& out, const char* path, uint32_t flags, char* realPath) override;
    std::unique_ptr<IStream> OpenFile(const char* path, uint32_t mode) override;
    bool GetFileHandle(const char* path, Files::Handle& handle, uint32_t& size) override;

private:
    static constexpr size_t MaxPrefixes = 4;
    static constexpr size_t MaxPrefixLength = 27;

    // True when there is no filter or the path begins with a prefix, case ignored.
    bool PassesFilter(const char* path) const;
    // Root + path in `out` when the path passes the filter and JoinPath takes it.
    bool FilteredPath(char* out, const char* path) const;

    std::vector<std::string> m_prefixes;
};

}  // namespace QN
