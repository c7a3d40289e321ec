vs_1_1
dcl_position0 v0
dcl_texcoord1 v6
m4x4 oPos.xyzw, v0, c[0]
mov oD0, c[4]
dp4 oT0.x, v6, c[5]
dp4 oT0.y, v6, c[6]
