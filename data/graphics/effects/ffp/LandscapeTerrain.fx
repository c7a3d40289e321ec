// The terrain's layers. Pass 0 starts the terrain (5 with snow); 1 draws the
// base layers; 2 (7) switches to blending, the region then sets the
// destination factor; 3 and 4 (8 and 9) draw transition tiles, their alpha
// from the atlas on stage 1 (on stage 2 with snow), 4 and 9 letting the atlas
// colour modulate; 6 draws the snow texture (the base on stage 1 is left
// unblended: the pipeline has no blend by the texture factor); 10 ends
// blending. Vertex colours of 128 are neutral, hence the doubled modulation.
// Pass 0 (5) also sets how the stages sample: the ground repeats, the atlas is
// read within a tile, and no texture matrix or alpha test of an earlier object
// applies.
#include "SharedParameters.fxh"

float LightScale = 1.0;

technique LandscapeTerrain
{
    pass P0
    {
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        Lighting = TRUE;
        ColorVertex = TRUE;
        DiffuseMaterialSource = COLOR1;
        AmbientMaterialSource = COLOR1;
        CullMode = NONE;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        TexCoordIndex[0] = 0;
        TexCoordIndex[1] = 1;
        TextureTransformFlags[0] = DISABLE;
        TextureTransformFlags[1] = DISABLE;
        TextureTransformFlags[2] = DISABLE;
        AddressU[0] = WRAP;
        AddressV[0] = WRAP;
        AddressU[1] = CLAMP;
        AddressV[1] = CLAMP;
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        MipFilter[0] = LINEAR;
        MinFilter[1] = LINEAR;
        MagFilter[1] = LINEAR;
        MipFilter[1] = NONE;
    }
    pass P1
    {
        ColorOp[0] = MODULATE2X;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
        AlphaBlendEnable = FALSE;
        ZWriteEnable = TRUE;
    }
    pass P2
    {
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        ZWriteEnable = FALSE;
    }
    pass P3
    {
        ColorOp[0] = MODULATE2X;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = DIFFUSE;
        TexCoordIndex[1] = 1;
        ColorOp[1] = SELECTARG2;
        ColorArg2[1] = CURRENT;
        AlphaOp[1] = SELECTARG1;
        AlphaArg1[1] = TEXTURE;
        ColorOp[2] = DISABLE;
        AlphaOp[2] = DISABLE;
    }
    pass P4
    {
        ColorOp[0] = MODULATE2X;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = DIFFUSE;
        TexCoordIndex[1] = 1;
        ColorOp[1] = MODULATE;
        ColorArg1[1] = TEXTURE;
        ColorArg2[1] = CURRENT;
        AlphaOp[1] = SELECTARG1;
        AlphaArg1[1] = TEXTURE;
        ColorOp[2] = DISABLE;
        AlphaOp[2] = DISABLE;
    }
    pass P5
    {
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        Lighting = TRUE;
        ColorVertex = TRUE;
        DiffuseMaterialSource = COLOR1;
        AmbientMaterialSource = COLOR1;
        CullMode = NONE;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        ZFunc = LESSEQUAL;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        TextureTransformFlags[0] = DISABLE;
        TextureTransformFlags[1] = DISABLE;
        TextureTransformFlags[2] = DISABLE;
        AddressU[0] = WRAP;
        AddressV[0] = WRAP;
        AddressU[1] = WRAP;
        AddressV[1] = WRAP;
        AddressU[2] = CLAMP;
        AddressV[2] = CLAMP;
        MipFilter[2] = NONE;
    }
    pass P6
    {
        TexCoordIndex[0] = 0;
        ColorOp[0] = SELECTARG1;
        ColorArg1[0] = TEXTURE;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        TexCoordIndex[1] = 0;
        ColorOp[1] = SELECTARG1;
        ColorArg1[1] = CURRENT;
        AlphaOp[1] = SELECTARG1;
        AlphaArg1[1] = CURRENT;
        ColorOp[2] = MODULATE2X;
        ColorArg1[2] = CURRENT;
        ColorArg2[2] = DIFFUSE;
        AlphaOp[2] = SELECTARG1;
        AlphaArg1[2] = CURRENT;
        ColorOp[3] = DISABLE;
        AlphaOp[3] = DISABLE;
        AlphaBlendEnable = FALSE;
        ZWriteEnable = TRUE;
    }
    pass P7
    {
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        ZWriteEnable = FALSE;
    }
    pass P8
    {
        TexCoordIndex[0] = 0;
        ColorOp[0] = SELECTARG1;
        ColorArg1[0] = TEXTURE;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        TexCoordIndex[1] = 0;
        ColorOp[1] = SELECTARG1;
        ColorArg1[1] = CURRENT;
        AlphaOp[1] = SELECTARG1;
        AlphaArg1[1] = CURRENT;
        TexCoordIndex[2] = 1;
        ColorOp[2] = SELECTARG2;
        ColorArg2[2] = CURRENT;
        AlphaOp[2] = SELECTARG1;
        AlphaArg1[2] = TEXTURE;
        ColorOp[3] = MODULATE2X;
        ColorArg1[3] = CURRENT;
        ColorArg2[3] = DIFFUSE;
        AlphaOp[3] = SELECTARG1;
        AlphaArg1[3] = CURRENT;
        ColorOp[4] = DISABLE;
        AlphaOp[4] = DISABLE;
    }
    pass P9
    {
        TexCoordIndex[0] = 0;
        ColorOp[0] = SELECTARG1;
        ColorArg1[0] = TEXTURE;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        TexCoordIndex[1] = 0;
        ColorOp[1] = SELECTARG1;
        ColorArg1[1] = CURRENT;
        AlphaOp[1] = SELECTARG1;
        AlphaArg1[1] = CURRENT;
        TexCoordIndex[2] = 1;
        ColorOp[2] = MODULATE;
        ColorArg1[2] = TEXTURE;
        ColorArg2[2] = CURRENT;
        AlphaOp[2] = SELECTARG1;
        AlphaArg1[2] = TEXTURE;
        ColorOp[3] = MODULATE2X;
        ColorArg1[3] = CURRENT;
        ColorArg2[3] = DIFFUSE;
        AlphaOp[3] = SELECTARG1;
        AlphaArg1[3] = CURRENT;
        ColorOp[4] = DISABLE;
        AlphaOp[4] = DISABLE;
    }
    pass P10
    {
        AlphaBlendEnable = FALSE;
        ZWriteEnable = TRUE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
    }
}
