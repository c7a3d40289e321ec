#pragma once

#include "Main/GDB.h"

// Reading and writing "GDB.bin": the root list written as one structure named
// "Data" by a self-describing binary object stream with objects inline. The
// file has no header of its own.
namespace GDB {

// Reads the file into `root`: its entries go in under the names `root` does
// not hold yet; an entry `root` holds stays as it is (so a second load keeps
// what was set since the first). A missing file leaves `root` as it is and
// answers true. A file that cannot be read or is damaged logs the stream's
// reason and one line naming it ("GDB: \"<path>\" is damaged; ..."), leaves
// `root` as it was, and answers false. The work is bounded by the file's size
// whatever it holds, so no options file can stall the start. The entries
// taken belong to `root`. Nothing throws.
bool LoadFile(CList& root, const char* path);
// Writes `root` into the file, created or truncated. A failure logs one line
// naming the file and answers false. Nothing throws.
bool SaveFile(const CList& root, const char* path);

}  // namespace GDB
