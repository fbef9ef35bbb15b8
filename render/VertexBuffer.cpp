/*
 * Builds the hardware buffers of one mesh part and draws it, at once or through the order table. A
 * part's geometry comes either from a file section through Read, or from AddVertex and AddIndex
 * calls finished by Close; both end in CreateVB and an index buffer. The triangle-list indices
 * also stay in memory, because bump mapping and shadow volumes work from them even when the part
 * is drawn as a strip. Init comes first, and EnableBump and CreateShadowVertexList need the vertex
 * buffer to exist. Draw then decides between DrawNow and FileInOrderTable. The staging arrays are
 * shared by all parts, so one part must be closed or cleared before the next is started.
 */
#include "render/VertexBuffer.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "platform/strips/Strips.h"
#include "render/BasisVectors.h"
#include "render/EvoStream.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/MeshOrder.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/ShadowVolume.h"
#include "render/TextureManager.h"
#include "render/VBufferObject.h"
#include "world/RenderEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CFastAllocator<CVertexBuffer> g_VertexBufferPool;
// Defined after the vertex-buffer pool in the same file, so that it is destroyed first at exit:
// its objects still hold buffers of that pool and give them back as they go. In files of their
// own the order of the two depended on how the build batched them.
CFastAllocator<CVBufferObject> g_VBufferObjectPool;
int g_debugWireframe = 0;
uint64_t CVertexBuffer::s_totalBytes = 0;

namespace {
// Null until SetWavingDraw is called; DrawNow tests it and otherwise draws a waving part like any
// other.
WavingDraw g_wavingDraw = nullptr;
}

void SetWavingDraw(WavingDraw draw) { g_wavingDraw = draw; }

namespace {

// The shared staging arrays of the part being built.
std::vector<MeshVertex>& StagedVertices()
{
    // Created on first use and kept for the whole run. ClearStaging empties it without giving up
    // its capacity, so later parts reuse the memory.
    static std::vector<MeshVertex> vertices;
    return vertices;
}
std::vector<uint16_t>& StagedIndices()
{
    static std::vector<uint16_t> indices;
    return indices;
}

// Gives the number of the texture tile a coordinate lies in: 1.75 gives 1 and -0.25 gives -1. It
// is not quite floor, as a negative whole number also goes one lower: -1.0 gives -2.
float TileFloor(float x)
{
    const float t = std::trunc(x);
    return x < 0.0f ? t - 1.0f : t;
}

// Compares corner positions under the three rotations of b, so the winding has to agree: corners
// 0, 1, 2 match 1, 2, 0 but not 0, 2, 1. Positions are compared exactly, and normals, colours and
// texture coordinates play no part.
bool SameTriangle(const MeshVertex* vertices, const uint16_t* a, const uint16_t* b)
{
    for (int rotation = 0; rotation < 3; ++rotation) {
        bool same = true;
        for (int k = 0; k < 3 && same; ++k) {
            const FVEC3& p = vertices[a[k]].position;
            const FVEC3& q = vertices[b[(k + rotation) % 3]].position;
            same = p.x == q.x && p.y == q.y && p.z == q.z;
        }
        if (same) return true;
    }
    return false;
}

// The matrix through which camera-space reflection vectors are turned for the reflection stage.
plat::Matrix ToGfx(const _MATRIX& m)
{
    plat::Matrix out;
    // A raw copy, which holds only as long as _MATRIX starts with its floats in the order
    // plat::Matrix keeps them.
    std::memcpy(out.m, &m, sizeof out.m);
    return out;
}

}  // namespace

// Unrolls a strip into separate triangles. The winding alternates along a strip, so odd triangles
// have their first two corners swapped: the strip 0, 1, 2, 3 gives (0, 1, 2) and (2, 1, 3).
// Triangles with a repeated index only join strips and are dropped, but they still advance i,
// which keeps the alternation right for those that follow. Fewer than three indices give an empty
// list.
void StripToList(const uint16_t* strip, uint32_t count, std::vector<uint16_t>& list)
{
    list.clear();
    for (uint32_t i = 0; i + 2 < count; ++i) {
        uint16_t a = strip[i], b = strip[i + 1];
        const uint16_t c = strip[i + 2];
        if (a == b || b == c || a == c) continue;
        if (i & 1) std::swap(a, b);
        list.insert(list.end(), {a, b, c});
    }
}

void CVertexBuffer::Init(CRenderContext* renderContext)
{
    // Must come before the resets: a part that was used before may still hold hardware buffers and
    // shadow data.
    Free();
    context = ContextOrWorld(renderContext);
    next = nullptr;
    version = sharedVertices = flags = 0;
    materialKey = textureHash = 0;
    material = nullptr;
    texture = nullptr;
    clampU = clampV = 0;
    primitiveCount = isStrip = stripIndexCount = listIndexCount = vertexCount = 0;
    detailTexture = nullptr;
    detailShaderMode = CRenderDevice::SHADERMODE_DETAILMODULATE;
    detailParameter = 0.5f;
    detailUScale = detailVScale = 1.0f;
    reflectionTexture = nullptr;
    reflectionAmount = 0.5f;
    bumpTexture = nullptr;
    bumpEnabled = 0;
    memoryBytes = 0;
}

// Gives up the hardware buffers, the index copies and the shadow data. The pointers are cleared
// after their release, so a second call releases no buffer twice. Counts, textures and context
// keep their values; the drawing code goes by the buffer pointers, not by the counts alone.
void CVertexBuffer::Free()
{
    if (vertexBuffer != nullptr) vertexBuffer->Release();
    if (indexBuffer != nullptr) indexBuffer->Release();
    if (basisBuffer != nullptr) basisBuffer->Release();
    vertexBuffer = indexBuffer = basisBuffer = nullptr;
    bumpEnabled = 0;
    MEM_OWNER("VertexBuffer", "CVertexBuffer::Free");
    // Swapping with an empty vector hands the memory back, whereas clear() would keep the
    // capacity.
    std::vector<uint16_t>().swap(m_listIndices);
    MEM_OWNER("VertexBuffer", "CVertexBuffer::Free");
    std::vector<uint16_t>().swap(m_stripIndices);
    MEM_OWNER("VertexBuffer", "CVertexBuffer::Free");
    std::vector<uint32_t>().swap(m_faceValues);
    CShadowVolume::FreeFaces(shadowFaces);
    CShadowVolume::FreeShadowVertexList(shadowVertices);
    shadowFaces = nullptr;
    shadowVertices = nullptr;
}

// Looks up the material and page by the part's keys, so materialKey and textureHash must be set
// before. A key that is not found falls back to entry 0 of its manager; without a manager the
// pointer stays null, which the draw code allows for.
void CVertexBuffer::TakeTextureAndMaterial()
{
    material = nullptr;
    texture = nullptr;
    if (context != nullptr && context->materials != nullptr) {
        material = context->materials->FindMaterialByKey(materialKey);
        if (material == nullptr) material = context->materials->GetMaterial(0);
    }
    if (context != nullptr && context->textures != nullptr) {
        texture = context->textures->FindTextureByHash(textureHash);
        if (texture == nullptr) texture = context->textures->GetTexturePage(0);
    }
}

// Replaces the vertex buffer with a new one holding a copy of the vertices, so the caller's array
// may go away afterwards. The old buffer is released before the arguments are tested: a call with
// a zero count therefore leaves the part without one.
int CVertexBuffer::CreateVB(uint32_t count, const MeshVertex* vertices)
{
    if (vertexBuffer != nullptr) vertexBuffer->Release();
    vertexBuffer = nullptr;
    plat::GfxDevice* gfx = g_pGfxDevice;
    if (gfx == nullptr || count == 0 || vertices == nullptr) return 0;
    if (plat::GfxFailed(gfx->CreateVertexBuffer(count * kVertexBytes, plat::USAGE_WRITEONLY, CRenderDevice::kMeshFvf,
                                                plat::POOL_MANAGED, &vertexBuffer))) {
        vertexBuffer = nullptr;
        return 0;
    }
    uint8_t* data = nullptr;
    if (plat::GfxFailed(vertexBuffer->Lock(0, 0, &data, 0))) return 0;
    std::memcpy(data, vertices, static_cast<size_t>(count) * kVertexBytes);
    vertexBuffer->Unlock();
    return 1;
}

// Replaces the index buffer with a copy of the given 16-bit indices, two bytes apiece. As in
// CreateVB, the old buffer is gone even when the call fails.
bool CVertexBuffer::CreateIndexBuffer(uint32_t count, const uint16_t* indices)
{
    if (indexBuffer != nullptr) indexBuffer->Release();
    indexBuffer = nullptr;
    plat::GfxDevice* gfx = g_pGfxDevice;
    if (gfx == nullptr || count == 0 || indices == nullptr) return false;
    if (plat::GfxFailed(gfx->CreateIndexBuffer(count * 2, plat::USAGE_WRITEONLY, plat::FMT_INDEX16,
                                               plat::POOL_MANAGED, &indexBuffer))) {
        indexBuffer = nullptr;
        return false;
    }
    uint8_t* data = nullptr;
    if (plat::GfxFailed(indexBuffer->Lock(0, 0, &data, 0))) return false;
    std::memcpy(data, indices, static_cast<size_t>(count) * 2);
    indexBuffer->Unlock();
    return true;
}

int CVertexBuffer::CreateIB(uint32_t count, const uint16_t* indices) { return CreateIndexBuffer(count, indices) ? 1 : 0; }

// Strip and list share the one indexBuffer, so the later of the two calls wins. isStrip has to
// agree with what was put in, since the draw calls choose the primitive type by it.
int CVertexBuffer::CreateStripIB(uint32_t count, const uint16_t* indices)
{
    return CreateIndexBuffer(count, indices) ? 1 : 0;
}

// Returns the vertices of the whole buffer, or null when there is no buffer or the lock fails.
// Only a non-null result is to be paired with Unlock.
MeshVertex* CVertexBuffer::Lock()
{
    uint8_t* data = nullptr;
    if (vertexBuffer == nullptr || plat::GfxFailed(vertexBuffer->Lock(0, 0, &data, 0))) return nullptr;
    return reinterpret_cast<MeshVertex*>(data);
}

void CVertexBuffer::Unlock()
{
    if (vertexBuffer != nullptr) vertexBuffer->Unlock();
}

void CVertexBuffer::ApplyTiles(std::vector<MeshVertex>& vertices)
{
    if (vertices.empty()) return;
    float minU = TileFloor(vertices[0].u), maxU = minU, minV = TileFloor(vertices[0].v), maxV = minV;
    for (const MeshVertex& v : vertices) {
        minU = std::min(minU, TileFloor(v.u));
        maxU = std::max(maxU, TileFloor(v.u));
        minV = std::min(minV, TileFloor(v.v));
        maxV = std::max(maxV, TileFloor(v.v));
    }
    clampU = minU == maxU ? 1 : 0;
    clampV = minV == maxV ? 1 : 0;
    for (MeshVertex& v : vertices) {
        if (minU != 0.0f) v.u -= minU;
        if (minV != 0.0f) v.v -= minV;
    }
}

// Reads one section in file order: header, vertices, strip indices, list indices, blocks to pass
// over, clamp flags. The hardware buffers are made only once the whole section has been read. A
// part with sharedVertices set carries no vertices or indices here and gets no buffers. Returns 0
// for a damaged section; failures after the index arrays were filled go through Free first.
int CVertexBuffer::Read(CFileCache2* handle)
{
    CEvoStream in(handle);
    in.U32();
    version = in.U32();
    sharedVertices = version >= 2 ? in.U32() : 0;
    flags = in.U32();
    materialKey = in.U32();
    textureHash = in.U32();
    isStrip = in.U32() != 0 ? 1 : 0;
    vertexCount = in.U32();
    stripIndexCount = in.U32();
    listIndexCount = in.U32();
    // Read only to keep the stream in step; the value is not used.
    in.U32();
    if (in.Failed()) {
        DebugMessage("Vertex-buffer section ends inside its header");
        return 0;
    }
    // The section of a list part holds no strip indices, whatever its header says. Keeping the
    // count would take list indices for strip indices.
    if (!isStrip) stripIndexCount = 0;
    TakeTextureAndMaterial();

    MEM_OWNER("VertexBuffer", "CVertexBuffer::Read");
    std::vector<MeshVertex> vertices;
    if (sharedVertices == 0) {
        // Tested before any array is resized, so a damaged count cannot cause a huge allocation,
        // and summed in 64 bits so that it cannot wrap.
        if (vertexCount > kMaxStagedVertices ||
            !in.Expect(static_cast<uint64_t>(vertexCount) * kVertexBytes + (static_cast<uint64_t>(stripIndexCount) +
                                                                             listIndexCount) * 2,
                       1)) {
            DebugMessage("Vertex-buffer section of %u vertices and %u + %u indices is longer than the file",
                         vertexCount, stripIndexCount, listIndexCount);
            return 0;
        }
        MEM_OWNER("VertexBuffer", "CVertexBuffer::Read");
        vertices.resize(vertexCount);
        for (MeshVertex& v : vertices) {
            v.position = FVEC3{in.F32(), in.F32(), in.F32()};
            v.normal = FVEC3{in.F32(), in.F32(), in.F32()};
            v.colour = in.U32();
            v.u = in.F32();
            v.v = in.F32();
        }
        MEM_OWNER("VertexBuffer", "CVertexBuffer::Read");
        m_stripIndices.resize(stripIndexCount);
        for (uint16_t& i : m_stripIndices) i = in.U16();
        MEM_OWNER("VertexBuffer", "CVertexBuffer::Read");
        m_listIndices.resize(listIndexCount);
        for (uint16_t& i : m_listIndices) i = in.U16();
        // These indices later reach the device, the basis vectors and the shadow code, which use
        // them to address the vertices, so a bad one has to be stopped here.
        for (const std::vector<uint16_t>* list : {&m_stripIndices, &m_listIndices}) {
            for (uint16_t i : *list) {
                if (i >= vertexCount) {
                    DebugMessage("Vertex-buffer section names vertex %u of %u", i, vertexCount);
                    Free();
                    return 0;
                }
            }
        }
    }
    // Blocks the renderer does not use: tag, count, count elements.
    auto skipBlock = [&](uint32_t elementBytes) {
        in.U32();
        const uint32_t n = in.U32();
        if (in.Expect(n, elementBytes)) in.Skip(static_cast<size_t>(n) * elementBytes);
    };
    // The blocks differ by version. Version 3 has two, of 1-byte and 2-byte elements; version 5
    // has four, of 1, 2, 12 and 4 bytes; later versions lack the 2-byte one. A wrong size here
    // would make the clamp flags below come from the wrong place.
    skipBlock(1);
    if (version == 5) skipBlock(2);
    if (version >= 5) skipBlock(12);
    skipBlock(version < 4 ? 2 : 4);
    // Newer sections store the clamp flags, older ones have them worked out from the coordinates.
    // ApplyTiles also shifts those coordinates, so it has to run before CreateVB copies them.
    if (version > 2) {
        clampU = in.U32();
        clampV = in.U32();
    } else {
        ApplyTiles(vertices);
    }
    if (in.Failed()) {
        DebugMessage("Vertex-buffer section (version %u) ends early", version);
        Free();
        return 0;
    }

    if (sharedVertices == 0 && vertexCount > 0) {
        // The results are not looked at, because the draw code tests both buffer pointers itself.
        CreateVB(vertexCount, vertices.data());
        if (isStrip) {
            CreateStripIB(stripIndexCount, m_stripIndices.data());
        } else {
            CreateIB(listIndexCount, m_listIndices.data());
        }
    }
    // A strip of 10 indices draws 8 triangles, joining ones included; a list of 300 draws 100. The
    // test for 2 keeps the unsigned subtraction from wrapping.
    primitiveCount = isStrip ? (stripIndexCount >= 2 ? stripIndexCount - 2 : 0) : listIndexCount / 3;
    memoryBytes += vertexCount * kVertexBytes + listIndexCount * 2;
    s_totalBytes += vertexCount * kVertexBytes + listIndexCount * 2;
    return 1;
}

// Returns the index of an equal staged vertex, or appends this one. The search is linear, so
// building a part costs time with the square of its vertex count. When the array is full the
// result is -1, which the caller must test before passing it to AddIndex: as a 16-bit index it
// would become 65535.
int CVertexBuffer::AddVertex(const MeshVertex& vertex)
{
    std::vector<MeshVertex>& staged = StagedVertices();
    for (size_t i = 0; i < staged.size(); ++i) {
        if (VerticesEqual(staged[i], vertex)) return static_cast<int>(i);
    }
    if (staged.size() >= kMaxStagedVertices) return -1;
    MEM_OWNER("VertexBuffer", "CVertexBuffer::AddVertex");
    staged.push_back(vertex);
    return static_cast<int>(staged.size() - 1);
}

// Three calls in a row make one triangle. Returns the position of the index, or -1 when the array
// is full.
int CVertexBuffer::AddIndex(uint16_t index)
{
    std::vector<uint16_t>& staged = StagedIndices();
    if (staged.size() >= kMaxStagedIndices) return -1;
    MEM_OWNER("VertexBuffer", "CVertexBuffer::AddIndex");
    staged.push_back(index);
    return static_cast<int>(staged.size() - 1);
}

void CVertexBuffer::ClearStaging()
{
    StagedVertices().clear();
    StagedIndices().clear();
}

// Turns the staged triangles into a finished part, as a list or as a strip. Returns 1 only when
// both hardware buffers were made, and empties the staging arrays on success and failure alike.
// faceValues, when given, must hold one value for each whole staged triangle. The material and
// texture keys must be set before the call.
int CVertexBuffer::Close(int strip, const uint32_t* faceValues)
{
    std::vector<MeshVertex>& vertices = StagedVertices();
    std::vector<uint16_t>& indices = StagedIndices();
    const uint32_t triangles = static_cast<uint32_t>(indices.size() / 3);
    // An unfinished last triangle is cut off: 8 staged indices make 2 triangles and keep 6.
    indices.resize(triangles * 3);
    for (uint16_t i : indices) {
        if (i >= vertices.size()) {
            DebugMessage("Mesh part names vertex %u of %zu; not built", i, vertices.size());
            ClearStaging();
            return 0;
        }
    }
    primitiveCount = triangles;
    vertexCount = static_cast<uint32_t>(vertices.size());
    TakeTextureAndMaterial();
    int result = 1;

    if (!strip) {
        MEM_OWNER("VertexBuffer", "CVertexBuffer::Close");
        m_listIndices = indices;
        if (faceValues != nullptr) {
            MEM_OWNER("VertexBuffer", "CVertexBuffer::Close");
            m_faceValues.assign(faceValues, faceValues + triangles);
        }
        // The index buffer is tried only if the vertex buffer was made.
        result = CreateVB(vertexCount, vertices.data()) && CreateIB(static_cast<uint32_t>(indices.size()), indices.data());
        isStrip = 0;
        listIndexCount = static_cast<uint32_t>(indices.size());
    } else {
        // The cache size steers the order in which BuildStrip lays out triangles; without a device
        // 16 is assumed.
        const int cacheSize = g_pRenderDevice != nullptr ? g_pRenderDevice->GetStripCacheSize() : 16;
        plat::StripResult strips;
        if (!plat::BuildStrip(indices.data(), static_cast<uint32_t>(indices.size()), vertexCount,
                              static_cast<uint32_t>(cacheSize), strips)) {
            DebugMessage("Mesh part cannot be stripped; not built");
            ClearStaging();
            return 0;
        }
        MEM_OWNER("VertexBuffer", "CVertexBuffer::Close");
        std::vector<MeshVertex> reordered(vertices.size());
        // remap gives the new place of an old vertex: with remap[3] = 0, old vertex 3 comes first.
        // The strip's indices already use the new numbers, so uploading the vertices in the old
        // order would scramble the mesh.
        for (size_t v = 0; v < vertices.size(); ++v) reordered[strips.remap[v]] = vertices[v];
        MEM_OWNER("VertexBuffer", "CVertexBuffer::Close");
        m_stripIndices = strips.strip;
        // The list is rebuilt from the strip rather than taken from the staged indices, which
        // still use the old vertex numbers.
        StripToList(m_stripIndices.data(), static_cast<uint32_t>(m_stripIndices.size()), m_listIndices);
        if (faceValues != nullptr) {
            MEM_OWNER("VertexBuffer", "CVertexBuffer::Close");
            // Stripping changes the order of the triangles, so their values have to be found
            // again. Each new triangle is compared with the staged ones, whose indices are first
            // moved to the new numbering, and takes the value of the first match; without a match
            // it keeps 0. The time grows with the square of the triangle count: 1000 triangles can
            // need a million comparisons.
            m_faceValues.assign(m_listIndices.size() / 3, 0);
            MEM_OWNER("VertexBuffer", "CVertexBuffer::Close");
            std::vector<uint16_t> remapped(indices.size());
            for (size_t i = 0; i < indices.size(); ++i) remapped[i] = strips.remap[indices[i]];
            for (size_t t = 0; t < m_faceValues.size(); ++t) {
                for (uint32_t s = 0; s < triangles; ++s) {
                    if (SameTriangle(reordered.data(), &m_listIndices[t * 3], &remapped[s * 3])) {
                        m_faceValues[t] = faceValues[s];
                        break;
                    }
                }
            }
        }
        result = CreateVB(vertexCount, reordered.data()) &&
                 CreateStripIB(static_cast<uint32_t>(m_stripIndices.size()), m_stripIndices.data());
        isStrip = 1;
        stripIndexCount = static_cast<uint32_t>(m_stripIndices.size());
        listIndexCount = static_cast<uint32_t>(m_listIndices.size());
        // Replaces the staged triangle count set above, because the draw call counts the strip's
        // joining triangles as well.
        primitiveCount = stripIndexCount >= 2 ? stripIndexCount - 2 : 0;
    }
    memoryBytes += vertexCount * kVertexBytes + listIndexCount * 2;
    s_totalBytes += vertexCount * kVertexBytes + listIndexCount * 2;
    ClearStaging();
    return result;
}

// Sets the reflection page and its strength, not the page the part is mapped with. DrawNow limits
// the amount to 0 to 1, and an effect with reflections of its own can replace both.
void CVertexBuffer::SetTexture(CTexturePage* page, float amount)
{
    reflectionTexture = page;
    reflectionAmount = amount;
}

// Only stores the settings. DrawNow applies them when detail textures are on and the second stage
// is not given to a reflection.
void CVertexBuffer::SetDetail(CTexturePage* page, int shaderMode, float parameter, float uScale, float vScale)
{
    detailTexture = page;
    detailShaderMode = shaderMode;
    detailParameter = parameter;
    detailUScale = uScale;
    detailVScale = vScale;
}

// Adds a second vertex stream of basis vectors, one 36-byte record a vertex, and switches bump
// mapping on. It runs after Read or Close, because it works from the finished vertex buffer and
// from list indices in the same numbering. A part that already has a basis buffer, or a device
// without the needed shaders, leaves it as it is.
void CVertexBuffer::EnableBump(CTexturePage* bumpPage)
{
    CRenderDevice* device = context != nullptr ? context->device : nullptr;
    if (device == nullptr || vertexBuffer == nullptr || bumpEnabled || basisBuffer != nullptr) return;
    if (!device->HasVertexShaders(1, 0, 12) || !device->HasPixelShaders(1, 0)) return;
    const MeshVertex* vertices = Lock();
    if (vertices == nullptr) return;
    MEM_OWNER("VertexBuffer", "CVertexBuffer::EnableBump");
    std::vector<BasisVectors> basis;
    CreateBasisVectors(vertices, vertexCount, m_listIndices.data(), static_cast<uint32_t>(m_listIndices.size()), 0,
                       basis);
    Unlock();
    plat::GfxDevice* gfx = device->GetGfxDevice();
    if (gfx == nullptr || plat::GfxFailed(gfx->CreateVertexBuffer(vertexCount * 36, plat::USAGE_WRITEONLY, 0,
                                                                    plat::POOL_MANAGED, &basisBuffer))) {
        basisBuffer = nullptr;
        return;
    }
    uint8_t* data = nullptr;
    if (plat::GfxFailed(basisBuffer->Lock(0, 0, &data, 0))) return;
    static_assert(sizeof(BasisVectors) == 36, "basis records are 36 bytes");
    // The length comes from basis and the buffer's size from vertexCount, so CreateBasisVectors
    // must not give more records than there are vertices.
    std::memcpy(data, basis.data(), basis.size() * sizeof(BasisVectors));
    basisBuffer->Unlock();
    // Set only after the records are in place, since DrawNow binds the second stream by this flag.
    bumpEnabled = 1;
    bumpTexture = bumpPage;
}

void CVertexBuffer::Draw(CTexturePage* overrideTexture, const RenderEffect* effect, const FVEC3* offset)
{
    CRenderDevice* device = context != nullptr ? context->device : nullptr;
    if (device == nullptr) return;
    if (g_debugWireframe == 1) device->SetFillMode(0);
    // Parts that blend with what lies behind them must wait for the order table. A fade counts
    // only while its alpha byte is below 255: 0x80FFFFFF is deferred, 0xFFFFFFFF is drawn at once.
    // An additive effect, the part's own flag or a page with alpha defers it in any case.
    const bool deferred =
        (effect != nullptr && ((effect->kind == kRenderEffectFade && effect->colour < 0xFF000000u) ||
                               effect->kind == kRenderEffectAdditive)) ||
        (flags & FLAG_ORDER_TABLE) || (texture != nullptr && texture->hasAlpha);
    if (deferred) {
        FileInOrderTable(overrideTexture, effect, offset);
    } else {
        DrawNow(overrideTexture, effect);
    }
}

void CVertexBuffer::FileInOrderTable(CTexturePage* overrideTexture, const RenderEffect* effect, const FVEC3* offset)
{
    // A mesh drawn from an entry of the table that is being drawn is drawn now: filed into that
    // table it would never be drawn.
    if ((effect != nullptr && (effect->flags & RenderEffect::DRAW_AT_ONCE)) || MeshOrderTableRendering(context)) {
        DrawNow(overrideTexture, effect);
        return;
    }
    // These cases, like withheld draws below, leave the part undrawn for this call; there is no
    // fallback to DrawNow.
    if ((flags & FLAG_NEVER_ORDER) || sharedVertices != 0) return;
    CRenderDevice* device = context != nullptr ? context->device : nullptr;
    if (device == nullptr || device->DrawsWithheld() != 0) return;
    COrderTableHeap* heap = context->orderHeap;
    if (heap == nullptr || context->orderTable == nullptr) return;
    FVEC3 point;
    device->GetWorldMatrix().GetTranslation(point);
    // The offset moves only the point used for choosing the bucket. The matrix filed below stays
    // the device's own, so the part is not drawn elsewhere.
    if (offset != nullptr) point = Vec3Add(point, *offset);
    const uint32_t bucket = MeshOrderBucket(context, point, effect);

    MeshEntry* entry = heap->AllocEntry<MeshEntry>(ORDER_MESH);
    if (entry == nullptr) return;
    // The entry is drawn after this call, so whatever may change by then is copied. The part
    // itself and the override page are kept as pointers and have to live until the table has been
    // drawn.
    entry->matrix = device->GetWorldMatrix();
    entry->vertexBuffer = this;
    entry->lights = MeshCurrentLights(context);
    if (bumpEnabled && device->GetCurrentObjectLightIds() != nullptr) {
        // The selection is copied, since the device's one changes with the next object.
        auto* selection = static_cast<ObjectLightSelection*>(heap->Alloc(sizeof(ObjectLightSelection)));
        // If this allocation fails, the part is still filed, only without a light selection. Where
        // the device has no weights, those of the fresh selection stay.
        if (selection != nullptr) {
            *selection = ObjectLightSelection{};
            for (int i = 0; i < 5; ++i) {
                selection->ids[i] = device->GetCurrentObjectLightIds()[i];
                if (device->GetCurrentObjectLightWeights() != nullptr) {
                    selection->weights[i] = device->GetCurrentObjectLightWeights()[i];
                }
            }
            entry->selection = selection;
        }
    }
    // materialContext carries the override page here.
    entry->materialContext = overrideTexture;
    if (effect != nullptr) {
        entry->flags = MeshEntry::HAS_EFFECT;
        // The effect is copied, but its pointers to reflections, geometry and waving data are not
        // followed; what they point to must last as long as the entry.
        entry->effect = *effect;
    }
    context->orderTable->Insert(bucket, entry);
}

// Draws the part immediately. The steps build on each other: base state and first page, then at
// most one use of the second stage (detail, reflection or bump), then the geometry, then the state
// put back. Shader mode, texture factor and alpha test are not restored at the end; they are set
// afresh at the start of the next call. An override page replaces only what is shown in stage 0,
// while the alpha and reflection choices still follow the part's own page.
void CVertexBuffer::DrawNow(CTexturePage* overrideTexture, const RenderEffect* effect)
{
    CRenderDevice* device = context != nullptr ? context->device : nullptr;
    if (device == nullptr) return;
    // Grass that waves is drawn by the shader code; without it the part is drawn as it stands.
    if (vertexBuffer != nullptr && effect != nullptr && effect->waving != nullptr && g_wavingDraw != nullptr &&
        device->HasVertexShaders(1, 0, 10)) {
        g_wavingDraw(*this, overrideTexture, *effect);
        return;
    }
    CTexturePage* page = texture;
    if (page == nullptr && overrideTexture == nullptr) return;
    plat::GfxDevice* gfx = device->GetGfxDevice();

    device->SetMipFiltering(1);
    device->SetBilinearFiltering(1);
    if (effect != nullptr && (effect->kind == kRenderEffectFade || effect->kind == kRenderEffectAdditive)) {
        // The effect's kind is handed over as the shader mode, so the numbers of these two kinds
        // must stay equal to the device's modes.
        device->SetShaderMode(static_cast<int>(effect->kind));
        device->SetTextureFactor(effect->colour);
    } else {
        device->SetShaderMode(1);
        device->SetTextureFactor(0xFFFFFFFFu);
    }

    // -1 means that z writing was left alone; otherwise the earlier setting is kept here and put
    // back at the end.
    int previousZWrite = -1;
    if ((flags & FLAG_ALPHA_TESTED) && MeshOrderTableRendering(context)) {
        device->SetAlphaTest(1, 1);
        previousZWrite = static_cast<int>(device->SetZWriteEnable(0));
    } else {
        device->SetAlphaTest(1, 16);
    }

    // From here on page is the replacement, and the reflection lookup and the alpha test below see
    // that one.
    if (page != nullptr && page->sourceKind == 2 && context->textures != nullptr) page = context->textures->GetTexturePage(0);
    if (material != nullptr && material->material != nullptr) {
        device->SetMaterial(*material->material);
        device->SetSpecularEnable(material->power > 0.0f ? 1 : 0);
    }
    device->SelectPage(0, overrideTexture != nullptr ? overrideTexture : page);

    if (effect != nullptr && effect->depthBias != 0) device->SetZBias(effect->depthBias);
    CTexturePage* reflection = reflectionTexture;
    float amount = reflectionAmount;
    if (effect != nullptr && effect->reflections != nullptr && effect->reflections->count > 0) {
        const RenderEffectReflections& r = *effect->reflections;
        uint32_t chosen = 0;
        // A single reflection applies to any page. With several, the one listed for this page is
        // taken, the last if it is listed twice. Starting from count marks no match: with three
        // entries and none fitting, chosen stays 3, the test below fails and the part keeps its
        // own reflection.
        if (r.count > 1) {
            chosen = r.count;
            for (uint32_t i = 0; i < r.count; ++i) {
                if (r.pages != nullptr && r.pages[i] == page) chosen = i;
            }
        }
        if (chosen < r.count) {
            reflection = r.reflections != nullptr ? r.reflections[chosen] : nullptr;
            // Without an amounts array the part's own reflectionAmount stays in force.
            if (r.amounts != nullptr) amount = r.amounts[chosen];
        }
    }

    device->SetAddressU(clampU ? 1 : 0);
    device->SetAddressV(clampV ? 1 : 0);

    bool secondTexture = false;
    const bool pageHasAlpha = page != nullptr && page->hasAlpha;
    auto detailStage = [&]() {
        _MATRIX scale;
        scale.Identity();
        scale._11 = detailUScale;
        scale._22 = detailVScale;
        if (gfx != nullptr) {
            // The mesh vertex has one coordinate set: the detail is the same set, scaled.
            gfx->SetTextureStageState(1, plat::TSS_TEXCOORDINDEX, 0);
            gfx->SetTransform(plat::TS_TEXTURE0 + 1, ToGfx(scale));
            gfx->SetTextureStageState(1, plat::TSS_TEXTURETRANSFORMFLAGS, plat::TTFF_COUNT2);
        }
        device->SetStageAddressU(1, 0);
        device->SetStageAddressV(1, 0);
        device->SetShaderMode(detailShaderMode);
        device->SelectPage(1, detailTexture);
        secondTexture = true;
    };
    // There is one second stage to give away. On a page with alpha the detail texture goes before
    // the reflection; on a page without, the reflection goes first and detail gets the stage only
    // when there is none or reflections are off.
    if (pageHasAlpha && detailTexture != nullptr && g_detailTexturesOn) {
        detailStage();
    } else if (reflection != nullptr && g_reflectionsOn) {
        _MATRIX inverse;
        _MATRIX view = device->GetViewMatrix();
        // Reflection vectors are directions, so only the rotation of the view may act on them. Its
        // inverse turns them from camera space back to world space; a matrix that cannot be
        // inverted is replaced by identity.
        view._41 = view._42 = view._43 = 0.0f;
        if (!view.GetInverse(inverse)) inverse.Identity();
        const bool cube = reflection->texture != nullptr && reflection->texture->IsCube();
        // A flat reflection page gets the vector negated in all three axes and uses two of its
        // coordinates, while a cube page is addressed by the unchanged direction with three.
        if (!cube) {
            _MATRIX flip;
            flip.Identity();
            flip._11 = flip._22 = flip._33 = -1.0f;
            _MATRIX product;
            product.Identity();
            // inverse x flip (row vectors: inverse applies first)
            const float* a = &inverse._11;
            const float* b = &flip._11;
            float* out = &product._11;
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    out[r * 4 + c] = a[r * 4] * b[c] + a[r * 4 + 1] * b[4 + c] + a[r * 4 + 2] * b[8 + c] +
                                     a[r * 4 + 3] * b[12 + c];
                }
            }
            inverse = product;
        }
        if (gfx != nullptr) {
            gfx->SetTextureStageState(1, plat::TSS_TEXCOORDINDEX, plat::TCI_CAMERASPACEREFLECTIONVECTOR | 1);
            gfx->SetTextureStageState(1, plat::TSS_TEXTURETRANSFORMFLAGS, cube ? plat::TTFF_COUNT3 : plat::TTFF_COUNT2);
            gfx->SetTransform(plat::TS_TEXTURE0 + 1, ToGfx(inverse));
        }
        device->SetStageAddressU(1, cube ? 1 : 0);
        device->SetStageAddressV(1, cube ? 1 : 0);
        // The strength travels in the alpha byte of the texture factor: 0.5 gives 127, so the
        // factor is 0x7FFFFFFF. Clamping first keeps a larger amount from spilling out of its
        // byte.
        const uint32_t alpha = static_cast<uint32_t>(std::clamp(amount, 0.0f, 1.0f) * 255.0f);
        device->SetTextureFactor(alpha << 24 | 0xFFFFFFu);
        device->SetShaderMode(CRenderDevice::SHADERMODE_DETAILBLEND);
        device->SelectPage(1, reflection);
        secondTexture = true;
    } else if (!pageHasAlpha && detailTexture != nullptr && g_detailTexturesOn) {
        detailStage();
    }
    // Comes last on purpose of order: its shader mode and stage 1 page take the place of those a
    // detail or reflection texture has just set.
    if (g_dot3BumpOn && bumpEnabled && basisBuffer != nullptr) {
        device->SetShaderMode(CRenderDevice::SHADERMODE_DOT3);
        device->SetStream1(basisBuffer, 36);
        device->SelectPage(1, bumpTexture);
        secondTexture = true;
    }

    // All bits set means that the stencil state was not touched.
    uint32_t previousStencil = 0xFFFFFFFFu;
    if (effect != nullptr && (effect->flags & RenderEffect::NO_STENCIL)) previousStencil = device->SetStencilEnable(0);

    // Geometry supplied by the effect takes the place of the part's own buffers and is drawn once,
    // without the light passes.
    if (effect != nullptr && effect->geometry != nullptr) {
        const RenderEffectGeometry& g = *effect->geometry;
        device->SetVertexShader(CRenderDevice::kMeshFvf);
        device->SetStream0(g.vertexBuffer, kVertexBytes);
        device->SetIndexBuffer(g.indexBuffer);
        if (g.isStrip) {
            device->DrawIndexedStrip(g.indexCount >= 2 ? g.indexCount - 2 : 0, g.vertexCount);
        } else {
            device->DrawIndexedTriangles(g.indexCount / 3, g.vertexCount);
        }
    } else if (vertexBuffer != nullptr && indexBuffer != nullptr && primitiveCount > 0) {
        MeshLightPassesBegin(context);
        // The body runs at least once, and again for as long as MeshLightPassesNext asks for
        // another pass. The buffers are bound inside the loop, so a pass does not depend on what
        // was bound between passes.
        do {
            device->SetVertexShader(CRenderDevice::kMeshFvf);
            device->SetStream0(vertexBuffer, kVertexBytes);
            device->SetIndexBuffer(indexBuffer);
            if (isStrip) {
                device->DrawIndexedStrip(primitiveCount, vertexCount);
            } else {
                device->DrawIndexedTriangles(primitiveCount, vertexCount);
            }
        } while (MeshLightPassesNext(context));
    }

    if (previousStencil != 0xFFFFFFFFu) device->SetStencilEnable(static_cast<int>(previousStencil));
    // A texture transform left on stage 1 would distort the coordinates of whatever uses that
    // stage next, so it is switched off along with the page.
    if (secondTexture) {
        if (gfx != nullptr) {
            gfx->SetTextureStageState(1, plat::TSS_TEXTURETRANSFORMFLAGS, plat::TTFF_DISABLE);
            // Set 0 again, as the shader modes leave a stage they stop using.
            gfx->SetTextureStageState(1, plat::TSS_TEXCOORDINDEX, 0);
            gfx->SetTransform(plat::TS_TEXTURE0 + 1, plat::Matrix{});
        }
        device->SetTexture(1, nullptr);
    }
    // These go back to fixed values, not to what was set before the call; only z writing and the
    // stencil state return to their earlier settings.
    device->SetAddressU(0);
    device->SetAddressV(0);
    device->SetSpecularEnable(0);
    if (effect != nullptr && effect->depthBias != 0) device->SetZBias(0);
    if (previousZWrite >= 0) device->SetZWriteEnable(previousZWrite);
}

// Builds the vertex list for shadows once and keeps it until Free; later calls return 1 straight
// away. It needs the vertex buffer, and returns 0 if that is missing or cannot be locked.
int CVertexBuffer::CreateShadowVertexList()
{
    if (shadowVertices != nullptr) return 1;
    const MeshVertex* vertices = Lock();
    if (vertices == nullptr) return 0;
    shadowVertices = CShadowVolume::CreateShadowVertexList(vertices, vertexCount);
    Unlock();
    return shadowVertices != nullptr ? 1 : 0;
}

// Works from the list indices for strips as well, since they name the same vertices triangle by
// triangle. A part lacking its index buffer, face records or shadow vertices still calls Build,
// with nulls and zero counts, instead of skipping it.
void CVertexBuffer::BuildShadowVolume()
{
    if (indexBuffer == nullptr || shadowFaces == nullptr || shadowVertices == nullptr) {
        CShadowVolume::Build(nullptr, nullptr, 0, nullptr, 0);
        return;
    }
    CShadowVolume::Build(shadowFaces, shadowVertices, vertexCount, m_listIndices.data(),
                         static_cast<uint32_t>(m_listIndices.size()));
}

void CVertexBuffer::RenderShadowVolume()
{
    // The lambda captures nothing; the part reaches it as the untyped pointer passed in the second
    // argument, which is why the cast back must name this same class.
    CShadowVolume::Render([](void* part) { static_cast<CVertexBuffer*>(part)->DrawShadowCasterMesh(); }, this);
}

// The part drawn once more in the second stencil mode, with its own material and page.
void CVertexBuffer::DrawShadowCasterMesh()
{
    // Sets only material, page and buffers, and leaves the shader mode, stencil and blending as
    // the caller has set them. Effects, override pages and the second stage are not applied here.
    CRenderDevice* device = context != nullptr ? context->device : nullptr;
    if (device == nullptr || vertexBuffer == nullptr || indexBuffer == nullptr || primitiveCount == 0) return;
    if (material != nullptr && material->material != nullptr) device->SetMaterial(*material->material);
    device->SelectPage(0, texture);
    device->SetVertexShader(CRenderDevice::kMeshFvf);
    device->SetStream0(vertexBuffer, kVertexBytes);
    device->SetIndexBuffer(indexBuffer);
    if (isStrip) {
        device->DrawIndexedStrip(primitiveCount, vertexCount);
    } else {
        device->DrawIndexedTriangles(primitiveCount, vertexCount);
    }
}
