#pragma once

#include "render/core/RwEngine.h"

#include <cstdint>

namespace WorldTest {

// Memory over the platform's whose allocation number `failAt` (counted from
// the last reset, reallocations included) fails; 0 fails none.
struct MemoryFaults {
    int64_t attempts = 0;
    int64_t failAt = 0;
};
MemoryFaults& Faults();

// Starts an engine over a driver that accepts every lifecycle request and
// the fault-injecting memory; shuts it down again at the end of the test.
class TestEngine {
public:
    TestEngine();
    ~TestEngine();
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    // RwEngineInit (then `attach`, when given), RwEngineOpen, RwEngineStart.
    bool Start(RwBool (*attach)() = nullptr);

    // The resource arena's size in bytes.
    uint32_t arenaSize = 0;
};

// The pending error, which is cleared.
struct PendingError {
    uint32_t pluginID;
    uint32_t code;
};
PendingError TakeError();

}  // namespace WorldTest
