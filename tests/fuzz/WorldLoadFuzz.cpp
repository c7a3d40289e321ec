// libFuzzer harness: the engine world's Load over a saved game of a small
// world (support/SmallWorldSave.h) in which one part is replaced by the
// input: its first byte picks the part (modulo the eleven), the rest is the
// part's bytes. A load that answers true is ticked and saved again. Seeds:
// qn_fuzz_seeds writes every part of the small world's save.
#include "core/FileSystemMgr.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "script/LuaState.h"
#include "support/FuzzSupport.h"
#include "support/ScriptLimits.h"
#include "support/SmallWorldSave.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct CBase {
    QnFuzz::CSmallWorldTypes types;
    fs::path saved = QnFuzz::ScratchFolder() / "saved";
    fs::path work = QnFuzz::ScratchFolder() / "work";
    fs::path again = QnFuzz::ScratchFolder() / "again";

    CBase() {
        fs::create_directories(saved);
        fs::create_directories(again);
        QnFuzz::Check(QnFuzz::SaveSmallWorld(types, saved.string()));
    }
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
    std::error_code ignored;
    fs::remove_all(base.work, ignored);
    fs::copy(base.saved, base.work);
    const char* part = QnFuzz::WorldParts[data[0] % QnFuzz::WorldPartCount];
    std::ofstream(base.work / part, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    QnFuzz::LimitScriptState(L);
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(base.types.Params(L));
    if (world->Load(base.work.string().c_str())) {
        world->GetEntityManager().AttachAllBehaviors();
        EGL::GetEffectManager()->NotifyLoadedAll();
        for (int turn = 0; turn < 12; ++turn)
            world->Tick(nullptr);
        world->Save(base.again.string().c_str());
    }
    EGL::IGLEGameLogic::Release(world);
    EScr::CloseLuaState(L);
    QN::CFileSystemMgr::DestroyInstance();
    return 0;
}
