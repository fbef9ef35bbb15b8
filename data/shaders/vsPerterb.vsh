; Grass and foliage that sway (standard declaration: v0 position, v3 normal, v5 colour,
; v7 texture coordinates), lit by the first directional light from both sides.
; c0     (0, 1, 0.5, 0.25)
; c2-c5  world x view x projection, transposed
; c8     the sway offset of the effect (x, y, z)
; c9     towards the directional light, in object space; c10 its diffuse, c11 its ambient colour
; c13    towards the viewer, in object space
vs.1.1
; the offset grows with the height above the object's origin, so the roots stay put
max r0.x, v0.y, c0.x
mad r1.xyz, c8, r0.x, v0
mov r1.w, c0.y
dp4 oPos.x, r1, c2
dp4 oPos.y, r1, c3
dp4 oPos.z, r1, c4
dp4 oPos.w, r1, c5
; blades are lit on the side that faces the viewer
dp3 r2.x, v3, c13
sge r2.x, r2.x, c0.x
add r2.x, r2.x, r2.x
add r2.x, r2.x, -c0.y
mul r3.xyz, v3, r2.x
dp3 r4.x, r3, c9
max r4.x, r4.x, c0.x
mul r5, c10, r4.x
add r5, r5, c11
mul oD0.xyz, r5, v5
mov oD0.w, v5.w
mov oT0.xy, v7
