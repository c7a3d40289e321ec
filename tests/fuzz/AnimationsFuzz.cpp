// libFuzzer harness: the input is an ".anm" file, from whose header the game
// display takes an animation's length; a few named animations are asked,
// one of them this file. Seeds: animations of the engine's writer.
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "display/AnimationLengths.h"
#include "support/FuzzSupport.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path tree = QnFuzz::ScratchFolder() / "tree";
    const fs::path folder = tree / "Data" / "Graphics" / "Animations";
    fs::create_directories(folder);
    std::ofstream(folder / "PU_Serf_Walk.anm", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    QN::CFileSystemMgr::DestroyInstance();
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(tree.string().c_str(), false, {});
    QN::TReleasePtr<QN::CIDManagerEx> animations(QN::CIDManagerEx::Create());
    for (const char* name : {"PU_Traveller_Walk", "PU_Serf_Walk", "XD_Beacon_Burn"})
        animations->AddID(name, 0);
    ED::CAnimationLengths lengths(animations.get());
    for (uint32_t id = 0; id <= animations->GetCount(); ++id) {
        const float seconds = lengths.GetSeconds(id);
        QnFuzz::Check(seconds == 0.0f || (std::isfinite(seconds) && seconds > 0.0f));
    }
    QN::CFileSystemMgr::DestroyInstance();
    return 0;
}
