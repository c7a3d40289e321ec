vs_1_1
dcl_position0 v0
dcl_color0 v4
dcl_normal0 v3
dcl_tangent0 v13
dcl_texcoord0 v5
m4x4 oPos.xyzw, v0, c[0]
mov r4, v13
mul r2, r4.zxyw, v3.yzxw
mad r2, r4.yzxw, v3.zxyw, -r2
mov oD0, v4
add r7.xyz, c[1 + 5].xyz, -v0.xyz
dp3 r7.w, r7, r7
rsq r7.w, r7.w
mul r7.xyz, r7, r7.w
dp3 r9.w, r7, c[2 + 5]
mad r9.w, r9.w, c[3 + 5].x, c[3 + 5].y
rcp r7.w, r7.w
mad r7.w, r7.w, c[5].x, c[5].y
max r7.w, r7.w, c[5].w
max r9.w, r9.w, c[5].w
dp3 r1.x, r7, r4
dp3 r1.y, r7, r2
dp3 r1.z, r7, v3
dp3 r1.w, r1, r1
rsq r1.w, r1.w
mul r1.xyz, r1, r1.w
mul r1.xyz, r1, r7.w
mul r1.xyz, r1, r9.w
mad oD1.xyz, r1, c[5].z, c[5].z
dp3 oT2.x, c[10], r4
dp3 oT2.y, c[10], r2
dp3 oT2.z, c[10], v3
dp3 oT3.x, c[11], r4
dp3 oT3.y, c[11], r2
dp3 oT3.z, c[11], v3
mov oT0.xy, v5
mov oT1.xy, v5
