// A skinned model: the vertex shader blends each vertex by up to four bones
// of the palette and lights it by the global light as the fixed function
// would (white material, no normalising); the stages draw it like a simple
// object.
#include "SharedParameters.fxh"

string EffectProperty_ShadowEffect = "ObjectShadowPlanar";

bool EffectProperty_IsUnit = true;

float4x4 World : World;
float4x4 WorldView : WorldView;
float4x4 WorldViewProjection : WorldViewProjection;
// Three rows a bone (x, y and z of its 3x4 matrix), at most 58 bones.
float4 Bones[174] : Bones;
texture Diffuse0 : Diffuse0;
// The bone index scale (the indices arrive as colour bytes), one, zero.
float4 SkinConstants = {255.001953, 1.0, 0.0, 0.0};

// v0 position, v1 normal, v2 texture coordinates, v3 the four weights, v4
// the four bone indices (palette register offsets, three a bone).
// c0-c3 WorldViewProjection, c4-c6 World (columns), c7-c9 WorldView
// (columns; c9 gives the depth), c10 light direction, c11 light colour,
// c12 ambient, c13 fog start, c14 fog end, c15 SkinConstants, c16 on the bones.
vertexshader Skin = asm {
    vs_1_1
    dcl_position v0
    dcl_normal v1
    dcl_texcoord v2
    dcl_blendweight v3
    dcl_blendindices v4
    mul r0, v4.zyxw, c15.x
    // bone 0
    mov a0.x, r0.x
    dp4 r1.x, v0, c[a0.x + 16]
    dp4 r1.y, v0, c[a0.x + 17]
    dp4 r1.z, v0, c[a0.x + 18]
    dp3 r2.x, v1, c[a0.x + 16]
    dp3 r2.y, v1, c[a0.x + 17]
    dp3 r2.z, v1, c[a0.x + 18]
    mul r3.xyz, r1.xyz, v3.x
    mul r4.xyz, r2.xyz, v3.x
    // bone 1
    mov a0.x, r0.y
    dp4 r1.x, v0, c[a0.x + 16]
    dp4 r1.y, v0, c[a0.x + 17]
    dp4 r1.z, v0, c[a0.x + 18]
    dp3 r2.x, v1, c[a0.x + 16]
    dp3 r2.y, v1, c[a0.x + 17]
    dp3 r2.z, v1, c[a0.x + 18]
    mad r3.xyz, r1.xyz, v3.y, r3.xyz
    mad r4.xyz, r2.xyz, v3.y, r4.xyz
    // bone 2
    mov a0.x, r0.z
    dp4 r1.x, v0, c[a0.x + 16]
    dp4 r1.y, v0, c[a0.x + 17]
    dp4 r1.z, v0, c[a0.x + 18]
    dp3 r2.x, v1, c[a0.x + 16]
    dp3 r2.y, v1, c[a0.x + 17]
    dp3 r2.z, v1, c[a0.x + 18]
    mad r3.xyz, r1.xyz, v3.z, r3.xyz
    mad r4.xyz, r2.xyz, v3.z, r4.xyz
    // bone 3
    mov a0.x, r0.w
    dp4 r1.x, v0, c[a0.x + 16]
    dp4 r1.y, v0, c[a0.x + 17]
    dp4 r1.z, v0, c[a0.x + 18]
    dp3 r2.x, v1, c[a0.x + 16]
    dp3 r2.y, v1, c[a0.x + 17]
    dp3 r2.z, v1, c[a0.x + 18]
    mad r3.xyz, r1.xyz, v3.w, r3.xyz
    mad r4.xyz, r2.xyz, v3.w, r4.xyz
    mov r3.w, c15.y
    m4x4 oPos, r3, c0
    // ambient plus the direct light on the normal in world space
    m3x3 r5.xyz, r4, c4
    dp3 r6.x, r5, -c10
    max r6.x, r6.x, c15.z
    mov r7, c12
    mad r7.xyz, c11.xyz, r6.x, r7.xyz
    mov r7.w, c15.y
    mov oD0, r7
    mov oT0.xy, v2
    // linear fog on the depth in view space
    dp4 r8.x, r3, c9
    mov r9.x, c14.x
    add r9.y, r9.x, -c13.x
    rcp r9.y, r9.y
    add r9.x, r9.x, -r8.x
    mul oFog, r9.x, r9.y
};

technique SkinnedObject
{
    pass P0
    {
        VertexShader = <Skin>;
        VertexShaderConstant4[0] = <WorldViewProjection>;
        VertexShaderConstant3[4] = <World>;
        VertexShaderConstant3[7] = <WorldView>;
        VertexShaderConstant1[10] = <g_LightDirectDir0>;
        VertexShaderConstant1[11] = <g_LightDirectDiffuse0>;
        VertexShaderConstant1[12] = <g_LightAmbient>;
        VertexShaderConstant1[13] = <g_FogStart>;
        VertexShaderConstant1[14] = <g_FogEnd>;
        VertexShaderConstant1[15] = <SkinConstants>;
        VertexShaderConstant[16] = <Bones>;
        Texture[0] = <Diffuse0>;
        ColorOp[0] = MODULATE;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = MODULATE;
        AlphaArg1[0] = TEXTURE;
        AlphaArg2[0] = DIFFUSE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
    }
}
