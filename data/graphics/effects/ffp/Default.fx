// Carries the shared parameters for all effects; draws like a plain lit,
// textured model where something is drawn with it.
#include "SharedParameters.fxh"

texture Diffuse0 : Diffuse0;

technique Default
{
    pass P0
    {
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        Texture[0] = <Diffuse0>;
        ColorOp[0] = MODULATE;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = MODULATE;
        AlphaArg1[0] = TEXTURE;
        AlphaArg2[0] = DIFFUSE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
        Lighting = TRUE;
        FogStart = <g_FogStart>;
        FogEnd = <g_FogEnd>;
    }
}
