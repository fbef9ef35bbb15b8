/*
 * Owns a chain of vertex buffers taken from a shared pool, and applies loading, material changes,
 * drawing and shadow work to the buffers in turn. Read fills the chain in file order, and Draw
 * follows that order. Shadows take two steps: GenerateObjectFaceConnectivity prepares the face
 * records once, then FileShadows queues an entry for each buffer that has them. Init has to come
 * before Read, since the buffers are given its context.
 */
#include "render/VBufferObject.h"

#include "Core/StrUtil.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "render/EvoStream.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/ShadowVolume.h"
#include "render/TexturePage.h"
#include "render/VertexBuffer.h"

#include <cstdio>
#include <vector>

// g_VBufferObjectPool is defined in VertexBuffer.cpp, after the vertex-buffer pool.
uint64_t CVBufferObject::s_totalBytes = 0;

namespace {

// The order-table bucket that receives the shadow entries.
constexpr uint32_t kShadowBucket = 10;

}  // namespace

void CVBufferObject::Init(CRenderContext* context)
{
    // Buffers from an earlier use go back to the pool, so an object can be initialised again.
    Free();
    m_context = ContextOrWorld(context);
}

void CVBufferObject::Append(CVertexBuffer* buffer)
{
    if (buffer == nullptr) return;
    // The buffer becomes the tail, so a link left from another chain must not come along. The
    // object owns it from here on, and as Free returns it to g_VertexBufferPool it must come from
    // there.
    buffer->next = nullptr;
    if (m_first == nullptr) {
        m_first = buffer;
        return;
    }
    CVertexBuffer* tail = m_first;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = buffer;
}

int CVBufferObject::Read(CFileCache2* handle, uint32_t /*version*/)
{
    CEvoStream in(handle);
    in.U32();
    const uint32_t count = in.U32();
    if (in.Failed() || count > kMaxBuffers || !in.Expect(count, 44)) {
        DebugMessage("Vertex-buffer object section of %u buffers is damaged", count);
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        CVertexBuffer* buffer = g_VertexBufferPool.New();
        buffer->Init(m_context);
        if (!buffer->Read(handle)) {
            // The damaged buffer never joined the chain, so it is returned here; those read before
            // it stay until Free.
            g_VertexBufferPool.Delete(&buffer);
            return 0;
        }
        s_totalBytes += buffer->memoryBytes;
        Append(buffer);
    }
    return 1;
}

template <class F>
int CVBufferObject::ForMatching(const char* name, F&& apply)
{
    int matched = 0;
    for (CVertexBuffer* b = m_first; b != nullptr; b = b->next) {
        const char* pageName = b->texture != nullptr ? b->texture->name : "";
        // A null name picks the buffers whose page is not called "default"; a given name picks
        // those that equal it, ignoring case. Page names are stored without extension, so "brick"
        // matches where "brick.dds" does not.
        const bool match = name != nullptr ? StrEqualNoCase(pageName, name) : !StrEqualNoCase(pageName, "default");
        if (!match) continue;
        apply(*b);
        matched = 1;
    }
    return matched;
}

int CVBufferObject::SetDetailByTexture(CTexturePage* page, int mode, float parameter, float uScale, float vScale,
                                       const char* name)
{
    return ForMatching(name, [&](CVertexBuffer& b) { b.SetDetail(page, mode, parameter, uScale, vScale); });
}

int CVBufferObject::SetBumpByTexture(CTexturePage* bumpPage, const char* name)
{
    return ForMatching(name, [&](CVertexBuffer& b) { b.EnableBump(bumpPage); });
}

int CVBufferObject::SetReflectionByTexture(CTexturePage* page, float amount, const char* name)
{
    return ForMatching(name, [&](CVertexBuffer& b) { b.SetTexture(page, amount); });
}

void CVBufferObject::MarkAlphaTested()
{
    for (CVertexBuffer* b = m_first; b != nullptr; b = b->next) b->flags |= CVertexBuffer::FLAG_ALPHA_TESTED;
}

void CVBufferObject::Draw(CTexturePage* overrideTexture, const RenderEffect* effect, const FVEC3* offset)
{
    for (CVertexBuffer* b = m_first; b != nullptr; b = b->next) b->Draw(overrideTexture, effect, offset);
}

void CVBufferObject::GenerateObjectFaceConnectivity(int flag)
{
    if (flag != 1) return;
    for (CVertexBuffer* b = m_first; b != nullptr; b = b->next) {
        // Skips buffers that already have records, that share their vertices, or whose list has
        // fewer than the 3 indices of one triangle. A repeated call therefore does only the work
        // still open.
        if (b->shadowFaces != nullptr || b->sharedVertices != 0 || b->ListIndices().size() < 3) continue;
        const MeshVertex* vertices = b->Lock();
        if (vertices == nullptr) continue;
        // Both locks are held while the records are built, because the generator reads the
        // vertices and indices directly.
        b->shadowFaces = CShadowVolume::GenerateFaceConnectivity(vertices, b->vertexCount, b->LockIndices(),
                                                                 static_cast<uint32_t>(b->ListIndices().size()));
        b->UnlockIndices();
        b->Unlock();
        // Without its positions a part cannot build a volume, so it keeps no face records either.
        if (b->shadowFaces != nullptr && !b->CreateShadowVertexList()) {
            CShadowVolume::FreeFaces(b->shadowFaces);
            b->shadowFaces = nullptr;
        }
    }
}

void CVBufferObject::FreeShadowFaceConnectivity()
{
    for (CVertexBuffer* b = m_first; b != nullptr; b = b->next) {
        // Runs for buffers without shadow data too, so both functions have to accept null. The
        // pointers are cleared afterwards, which lets a later Generate call build the records
        // again.
        CShadowVolume::FreeFaces(b->shadowFaces);
        CShadowVolume::FreeShadowVertexList(b->shadowVertices);
        b->shadowFaces = nullptr;
        b->shadowVertices = nullptr;
    }
}

void CVBufferObject::FileShadows()
{
    CRenderDevice* device = m_context != nullptr ? m_context->device : nullptr;
    if (device == nullptr) return;
    for (CVertexBuffer* b = m_first; b != nullptr; b = b->next) {
        if (b->shadowFaces == nullptr) continue;
        // Only this buffer goes without a shadow; the loop carries on with the others.
        if (b->listIndexCount > CShadowVolume::kMaxCasterIndices) {
            std::printf("SHADOW IS TOO BIG !!!!\n");
            continue;
        }
        if (m_context->orderHeap == nullptr || m_context->orderTable == nullptr) return;
        ShadowEntry* entry = m_context->orderHeap->AllocEntry<ShadowEntry>(ORDER_SHADOW);
        // Once the heap has no entry to give, the remaining buffers get no shadow either.
        if (entry == nullptr) return;
        // The matrix is the one on the device at this moment, so the object's world matrix must be
        // set before the call.
        entry->matrix = device->GetWorldMatrix();
        entry->vertexBuffer = b;
        entry->light = GetShadowLight();
        m_context->orderTable->Insert(kShadowBucket, entry);
    }
}

void CVBufferObject::Free(int keepOrder)
{
    // Comes first, as it reaches the buffers through the chain that is taken apart below.
    FreeShadowFaceConnectivity();
    MEM_OWNER("VBufferObject", "CVBufferObject::Free");
    std::vector<CVertexBuffer*> buffers;
    // The chain has links in one direction only, so the buffers are listed first; this allows the
    // backward walk and avoids reading a link from a deleted buffer.
    for (CVertexBuffer* b = m_first; b != nullptr; b = b->next) buffers.push_back(b);
    m_first = nullptr;
    if (!keepOrder) {
        // By default the last buffer goes back first: A, B, C return as C, B, A. With keepOrder
        // they return as A, B, C.
        for (auto it = buffers.rbegin(); it != buffers.rend(); ++it) {
            CVertexBuffer* b = *it;
            g_VertexBufferPool.Delete(&b);
        }
    } else {
        for (CVertexBuffer* b : buffers) g_VertexBufferPool.Delete(&b);
    }
}
