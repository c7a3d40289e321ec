/*
 * Loads a whole file into a byte vector with a single read.
 */
#include "script/ScriptFile.h"

#include "core/FileStreamEx.h"

namespace EScr {

bool ReadScriptFile(const char* path, std::vector<char>& contents) {
    QN::CFileStreamEx stream;
    if (!stream.Open(path, QN::OpenMode::ReadExistingSilent))
        return false;
    uint32_t size = stream.GetSize();
    contents.assign(size, '\0');
    // A short read cuts off the zero-filled tail; an empty file still answers true.
    if (size > 0)
        contents.resize(stream.Read(contents.data(), size));
    return true;
}

}  // namespace EScr
