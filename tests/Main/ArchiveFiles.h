#pragma once

#include <string>
#include <utility>
#include <vector>

namespace QNTest {

class TempDir;

// Writes a data archive of the given (path, contents) files at path within tree.
void WriteArchive(const TempDir& tree, const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace QNTest
