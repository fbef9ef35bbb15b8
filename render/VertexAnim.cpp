/*
 * Loads a vertex-animated part from a file section and draws it at a given frame time by blending
 * two neighbouring key frames on the CPU. Read fills the key frames, the index arrays and a first
 * copy of the work vertices. DrawNow brings the work vertices to the requested time through
 * UpdateVertices and submits them from system memory. FileInOrderTable stores the time and the
 * device state in an order-table entry instead, so blending waits until the entry is drawn. The
 * work vertices belong to the object and not to a draw, so whoever draws an entry has to update
 * them for that entry's time first.
 */
#include "render/VertexAnim.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "render/EvoStream.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/MeshOrder.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"

#include <cmath>

CVertexAnim::CVertexAnim(CRenderContext* renderContext) : context(ContextOrWorld(renderContext)) {}

int CVertexAnim::Read(CFileCache2* handle)
{
    CEvoStream in(handle);
    in.U32();
    version = in.U32();
    // Sections before version 2 have no such word; reading one regardless would shift all later
    // fields by four bytes.
    shared = version >= 2 ? in.U32() : 0;
    flags = in.U32();
    m_materialKey = in.U32();
    m_textureHash = in.U32();
    m_isStrip = in.U32() != 0 ? 1 : 0;
    m_vertexCount = in.U32();
    uint32_t stripCount = in.U32();
    const uint32_t listCount = in.U32();
    m_frameCount = in.U32();
    if (!m_isStrip) stripCount = 0;
    // Frame 0 takes 36 bytes a vertex, the later frames 24 (position and normal only), an index 2.
    // With 100 vertices, 10 frames and 300 list indices that is 3600 + 21600 + 600 = 25800 bytes.
    const uint64_t bytes = static_cast<uint64_t>(m_vertexCount) * 36 +
                           static_cast<uint64_t>(m_frameCount > 0 ? m_frameCount - 1 : 0) * m_vertexCount * 24 +
                           (static_cast<uint64_t>(stripCount) + listCount) * 2;
    // The limits stand before Expect because they keep the 64-bit sum from wrapping, and Expect
    // stands before the resizes so that a damaged count cannot ask for a huge allocation. Indices
    // are 16 bits wide, hence the vertex limit.
    if (in.Failed() || m_frameCount == 0 || m_frameCount > kMaxFrames || m_vertexCount > 65535 ||
        !in.Expect(bytes, 1)) {
        DebugMessage("Vertex-animation section (%u vertices, %u frames) is damaged", m_vertexCount, m_frameCount);
        return 0;
    }
    if (context != nullptr && context->materials != nullptr) {
        m_material = context->materials->FindMaterialByKey(m_materialKey);
        if (m_material == nullptr) m_material = context->materials->GetMaterial(0);
    }
    if (context != nullptr && context->textures != nullptr) {
        m_texture = context->textures->FindTextureByHash(m_textureHash);
        if (m_texture == nullptr) m_texture = context->textures->GetTexturePage(0);
    }
    MEM_OWNER("VertexAnim", "CVertexAnim::Read");
    m_frame0.resize(m_vertexCount);
    for (MeshVertex& v : m_frame0) {
        // The braces matter: they fix the evaluation of the three reads from left to right, which
        // function-call parentheses would not.
        v.position = FVEC3{in.F32(), in.F32(), in.F32()};
        v.normal = FVEC3{in.F32(), in.F32(), in.F32()};
        v.colour = in.U32();
        v.u = in.F32();
        v.v = in.F32();
    }
    MEM_OWNER("VertexAnim", "CVertexAnim::Read");
    m_framePositions.resize(static_cast<size_t>(m_frameCount - 1) * m_vertexCount * 2);
    for (FVEC3& p : m_framePositions) p = FVEC3{in.F32(), in.F32(), in.F32()};
    MEM_OWNER("VertexAnim", "CVertexAnim::Read");
    m_stripIndices.resize(stripCount);
    for (uint16_t& i : m_stripIndices) i = in.U16();
    MEM_OWNER("VertexAnim", "CVertexAnim::Read");
    m_listIndices.resize(listCount);
    for (uint16_t& i : m_listIndices) i = in.U16();
    // The draw calls hand these indices to the device together with m_work, so an index past the
    // last vertex would read beyond the array.
    for (const std::vector<uint16_t>* list : {&m_stripIndices, &m_listIndices}) {
        for (uint16_t i : *list) {
            if (i >= m_vertexCount) {
                DebugMessage("Vertex-animation section names vertex %u of %u", i, m_vertexCount);
                return 0;
            }
        }
    }
    if (version > 2) {
        in.U32();
        const uint32_t n = in.U32();
        if (in.Expect(n, 1)) in.Skip(n);
    }
    if (in.Failed()) {
        DebugMessage("Vertex-animation section ends early");
        return 0;
    }
    MEM_OWNER("VertexAnim", "CVertexAnim::Read");
    // Filled last, so a new object whose Read failed has no work vertices and DrawNow returns at
    // once. The time of -1 cannot equal a valid frame time, which makes the first update blend.
    m_work = m_frame0;
    m_lastTime = -1.0f;
    return 1;
}

void CVertexAnim::UpdateVertices(float t)
{
    if (m_frameCount == 0 || m_work.size() != m_vertexCount) return;
    // Frame times are never negative; a damaged one must not index outside the frames.
    if (!(t >= 0.0f) || t > 1.0e9f) t = 0.0f;
    // The whole part picks the frame and the fraction the blend, with the last frame running back
    // into the first. With 4 frames, 2.25 blends frames 2 and 3 by 0.25, and 3.5 blends frames 3
    // and 0 by 0.5.
    const float whole = std::trunc(t);
    const uint32_t i = static_cast<uint32_t>(static_cast<int64_t>(whole) % static_cast<int64_t>(m_frameCount));
    const uint32_t j = (i + 1) % m_frameCount;
    const float a = t - whole;
    // Both frames are 0 only for a single-frame part, whose work vertices stay as Read left them.
    if ((i == 0 && j == 0) || t == m_lastTime) return;
    // Frame 0 lives in its own array, so the later frames are stored from frame - 1. With 100
    // vertices, vertex 5 of frame 2 has its position at (100 + 5) * 2 = 210 and its normal at 211.
    auto position = [&](uint32_t frame, uint32_t v) {
        return frame == 0 ? m_frame0[v].position : m_framePositions[((frame - 1) * m_vertexCount + v) * 2];
    };
    auto normal = [&](uint32_t frame, uint32_t v) {
        return frame == 0 ? m_frame0[v].normal : m_framePositions[((frame - 1) * m_vertexCount + v) * 2 + 1];
    };
    for (uint32_t v = 0; v < m_vertexCount; ++v) {
        MeshVertex& out = m_work[v];
        out.position = Vec3Lerp(position(i, v), position(j, v), a);
        out.normal = Vec3Lerp(normal(i, v), normal(j, v), a);
        out.colour = m_frame0[v].colour;
        out.u = m_frame0[v].u + uOffset;
        out.v = m_frame0[v].v + vOffset;
    }
    m_lastTime = t;
}

void CVertexAnim::DrawNow(float frameTime, CRenderDevice* device, CTexturePage* overrideTexture)
{
    if (device == nullptr || m_work.empty()) return;
    device->SetShaderMode(1);
    UpdateVertices(frameTime);
    const bool specular = m_material != nullptr && m_material->power > 0.0f;
    device->SetSpecularEnable(specular ? 1 : 0);
    if (m_material != nullptr && m_material->material != nullptr) device->SetMaterial(*m_material->material);
    device->SelectPage(0, overrideTexture != nullptr ? overrideTexture : m_texture);
    device->SetVertexShader(CRenderDevice::kMeshFvf);
    if (m_isStrip) {
        // A strip of n indices makes n - 2 triangles; the test also keeps the unsigned subtraction
        // from wrapping.
        if (m_stripIndices.size() >= 3) {
            device->DrawIndexedStripUP(static_cast<uint32_t>(m_stripIndices.size() - 2), m_vertexCount, m_work.data(),
                                       m_stripIndices.data(), 36);
        }
    } else if (m_listIndices.size() >= 3) {
        device->DrawIndexedTrianglesUP(static_cast<uint32_t>(m_listIndices.size() / 3), m_vertexCount, m_work.data(),
                                       m_listIndices.data(), 36);
    }
}

void CVertexAnim::FileInOrderTable(float frameTime, CRenderDevice* device, CTexturePage* overrideTexture)
{
    if ((flags & FLAG_NEVER_ORDER) || device == nullptr || context == nullptr || context->orderHeap == nullptr ||
        context->orderTable == nullptr) {
        return;
    }
    FVEC3 point;
    device->GetWorldMatrix().GetTranslation(point);
    const uint32_t bucket = MeshOrderBucket(context, point, nullptr);
    VertexAnimEntry* entry = context->orderHeap->AllocEntry<VertexAnimEntry>(ORDER_VERTEX_ANIM);
    // The time and the override page go into a block of their own from the same heap, since the
    // entry is drawn after this call has returned. If either allocation fails, nothing is filed.
    auto* frame = static_cast<VertexAnimFrame*>(context->orderHeap->Alloc(sizeof(VertexAnimFrame)));
    if (entry == nullptr || frame == nullptr) return;
    frame->frameTime = frameTime;
    frame->overrideTexture = overrideTexture;
    // The matrix is copied because the device's world matrix changes with later objects. The
    // object itself is held by pointer and must outlive the table's drawing.
    entry->matrix = device->GetWorldMatrix();
    entry->object = this;
    entry->frameData = frame;
    entry->device = device;
    entry->lights = MeshCurrentLights(context);
    context->orderTable->Insert(bucket, entry);
}
