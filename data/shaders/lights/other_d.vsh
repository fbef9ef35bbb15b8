; group @G@: a directional light, per vertex
dp3 r3.x, v1, @DIR@
max r3.x, r3.x, c0.x
mul r4, @DIFF@, r3.x
add r4, r4, @AMB@
add r5, r5, r4
