#include "script/ScriptFile.h"

#include "core/Exception.h"

#include <cerrno>
#include <fstream>
#include <string>

namespace EScr {

// Reads straight from disk, with "\" read as "/", until scripts are read
// through the file-system manager.
bool ReadScriptFile(const char* path, std::vector<char>& contents) {
    std::string diskPath(path ? path : "");
    for (char& c : diskPath)
        if (c == '\\')
            c = '/';
    std::ifstream file(diskPath, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    std::streamoff size = file.tellg();
    if (size < 0)
        QN::ThrowFileException(1, path);
    file.seekg(0, std::ios::beg);
    contents.assign(static_cast<size_t>(size), '\0');
    if (size > 0 && !file.read(contents.data(), size))
        QN::ThrowFileException(1, path);
    return true;
}

}  // namespace EScr
