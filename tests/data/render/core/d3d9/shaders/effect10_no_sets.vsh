vs_1_1
dcl_position0 v0
dcl_normal0 v3
m4x4 oPos.xyzw, v0, c[0]
mov oD0, c[4]
add r7.xyz, c[5].xyz, -v0.xyz
dp3 r7.w, r7, r7
rsq r7.w, r7.w
mul r7.xyz, r7, r7.w
dp3 r7.w, r7, v3
add r7.w, r7.w, r7.w
mad r7, r7.w, v3, -r7
dp3 oT0.x, r7, c[6]
dp3 oT0.y, r7, c[7]
dp3 oT0.z, r7, c[8]
