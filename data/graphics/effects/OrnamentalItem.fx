// The plants and stones drawn in batches: each draw holds several copies of
// one model, each copy placed by its own four vertex-shader constants from
// register 13 (three rows of its world matrix, then its colour), chosen by
// the copy number each vertex carries. The states below frame that draw:
// the model's texture on stage 0 (bound by the batch), cut out by its alpha,
// both sides shown, as the landscape's light would show it from above.
#include "SharedParameters.fxh"

bool EffectProperty_IgnoreNormals = false;
int EffectProperty_Priority = 10;

// 1020 turns the slot's colour byte (slot / 255) into its first register
// offset (4 slot); then one and zero.
float4 CopyFactors = {1020.0, 1.0, 0.0, 0.0};

// v0 position, v1 the copy's slot (the blue byte of a colour), v2 normal, v3
// texture coordinates; c0-c3 the view and projection (columns), c12
// CopyFactors, from c13 four registers a copy.
vertexshader Copies = asm {
    vs_1_1
    dcl_position v0
    dcl_blendindices v1
    dcl_normal v2
    dcl_texcoord v3
    mul r0.x, v1.z, c12.x
    mov a0.x, r0.x
    mov r1.xyz, v0.xyz
    mov r1.w, c12.y
    dp4 r2.x, r1, c[a0.x + 13]
    dp4 r2.y, r1, c[a0.x + 14]
    dp4 r2.z, r1, c[a0.x + 15]
    mov r2.w, c12.y
    dp4 oPos.x, r2, c0
    dp4 oPos.y, r2, c1
    dp4 oPos.z, r2, c2
    dp4 oPos.w, r2, c3
    mov oD0, c[a0.x + 16]
    mov oT0.xy, v3
};

technique OrnamentalItem
{
    pass P0
    {
        VertexShader = <Copies>;
        VertexShaderConstant4[0] = <g_ViewProjection>;
        VertexShaderConstant1[12] = <CopyFactors>;
        ViewTransform = <g_View>;
        ProjectionTransform = <g_Projection>;
        ColorOp[0] = MODULATE;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = TFACTOR;
        AlphaOp[0] = SELECTARG1;
        AlphaArg1[0] = TEXTURE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
        TextureFactor = <g_SkywardColorGlobalEx>;
        Lighting = FALSE;
        CullMode = NONE;
        AlphaTestEnable = TRUE;
        AlphaFunc = GREATER;
        AlphaRef = 128;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
    }
}
