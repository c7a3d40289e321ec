#pragma once
// Test fixtures start the engine as far as they need; this ends it from whatever state it reached.
#include "render/core/RwEngine.h"

namespace QNTest {

// Stops, closes and ends the engine, each step only when the engine got that far.
inline void ShutDownEngine() {
    if (!g_rwEngineInstance)
        return;
    if (g_rwEngineInstance->state == RwEngineStateStarted)
        RwEngineStop();
    if (g_rwEngineInstance->state == RwEngineStateOpened)
        RwEngineClose();
    RwEngineTerm();
}

}  // namespace QNTest
