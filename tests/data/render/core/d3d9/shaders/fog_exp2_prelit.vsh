vs_2_0
dcl_position0 v0
dcl_color0 v4
m4x4 oPos.xyzw, v0, c[0]
dp4 r0.w, v0, c[3]
mul r0.w, r0.w, c[5].x
mul r0.w, r0.w, r0.w
expp r0.w, r0.w
rcp oFog, r0.w
add oD0, v4, c[4]
