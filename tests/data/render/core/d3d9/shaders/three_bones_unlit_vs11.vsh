vs_1_1
dcl_position0 v0
dcl_blendweight0 v1
dcl_blendindices0 v2
dcl_texcoord0 v5
dcl_texcoord1 v6
mov a0.x, v2.x
m4x3 r5.xyz, v0, c[a0.x + 5]
mul r3.xyz, v1.x, r5.xyz
mov a0.x, v2.y
m4x3 r5.xyz, v0, c[a0.x + 5]
mad r3.xyz, v1.y, r5.xyz, r3.xyz
mov a0.x, v2.z
m4x3 r5.xyz, v0, c[a0.x + 5]
mad r3.xyz, v1.z, r5.xyz, r3.xyz
mov r3.w, v0.w
m4x4 oPos.xyzw, r3, c[0]
mov oD0, c[4]
mov oT0.xy, v5
mov oT1.xy, v6
