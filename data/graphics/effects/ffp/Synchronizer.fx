// The frame synchroniser's tiny triangle: it only has to reach the device
// before the frame's event query, so it writes no colour and no depth.
#include "SharedParameters.fxh"

technique Synchronizer
{
    pass P0
    {
        Texture[0] = NULL;
        ColorOp[0] = SELECTARG2;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = SELECTARG2;
        AlphaArg2[0] = DIFFUSE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
        Lighting = FALSE;
        CullMode = NONE;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        ColorWriteEnable = 0;
    }
}
