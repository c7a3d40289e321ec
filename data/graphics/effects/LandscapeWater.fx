// The water patches: vertex colour and alpha (alpha grows with the depth)
// over the current bump frame, blended over the ground. The sky texture is
// bound for shader techniques; the fixed-function one does not read it.
#include "SharedParameters.fxh"

texture g_TexWaterBump;
texture g_TexWaterSky;

technique LandscapeWater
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
        Texture[0] = <g_TexWaterBump>;
        TexCoordIndex[0] = 0;
        ColorOp[0] = MODULATE;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = DIFFUSE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
    }
}
