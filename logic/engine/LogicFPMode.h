#pragma once

#include <cstdint>

namespace EGL {

// Runs a stretch of logic under the logic's floating-point mode (round to
// nearest, exceptions masked, no flush-to-zero) and gives the caller's mode
// back when it ends, so that the renderer's settings never reach the logic and
// the logic's never leak out. Headless and windowed runs compute alike.
class CLogicFPMode {
public:
    CLogicFPMode();
    ~CLogicFPMode();
    CLogicFPMode(const CLogicFPMode&) = delete;
    CLogicFPMode& operator=(const CLogicFPMode&) = delete;

private:
    uint32_t m_saved;
};

}  // namespace EGL
