// How the mesh code files its deferred draws in the order table and draws its light passes.
// The order table, its entry heap and the light set live in their own code; they install these
// hooks, so that the meshes do not depend on how they are built. Without hooks a deferred draw
// finds no room (it is dropped for the frame, as with a full heap) and a mesh is drawn in one
// pass with the lights as the caller set them.
#pragma once

#include <cstdint>

#include "Core/Matrix.h"
#include "Core/Vector.h"
#include "world/RenderEffect.h"

class CRenderContext;
class CRenderDevice;
class CTexturePage;
class CVertexBuffer;
class CVertexAnim;

// Every entry starts with its kind and the link the table sets.
struct OrderEntryHeader {
    uint32_t kind = 0;
    OrderEntryHeader* next = nullptr;
};

enum : uint32_t { ORDER_ENTRY_MESH_PART = 10, ORDER_ENTRY_SHADOW = 13, ORDER_ENTRY_VERTEX_ANIM = 14 };

// Kind 10: a translucent mesh part.
struct OrderEntryMeshPart {
    OrderEntryHeader header;
    const _MATRIX* world = nullptr;
    CVertexBuffer* buffer = nullptr;
    uint32_t flags = 0;  // bit 0: the effect record is set
    RenderEffect effect;
    uint32_t lightCount = 0;
    const uint8_t* lights = nullptr;
    // The object light selection of the draw (ids and weights), for dot3 bump parts.
    const uint8_t* objectLightIds = nullptr;
    const float* objectLightWeights = nullptr;
    CTexturePage* overrideTexture = nullptr;
};

// Kind 13: a shadow volume, always in bucket 10.
struct OrderEntryShadow {
    OrderEntryHeader header;
    const _MATRIX* world = nullptr;
    CVertexBuffer* buffer = nullptr;
    uint32_t zero = 0;
    FVEC3 lightVector;
};

// Kind 14: a vertex-animated part.
struct OrderEntryVertexAnim {
    OrderEntryHeader header;
    CRenderDevice* device = nullptr;
    CVertexAnim* anim = nullptr;
    float frameTime = 0.0f;
    uint32_t lightCount = 0;
    const uint8_t* lights = nullptr;
    const _MATRIX* world = nullptr;
    CTexturePage* overrideTexture = nullptr;
};

struct OrderTableHooks {
    // Entry memory from the context's heap; null when it is full.
    void* (*allocEntry)(CRenderContext* context, uint32_t bytes) = nullptr;
    // The bucket of a world point (not clamped) and the number of buckets.
    int (*bucketOf)(CRenderContext* context, const FVEC3& point) = nullptr;
    int (*bucketCount)(CRenderContext* context) = nullptr;
    void (*insert)(CRenderContext* context, int bucket, OrderEntryHeader* entry) = nullptr;
    // 1 while the context's table is drawing (a draw from inside it is not filed again).
    int (*isRendering)(CRenderContext* context) = nullptr;
    // Called when a context is made, so that the table can point back at it.
    void (*bindContext)(CRenderContext* context) = nullptr;
};

struct LightHooks {
    // Begins the projected-light passes of the context's light set, and asks for the next
    // pass (1: draw once more).
    void (*beginPasses)(CRenderContext* context) = nullptr;
    int (*nextPass)(CRenderContext* context) = nullptr;
    // The current object light list (count and one-byte light ids).
    const uint8_t* (*currentLights)(CRenderContext* context, uint32_t* count) = nullptr;
};

void SetOrderTableHooks(const OrderTableHooks* hooks);
const OrderTableHooks* GetOrderTableHooks();
void SetLightHooks(const LightHooks* hooks);
const LightHooks* GetLightHooks();

// Helpers over the hooks.
void* OrderAllocEntry(CRenderContext* context, uint32_t bytes);
// The bucket for a point with a signed offset and the effect's bucket flags, within the table.
int OrderBucketFor(CRenderContext* context, const FVEC3& point, const RenderEffect* effect);
void OrderInsert(CRenderContext* context, int bucket, OrderEntryHeader* entry);
int OrderTableRendering(CRenderContext* context);
void LightPassesBegin(CRenderContext* context);
int LightPassesNext(CRenderContext* context);
const uint8_t* CurrentLightList(CRenderContext* context, uint32_t* count);
