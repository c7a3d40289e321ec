vs_2_0
dcl_position0 v0
dcl_blendindices0 v2
dcl_color0 v4
dcl_normal0 v3
dcl_tangent0 v13
dcl_texcoord0 v5
dcl_texcoord1 v6
mova a0.x, v2.x
m4x3 r3.xyz, v0, c[a0.x + 8]
m3x3 r5.xyz, v3, c[a0.x + 8]
mov r3.w, v0.w
m4x4 oPos.xyzw, r3, c[0]
dp3 r5.w, r5, r5
rsq r5.w, r5.w
mul r5.xyz, r5, r5.w
m3x3 r4.xyz, v13, c[a0.x + 8]
dp3 r4.w, r4, r4
rsq r4.w, r4.w
mul r4.xyz, r4, r4.w
slt r4.w, v13.w, v13.w
mov r5.w, v3.w
mul r2, r4.zxyw, r5.yzxw
mad r2, r4.yzxw, r5.zxyw, -r2
dp3 r2.w, r2, r2
rsq r2.w, r2.w
mul r2.xyz, r2, r2.w
mov oD0, v4
add r7.xyz, c[1 + 5].xyz, -r3.xyz
dp3 r7.w, r7, r7
rsq r7.w, r7.w
mul r7.xyz, r7, r7.w
rcp r7.w, r7.w
mad r7.w, r7.w, c[5].x, c[5].y
max r7.w, r7.w, c[5].w
dp3 r1.x, r7, r4
dp3 r1.y, r7, r2
dp3 r1.z, r7, r5
dp3 r1.w, r1, r1
rsq r1.w, r1.w
mul r1.xyz, r1, r1.w
mul r1.xyz, r1, r7.w
mad oT2.xyz, r1, c[5].z, c[5].z
mov oT0.xy, v6
mov oT1.xy, v5
