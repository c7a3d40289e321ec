// A model with its own material colours: diffuse and ambient from one
// parameter, and a glow of its own.
#include "SharedParameters.fxh"

string EffectProperty_ShadowEffect = "ObjectShadowPlanar";

float4x4 World : World;
float4 MaterialDiffuseAmbient : MaterialDiffuseAmbient = {1.0, 1.0, 1.0, 1.0};
float4 MaterialEmissive : MaterialEmissive = {0.0, 0.0, 0.0, 0.0};
texture Diffuse0 : Diffuse0;

technique SimpleObjectEmissive
{
    pass P0
    {
        WorldTransform[0] = <World>;
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        MaterialDiffuse = <MaterialDiffuseAmbient>;
        MaterialAmbient = <MaterialDiffuseAmbient>;
        MaterialEmissive = <MaterialEmissive>;
        DiffuseMaterialSource = MATERIAL;
        AmbientMaterialSource = MATERIAL;
        EmissiveMaterialSource = MATERIAL;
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
