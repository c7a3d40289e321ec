// A model without texture coordinates: lit colour only.
#include "SharedParameters.fxh"


technique Fallback
{
    pass P0
    {
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        Texture[0] = NULL;
        ColorOp[0] = SELECTARG2;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = SELECTARG2;
        AlphaArg2[0] = DIFFUSE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
        Lighting = TRUE;
    }
}
