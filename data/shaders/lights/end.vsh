; the other lights' sum, and the vertex alpha
mov oD1.xyz, r5
mov oD1.w, v2.w
