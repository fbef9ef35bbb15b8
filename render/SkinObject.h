// A character's skin: every vertex is a weighted sum of bone-space positions, recomputed each
// frame from the animation system's bone matrices into a device vertex buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Matrix.h"
#include "Core/Vector.h"
#include "platform/gfx/GfxResources.h"
#include "render/BasisVectors.h"

class CFileCache2;
class CMaterial;
class CRenderContext;
class CTexturePage;
struct SkinShadowFace;

// One bone's share of a vertex (44 bytes in the file).
struct SkinInfluence {
    FVEC3 position;
    FVEC3 normal;
    uint32_t colour = 0;
    float u = 0.0f, v = 0.0f;
    uint16_t bone = 0;
    float weight = 0.0f;
};

struct SkinVertexColour {
    uint32_t vertex;
    uint32_t colour;
};

class CSkinObject {
public:
    // The most influences one vertex may have.
    static constexpr uint32_t kMaxInfluences = 16;

    explicit CSkinObject(CRenderContext* context = nullptr);
    ~CSkinObject();
    CSkinObject(const CSkinObject&) = delete;
    CSkinObject& operator=(const CSkinObject&) = delete;

    // 1, or 0 (reported) for a damaged section.
    int Read(CFileCache2* handle);
    // Recomputes the vertices from the bone matrices (boneCount of them: an influence naming a
    // bone beyond them keeps its bone-space position). With buildShadow and a light vector (in
    // the skin's space) the shadow volume of the new shape is built too, when shadows are on.
    void Deform(const _MATRIX* bones, uint32_t boneCount, const FVEC3* shadowLight, int buildShadow);
    void Draw(CTexturePage* overrideTexture);
    int SetREfxDot3Bump(CTexturePage* bumpPage);
    void SetVertexColours(const SkinVertexColour* colours, uint32_t count);
    uint8_t* Lock();
    void Unlock();

    // The silhouette of the deformed positions for the light into the shared volume buffers.
    void BuildShadowVolume(const FVEC3& light, const FVEC3* positions);
    void RenderShadowVolume();
    void FreeSkinFaceConnectivity();

    uint32_t VertexCount() const { return m_vertexCount; }
    // The page the skin is drawn with when no override is given.
    CTexturePage* GetTexture() const { return m_texture; }
    // The face records kept for the shadow volumes (0 when the skin casts no shadow).
    uint32_t FaceCount() const { return m_faceCount; }
    const SkinShadowFace* Faces() const { return m_faces; }
    uint32_t ExtraCount() const { return m_extraCount; }

    CRenderContext* context = nullptr;
    uint32_t isStrip = 0;

private:
    uint32_t m_textureHash = 0;
    CTexturePage* m_texture = nullptr;
    uint32_t m_materialKey = 0;
    CMaterial* m_material = nullptr;
    uint32_t m_vertexCount = 0;
    std::vector<uint32_t> m_firstInfluence;  // vertexCount + 1 entries into m_influences
    std::vector<SkinInfluence> m_influences;
    uint32_t m_listIndexCount = 0;
    uint32_t m_stripIndexCount = 0;
    std::vector<uint16_t> m_listIndices;
    // The face records: neighbours and lit flags, and each face's three vertices.
    SkinShadowFace* m_faces = nullptr;
    uint32_t m_faceCount = 0;
    std::vector<uint16_t> m_faceVertices;
    // The deformed positions of the last Deform that built a shadow.
    std::vector<FVEC3> m_deformed;
    uint32_t m_extraCount = 0;
    plat::GfxBuffer* m_vertexBuffer = nullptr;
    plat::GfxBuffer* m_stripBuffer = nullptr;
    plat::GfxBuffer* m_listBuffer = nullptr;
    plat::GfxBuffer* m_basisBuffer = nullptr;
    std::vector<BasisVectors> m_basis;
    int m_bumpEnabled = 0;
    CTexturePage* m_bumpTexture = nullptr;
};
