/*
 * Packs name and content pairs into an archive in memory, in the order given and with default
 * options, then stores it in the temporary tree.
 */
#include "Main/ArchiveFiles.h"

#include "support/TempDir.h"
#include "tools/qna/QnaWriter.h"

#include <cstdint>

namespace QNTest {

void WriteArchive(const TempDir& tree, const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<QnaTool::SInputEntry> entries;
    for (const auto& [name, data] : files) {
        QnaTool::SInputEntry entry;
        entry.path = name;
        entry.data = data;
        entries.push_back(entry);
    }
    const std::vector<uint8_t> bytes = QnaTool::BuildArchive(entries, QnaTool::SPackOptions());
    // Built from a range, the string keeps zero bytes.
    tree.WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace QNTest
