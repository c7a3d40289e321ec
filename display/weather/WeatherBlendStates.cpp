/*
 * Switches alpha blending on and alpha testing off for a scope, through the cached D3D9 render
 * states.
 */
#include "display/weather/WeatherBlendStates.h"

#include "platform/devices/d3d9/Types.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

namespace GD {

CWeatherBlendStates::CWeatherBlendStates() {
    // Both states are read before either is set; otherwise the destructor would restore the
    // overrides. Nested scopes must end in reverse order.
    RwD3D9GetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, &m_blend);
    RwD3D9GetRenderStateCached(D3D9::D3DRS_ALPHATESTENABLE, &m_alphaTest);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, 1);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHATESTENABLE, 0);
}

CWeatherBlendStates::~CWeatherBlendStates() {
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHABLENDENABLE, m_blend);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_ALPHATESTENABLE, m_alphaTest);
}

}  // namespace GD
