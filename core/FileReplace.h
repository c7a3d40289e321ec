#pragma once

namespace QN {

// Puts the file at `from` in the place of `to` in one step (both in one
// folder), replacing an existing `to`; paths as the files layer reads them.
// Throws QN::CFileException naming `to` when that fails; `to` is then unchanged.
void ReplaceFile(const char* from, const char* to);

}  // namespace QN
