// Stencil shadow volumes. For a casting mesh the faces turned to the shadow light are found, the
// edges between a lit face and an unlit neighbour (the silhouette) are pulled away from the
// light into quads, and the quads are drawn twice into the stencil buffer with opposite culling.
// One screen quad then darkens every pixel whose stencil value is at least 1, as dark as the
// time of day makes shadows. Face adjacency is worked out once per mesh part when it is loaded.
#pragma once

#include <cstdint>

#include "Core/Matrix.h"
#include "Core/Vector.h"
#include "Core/VertexWeld.h"

// One triangle of a static part: its packed normal and the triangles across its edges (A, B),
// (B, C) and (C, A); -1 where an edge has no neighbour.
struct ShadowFace {
    uint32_t packedNormal = 0;
    int16_t neighbour[3] = {-1, -1, -1};
};

// One triangle of a skin: neighbours as above and whether it faced the light last time.
struct SkinShadowFace {
    int16_t neighbour[3] = {-1, -1, -1};
    uint8_t lit = 0;
};

class CShadowVolume {
public:
    // Edge ends closer than this on every axis are the same point.
    static constexpr float kWeldTolerance = 0.01f;
    static constexpr float kExtrusion = 9000.0f;
    // Parts with more indices cast no shadow.
    static constexpr uint32_t kMaxCasterIndices = 300;
    // Neighbours are 16-bit triangle numbers.
    static constexpr uint32_t kMaxFaces = 32767;

    // The face records of an indexed triangle list (owner tracked; free with FreeFaces). Null,
    // reported, for a list too large for 16-bit neighbours or with an index past the vertices.
    static ShadowFace* GenerateFaceConnectivity(const MeshVertex* vertices, uint32_t vertexCount,
                                                const uint16_t* indices, uint32_t indexCount);
    static void FreeFaces(ShadowFace* faces);
    static void FreeSkinFaces(SkinShadowFace* faces);
    // The positions of 36-byte vertices, kept for the volume builds.
    static FVEC3* CreateShadowVertexList(const MeshVertex* vertices, uint32_t vertexCount);
    static void FreeShadowVertexList(FVEC3* positions);

    // Fill the volume buffers for one caster with the current shadow light; the quad count.
    static int Build(const ShadowFace* faces, const FVEC3* positions, uint32_t vertexCount, const uint16_t* indices,
                     uint32_t indexCount);
    static int BuildSkinned(SkinShadowFace* faces, const FVEC3& light, const FVEC3* positions, uint32_t vertexCount,
                            const uint16_t* indices, uint32_t indexCount);
    // Draws the built volume of a static part into the stencil buffer; drawPart draws the
    // part's own mesh once more (its material, texture and buffers).
    static void Render(void (*drawPart)(void* part), void* part);
    static void RenderSkinned();

    static int QuadCount();
    static const FVEC3* Vertices();
    static const uint16_t* Indices();
    static uint32_t FrameQuadCount();
    static void ResetFrameQuadCount();
    // The shared buffers' capacity in quads (grown per caster).
    static uint32_t Capacity();
    static void ReleaseBuffers();

private:
    static bool Reserve(uint32_t quads);
    static void AddQuad(const FVEC3& start, const FVEC3& end, const FVEC3& extrusion);
};

void SetShadowLightPosition(const FVEC3& light);
const FVEC3& GetShadowLight();
// 1 with the unit light vector in the caster's space; 0 while shadows are too faint (below
// 0.08) or there is no such light.
int CalcShadowLightVector(int lightSlot, FVEC3& out, const _MATRIX& inverseWorld);
float ShadowStrength();
// Shadow strength at a time of day for a sky, with the environment's flags word.
float ShadowStrengthAt(float hours, int night, uint32_t environmentFlags);
int ShadowsAvailable();
void RenderShadowStencilPass();
