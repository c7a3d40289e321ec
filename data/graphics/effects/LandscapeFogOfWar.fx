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
}
