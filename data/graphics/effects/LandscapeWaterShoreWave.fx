// The waves along the shores: the wave texture along the strip, faded by
// the strip's vertex alpha at its open ends, blended over the water and
// drawn from both sides. The two animated offset sets (u, v and 1 / scale
// each) are set every frame for shader techniques; the fixed-function one
// draws the texture as laid out on the strip.
#include "SharedParameters.fxh"

texture g_TexShoreWave;
float4 g_TexOffsets[2];

technique LandscapeWaterShoreWave
{
    pass P0
    {
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        Lighting = FALSE;
        CullMode = NONE;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        AlphaTestEnable = FALSE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        Texture[0] = <g_TexShoreWave>;
        AddressU[0] = WRAP;
        AddressV[0] = CLAMP;
        TexCoordIndex[0] = 0;
        ColorOp[0] = MODULATE;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = MODULATE;
        AlphaArg1[0] = TEXTURE;
        AlphaArg2[0] = DIFFUSE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
    }
}
