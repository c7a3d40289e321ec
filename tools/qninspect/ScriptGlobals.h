#pragma once

#include <string>
#include <vector>

#include "ByteReader.h"

namespace QNInspect {

// One entry of a saved game's script globals ("LuaState.bin"): its key, its
// value as text and, for a table met for the first time, the table's entries.
struct SScriptGlobal {
    std::string key;
    std::string value;
    std::vector<SScriptGlobal> entries;
};

// Reads script globals from the reader's position to its end: a run of
// fields, each a u32 length and that many bytes; an entry is a type field,
// the value and the key. Throws (Damaged) where the data does not follow
// that form; work and nesting are bounded by the bytes present.
std::vector<SScriptGlobal> ReadScriptGlobals(CByteReader& reader);

}  // namespace QNInspect
