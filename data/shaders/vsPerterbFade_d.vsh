; Swaying grass that fades, lit by a directional light from both sides (standard declaration).
; c0     (0, 1, 0.5, 0.25)
; c2-c5  world x view x projection, transposed
; c8     the sway offset of the effect (x, y, z)
; c9     towards the directional light, in object space; c10 its diffuse, c11 its ambient colour
; c13    the fade colour
vs.1.1
max r0.x, v0.y, c0.x
mad r1.xyz, c8, r0.x, v0
mov r1.w, c0.y
dp4 oPos.x, r1, c2
dp4 oPos.y, r1, c3
dp4 oPos.z, r1, c4
dp4 oPos.w, r1, c5
dp3 r4.x, v3, c9
max r4.x, r4.x, -r4.x
mul r5, c10, r4.x
add r5, r5, c11
mul r5, r5, c13
mul oD0.xyz, r5, v5
mul oD0.w, c13.w, v5.w
mov oT0.xy, v7
