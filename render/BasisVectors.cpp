/*
 * Sums, at each vertex, the texture gradients of the triangles that use it, then normalises the
 * sums, so shared vertices get a blended basis. The tangent follows rising u and the binormal
 * rising v, while the normal is taken from the mesh.
 */
#include "render/BasisVectors.h"

#include "Core/MemTrack.h"

#include <cmath>

namespace {

float Axis(const FVEC3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
float& Axis(FVEC3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// With positions (0,0,0), (1,0,0), (0,1,0) and matching u,v of (0,0), (1,0), (0,1), d is 1. On x
// the tangent term is -1, and subtracting it adds +1.
void AddTriangle(const MeshVertex* vertices, uint16_t i0, uint16_t i1, uint16_t i2, std::vector<BasisVectors>& out)
{
    const MeshVertex& v0 = vertices[i0];
    const MeshVertex& v1 = vertices[i1];
    const MeshVertex& v2 = vertices[i2];
    const float du1 = v1.u - v0.u, dv1 = v1.v - v0.v;
    const float du2 = v2.u - v0.u, dv2 = v2.v - v0.v;
    const float d = du1 * dv2 - dv1 * du2;
    // Zero texture area would divide by zero; the negated test also rejects NaN.
    if (!(std::fabs(d) > 1e-12f)) return;
    for (int axis = 0; axis < 3; ++axis) {
        const float dp1 = Axis(v1.position, axis) - Axis(v0.position, axis);
        const float dp2 = Axis(v2.position, axis) - Axis(v0.position, axis);
        const float tangent = (dv1 * dp2 - dp1 * dv2) / d;
        const float binormal = -(dp1 * du2 - du1 * dp2) / d;
        for (uint16_t index : {i0, i1, i2}) {
            Axis(out[index].tangent, axis) -= tangent;
            Axis(out[index].binormal, axis) += binormal;
        }
    }
}

}  // namespace

void CreateBasisVectors(const MeshVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                        uint32_t indexCount, int strip, std::vector<BasisVectors>& out)
{
    MEM_OWNER("BasisVectors", "CreateBasisVectors");
    // Zeroes the sums first; null input leaves these records as the result.
    out.assign(vertexCount, BasisVectors{});
    if (vertices == nullptr || indices == nullptr) return;
    auto usable = [&](uint16_t a, uint16_t b, uint16_t c) {
        return a != b && b != c && a != c && a < vertexCount && b < vertexCount && c < vertexCount;
    };
    if (strip) {
        // Alternate windows wind the other way, but swapping two corners negates both d and the
        // numerators, so no flip is needed.
        for (uint32_t i = 0; i + 2 < indexCount; ++i) {
            if (usable(indices[i], indices[i + 1], indices[i + 2])) {
                AddTriangle(vertices, indices[i], indices[i + 1], indices[i + 2], out);
            }
        }
    } else {
        for (uint32_t i = 0; i + 2 < indexCount; i += 3) {
            if (usable(indices[i], indices[i + 1], indices[i + 2])) {
                AddTriangle(vertices, indices[i], indices[i + 1], indices[i + 2], out);
            }
        }
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        out[v].tangent = Vec3Normalize(out[v].tangent);
        out[v].binormal = Vec3Normalize(out[v].binormal);
        out[v].normal = Vec3Normalize(vertices[v].normal);
    }
}
