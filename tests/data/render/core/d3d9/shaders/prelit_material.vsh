vs_1_1
dcl_position0 v0
dcl_color0 v4
m4x4 oPos.xyzw, v0, c[0]
add r11, v4, c[4]
mul oD0, r11, c[5]
