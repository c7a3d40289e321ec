#include "script/ScriptFile.h"

#include "core/FileStreamEx.h"

namespace EScr {

namespace {

// Read an existing file, others may read it; a missing file is no error.
constexpr uint32_t ScriptOpenMode = 0x10113;

}  // namespace

bool ReadScriptFile(const char* path, std::vector<char>& contents) {
    QN::CFileStreamEx stream;
    if (!stream.Open(path, ScriptOpenMode))
        return false;
    uint32_t size = stream.GetSize();
    contents.assign(size, '\0');
    if (size > 0)
        contents.resize(stream.Read(contents.data(), size));
    return true;
}

}  // namespace EScr
