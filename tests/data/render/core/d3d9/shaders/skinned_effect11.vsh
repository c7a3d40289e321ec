vs_2_0
dcl_position0 v0
dcl_blendweight0 v1
dcl_blendindices0 v2
dcl_normal0 v3
dcl_texcoord0 v5
mova a0.xy, v2
mul r8, v1.x, c[a0.x + 7]
mul r9, v1.x, c[a0.x + 8]
mul r10, v1.x, c[a0.x + 9]
mad r8, v1.y, c[a0.y + 7], r8
mad r9, v1.y, c[a0.y + 8], r9
mad r10, v1.y, c[a0.y + 9], r10
m4x3 r3.xyz, v0, r8
m3x3 r5.xyz, v3, r8
mov r3.w, v0.w
m4x4 oPos.xyzw, r3, c[0]
dp3 r5.w, r5, r5
rsq r5.w, r5.w
mul r5.xyz, r5, r5.w
mov r11, c[4]
dp3 r6.x, c[5], r5
max r6.x, c[5].w, -r6.x
mad oD0, c[6], r6.x, r11
dp3 r9.x, r5, c[250]
dp3 r9.y, r5, c[251]
mov oT0.xy, v5
add oT1.xy, r9.xy, v5.xy
add r7.xyz, c[252].xyz, -r3.xyz
dp3 r7.w, r7, r7
rsq r7.w, r7.w
mul r7.xyz, r7, r7.w
dp3 r7.w, r7, r5
add r7.w, r7.w, r7.w
mad r7, r7.w, r5, -r7
dp3 oT2.x, r7, c[253]
dp3 oT2.y, r7, c[254]
dp3 oT2.z, r7, c[255]
