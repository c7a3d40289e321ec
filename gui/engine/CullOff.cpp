#include "gui/engine/CullOff.h"

#include "render/core/RwEngineAccessors.h"
#include "render/core/d3d9/RwD3D9RenderState.h"

#include <cstdint>

namespace EGUIX {

namespace {

constexpr uint32_t CullNone = 1;

}  // namespace

CCullOff::CCullOff() : m_saved(CullNone) {
    RwRenderStateGet(rwRENDERSTATECULLMODE, &m_saved);
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(uintptr_t(CullNone)));
}

CCullOff::~CCullOff() {
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(uintptr_t(m_saved)));
}

}  // namespace EGUIX
