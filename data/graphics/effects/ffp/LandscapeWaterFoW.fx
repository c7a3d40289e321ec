// The water's share of the fog-of-war pass: the water mesh darkened like the
// ground below it.
#include "SharedParameters.fxh"

float4x4 g_FogOfWarTransform;
// The same behind the inverse view, for co-ordinates made from the camera-space position.
float4x4 g_FogOfWarCameraTransform;
texture g_TexFogOfWar;

technique LandscapeWaterFoW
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
        SrcBlend = ZERO;
        DestBlend = SRCALPHA;
        Texture[0] = <g_TexFogOfWar>;
        TexCoordIndex[0] = CAMERASPACEPOSITION;
        TextureTransformFlags[0] = COUNT2;
        TextureTransform[0] = <g_FogOfWarCameraTransform>;
        AddressU[0] = CLAMP;
        AddressV[0] = CLAMP;
        ColorOp[0] = SELECTARG1;
        ColorArg1[0] = TFACTOR;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
    }
}
