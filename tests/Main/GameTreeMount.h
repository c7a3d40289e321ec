#pragma once
// The game tree's data archive mounted in a file-system manager of its own,
// with the log in a temporary folder; destruction destroys the manager and
// closes the log.
#include "support/TempDir.h"

#include <filesystem>
#include <string>

namespace QNTest {

class CGameTreeMount {
public:
    CGameTreeMount();
    ~CGameTreeMount();
    CGameTreeMount(const CGameTreeMount&) = delete;
    CGameTreeMount& operator=(const CGameTreeMount&) = delete;

private:
    TempDir m_folder;
};

// A file of the data archive of the game tree in `gameFolder` (its "base\data.qna"),
// read through a file-system manager of its own; empty when it is not there.
std::string GameTreeFile(const std::filesystem::path& gameFolder, const char* path);

}  // namespace QNTest
