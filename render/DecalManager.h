// Decals: textures pressed onto world geometry (scorch marks, blood, bullet holes). A decal is
// projected from a box onto the triangles of the instances it overlaps; the triangles are
// clipped to the box, welded into a small indexed mesh per instance, given texture coordinates
// from the projector and drawn over the surface with a depth bias. Finished decals live in a
// ring, the oldest dropping out as new ones arrive; they can fade, grow, follow a moving
// instance and vanish with it.
#pragma once

#include <cstdint>

#include "Core/Matrix.h"
#include "Core/VertexWeld.h"
#include "render/Colour.h"
#include "render/Frustum.h"

class CEnvInstance;
class CLights;
class CLinearBuffer;
class CMaterial;
class CRingBuffer;
class CTexturePage;

// The box a decal is projected from, with the matrix that places it and its sizes.
struct CDecalClipVolume {
    CFrustum frustum;
    _MATRIX projector;
    float targetSize = 0.0f;
    float startSize = 0.0f;
    float growth = 1.0f;

    void Build(const FVEC3& position, const FVEC3& direction, float halfSize, float depth, float rollDegrees);
};

// One vertex buffer of the mesh a decal is pressed onto: an indexed triangle list.
struct DecalMeshSource {
    const MeshVertex* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
};

struct CDecalPart {
    _MATRIX world;
    CColour colour;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;
    MeshVertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    CTexturePage* page = nullptr;
    CMaterial* material = nullptr;
    CDecalClipVolume* clip = nullptr;
    const _MATRIX* followed = nullptr;
    CEnvInstance* instance = nullptr;
    uint32_t visible = 0;
    CDecalPart* next = nullptr;
};

struct CDecalGroup {
    enum : uint32_t { FADE = 0x1 };
    uint32_t active = 0;
    uint32_t flags = 0;
    float startTime = 0.0f;
    float fadeDelay = 0.0f;
    float fadeDuration = 0.0f;
    float targetSize = 0.0f;
    float startSize = 0.0f;
    float growth = 1.0f;
    float currentSize = 0.0f;
    CLights* lights = nullptr;
    CDecalClipVolume* clip = nullptr;
    CDecalPart* firstPart = nullptr;

    void SetFade(float delaySeconds, float durationSeconds);
};

class CDecalManager {
public:
    static constexpr uint32_t kMaxPartVertices = 1024;
    static constexpr uint32_t kMaxPartIndices = 1024;
    static constexpr uint32_t kMaxParts = 64;
    static constexpr uint32_t kRingSize = 131072;
    static constexpr float kDepthBias = 2.0f;

    CDecalManager();
    ~CDecalManager();
    CDecalManager(const CDecalManager&) = delete;
    CDecalManager& operator=(const CDecalManager&) = delete;

    // The device's depth-bias capability; without it every operation does nothing.
    void SetEnabled(int enabled) { m_enabled = enabled; }
    int IsEnabled() const { return m_enabled; }
    int GetHeapRequirements();
    void ResetHeapRequirements();
    void Reset();

    void BeginDecal(CLights* lights);
    void AddDecal(CDecalClipVolume* clip, CEnvInstance* instance, const DecalMeshSource* buffers, int bufferCount,
                  CTexturePage* page, CMaterial* material, const _MATRIX& inverseWorld, const _MATRIX& world,
                  int follow, int angleTest, uint32_t colour);
    CDecalGroup* Commit();
    void Render();
    void HideDecalsOf(CEnvInstance* instance);

    // Committed groups, oldest first.
    int GetGroupCount() const;
    CDecalGroup* GetGroup(int index) const;
    const CDecalGroup& Building() const { return m_group; }

private:
    void ComputeTextureCoordinates(CDecalPart& part, const CDecalClipVolume& clip) const;
    void UpdateGroup(CDecalGroup& group);

    CLinearBuffer* m_partHeap = nullptr;
    CLinearBuffer* m_vertexHeap = nullptr;
    CLinearBuffer* m_indexHeap = nullptr;
    CDecalGroup m_group;
    CRingBuffer* m_ring = nullptr;
    int m_enabled = 0;
};
