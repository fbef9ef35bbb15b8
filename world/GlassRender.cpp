// Drawing the glass: every shard in use and every intact pane goes into the order table as one
// mesh entry, lit by its pane's lights.
#include "render/MeshOrder.h"
#include "render/OrderTable.h"
#include "render/OrderTableEntry.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/VertexBuffer.h"
#include "shell/Kelm.h"
#include "world/EnvInstance.h"
#include "world/Glass.h"

namespace glassrender {

// The draw-state block of glass entries.
constexpr uint32_t kGlassDrawState = 7;

// One mesh entry; false when the heap is full (that mesh is not drawn this frame).
bool Queue(CRenderContext* context, CVertexBuffer* mesh, const _MATRIX& matrix, const FVEC3& bucketPoint,
           const CPane& pane) {
    if (context == nullptr || context->orderHeap == nullptr || context->orderTable == nullptr) return false;
    MeshEntry* entry = context->orderHeap->AllocEntry<MeshEntry>(ORDER_MESH);
    if (entry == nullptr) return false;
    entry->matrix = matrix;
    entry->vertexBuffer = mesh;
    entry->flags = MeshEntry::HAS_EFFECT;
    entry->effect = RenderEffect{};
    entry->effect.kind = kGlassDrawState;
    entry->lights = OrderLightList{static_cast<int32_t>(pane.lights.size()), pane.lights.empty() ? nullptr : pane.lights.data()};
    entry->materialContext = nullptr;  // no texture override
    context->orderTable->Insert(MeshOrderBucket(context, bucketPoint, nullptr), entry);
    return true;
}

void ResetWorldMatrix() {
    if (g_pRenderCamera == nullptr) return;
    g_pRenderCamera->ResetWorldMatrix();
    g_pRenderCamera->ApplyWorldMatrix();
}

}  // namespace glassrender

int CGlazier::Render()
{
    glassrender::ResetWorldMatrix();
    int queued = 0;
    for (CShard& shard : m_shards) {
        const CPane* pane = GetPaneConst(shard.pane);
        if (!shard.InUse() || shard.mesh == nullptr || pane == nullptr) continue;
        if (glassrender::Queue(ContextOrWorld(shard.mesh->context), shard.mesh, shard.matrix, shard.position, *pane))
            ++queued;
    }
    for (int32_t i = 0; i < m_paneCount; ++i) {
        CPane& pane = m_panes[static_cast<size_t>(i)];
        if ((pane.flags & 0x3u) != PANEF_INTACT || pane.mesh == nullptr) continue;
        pane.mesh->SetTexture(pane.reflection, pane.reflectionFactor);
        _MATRIX matrix;
        matrix.Identity();
        FVEC3 centre = pane.centre;
        if ((pane.flags & PANEF_ATTACHED) != 0 && pane.attached != nullptr) {
            matrix = pane.attached->worldMatrix;
            pane.attached->LocalToWorldPoint(nullptr, pane.centre, centre);
        }
        if (glassrender::Queue(ContextOrWorld(pane.mesh->context), pane.mesh, matrix, centre, pane)) ++queued;
    }
    return queued;
}
