vs_1_1
dcl_position0 v0
dcl_normal0 v3
dcl_texcoord0 v5
m4x4 oPos.xyzw, v0, c[0]
mov oD0, c[4]
mov oT0.xy, v5
dp4 oT1.x, v3, c[5]
dp4 oT1.y, v3, c[6]
