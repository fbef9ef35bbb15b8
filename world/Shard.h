// One triangular glass shard of the glazier's ring: a small prism that drifts away from the side
// its pane was hit on, falls, spins and bounces on the pane's floor height until the bounce is
// too weak. A shard whose pane is -1 is free.
#pragma once

#include <cstdint>

#include "Core/Matrix.h"
#include "Core/Vector.h"
#include "Core/VectorUtil.h"
#include "Core/VertexWeld.h"

class CGlazier;
class CVertexBuffer;

class CShard {
public:
    static constexpr int kPrismVertices = 18;
    static constexpr int kPrismIndices = 24;
    // The prism's eight triangles: front, back, then two for each side.
    static const uint16_t kPrismIndexList[kPrismIndices];

    // A random point of the triangle (barycentric, from the runtime's sequence).
    FVEC2 RandomPoint() const;
    // Each spin a random -180 to 180 degrees per second.
    void RandomSpin();
    // The drawing matrix from the facing, roll and position (and the attached instance of the
    // pane, when it has one).
    void UpdateMatrix(const CGlazier& glazier);
    // One step of dt seconds of a shard in use.
    void Step(CGlazier& glazier, float dt);
    // Rewrites the prism's vertices from the corners, depth and packed colour, and the mesh's
    // vertices when it has one.
    void FillPrism(float thickness, uint32_t colour);
    // Builds the mesh: the prism's 18 vertices (kept apart by their texture coordinates) and its
    // 24 indices, as a list. 1 when the mesh was made.
    int BuildMesh(CVertexBuffer& buffer);
    bool InUse() const { return pane >= 0; }

    FVEC3 facing{0.0f, 0.0f, 1.0f};
    FVEC2 corners[3];
    float speed = 0.0f;
    float fallSpeed = 0.0f;
    float roll = 0.0f;
    float spin[3] = {};
    int32_t pane = -1;
    FVEC3 position;
    _MATRIX matrix;
    MeshVertex prism[kPrismVertices];
    CVertexBuffer* mesh = nullptr;  // owned by the glazier; null until the ring is built
};

// A fraction 0..1 from the runtime's sequence (the glass's own draws).
float GlassRandomFraction();
