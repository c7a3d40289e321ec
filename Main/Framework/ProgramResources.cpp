/*
 * Turns a resource number into a cursor: the number gives a file path, the file is read whole into
 * memory, parsed as a cursor image and handed to Win32 as two masks. A file that cannot be read or
 * parsed is logged and gives null.
 */
#include "Main/Framework/ProgramResources.h"

#include <cstdio>
#include <vector>

#include "Main/Framework/CursorImage.h"
#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/Log.h"
#include "core/StreamOpenMode.h"

namespace Framework {
namespace {

// A cursor image is a few kilobytes; a bigger file is not one.
constexpr uint32_t MaxCursorFileBytes = 16 * 1024;

// Reports exceptions as false, like other failures. The size is checked before the buffer grows,
// and a short read counts as a failure.
bool ReadFile(const char* path, std::vector<char>& bytes) {
    try {
        QN::CFileStreamEx stream;
        if (!stream.Open(path, QN::OpenMode::ReadExistingSilent))
            return false;
        const uint32_t size = stream.GetSize();
        if (size > MaxCursorFileBytes)
            return false;
        bytes.resize(size);
        return stream.Read(bytes.data(), size) == size;
    } catch (const QN::CException&) {
        return false;
    }
}

}  // namespace

Win32::HCURSOR CProgramResources::LoadCursor(int resourceId) {
    char path[64];
    std::snprintf(path, sizeof path, "Data\\Cursors\\%d.txt", resourceId);
    std::vector<char> bytes;
    CCursorImage image;
    if (!ReadFile(path, bytes) || !ReadCursorImage(bytes.data(), bytes.size(), image)) {
        QN::Log("The cursor \"%s\" is missing or damaged.\n", path);
        return nullptr;
    }
    return Win32::CreateCursor(image.hotX, image.hotY, image.width, image.height, image.andMask.data(),
                               image.xorMask.data());
}

}  // namespace Framework
