vs_1_1
dcl_position0 v0
dcl_color0 v4
dcl_normal0 v3
m4x4 oPos.xyzw, v0, c[0]
add r11, v4, c[4]
dp3 r6.x, c[5], v3
dp3 r6.y, c[7], v3
dp3 r6.z, c[9], v3
dp3 r6.w, c[11], v3
max r6.xyzw, c[5].w, -r6.xyzw
mad r11.xyz, c[6].xyz, r6.xxx, r11.xyz
mad r11.xyz, c[8].xyz, r6.yyy, r11.xyz
mad r11.xyz, c[10].xyz, r6.zzz, r11.xyz
mad r11.xyz, c[12].xyz, r6.www, r11.xyz
dp3 r6.x, c[13], v3
max r6.x, c[5].w, -r6.x
mad r11.xyz, c[14].xyz, r6.xxx, r11.xyz
add r7.xyz, -c[16].xyz, v0.xyz
dp3 r1.x, r7, r7
rsq r1.x, r1.x
dp3 r6.x, v3, r7
add r7.xyz, -c[18].xyz, v0.xyz
dp3 r1.y, r7, r7
rsq r1.y, r1.y
dp3 r6.y, v3, r7
max r8.xy, c[15].xy, r1.xy
max r6.xy, c[16].wwww, -r6.xy
add r8.xy, -c[15].xy, r8.xy
mul r6.xy, r6.xy, r8.xy
mad r11.xyz, c[17].xyz, r6.xxx, r11.xyz
mad r11.xyz, c[19].xyz, r6.yyy, r11.xyz
add r7.xyz, -c[21].xyz, v0.xyz
dp3 r1.x, r7, r7
rsq r1.x, r1.x
dp3 r6.x, v3, r7
mul r7.xyz, r7.xyz, r1.x
dp3 r7.w, r7, c[22]
mad r9.x, r7.w, c[23].x, c[23].y
add r7.xyz, -c[25].xyz, v0.xyz
dp3 r1.y, r7, r7
rsq r1.y, r1.y
dp3 r6.y, v3, r7
mul r7.xyz, r7.xyz, r1.y
dp3 r7.w, r7, c[26]
mad r9.y, r7.w, c[27].x, c[27].y
max r8.xy, c[20].xy, r1.xy
max r9.xy, c[21].wwww, r9.xy
max r6.xy, c[21].wwww, -r6.xy
add r8.xy, -c[20].xy, r8.xy
mul r6.xy, r6.xy, r8.xy
mul r6.xy, r6.xy, r9.xy
mad r11.xyz, c[24].xyz, r6.xxx, r11.xyz
mad r11.xyz, c[28].xyz, r6.yyy, r11.xyz
mul oD0, r11, c[29]
