vs_2_0
dcl_position0 v0
dcl_blendweight0 v1
dcl_blendindices0 v2
dcl_normal0 v3
dcl_position1 v14
dcl_normal1 v15
mul r2, v0, c[8].x
mad r2, v14, c[8].y, r2
mul r4, v3, c[8].x
mad r4, v15, c[8].y, r4
mova a0.xy, v2
mul r8, v1.x, c[a0.x + 9]
mul r9, v1.x, c[a0.x + 10]
mul r10, v1.x, c[a0.x + 11]
mad r8, v1.y, c[a0.y + 9], r8
mad r9, v1.y, c[a0.y + 10], r9
mad r10, v1.y, c[a0.y + 11], r10
m4x3 r3.xyz, r2, r8
m3x3 r5.xyz, r4, r8
mov r3.w, v0.w
m4x4 oPos.xyzw, r3, c[0]
mov r11, c[4]
add r7.xyz, -c[6].xyz, r3.xyz
dp3 r1.x, r7, r7
rsq r1.x, r1.x
dp3 r6.x, r5, r7
max r8.x, c[5].x, r1.x
max r6.x, c[6].wwww, -r6.x
add r8.x, -c[5].x, r8.x
mul r6.x, r6.x, r8.x
mad oD0, c[7], r6.x, r11
