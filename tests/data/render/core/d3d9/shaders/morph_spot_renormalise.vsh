vs_1_1
dcl_position0 v0
dcl_normal0 v3
dcl_position1 v14
dcl_normal1 v15
mul r3, v0, c[10].x
mad r3, v14, c[10].y, r3
mul r5, v3, c[10].x
mad r5, v15, c[10].y, r5
mov r3.w, v0.w
m4x4 oPos.xyzw, r3, c[0]
dp3 r5.w, r5, r5
rsq r5.w, r5.w
mul r5.xyz, r5, r5.w
mov r11, c[4]
add r7.xyz, -c[6].xyz, r3.xyz
dp3 r1.x, r7, r7
rsq r1.x, r1.x
dp3 r6.x, r5, r7
mul r7.xyz, r7.xyz, r1.x
dp3 r7.w, r7, c[7]
mad r9.x, r7.w, c[8].x, c[8].y
max r8.x, c[5].x, r1.x
max r9.x, c[6].wwww, r9.x
max r6.x, c[6].wwww, -r6.x
add r8.x, -c[5].x, r8.x
mul r6.x, r6.x, r8.x
mul r6.x, r6.x, r9.x
mad oD0, c[9], r6.x, r11
