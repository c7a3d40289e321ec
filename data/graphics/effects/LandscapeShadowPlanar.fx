// The shadow pass over the terrain: multiplies the frame by the shadow
// texture (white where no shadow falls). Texture co-ordinates come from the
// camera-space position through the shadow transform behind the inverse view.
#include "SharedParameters.fxh"

float4x4 g_ShadowMapCameraTransform;
texture g_TexShadowMap;

technique LandscapeShadowPlanar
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
        FogEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = ZERO;
        DestBlend = SRCCOLOR;
        Texture[0] = <g_TexShadowMap>;
        TexCoordIndex[0] = CAMERASPACEPOSITION;
        TextureTransformFlags[0] = COUNT2;
        TextureTransform[0] = <g_ShadowMapCameraTransform>;
        AddressU[0] = CLAMP;
        AddressV[0] = CLAMP;
        MinFilter[0] = POINT;
        MagFilter[0] = POINT;
        MipFilter[0] = NONE;
        ColorOp[0] = SELECTARG1;
        ColorArg1[0] = TEXTURE;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
    }
}
