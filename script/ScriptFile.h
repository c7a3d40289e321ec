#pragma once

#include <vector>

namespace EScr {

// Reads a whole script file into `contents`. Answers false for a missing
// file; a read failure throws QN::CFileException.
bool ReadScriptFile(const char* path, std::vector<char>& contents);

}  // namespace EScr
