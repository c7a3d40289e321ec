// The fog-of-war pass over the terrain and water meshes: the texture's alpha
// is the brightness (15 seen now, less for explored or unknown land), so the
// pass multiplies the frame by it. Texture co-ordinates come from the
// position through the texture transform, which maps world x and y onto the
// covered area.
#include "SharedParameters.fxh"

float4x4 g_FogOfWarTransform;
// The same behind the inverse view, for co-ordinates made from the camera-space position.
float4x4 g_FogOfWarCameraTransform;
texture g_TexFogOfWar;
// This frame's shadow map and its transform behind the inverse view, for P1.
float4x4 g_ShadowMapCameraTransform;
texture g_TexShadowMap;

technique LandscapeFogOfWar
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
        AlphaTestEnable = FALSE;
        // Only the colour darkens; the frame keeps its alpha.
        ColorWriteEnable = RED | GREEN | BLUE;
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
    // The terrain under the shadow map as well: the frame times the shadow
    // texel times the brightness, what the shadow projection's pass and P0
    // would give one after the other, in one pass over the ground.
    pass P1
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
        AlphaTestEnable = FALSE;
        ColorWriteEnable = RED | GREEN | BLUE;
        SrcBlend = ZERO;
        DestBlend = SRCCOLOR;
        Texture[0] = <g_TexFogOfWar>;
        TexCoordIndex[0] = CAMERASPACEPOSITION;
        TextureTransformFlags[0] = COUNT2;
        TextureTransform[0] = <g_FogOfWarCameraTransform>;
        AddressU[0] = CLAMP;
        AddressV[0] = CLAMP;
        ColorOp[0] = SELECTARG1;
        ColorArg1[0] = TEXTURE | ALPHAREPLICATE;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        Texture[1] = <g_TexShadowMap>;
        TexCoordIndex[1] = CAMERASPACEPOSITION;
        TextureTransformFlags[1] = COUNT2;
        TextureTransform[1] = <g_ShadowMapCameraTransform>;
        AddressU[1] = CLAMP;
        AddressV[1] = CLAMP;
        // Point sampling, as the shadow projection's pass.
        MinFilter[1] = POINT;
        MagFilter[1] = POINT;
        MipFilter[1] = NONE;
        ColorOp[1] = MODULATE;
        ColorArg1[1] = TEXTURE;
        ColorArg2[1] = CURRENT;
        AlphaOp[1] = SELECTARG1;
        AlphaArg1[1] = CURRENT;
        ColorOp[2] = DISABLE;
        AlphaOp[2] = DISABLE;
    }
}
