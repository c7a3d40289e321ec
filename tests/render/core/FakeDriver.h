#pragma once

#include "render/core/RwEngine.h"
#include "tests/render/EngineShutDown.h"

#include <cstdint>
#include <set>
#include <vector>

namespace RenderTest {

// A display driver that logs the requests it gets and fails those it is told
// to fail. It knows `adapters` adapters named "Adapter <n>" and two video modes.
struct FakeDriver {
    std::vector<int32_t> requests;
    std::set<int32_t> failing;
    int32_t adapters = 2;
    int32_t currentAdapter = 0;
    int32_t currentMode = 0;
    bool failPlugins = false;
};

// The driver the engine talks to, reset for every test by EngineFixture.
FakeDriver& Driver();

// What the fake driver writes at open, to be told apart from anything else.
RwBool FakeRasterShow(void* out, void* inOut, int32_t number);
RwBool FakeRenderStateSet(int32_t state, void* value);

// Installs a fresh fake driver; shuts the engine down whatever state it is in.
class EngineFixture {
public:
    EngineFixture();
    ~EngineFixture();
    // RwEngineInit, RwEngineOpen and RwEngineStart; false when one failed.
    bool StartEngine(uint32_t arenaSize = 0, uint32_t flags = 0, const RwMemoryFunctions* memory = nullptr);
};

using QNTest::ShutDownEngine;

}  // namespace RenderTest
