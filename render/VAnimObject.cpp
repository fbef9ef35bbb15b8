/*
 * Reads a chain of animated parts from a model file, owns them, and draws them in file order,
 * either at once or through the order table. Read expects an empty object, because its first part
 * replaces the head of the chain.
 */
#include "render/VAnimObject.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "render/EvoStream.h"
#include "render/RenderContext.h"
#include "render/TexturePage.h"
#include "render/VertexAnim.h"

CVAnimObject::CVAnimObject(CRenderContext* context) : m_context(ContextOrWorld(context)) {}

CVAnimObject::~CVAnimObject()
{
    while (m_first != nullptr) {
        // The link is saved first, as it cannot be read once the part is deleted.
        CVertexAnim* next = m_first->next;
        MEM_OWNER("VertexAnim", "CVAnimObject::~CVAnimObject");
        delete m_first;
        m_first = next;
    }
}

int CVAnimObject::Read(CFileCache2* handle)
{
    CEvoStream in(handle);
    in.U32();
    const uint32_t count = in.U32();
    m_frameCount = in.U32();
    // The count is checked before anything is allocated; at 40 bytes a part, 3 parts need at least
    // 120.
    if (in.Failed() || count > kMaxAnimations || !in.Expect(count, 40)) {
        DebugMessage("Vertex-animation object of %u parts is damaged", count);
        return 0;
    }
    CVertexAnim* tail = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        MEM_OWNER("VertexAnim", "CVAnimObject::Read");
        auto* anim = new CVertexAnim(m_context);
        if (!anim->Read(handle)) {
            MEM_OWNER("VertexAnim", "CVAnimObject::Read");
            delete anim;
            // Parts already linked stay in the chain for the destructor to free.
            return 0;
        }
        if (tail == nullptr) {
            m_first = anim;
        } else {
            tail->next = anim;
        }
        tail = anim;
        ++m_count;
    }
    return 1;
}

void CVAnimObject::Draw(float frameTime, CRenderDevice* device, CTexturePage* overrideTexture)
{
    for (CVertexAnim* anim = m_first; anim != nullptr; anim = anim->next) {
        // An opaque override does not cancel blending: a part whose own texture has alpha is still
        // filed.
        const bool blended = (overrideTexture != nullptr && overrideTexture->hasAlpha) ||
                             (anim->flags & CVertexAnim::FLAG_ORDER_TABLE) ||
                             (anim->Texture() != nullptr && anim->Texture()->hasAlpha);
        if (blended) {
            anim->FileInOrderTable(frameTime, device, overrideTexture);
        } else {
            anim->DrawNow(frameTime, device, overrideTexture);
        }
    }
}
