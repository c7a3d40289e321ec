// A model with one texture, lit by the global light.
#include "SharedParameters.fxh"

string EffectProperty_ShadowEffect = "ObjectShadowPlanar";

float4x4 World : World;
texture Diffuse0 : Diffuse0;

technique SimpleObject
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
        DepthBias = <g_DepthBias>;
        SlopeScaleDepthBias = <g_SlopeScaleDepthBias>;
    }
}
