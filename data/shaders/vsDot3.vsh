; Per-pixel light from one point light (bump declaration: v0 position, v1 normal, v2 colour,
; v3 texture coordinates; stream 1: v4 tangent, v5 binormal, v6 normal).
; c0     (0, 1, 0.5, 0.25)
; c1-c4  world x view x projection, transposed
; c10    the light's position in object space; c12 its attenuation (a0, a1, a2)
vs.1.1
dp4 oPos.x, v0, c1
dp4 oPos.y, v0, c2
dp4 oPos.z, v0, c3
dp4 oPos.w, v0, c4
mov oT0.xy, v3
mov oT1.xy, v3
add r0, c10, -v0
dp3 r1.w, r0, r0
rsq r1.y, r1.w
mul r0, r0, r1.y
dst r2, r1.wwww, r1.yyyy
dp3 r2.w, r2, c12
rcp r2.w, r2.w
dp3 oT2.x, r0, v4
dp3 oT2.y, r0, v5
dp3 oT2.z, r0, v6
mov oT2.w, c0.y
mov oD0.xyz, v2
mov oD0.w, r2.w
mov oD1.xyz, c0.x
mov oD1.w, v2.w
