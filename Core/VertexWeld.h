// Welding of identical vertices while mesh and decal geometry is built, so that a vertex shared
// by several triangles is stored once.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

// The 36-byte vertex of the meshes (fixed vertex format XYZ | NORMAL | DIFFUSE | TEX1).
struct MeshVertex {
    FVEC3 position;
    FVEC3 normal;
    uint32_t colour = 0;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(MeshVertex) == 36, "mesh vertices are 36 bytes");

constexpr uint16_t kNoVertexIndex = 0xFFFF;

// Positions, normals and texture coordinates equal within 7.6e-6 per component, colours exactly.
int VerticesEqual(const MeshVertex& a, const MeshVertex& b);
// The index of the first equal vertex in the array, or the vertex appended and its new index.
// When the array holds capacity vertices already (or 65535, the most a 16-bit index can name)
// nothing is appended and kNoVertexIndex is returned, so a full array is never overrun.
uint16_t AddUniqueVertex(const MeshVertex& vertex, MeshVertex* array, int* count, int capacity);
