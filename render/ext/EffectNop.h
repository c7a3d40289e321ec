#pragma once

#include "platform/devices/d3dx9/D3DXEffect.h"

namespace QNRw {

// An effect that does nothing: the effect manager's "EffectNop", so a valid
// effect object exists where no real one is loaded. It has one technique and
// one pass; beginning, passes, commits and ending succeed, lookups answer a
// null handle, and every value, description or object operation answers
// E_FAIL. Counted by reference like the effect state managers. Null when out
// of memory; the caller owns one reference.
D3DX9::ID3DXEffect* CreateEffectNop();

}  // namespace QNRw
