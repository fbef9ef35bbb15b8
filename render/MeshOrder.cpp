/*
 * Connects mesh drawing with the order table and light set of a render context. When a draw is
 * deferred, the helpers choose its bucket and copy its light ids into the order heap. When the
 * table is drawn, the functions set by FillMeshOrderDraws pass each entry on to its vertex buffer
 * or animated object. A null context, or one without the needed part, gives a neutral result
 * instead of an error.
 */
#include "render/MeshOrder.h"

#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderContext.h"
#include "render/VertexAnim.h"
#include "render/VertexBuffer.h"
#include "world/RenderEffect.h"

uint32_t MeshOrderBucket(CRenderContext* context, const FVEC3& point, const RenderEffect* effect)
{
    const COrderTable* table = context != nullptr ? context->orderTable : nullptr;
    if (table == nullptr || table->GetBucketCount() == 0) return 0;
    const int last = static_cast<int>(table->GetBucketCount()) - 1;
    int bucket = table->GetBucket(point);
    if (effect != nullptr) {
        // The offset acts on the unclamped bucket. With 100 buckets, a point past the far end has
        // bucket 100, and an offset of -5 files it in 95, not 94.
        bucket += effect->bucketOffset;
        if (bucket < 0) bucket = 0;
        if (effect->flags & RenderEffect::LAST_BUCKET) bucket = last;
        // Tested after the last-bucket flag, so this one wins when both are set.
        if (effect->flags & RenderEffect::FIRST_BUCKET) bucket = 0;
    }
    if (bucket > last) bucket = last;
    if (bucket < 0) bucket = 0;
    return static_cast<uint32_t>(bucket);
}

OrderLightList CopyOrderLights(COrderTableHeap* heap, int count, const uint8_t* ids)
{
    OrderLightList list;
    if (heap == nullptr || count <= 0 || ids == nullptr) return list;
    auto* copy = static_cast<uint8_t*>(heap->Alloc(static_cast<size_t>(count), 1));
    if (copy == nullptr) return list;
    for (int i = 0; i < count; ++i) copy[i] = ids[i];
    // The count is set only once the copy exists, so each early return above hands back an
    // untouched default list.
    list.count = count;
    list.ids = copy;
    return list;
}

OrderLightList MeshCurrentLights(CRenderContext* context)
{
    if (context == nullptr || context->lights == nullptr) return OrderLightList{};
    return CopyOrderLights(context->orderHeap, context->lights->GetObjectLightCount(),
                           context->lights->GetObjectLights());
}

int MeshOrderTableRendering(CRenderContext* context)
{
    return context != nullptr && context->orderTable != nullptr ? context->orderTable->IsRendering() : 0;
}

void MeshLightPassesBegin(CRenderContext* context)
{
    if (context != nullptr && context->lights != nullptr) context->lights->BeginProjectedPasses();
}

int MeshLightPassesNext(CRenderContext* context)
{
    return context != nullptr && context->lights != nullptr ? context->lights->NextProjectedPass() : 0;
}

void FillMeshOrderDraws(COrderTableHooks& hooks)
{
    hooks.drawMesh = [](CVertexBuffer* buffer, const void* materialContext, const RenderEffect* effect) {
        if (buffer != nullptr) {
            // The entry carries its texture page as an untyped const pointer; whoever files the
            // entry must put a CTexturePage there, or null.
            buffer->DrawNow(static_cast<CTexturePage*>(const_cast<void*>(materialContext)), effect);
        }
    };
    // The shadow light is the entry's by now; the volume is built and drawn at once, since the
    // volume buffers are shared by every caster.
    hooks.drawShadow = [](CVertexBuffer* buffer) {
        if (buffer == nullptr) return;
        buffer->BuildShadowVolume();
        buffer->RenderShadowVolume();
    };
    hooks.drawVertexAnim = [](const VertexAnimEntry& entry) {
        if (entry.object == nullptr) return;
        const auto* frame = static_cast<const VertexAnimFrame*>(entry.frameData);
        // Frame data is optional: without it the object is drawn at time 0 with no override
        // texture.
        entry.object->DrawNow(frame != nullptr ? frame->frameTime : 0.0f, entry.device,
                              frame != nullptr ? frame->overrideTexture : nullptr);
    };
}
