// One vertex-animated part (flags, flocks and other cyclic shapes): key frames of vertex
// positions and normals, blended linearly at draw time from the frame time.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"
#include "Core/VertexWeld.h"

class CFileCache2;
class CMaterial;
class CRenderContext;
class CRenderDevice;
class CTexturePage;

class CVertexAnim {
public:
    enum : uint32_t { FLAG_ORDER_TABLE = 0x4, FLAG_NEVER_ORDER = 0x400 };
    // Frame counts beyond this are taken for a damaged section.
    static constexpr uint32_t kMaxFrames = 4096;

    explicit CVertexAnim(CRenderContext* context = nullptr);

    int Read(CFileCache2* handle);
    // Blends the work vertices for the frame time (when they are not current) and draws them.
    void DrawNow(float frameTime, CRenderDevice* device, CTexturePage* overrideTexture);
    void FileInOrderTable(float frameTime, CRenderDevice* device, CTexturePage* overrideTexture);
    // Brings the work vertices to the frame time; exposed for the draw of the order table.
    void UpdateVertices(float frameTime);
    const std::vector<MeshVertex>& WorkVertices() const { return m_work; }

    CTexturePage* Texture() const { return m_texture; }
    uint32_t VertexCount() const { return m_vertexCount; }
    uint32_t FrameCount() const { return m_frameCount; }

    CRenderContext* context = nullptr;
    CVertexAnim* next = nullptr;
    uint32_t version = 0;
    uint32_t shared = 0;
    uint32_t flags = 0;
    float uOffset = 0.0f;
    float vOffset = 0.0f;

private:
    uint32_t m_materialKey = 0;
    CMaterial* m_material = nullptr;
    uint32_t m_textureHash = 0;
    CTexturePage* m_texture = nullptr;
    uint32_t m_isStrip = 0;
    uint32_t m_vertexCount = 0;
    uint32_t m_frameCount = 0;
    std::vector<MeshVertex> m_frame0;
    std::vector<FVEC3> m_framePositions;  // frames 1 .. count - 1: position and normal pairs
    std::vector<uint16_t> m_stripIndices;
    std::vector<uint16_t> m_listIndices;
    std::vector<MeshVertex> m_work;
    float m_lastTime = -1.0f;
};
