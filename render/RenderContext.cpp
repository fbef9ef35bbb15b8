/*
 * Stores the world context as a bare pointer, which whoever sets it must keep alive, and links
 * each new context to its order table.
 */
#include "render/RenderContext.h"

#include "render/OrderTable.h"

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
    // A context may come without an order table.
    if (orderTable != nullptr) orderTable->SetContext(this);
}

CRenderContext* GetWorldRenderContext() { return g_worldContext; }
void SetWorldRenderContext(CRenderContext* context) { g_worldContext = context; }
