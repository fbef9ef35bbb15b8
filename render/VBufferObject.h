// A rigid mesh: a list of vertex buffers drawn with one render context.
#pragma once

#include <cstdint>

#include "Core/FastAllocator.h"
#include "Core/Vector.h"
#include "render/RenderEffect.h"
#include "render/VertexBuffer.h"

class CFileCache2;
class CRenderContext;
class CTexturePage;

class CVBufferObject {
public:
    // The most buffers one object section may name.
    static constexpr uint32_t kMaxBuffers = 4096;

    CVBufferObject() = default;
    ~CVBufferObject() { Free(); }
    CVBufferObject(const CVBufferObject&) = delete;
    CVBufferObject& operator=(const CVBufferObject&) = delete;

    void Init(CRenderContext* context);
    // Reads a tag, a count and that many vertex-buffer sections (each buffer from the pool); 1,
    // or 0 when a section is damaged (the buffers read so far stay).
    int Read(CFileCache2* handle, uint32_t version);
    // Appends a buffer built elsewhere (the object takes it over).
    void Append(CVertexBuffer* buffer);

    int SetDetailByTexture(CTexturePage* page, int mode, float parameter, float uScale, float vScale, const char* name);
    int SetBumpByTexture(CTexturePage* bumpPage, const char* name);
    int SetReflectionByTexture(CTexturePage* page, float amount, const char* name);
    void MarkAlphaTested();
    void Draw(CTexturePage* overrideTexture, const RenderEffect* effect, const FVEC3* offset);
    // With flag 1: the face records and shadow vertex list of every buffer, for stencil shadows.
    void GenerateObjectFaceConnectivity(int flag);
    void FreeShadowFaceConnectivity();
    // Files a shadow-volume entry (bucket 10) for each buffer with face records, with the
    // device's world matrix and the current shadow light.
    void FileShadows();
    // Frees the shadow data and returns every buffer to the pool, in reverse order unless
    // keepOrder is set.
    void Free(int keepOrder = 0);

    CVertexBuffer* First() const { return m_first; }
    int BufferCount() const {
        int n = 0;
        for (const CVertexBuffer* b = m_first; b != nullptr; b = b->next) ++n;
        return n;
    }

    // Bytes of all buffers of all objects (statistics).
    static uint64_t s_totalBytes;

private:
    template <class F>
    int ForMatching(const char* name, F&& apply);

    CRenderContext* m_context = nullptr;
    CVertexBuffer* m_first = nullptr;
};

extern CFastAllocator<CVBufferObject> g_VBufferObjectPool;
