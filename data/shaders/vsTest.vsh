; A plain transform: the standard mesh vertex with its colour and texture coordinates.
; c1-c4  world x view x projection, transposed
vs.1.1
dp4 oPos.x, v0, c1
dp4 oPos.y, v0, c2
dp4 oPos.z, v0, c3
dp4 oPos.w, v0, c4
mov oD0, v5
mov oT0.xy, v7
