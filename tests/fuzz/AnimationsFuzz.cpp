// libFuzzer harness: the input is "Data\Config\Animations.xml", from which
// the game takes the animation lengths while the display is not there; the
// lengths of a few named animations are asked. Seeds: the sample data's file.
#include "Main/GameModes/NullDisplay.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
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
    GD::SDisplayInitData init{};
    init.animationIds = animations.get();
    Framework::CNullDisplay display(init);
    for (uint32_t id = 0; id <= animations->GetCount(); ++id)
        QnFuzz::Check(display.GetAnimationLength(id) >= 0.0f);
    QN::CFileSystemMgr::DestroyInstance();
    return 0;
}
