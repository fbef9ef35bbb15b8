/*
 * Holds one set of order table hooks and one set of light hooks for the whole program, and wraps
 * each call in a check. A missing record or function leads to a fixed fallback, so mesh code can
 * call the helpers before anything is installed.
 */
#include "render/OrderFiling.h"

namespace {
// Only the pointers are kept, so an installed record must outlive its use; passing null uninstalls
// it.
const OrderTableHooks* g_orderHooks = nullptr;
const LightHooks* g_lightHooks = nullptr;
}  // namespace

void SetOrderTableHooks(const OrderTableHooks* hooks) { g_orderHooks = hooks; }
const OrderTableHooks* GetOrderTableHooks() { return g_orderHooks; }
void SetLightHooks(const LightHooks* hooks) { g_lightHooks = hooks; }
const LightHooks* GetLightHooks() { return g_lightHooks; }

void* OrderAllocEntry(CRenderContext* context, uint32_t bytes)
{
    if (g_orderHooks == nullptr || g_orderHooks->allocEntry == nullptr) return nullptr;
    return g_orderHooks->allocEntry(context, bytes);
}

int OrderBucketFor(CRenderContext* context, const FVEC3& point, const RenderEffect* effect)
{
    // Both functions are needed, since a bucket cannot be limited without the count.
    if (g_orderHooks == nullptr || g_orderHooks->bucketOf == nullptr || g_orderHooks->bucketCount == nullptr) return 0;
    const int last = g_orderHooks->bucketCount(context) - 1;
    int bucket = g_orderHooks->bucketOf(context, point);
    if (effect != nullptr) {
        bucket += effect->bucketOffset;
        if (bucket < 0) bucket = 0;
        if (effect->flags & RenderEffect::FLAG_LAST_BUCKET) bucket = last;
        if (effect->flags & RenderEffect::FLAG_FIRST_BUCKET) bucket = 0;
    }
    if (bucket > last) bucket = last;
    // The lower limit comes last on purpose: with a bucket count of 0, last is -1, the line above
    // gives -1, and this one turns it into 0.
    if (bucket < 0) bucket = 0;
    return bucket;
}

void OrderInsert(CRenderContext* context, int bucket, OrderEntryHeader* entry)
{
    if (g_orderHooks != nullptr && g_orderHooks->insert != nullptr) g_orderHooks->insert(context, bucket, entry);
}

int OrderTableRendering(CRenderContext* context)
{
    return g_orderHooks != nullptr && g_orderHooks->isRendering != nullptr ? g_orderHooks->isRendering(context) : 0;
}

void LightPassesBegin(CRenderContext* context)
{
    if (g_lightHooks != nullptr && g_lightHooks->beginPasses != nullptr) g_lightHooks->beginPasses(context);
}

int LightPassesNext(CRenderContext* context)
{
    return g_lightHooks != nullptr && g_lightHooks->nextPass != nullptr ? g_lightHooks->nextPass(context) : 0;
}

const uint8_t* CurrentLightList(CRenderContext* context, uint32_t* count)
{
    if (g_lightHooks != nullptr && g_lightHooks->currentLights != nullptr) {
        return g_lightHooks->currentLights(context, count);
    }
    // The count is cleared too, so a caller looping over it does not touch the null list.
    if (count != nullptr) *count = 0;
    return nullptr;
}
