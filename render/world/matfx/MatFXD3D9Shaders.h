#pragma once

#include <cstddef>
#include <cstdint>

// The token streams of the six pixel shaders of the effect passes (ps_1_1,
// words as in platform/devices/d3d9/shader/PixelShaderTokens.h), shader 1 at index 0. With T0 to
// T2 the colours sampled on stages 0 to 2, D the diffuse colour and K the
// constant c0:
//   1 bump map              T0 (1 - T0.a) D + T1 T1.a D
//   2 env map over texture  rgb T0 D + T1 T1.a K; a T0.a D.a
//   3 env map alone         rgb T0 T0.a K + D; a D.a
//   4 bump and env map      shader 1 + T2 T2.a K
//   5 as 4, frame-buffer alpha, env alpha:  R + T2 T2.a R.a K
//   6 as 4, frame-buffer alpha, no env alpha: R + T2 R.a K
// where R = (T0.rgb (1 - T0.a), T0.a) D + (T1.rgb T1.a, T1.a) D.
// Null and 0 for an index out of range.
const uint32_t* RpMatFXD3D9ShaderTokens(int32_t index);
size_t RpMatFXD3D9ShaderTokenCount(int32_t index);
