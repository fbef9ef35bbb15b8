/*
 * Finds or appends a vertex by a linear search over those stored so far. Equality within a
 * tolerance does not chain from vertex to vertex, so which ones merge can depend on the order they
 * are added.
 */
#include "Core/VertexWeld.h"

#include "Core/Angles.h"

int VerticesEqual(const MeshVertex& a, const MeshVertex& b)
{
    return NearlyEqualEps(a.position.x, b.position.x) && NearlyEqualEps(a.position.y, b.position.y) &&
           NearlyEqualEps(a.position.z, b.position.z) && NearlyEqualEps(a.normal.x, b.normal.x) &&
           NearlyEqualEps(a.normal.y, b.normal.y) && NearlyEqualEps(a.normal.z, b.normal.z) &&
           NearlyEqualEps(a.u, b.u) && NearlyEqualEps(a.v, b.v) && a.colour == b.colour;
}

uint16_t AddUniqueVertex(const MeshVertex& vertex, MeshVertex* array, int* count, int capacity)
{
    if (array == nullptr || count == nullptr) return kNoVertexIndex;
    for (int i = 0; i < *count; ++i) {
        if (VerticesEqual(array[i], vertex)) return static_cast<uint16_t>(i);
    }
    // Tested after the search, so a full array still yields an existing match; the highest index
    // handed out is 65534.
    if (*count >= capacity || *count >= kNoVertexIndex) return kNoVertexIndex;
    array[*count] = vertex;
    return static_cast<uint16_t>((*count)++);
}
