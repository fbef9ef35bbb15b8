; Per-pixel light from a directional light with a reflection (bump declaration).
; c0     (0, 1, 0.5, 0.25)
; c1-c4  world x view x projection, transposed
; c5     the viewer's position in object space
; c11    towards the light, in object space
vs.1.1
dp4 oPos.x, v0, c1
dp4 oPos.y, v0, c2
dp4 oPos.z, v0, c3
dp4 oPos.w, v0, c4
mov oT0.xy, v3
mov oT1.xy, v3
dp3 oT2.x, c11, v4
dp3 oT2.y, c11, v5
dp3 oT2.z, c11, v6
mov oT2.w, c0.y
; the eye vector reflected about the normal: 2 (N.E) N - E
add r0, c5, -v0
dp3 r1.w, r0, r0
rsq r1.w, r1.w
mul r0, r0, r1.w
dp3 r1.x, v1, r0
add r1.x, r1.x, r1.x
mul r2, v1, r1.x
add oT3.xyz, r2, -r0
mov oT3.w, c0.y
mov oD0.xyz, v2
mov oD0.w, c0.y
mov oD1.xyz, c0.x
mov oD1.w, v2.w
