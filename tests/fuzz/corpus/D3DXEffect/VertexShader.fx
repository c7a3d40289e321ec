float4x4 WorldViewProjection;
float4 Bones[6];
float3 Tint = {0.25, 0.5, 0.75};
vertexshader Skin = asm {
    vs_1_1
    dcl_position v0
    dcl_blendindices v1
    mul r0, v1.zyxw, c4.x
    mov a0.x, r0.x
    dp4 r1.x, v0, c[a0.x + 5]
    dp4 r1.y, v0, c[a0.x + 6]
    dp4 r1.z, v0, c[a0.x + 7]
    mov r1.w, v0.w
    m4x4 oPos, r1, c0   ; the columns of the matrix
    mov oD0, c4
};
technique T {
    pass P0 {
        VertexShader = <Skin>;
        VertexShaderConstant4[0] = <WorldViewProjection>;
        VertexShaderConstant[4] = <Tint>;
        VertexShaderConstantF[5] = <Bones>;
    }
    pass P1 {
        VertexShader = asm { vs.2.0
            dcl_position v0
            m4x4 oPos, v0, c0 };
        VertexShaderConstant1[0] = <WorldViewProjection>;
    }
}
