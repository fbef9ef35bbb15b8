; group 0: a point light, per pixel
add r0, @POS@, -v0
dp3 r1.w, r0, r0
rsq r1.y, r1.w
mul r0, r0, r1.y
dst r2, r1.wwww, r1.yyyy
dp3 r2.w, r2, @ATT@
rcp r2.w, r2.w
dp3 oT2.x, r0, v4
dp3 oT2.y, r0, v5
dp3 oT2.z, r0, v6
mov oD0.w, r2.w
