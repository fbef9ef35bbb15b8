; Per-pixel light of the brightest of up to five lights on a bump-mapped surface: the lights of
; register groups 1 to 4 are lit per vertex (their sum in oD1), the light of group 0 per pixel by
; psDot3 (its tangent-space direction in oT2, its attenuation in oD0's alpha).
; Bump declaration: v0 position, v1 normal, v2 colour, v3 texture coordinates; stream 1: v4
; tangent, v5 binormal, v6 normal.
; c0     (0, 1, 0.5, 0.25)
; c1-c4  world x view x projection, transposed
; group g at c(10 + 6g): +0 position in object space, +1 towards the light in object space,
;        +2 attenuation (a0, a1, a2, theta), +3 spot (cos(phi / 2), 1 / (cos(theta / 2) -
;        cos(phi / 2)), 1, 1), +4 diffuse and +5 ambient colour (groups 1 to 4)
vs.1.1
dp4 oPos.x, v0, c1
dp4 oPos.y, v0, c2
dp4 oPos.z, v0, c3
dp4 oPos.w, v0, c4
mov oT0.xy, v3
mov oT1.xy, v3
mov oD0.xyz, v2
mov oT2.w, c0.y
mov r5, c0.x
