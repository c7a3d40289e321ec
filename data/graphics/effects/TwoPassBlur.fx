// Blurs a texture in two passes drawn as screen quads: pass P0 draws the
// first texture into an intermediate target averaged across (two samples a
// little left and right), pass P1 draws that target, the second texture,
// averaged up and down. Colour and alpha are both blurred (the fog of war
// keeps its brightness in the alpha). The texture factor halves each sample.
#include "SharedParameters.fxh"

texture Diffuse0 : Diffuse0;
texture Diffuse1 : Diffuse1;
// The source's texel size, set by the post effects.
float2 g_TexelSize = {0.00390625, 0.00390625};

// Texture co-ordinates (u, v, 1, 0) moved by the third row.
float4x4 g_Left = {1, 0, 0, 0, 0, 1, 0, 0, -0.00390625, 0, 1, 0, 0, 0, 0, 1};
float4x4 g_Right = {1, 0, 0, 0, 0, 1, 0, 0, 0.00390625, 0, 1, 0, 0, 0, 0, 1};
float4x4 g_Up = {1, 0, 0, 0, 0, 1, 0, 0, 0, -0.00390625, 1, 0, 0, 0, 0, 1};
float4x4 g_Down = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0.00390625, 1, 0, 0, 0, 0, 1};

technique TwoPassBlur
{
    pass P0
    {
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        Lighting = FALSE;
        CullMode = NONE;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        FogEnable = FALSE;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        TextureFactor = 0x80808080;
        Texture[0] = <Diffuse0>;
        Texture[1] = <Diffuse0>;
        TexCoordIndex[0] = 0;
        TexCoordIndex[1] = 0;
        TextureTransform[0] = <g_Left>;
        TextureTransform[1] = <g_Right>;
        TextureTransformFlags[0] = COUNT2;
        TextureTransformFlags[1] = COUNT2;
        AddressU[0] = CLAMP;
        AddressV[0] = CLAMP;
        AddressU[1] = CLAMP;
        AddressV[1] = CLAMP;
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        MinFilter[1] = LINEAR;
        MagFilter[1] = LINEAR;
        ColorOp[0] = MODULATE;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = TFACTOR;
        AlphaOp[0] = MODULATE;
        AlphaArg1[0] = TEXTURE;
        AlphaArg2[0] = TFACTOR;
        ColorOp[1] = MULTIPLYADD;
        ColorArg0[1] = CURRENT;
        ColorArg1[1] = TEXTURE;
        ColorArg2[1] = TFACTOR;
        AlphaOp[1] = MULTIPLYADD;
        AlphaArg0[1] = CURRENT;
        AlphaArg1[1] = TEXTURE;
        AlphaArg2[1] = TFACTOR;
        ColorOp[2] = DISABLE;
        AlphaOp[2] = DISABLE;
    }
    pass P1
    {
        Texture[0] = <Diffuse1>;
        Texture[1] = <Diffuse1>;
        TextureTransform[0] = <g_Up>;
        TextureTransform[1] = <g_Down>;
    }
}
