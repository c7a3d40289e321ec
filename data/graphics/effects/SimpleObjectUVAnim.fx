// A model whose texture coordinates move: the first stage's coordinates go
// through the texture transform (two coordinates).
#include "SharedParameters.fxh"

string EffectProperty_ShadowEffect = "ObjectShadowPlanar";

float4x4 World : World;
float4x4 TextureTransform0 : TextureTransform0;
texture Diffuse0 : Diffuse0;

technique SimpleObjectUVAnim
{
    pass P0
    {
        WorldTransform[0] = <World>;
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        TextureTransform[0] = <TextureTransform0>;
        TextureTransformFlags[0] = COUNT2;
        Texture[0] = <Diffuse0>;
        ColorOp[0] = MODULATE;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = MODULATE;
        AlphaArg1[0] = TEXTURE;
        AlphaArg2[0] = DIFFUSE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
        Lighting = TRUE;
    }
}
