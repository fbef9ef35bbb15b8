; group 0: a directional light, per pixel
dp3 oT2.x, @DIR@, v4
dp3 oT2.y, @DIR@, v5
dp3 oT2.z, @DIR@, v6
mov oD0.w, c0.y
