#pragma once

#include "core/QnaFormat.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writing ".qna" archives for the qna tool, the build and the tests. Errors
// throw std::runtime_error with a message for the user.
namespace QnaTool {

enum class Packing { Auto, StoreAll, PackAll };

struct SPackOptions {
    // Auto packs a file when that makes it smaller, but stores sound files
    // (".wav", ".ogg", ".flac", ".mp3"), which the game streams from the archive.
    Packing packing = Packing::Auto;
    bool protect = false;             // encipher the directory (protection mode 1)
    QN::Qna::Key key = QN::Qna::DefaultKey;
};

// One file or folder to write. Paths are relative, any case, "\" or "/".
struct SInputEntry {
    std::string path;
    bool isFolder = false;
    std::string data;
    uint64_t lastWriteTime = 0;  // Windows file time
};

// The archive bytes for the entries; folders that are only implied by a path are added.
std::vector<uint8_t> BuildArchive(std::vector<SInputEntry> entries, const SPackOptions& options);
// A packed block of the bytes: magic, block size, sizes, checksum, zlib data.
std::vector<uint8_t> MakePackedBlock(const std::string& data);

// Packs every file and folder below `folder` (its own name not included).
void PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                const SPackOptions& options);

}  // namespace QnaTool
