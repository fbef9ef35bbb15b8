; group 0: a spot light, per pixel
add r0, @POS@, -v0
dp3 r1.w, r0, r0
rsq r1.y, r1.w
mul r0, r0, r1.y
dst r2, r1.wwww, r1.yyyy
dp3 r2.w, r2, @ATT@
rcp r2.w, r2.w
; within the cone: from 0 at the outer edge to 1 inside the inner cone
dp3 r3.y, r0, @DIR@
add r3.y, r3.y, -@SPOT@.x
mul r3.y, r3.y, @SPOT@.y
max r3.y, r3.y, c0.x
min r3.y, r3.y, c0.y
mul r2.w, r2.w, r3.y
dp3 oT2.x, r0, v4
dp3 oT2.y, r0, v5
dp3 oT2.z, r0, v6
mov oD0.w, r2.w
