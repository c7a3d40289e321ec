vs_1_1
dcl_position0 v0
dcl_texcoord0 v5
dcl_texcoord1 v6
dcl_texcoord2 v7
m4x4 oPos.xyzw, v0, c[0]
mov oD0, c[4]
mov oT0.xy, v5
mov oT1.xy, v6
mov oT2.xy, v7
