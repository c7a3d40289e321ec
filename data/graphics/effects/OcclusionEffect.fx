// The viewing player's units where buildings hide them: one quad over the
// whole screen, coloured where the models' pass left a stencil mark and the
// depth test fails against what hides them. Only the shader pipeline makes
// it; the fixed-function pipeline draws no silhouettes.
#include "SharedParameters.fxh"

float4 g_OcclusionColor = {1.0, 1.0, 1.0, 1.0};

technique OcclusionEffect
{
    pass P0
    {
        Lighting = FALSE;
        CullMode = NONE;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = TRUE;
        AlphaTestEnable = FALSE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        StencilEnable = TRUE;
        StencilFunc = NOTEQUAL;
        StencilRef = 0;
        StencilMask = 0xFFFFFFFF;
        StencilFail = KEEP;
        StencilZFail = KEEP;
        StencilPass = ZERO;
        TextureFactor = <g_OcclusionColor>;
        ColorOp[0] = SELECTARG1;
        ColorArg1[0] = TFACTOR;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TFACTOR;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
    }
}
