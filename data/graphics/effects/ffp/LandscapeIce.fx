// Frozen water: the ice base texture modulated by the detail texture, opaque.
// The reflection and shadow-map textures are bound for shader techniques.
#include "SharedParameters.fxh"

texture g_TexReflections;
texture g_TexShadowMap;

technique LandscapeIce
{
    pass P0
    {
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        Lighting = FALSE;
        CullMode = NONE;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        TexCoordIndex[0] = 0;
        ColorOp[0] = SELECTARG1;
        ColorArg1[0] = TEXTURE;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        TexCoordIndex[1] = 0;
        ColorOp[1] = MODULATE2X;
        ColorArg1[1] = TEXTURE;
        ColorArg2[1] = CURRENT;
        AlphaOp[1] = SELECTARG1;
        AlphaArg1[1] = CURRENT;
        ColorOp[2] = DISABLE;
        AlphaOp[2] = DISABLE;
    }
}
