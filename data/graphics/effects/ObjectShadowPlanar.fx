// A model's shadow in the shadow texture: drawn with the shadow camera's
// view and projection (sheared along the light), so it lands where the
// shadow falls on the ground. The texture's alpha cuts out leaves and
// fences; what is left darkens the white texture with the texture factor.
#include "SharedParameters.fxh"

float4x4 World : World;
texture Diffuse0 : Diffuse0;

technique ObjectShadowPlanar
{
    pass P0
    {
        WorldTransform[0] = <World>;
        Texture[0] = <Diffuse0>;
        Lighting = FALSE;
        CullMode = NONE;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        FogEnable = FALSE;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = TRUE;
        AlphaFunc = GREATER;
        AlphaRef = 128;
        TextureFactor = 0xFF6E6E6E;
        ColorOp[0] = SELECTARG1;
        ColorArg1[0] = TFACTOR;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
    }
}
