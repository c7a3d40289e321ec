// The small ground details of models ("XD_Decals"), lit as the terrain under
// them: its normals and vertex colours (128 is neutral, hence the doubled
// modulation), blended over the ground by the texture's alpha.
#include "SharedParameters.fxh"

texture Diffuse0 : Diffuse0;

technique DecalDoodad
{
    pass P0
    {
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        Texture[0] = <Diffuse0>;
        TexCoordIndex[0] = 0;
        TextureTransformFlags[0] = DISABLE;
        AddressU[0] = CLAMP;
        AddressV[0] = CLAMP;
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        MipFilter[0] = LINEAR;
        ColorOp[0] = MODULATE2X;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
        Lighting = TRUE;
        ColorVertex = TRUE;
        DiffuseMaterialSource = COLOR1;
        AmbientMaterialSource = COLOR1;
        CullMode = NONE;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        ZFunc = LESSEQUAL;
        AlphaTestEnable = FALSE;
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
    }
}
