; Swaying grass that fades, without a directional light (standard declaration).
; c0     (0, 1, 0.5, 0.25)
; c2-c5  world x view x projection, transposed
; c8     the sway offset of the effect (x, y, z)
; c13    the fade colour times the scene's ambient colour
vs.1.1
max r0.x, v0.y, c0.x
mad r1.xyz, c8, r0.x, v0
mov r1.w, c0.y
dp4 oPos.x, r1, c2
dp4 oPos.y, r1, c3
dp4 oPos.z, r1, c4
dp4 oPos.w, r1, c5
mul oD0, c13, v5
mov oT0.xy, v7
