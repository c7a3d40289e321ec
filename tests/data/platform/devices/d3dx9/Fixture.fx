// The effect tests' fixture: parameters of every kind, annotations, three
// techniques and an include.
#include "Lighting.fxh"  // LightColour

shared float4x4 View : VIEW;
float4x4 World : World < string UIName = "World matrix"; >;
float4 Diffuse0Colour : Diffuse0 = {1.0, 0.5, 0.25, 1.0};
float Luminance : LUMINANCE = 1.0f;
bool EffectProperty_IsUnit = TRUE;
int EffectProperty_Priority = -3;
string EffectProperty_FFPEffect = "SimpleObject";
texture DiffuseTexture : Diffuse0Texture;
int AlphaReference = 0x80;
float4 Bones[6] : Bones;
float2 UVOffset = float2(0.5, -0.25);
float MipBias = -0.5;

/* Vertex shaders and pixel shaders are not part of the language: the
   techniques drive the fixed-function stages. */
technique Modern < string Option = "-NoPixelShader"; >
{
    pass Lit < int Order = 0; >
    {
        ViewTransform = <View>;
        WorldTransform[0] = <World>;
        Texture[0] = <DiffuseTexture>;
        ColorOp[0] = MULTIPLYADD;
        ColorArg0[0] = DIFFUSE;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = CURRENT;
        MaterialDiffuse = <Diffuse0Colour>;
        MipMapLodBias[0] = <MipBias>;
    }
}

technique Classic < string Option = "+NoPixelShader"; >
{
    pass Base
    {
        ColorOp[0] = MODULATE;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE | COMPLEMENT;
        AlphaTestEnable = TRUE;
        AlphaFunc = GREATEREQUAL;
        AlphaRef = <AlphaReference>;
        TextureFactor = <LightColour>;
        FogStart = 10.5;
    }
    pass Blend
    {
        AlphaBlendEnable = TRUE;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
    }
}

technique fallback_Plain
{
    pass
    {
        Lighting = FALSE;
        ColorOp[0] = SELECTARG2;
        VertexShader = NULL;
        PixelShader = NULL;
    }
}
