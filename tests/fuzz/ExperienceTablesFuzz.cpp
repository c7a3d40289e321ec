// libFuzzer harness: the input is "Data\Config\ExperienceSword.xml", the
// first of the experience tables; the store loads them as the first unit
// needing them does (the others are missing, which ends the loading) and
// every level of the first class is looked up. Seeds: the sample data's tables.
#include "core/FileSystemMgr.h"
#include "logic/behaviours/battle/ExperienceStore.h"
#include "logic/behaviours/battle/ExperienceTable.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path tree = QnFuzz::ScratchFolder() / "tree";
    fs::create_directories(tree / "Data" / "Config");
    std::ofstream(tree / "Data" / "Config" / "ExperienceSword.xml", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(tree.string().c_str(), false, {});
    GGL::CExperienceStore store;
    store.EnsureLoaded();
    QnFuzz::Check(store.IsLoaded() && store.TableCount() <= 1);
    for (int32_t level = -1; level <= 16; ++level)
        store.GetLevel(0, level);
    QN::CFileSystemMgr::DestroyInstance();
    return 0;
}
