// The marks under selected entities: the texture's colour blended over the
// ground or the water by its alpha. The decal's texture transform shrinks the
// texture about its centre; the transparent border leaves the margin around
// it clear, whatever the texture's edge texels hold.
#include "SharedParameters.fxh"

float4x4 TextureTransform0 : TextureTransform0;
texture Diffuse0 : Diffuse0;

technique DecalSelection
{
    pass P0
    {
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        Texture[0] = <Diffuse0>;
        TexCoordIndex[0] = 0;
        TextureTransform[0] = <TextureTransform0>;
        TextureTransformFlags[0] = COUNT2;
        AddressU[0] = BORDER;
        AddressV[0] = BORDER;
        BorderColor[0] = 0;
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        MipFilter[0] = LINEAR;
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
        FogEnable = FALSE;
        AlphaTestEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
    }
}
