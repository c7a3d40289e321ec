/*
 * Saves the SSE control register before switching modes, so that the destructor can restore it.
 */
#include "logic/engine/LogicFPMode.h"

#include "core/PlatformUtils.h"

#include <xmmintrin.h>

namespace EGL {

CLogicFPMode::CLogicFPMode() : m_saved(_mm_getcsr()) {
    QN::SetFloatingPointMode();
}

CLogicFPMode::~CLogicFPMode() {
    _mm_setcsr(m_saved);
}

}  // namespace EGL
