; A layer of the sky dome (sky declaration: v0 position, v5 colour, v7 texture coordinates).
; c0     (0, 1, 0.5, 0.25)
; c1-c4  the layer's world x view x projection, transposed
; c5     fog: (start, end, 1 / (end - start), 0)
; c6     the layer's scroll offset (u, v)
; c7     radius terms: (1 / the dome's height, 0, 0, 0)
; c8     the dome colour at the horizon, c9 the dome colour overhead
vs.1.1
dp4 oPos.x, v0, c1
dp4 oPos.y, v0, c2
dp4 oPos.z, v0, c3
dp4 r0.w, v0, c4
mov oPos.w, r0.w
; vertex fog: clear at the fog start, full at its end
add r1.x, c5.y, -r0.w
mul oFog.x, r1.x, c5.z
add oT0.xy, v7, c6
; the dome colour blends from the horizon to the top by height
mul r2.x, v0.y, c7.x
max r2.x, r2.x, c0.x
min r2.x, r2.x, c0.y
mov r4, c9
add r3, r4, -c8
mad r3, r3, r2.x, c8
mul oD0, r3, v5
