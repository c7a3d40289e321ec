// libFuzzer harness: the input is "Data\Config\Animations.xml", from which
// the game display takes the animation lengths until its resource manager
// answers them; the lengths of a few named animations are asked. Seeds: the
// sample data's file.
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "display/AnimationLengths.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path tree = QnFuzz::ScratchFolder() / "tree";
    fs::create_directories(tree / "Data" / "Config");
    std::ofstream(tree / "Data" / "Config" / "Animations.xml", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(tree.string().c_str(), false, {});
    QN::TReleasePtr<QN::CIDManagerEx> animations(QN::CIDManagerEx::Create());
    for (const char* name : {"PU_Traveller_Walk", "PU_Serf_Idle", "XD_Beacon_Burn", "PU_Soldier_Idle1"})
        animations->AddID(name, 0);
    ED::CAnimationLengths lengths(animations.get());
    for (uint32_t id = 0; id <= animations->GetCount(); ++id)
        QnFuzz::Check(lengths.GetSeconds(id) >= 0.0f);
    QN::CFileSystemMgr::DestroyInstance();
    return 0;
}
