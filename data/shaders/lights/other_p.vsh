; group @G@: a point light, per vertex
add r0, @POS@, -v0
dp3 r1.w, r0, r0
rsq r1.y, r1.w
mul r0, r0, r1.y
dst r2, r1.wwww, r1.yyyy
dp3 r2.w, r2, @ATT@
rcp r2.w, r2.w
dp3 r3.x, v1, r0
max r3.x, r3.x, c0.x
mul r4, @DIFF@, r3.x
add r4, r4, @AMB@
mad r5, r4, r2.w, r5
