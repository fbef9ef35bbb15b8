// The per-vertex basis (tangent, binormal, normal) that dot3 bump mapping of skins and rigid
// meshes needs, from a mesh's positions, texture coordinates and triangles.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"
#include "Core/VertexWeld.h"

struct BasisVectors {
    FVEC3 tangent;
    FVEC3 binormal;
    FVEC3 normal;
};

// One record per vertex. Triangles are consecutive triples of a list, or each window of three of
// a strip (windows with two equal indices are passed over); triangles naming a vertex beyond the
// count are passed over too.
void CreateBasisVectors(const MeshVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                        uint32_t indexCount, int strip, std::vector<BasisVectors>& out);
