#pragma once

#include "render/core/RwEngine.h"

#include <cstdint>

namespace RenderBench {

// Engine allocations since the engine was started by StartedEngine.
int64_t EngineAllocations();

// Starts the engine on a driver that accepts every request, with memory
// functions that count allocations; stops and ends it when it goes.
class StartedEngine {
public:
    explicit StartedEngine(uint32_t arenaSize);
    ~StartedEngine();
    StartedEngine(const StartedEngine&) = delete;
    StartedEngine& operator=(const StartedEngine&) = delete;

    bool Started() const { return m_started; }

private:
    bool m_started = false;
};

}  // namespace RenderBench
