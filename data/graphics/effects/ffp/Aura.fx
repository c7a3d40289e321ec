// The glow squares under models with an aura: the texture blended over the
// ground, tested against depth but not written, lit by nothing.
#include "SharedParameters.fxh"

texture Diffuse0 : Diffuse0;

technique Aura
{
    pass P0
    {
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        Texture[0] = <Diffuse0>;
        AddressU[0] = CLAMP;
        AddressV[0] = CLAMP;
        ColorOp[0] = SELECTARG1;
        ColorArg1[0] = TEXTURE;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
        Lighting = FALSE;
        CullMode = NONE;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
    }
}
