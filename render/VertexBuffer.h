// One drawable part of a mesh: one texture page, one material, a device vertex buffer of 36-byte
// vertices and a 16-bit index buffer holding a triangle list or one triangle strip. Read from
// an object file's vertex-buffer section or built vertex by vertex (welded, optionally stripped).
// Drawing sets the device up for the part's texture, material and effects and draws at once,
// or files the draw in the order table for translucent parts.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/FastAllocator.h"
#include "Core/Vector.h"
#include "Core/VertexWeld.h"
#include "platform/gfx/GfxResources.h"
#include "render/RenderEffect.h"

class CFileCache2;
class CMaterial;
class CRenderContext;
class CTexturePage;
struct ShadowFace;

class CVertexBuffer {
public:
    enum : uint32_t {
        FLAG_ORDER_TABLE = 0x4,    // always drawn through the order table
        FLAG_NEVER_ORDER = 0x400,  // never drawn through the order table
        FLAG_ALPHA_TESTED = 0x800, // alpha-tested foliage
    };
    static constexpr uint32_t kVertexBytes = 36;
    // The most vertices and indices one part may stage while it is built.
    static constexpr uint32_t kMaxStagedVertices = 65535;
    static constexpr uint32_t kMaxStagedIndices = 3 * 65535;

    CVertexBuffer() = default;
    explicit CVertexBuffer(CRenderContext* context) { Init(context); }
    ~CVertexBuffer() { Free(); }
    CVertexBuffer(const CVertexBuffer&) = delete;
    CVertexBuffer& operator=(const CVertexBuffer&) = delete;

    // Back to the constructed state with the context (the world's when null).
    void Init(CRenderContext* context);

    // Reads a vertex-buffer section; 1, or 0 (reported) for a damaged section.
    int Read(CFileCache2* handle);

    // Building: every vertex is welded into the shared staging arrays; the index of the vertex
    // there, or -1 when the staging arrays are full.
    int AddVertex(const MeshVertex& vertex);
    int AddIndex(uint16_t index);
    // Turns the staged data into device buffers, as a list or one stitched strip. Face values,
    // when given, are one per staged triangle and follow their triangles into the new order.
    int Close(int strip, const uint32_t* faceValues = nullptr);
    // Forgets what is staged (a build that is given up).
    static void ClearStaging();

    int CreateVB(uint32_t count, const MeshVertex* vertices);
    int CreateIB(uint32_t count, const uint16_t* indices);
    int CreateStripIB(uint32_t count, const uint16_t* indices);
    MeshVertex* Lock();
    void Unlock();
    // The list indices (kept in memory for strips and lists alike).
    const uint16_t* LockIndices() const { return m_listIndices.empty() ? nullptr : m_listIndices.data(); }
    void UnlockIndices() const {}
    const std::vector<uint16_t>& ListIndices() const { return m_listIndices; }
    const std::vector<uint16_t>& StripIndices() const { return m_stripIndices; }
    const std::vector<uint32_t>& FaceValues() const { return m_faceValues; }

    void SetTexture(CTexturePage* page, float amount);
    void SetDetail(CTexturePage* page, int shaderMode, float parameter, float uScale, float vScale);
    void EnableBump(CTexturePage* bumpPage);

    // offset: added to the world translation for the bucket (null: none).
    void Draw(CTexturePage* overrideTexture, const RenderEffect* effect, const FVEC3* offset);
    void DrawNow(CTexturePage* overrideTexture, const RenderEffect* effect);
    void FileInOrderTable(CTexturePage* overrideTexture, const RenderEffect* effect, const FVEC3* offset);
    // Releases the device buffers, the memory copies and the shadow data.
    void Free();

    // Shadow casting. The positions of the vertices, kept for the volume builds (made once; 1
    // when the part has them).
    int CreateShadowVertexList();
    // The silhouette of the part for the current shadow light into the shared volume buffers
    // (none without an index buffer or face records).
    void BuildShadowVolume();
    // The built volume into the stencil buffer, then the part's own mesh once more.
    void RenderShadowVolume();

    CRenderContext* context = nullptr;
    CVertexBuffer* next = nullptr;
    uint32_t version = 0;
    uint32_t sharedVertices = 0;
    uint32_t flags = 0;
    uint32_t materialKey = 0;
    CMaterial* material = nullptr;
    uint32_t textureHash = 0;
    CTexturePage* texture = nullptr;
    uint32_t clampU = 0;
    uint32_t clampV = 0;
    uint32_t primitiveCount = 0;
    uint32_t isStrip = 0;
    uint32_t stripIndexCount = 0;
    uint32_t listIndexCount = 0;
    uint32_t vertexCount = 0;
    plat::GfxBuffer* vertexBuffer = nullptr;
    plat::GfxBuffer* indexBuffer = nullptr;

    CTexturePage* detailTexture = nullptr;
    int detailShaderMode = 19;
    float detailParameter = 0.5f;
    float detailUScale = 1.0f;
    float detailVScale = 1.0f;
    CTexturePage* reflectionTexture = nullptr;
    float reflectionAmount = 0.5f;
    CTexturePage* bumpTexture = nullptr;
    plat::GfxBuffer* basisBuffer = nullptr;
    int bumpEnabled = 0;
    uint32_t memoryBytes = 0;
    // One record per triangle of the list indices, made by the object's
    // GenerateObjectFaceConnectivity; null when the part casts no shadow.
    ShadowFace* shadowFaces = nullptr;
    FVEC3* shadowVertices = nullptr;

    // Bytes of vertex and index data of every buffer read or built (statistics).
    static uint64_t s_totalBytes;

private:
    bool CreateIndexBuffer(uint32_t count, const uint16_t* indices);
    void ApplyTiles(std::vector<MeshVertex>& vertices);
    void TakeTextureAndMaterial();
    void DrawShadowCasterMesh();

    std::vector<uint16_t> m_listIndices;
    std::vector<uint16_t> m_stripIndices;
    std::vector<uint32_t> m_faceValues;
};

// The strip as a triangle list: every window of three, windows with two equal indices passed
// over, the first two indices of odd windows swapped to keep the winding.
void StripToList(const uint16_t* strip, uint32_t count, std::vector<uint16_t>& list);

// The waving draw of grass effects, installed by the shader code: draws the part with the
// effect's waving record through its vertex shader.
using WavingDraw = void (*)(CVertexBuffer& buffer, CTexturePage* overrideTexture, const RenderEffect& effect);
void SetWavingDraw(WavingDraw draw);

// The pool of vertex buffers (".FAS" name "VertexBuffer").
extern CFastAllocator<CVertexBuffer> g_VertexBufferPool;
// The debug wireframe switch: 1 draws every mesh part as wireframe.
extern int g_debugWireframe;
