#include "render/RenderContext.h"

#include "render/OrderFiling.h"

namespace {
CRenderContext* g_worldContext = nullptr;
}

CRenderContext::CRenderContext(const RenderObjects& objects)
    : device(objects.device),
      camera(objects.camera),
      textures(objects.textures),
      materials(objects.materials),
      orderHeap(objects.orderHeap),
      orderTable(objects.orderTable),
      lights(objects.lights),
      lateRenderer(objects.lateRenderer)
{
    if (const OrderTableHooks* hooks = GetOrderTableHooks(); hooks != nullptr && hooks->bindContext != nullptr) {
        hooks->bindContext(this);
    }
}

CRenderContext* GetWorldRenderContext() { return g_worldContext; }
void SetWorldRenderContext(CRenderContext* context) { g_worldContext = context; }
