// libFuzzer harness: a user map folder (support/SmallMapFolder.h) in which one
// file is replaced by the input: its first byte picks the file (modulo the
// four), the rest is the file's bytes. The folder is mounted and listed as
// the map lists list user maps (reading its "Info.xml"), then loaded into a
// fresh world as a game loads a map; a map that loads is ticked. A malformed
// map must fail with the core library's exception, nothing else.
// Seeds: qn_fuzz_seeds writes every file of the folder and two hostile map
// data (cut short inside an entity; an entity given by a number no record has).
#include "Main/Maps/MapList.h"
#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "logic/engine/GameLogic.h"
#include "script/LuaState.h"
#include "support/FuzzSupport.h"
#include "support/ScriptLimits.h"
#include "support/SmallMapFolder.h"
#include "support/SmallWorldSave.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct CBase {
    QnFuzz::CSmallWorldTypes types;
    fs::path good = QnFuzz::ScratchFolder() / "good";
    fs::path tree = QnFuzz::ScratchFolder() / "tree";

    CBase() { QnFuzz::Check(QnFuzz::WriteSmallMapFolder(good)); }
};

CBase& Base() {
    static CBase base;
    return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    CBase& base = Base();
    const fs::path folder = base.tree / "maps" / "user" / "small";
    std::error_code ignored;
    fs::remove_all(base.tree, ignored);
    fs::create_directories(folder.parent_path());
    fs::copy(base.good, folder);
    std::ofstream(folder / QnFuzz::MapFolderFiles[data[0] % QnFuzz::MapFolderFileCount],
                  std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(base.tree.string().c_str(), false, {});
    GK3VTools::CMapEntries list;
    GK3VTools::CMapList::AddMapsFromFolder(list, "maps\\user", {}, false);

    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    QnFuzz::LimitScriptState(L);
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(base.types.Params(L));
    try {
        world->LoadMap("maps\\user\\small");
        for (int turn = 0; turn < 12; ++turn)
            world->Tick(nullptr);
    } catch (const QN::CException&) {
    }
    EGL::IGLEGameLogic::Release(world);
    EScr::CloseLuaState(L);
    QN::CFileSystemMgr::DestroyInstance();
    return 0;
}
