#pragma once
// The game tree's data archive mounted in a file-system manager of its own,
// with the log in a temporary folder; destruction destroys the manager and
// closes the log.
#include "support/TempDir.h"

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

}  // namespace QNTest
