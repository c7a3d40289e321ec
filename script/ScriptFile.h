#pragma once

#include <vector>

namespace EScr {

// Reads a whole script file through the file-system manager into `contents`.
// Answers false for a missing file; a read failure throws QN::CFileException
// (the stream is closed first).
bool ReadScriptFile(const char* path, std::vector<char>& contents);

}  // namespace EScr
