// How the mesh parts (rigid, skinned and vertex-animated) meet the order table and the light set
// of their render context: the bucket of a deferred draw, the current object lights, the
// projected-light passes, and the draws of the table's mesh entries.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "render/OrderTableEntry.h"

class COrderTableHeap;
class CRenderContext;
class CTexturePage;
struct COrderTableHooks;

// What a vertex-animation entry's frame data points at.
struct VertexAnimFrame {
    float frameTime = 0.0f;
    CTexturePage* overrideTexture = nullptr;
};

// The bucket of a world point, moved by the effect's signed offset (not below 0) and its bucket
// flags, at most the last bucket; 0 without an order table.
uint32_t MeshOrderBucket(CRenderContext* context, const FVEC3& point, const RenderEffect* effect);
// A copy of the light ids in the order heap, for an entry drawn later: the light set's list
// changes with the next object drawn. Empty when there are none or the heap is full.
OrderLightList CopyOrderLights(COrderTableHeap* heap, int count, const uint8_t* ids);
// The light set's current object lights, copied into the context's order heap (none without a
// light set).
OrderLightList MeshCurrentLights(CRenderContext* context);
// 1 while the context's order table is drawing.
int MeshOrderTableRendering(CRenderContext* context);
// The projected-light passes of the context's light set: the mesh draws once, then once more for
// every further pass. Without a light set there is one pass.
void MeshLightPassesBegin(CRenderContext* context);
int MeshLightPassesNext(CRenderContext* context);

// Puts the draws of the mesh kinds (10 translucent part, 13 shadow volume of a part, 14
// vertex-animated part) into the hooks record that the order table is given.
void FillMeshOrderDraws(COrderTableHooks& hooks);
