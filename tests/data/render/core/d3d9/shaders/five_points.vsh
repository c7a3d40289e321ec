vs_1_1
dcl_position0 v0
dcl_normal0 v3
m4x4 oPos.xyzw, v0, c[0]
mov r11, c[4]
add r7.xyz, -c[6].xyz, v0.xyz
dp3 r1.x, r7, r7
rsq r1.x, r1.x
dp3 r6.x, v3, r7
add r7.xyz, -c[8].xyz, v0.xyz
dp3 r1.y, r7, r7
rsq r1.y, r1.y
dp3 r6.y, v3, r7
add r7.xyz, -c[10].xyz, v0.xyz
dp3 r1.z, r7, r7
rsq r1.z, r1.z
dp3 r6.z, v3, r7
add r7.xyz, -c[12].xyz, v0.xyz
dp3 r1.w, r7, r7
rsq r1.w, r1.w
dp3 r6.w, v3, r7
max r8.xyzw, c[5].xyzw, r1.xyzw
max r6.xyzw, c[6].wwww, -r6.xyzw
add r8.xyzw, -c[5].xyzw, r8.xyzw
mul r6.xyzw, r6.xyzw, r8.xyzw
mad r11.xyz, c[7].xyz, r6.xxx, r11.xyz
mad r11.xyz, c[9].xyz, r6.yyy, r11.xyz
mad r11.xyz, c[11].xyz, r6.zzz, r11.xyz
mad r11.xyz, c[13].xyz, r6.www, r11.xyz
add r7.xyz, -c[15].xyz, v0.xyz
dp3 r1.x, r7, r7
rsq r1.x, r1.x
dp3 r6.x, v3, r7
max r8.x, c[14].x, r1.x
max r6.x, c[15].wwww, -r6.x
add r8.x, -c[14].x, r8.x
mul r6.x, r6.x, r8.x
mad oD0, c[16], r6.x, r11
