vs_2_0
dcl_position0 v0
dcl_blendindices0 v2
dcl_normal0 v3
mova a0.x, v2.x
m4x3 r3.xyz, v0, c[a0.x + 7]
m3x3 r5.xyz, v3, c[a0.x + 7]
mov r3.w, v0.w
m4x4 oPos.xyzw, r3, c[0]
mov r11, c[4]
dp3 r6.x, c[5], r5
max r6.x, c[5].w, -r6.x
mad oD0, c[6], r6.x, r11
