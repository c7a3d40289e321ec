vs_2_0
dcl_position0 v0
dcl_normal0 v3
m4x4 oPos.xyzw, v0, c[0]
dp4 r0.w, v0, c[3]
mul r0.w, r0.w, c[28].x
expp r0.w, r0.w
rcp oFog, r0.w
mov r11, c[4]
add r7.xyz, -c[6].xyz, v0.xyz
dp3 r1.x, r7, r7
rsq r1.x, r1.x
dp3 r6.x, v3, r7
mul r7.xyz, r7.xyz, r1.x
dp3 r7.w, r7, c[7]
mad r9.x, r7.w, c[8].x, c[8].y
add r7.xyz, -c[10].xyz, v0.xyz
dp3 r1.y, r7, r7
rsq r1.y, r1.y
dp3 r6.y, v3, r7
mul r7.xyz, r7.xyz, r1.y
dp3 r7.w, r7, c[11]
mad r9.y, r7.w, c[12].x, c[12].y
add r7.xyz, -c[14].xyz, v0.xyz
dp3 r1.z, r7, r7
rsq r1.z, r1.z
dp3 r6.z, v3, r7
mul r7.xyz, r7.xyz, r1.z
dp3 r7.w, r7, c[15]
mad r9.z, r7.w, c[16].x, c[16].y
add r7.xyz, -c[18].xyz, v0.xyz
dp3 r1.w, r7, r7
rsq r1.w, r1.w
dp3 r6.w, v3, r7
mul r7.xyz, r7.xyz, r1.w
dp3 r7.w, r7, c[19]
mad r9.w, r7.w, c[20].x, c[20].y
max r8.xyzw, c[5].xyzw, r1.xyzw
max r9.xyzw, c[6].wwww, r9.xyzw
max r6.xyzw, c[6].wwww, -r6.xyzw
add r8.xyzw, -c[5].xyzw, r8.xyzw
mul r6.xyzw, r6.xyzw, r8.xyzw
mul r6.xyzw, r6.xyzw, r9.xyzw
mad r11.xyz, c[9].xyz, r6.xxx, r11.xyz
mad r11.xyz, c[13].xyz, r6.yyy, r11.xyz
mad r11.xyz, c[17].xyz, r6.zzz, r11.xyz
mad r11.xyz, c[21].xyz, r6.www, r11.xyz
add r7.xyz, -c[23].xyz, v0.xyz
dp3 r1.x, r7, r7
rsq r1.x, r1.x
dp3 r6.x, v3, r7
mul r7.xyz, r7.xyz, r1.x
dp3 r7.w, r7, c[24]
mad r9.x, r7.w, c[25].x, c[25].y
max r8.x, c[22].x, r1.x
max r9.x, c[23].wwww, r9.x
max r6.x, c[23].wwww, -r6.x
add r8.x, -c[22].x, r8.x
mul r6.x, r6.x, r8.x
mul r6.x, r6.x, r9.x
mad r11.xyz, c[26].xyz, r6.xxx, r11.xyz
mul oD0, r11, c[27]
