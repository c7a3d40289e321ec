vs_1_1
dcl_position0 v0
dcl_normal0 v3
dcl_texcoord0 v5
m4x4 oPos.xyzw, v0, c[0]
mov oD0, c[4]
dp4 oT2.x, v3, c[7]
dp4 oT2.y, v3, c[8]
dp3 r9.x, v3, c[5]
dp3 r9.y, v3, c[6]
mov oT0.xy, v5
add oT1.xy, r9.xy, v5.xy
