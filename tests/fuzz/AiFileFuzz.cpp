// libFuzzer harness: "ai.bin", the computer players' state of a saved game,
// read as a loaded game reads it into a manager whose players 1 and 2 exist
// (others are made as the file names them). A load that succeeds is saved
// again and must load back. Seeds: qn_fuzz_seeds.
#include "ai/Manager.h"
#include "core/Exception.h"
#include "core/MemoryStream.h"
#include "logic/engine/GameLogic.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct CWorld {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create({});
    CWorld() { world->NewMap(16, 16); }
    ~CWorld() { EGL::IGLEGameLogic::Release(world); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CWorld world;
    GAI::CManager& manager = GAI::CManager::GetInstance();
    manager.Create();
    manager.CreatePlayer({1, {3.0f, 4.0f}});
    manager.CreatePlayer({2, {10.0f, 8.0f}});
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, data, size);
    bool loaded = false;
    try {
        manager.Load(stream);
        loaded = true;
    } catch (const QN::CException&) {
    }
    if (loaded) {
        QN::CMemoryStream again;
        manager.Save(again);
        again.SetPosition(0);
        try {
            manager.Load(again);
        } catch (const QN::CException&) {
            std::abort();  // what the manager wrote must read back
        }
    }
    GAI::CManager::FreeInstance();
    return 0;
}
