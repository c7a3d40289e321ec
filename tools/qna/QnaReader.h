#pragma once

#include "core/QnaFormat.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Listing and extracting ".qna" archives for the qna tool and the tests.
// Errors throw std::runtime_error with a message for the user.
namespace QnaTool {

struct SListedEntry {
    std::string path;  // canonical
    bool isFolder = false;
    bool packed = false;
    uint32_t size = 0;
    uint64_t lastWriteTime = 0;
};

// The entries of an archive sorted by path.
std::vector<SListedEntry> ListArchive(const std::filesystem::path& archive, const QN::Qna::Key& key);
// Writes every entry below `folder`; a path that would leave the folder is an error.
void ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                    const QN::Qna::Key& key);

}  // namespace QnaTool
