vs_2_x
dcl_position0 v0
dcl_blendweight0 v1
dcl_blendindices0 v2
dcl_normal0 v3
mova a0.xyzw, v2
mul r8, v1.x, c[a0.x + 9]
mul r9, v1.x, c[a0.x + 10]
mul r10, v1.x, c[a0.x + 11]
mad r8, v1.y, c[a0.y + 9], r8
mad r9, v1.y, c[a0.y + 10], r9
mad r10, v1.y, c[a0.y + 11], r10
mad r8, v1.z, c[a0.z + 9], r8
mad r9, v1.z, c[a0.z + 10], r9
mad r10, v1.z, c[a0.z + 11], r10
mad r8, v1.w, c[a0.w + 9], r8
mad r9, v1.w, c[a0.w + 10], r9
mad r10, v1.w, c[a0.w + 11], r10
m4x3 r3.xyz, v0, r8
m3x3 r5.xyz, v3, r8
mov r3.w, v0.w
m4x4 oPos.xyzw, r3, c[0]
mov r11, c[4]
dp3 r6.x, c[5], r5
dp3 r6.y, c[7], r5
max r6.xy, c[5].w, -r6.xy
mad r11.xyz, c[6].xyz, r6.xxx, r11.xyz
mad oD0, c[8], r6.y, r11
