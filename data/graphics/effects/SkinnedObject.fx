// A skinned model: the engine skins the vertices, the effect draws them
// like a simple object.
#include "SharedParameters.fxh"

string EffectProperty_ShadowEffect = "ObjectShadowPlanar";

bool EffectProperty_IsUnit = true;

float4x4 World : World;
float4x4 Bones[32] : Bones;
texture Diffuse0 : Diffuse0;

technique SkinnedObject
{
    pass P0
    {
        WorldTransform[0] = <World>;
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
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
