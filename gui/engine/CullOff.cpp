/*
 * Guards the render state's cull mode for one scope, so nested guards restore their modes in
 * reverse order.
 */
#include "gui/engine/CullOff.h"

#include "render/core/RwEngineAccessors.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwRenderStateValues.h"

#include <cstdint>

namespace EGUIX {

// The starting value gives the destructor a valid mode even if the query writes nothing.
CCullOff::CCullOff() : m_saved(rwCULLMODECULLNONE) {
    RwRenderStateGet(rwRENDERSTATECULLMODE, &m_saved);
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(uintptr_t(rwCULLMODECULLNONE)));
}

CCullOff::~CCullOff() {
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(uintptr_t(m_saved)));
}

}  // namespace EGUIX
