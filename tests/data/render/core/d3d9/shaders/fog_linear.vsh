vs_1_1
dcl_position0 v0
dcl_normal0 v3
m4x4 oPos.xyzw, v0, c[0]
dp4 r0.w, v0, c[3]
mad oFog, r0.w, c[7].x, c[7].y
mov r11, c[4]
dp3 r6.x, c[5], v3
max r6.x, c[5].w, -r6.x
mad oD0, c[6], r6.x, r11
