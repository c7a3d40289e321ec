// libFuzzer harness: the input is "Data\Config\AmbientSounds.xml", read as
// entering a game reads it: each "AmbientSound" element's type name enters
// the published ambient sound table. Seeds: the sample data's file.
#include "Main/GameModes/GameEnvironment.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path tree = QnFuzz::ScratchFolder() / "tree";
    fs::create_directories(tree / "Data" / "Config");
    std::ofstream(tree / "Data" / "Config" / "AmbientSounds.xml", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(tree.string().c_str(), false, {});
    QN::TReleasePtr<QN::CIDManagerEx> types(QN::CIDManagerEx::Create());
    EGL::SetIDTable(EGL::EIDTable::AmbientSounds, types.get());
    Framework::CGameEnvironment::LoadAmbientSoundTypes();
    for (uint32_t id = 1; id < types->GetCount(); ++id)
        if (const char* name = types->GetNameByID(id))
            QnFuzz::Check(types->GetIDByName(name) == id);
    EGL::SetIDTable(EGL::EIDTable::AmbientSounds, nullptr);
    QN::CFileSystemMgr::DestroyInstance();
    return 0;
}
