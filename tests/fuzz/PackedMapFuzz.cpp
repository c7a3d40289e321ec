// libFuzzer harness: the input is a packed map ("<name>.q7x") in the user
// map folder, listed as the map lists list it: the archive is opened, then
// its "Maps\ExternalMap\Info.xml" read; a damaged map is left out.
// Seeds: archives made by qn_fuzz_seeds with the archive writer.
#include "Main/Maps/MapList.h"
#include "core/FileSystemMgr.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path tree = QnFuzz::ScratchFolder() / "tree";
    std::error_code ignored;
    fs::remove_all(tree, ignored);
    fs::create_directories(tree / "maps" / "user");
    std::ofstream(tree / "maps" / "user" / "Packed.q7x", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(tree.string().c_str(), false, {});
    GK3VTools::CMapEntries list;
    if (GK3VTools::CMapList::AddMapsFromFolder(list, "maps\\user", {}, false))
        QnFuzz::Check(list.size() == 1 && list[0].packed);
    QN::CFileSystemMgr::DestroyInstance();
    return 0;
}
