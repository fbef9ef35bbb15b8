// The entries of the order table: a kind and a link, then the fields of the kind. Producers in
// every subsystem take them from the order-table heap, fill them and insert them into a depth
// bucket; everything an entry points to must stay valid until the table has been drawn. World
// matrices are copied into the entry, since the caller's matrix is often a short-lived one.
#pragma once

#include <cstdint>

#include "Core/Matrix.h"
#include "Core/Vector.h"
#include "render/RenderEffect.h"

class CMaterial;
class CRenderDevice;
class CSpriteRender;
class CTexturePage;
class CVertexAnim;
class CVertexBuffer;

enum OrderEntryKind : uint32_t {
    ORDER_GLOW = 0,
    ORDER_SPRITE = 1,
    ORDER_SPRITE_NO_DEPTH = 2,
    ORDER_ROTATED_SPRITE = 3,
    ORDER_ROTATED_SPRITE_NO_DEPTH = 4,
    ORDER_SPRITE_SCALE = 5,
    ORDER_RENDER_STATE = 6,
    ORDER_POLYGON_REFERENCE = 7,
    ORDER_POLYGON = 8,
    ORDER_NOTHING = 9,
    ORDER_MESH = 10,
    ORDER_RIBBON = 11,
    ORDER_SHRUB = 12,
    ORDER_SHADOW = 13,
    ORDER_VERTEX_ANIM = 14,
    ORDER_ORIENTED_SPRITE = 15,
};

struct OrderEntry {
    uint32_t kind = ORDER_NOTHING;
    OrderEntry* next = nullptr;
};

// A count and that many one-byte light ids of the world light set.
struct OrderLightList {
    int32_t count = 0;
    const uint8_t* ids = nullptr;
};

struct GlowEntry : OrderEntry {  // kind 0
    CSpriteRender* sprites = nullptr;
    int32_t sprite = 0;
    int32_t shaderMode = 4;
    FVEC3 position;
    float halfSize = 0.0f;
    uint32_t colour = 0;
};

struct SpriteEntry : OrderEntry {  // kinds 1 and 2
    CSpriteRender* sprites = nullptr;
    int32_t sprite = 0;
    int32_t shaderMode = 0;
    FVEC3 position;
    float scale = 100.0f;
    uint32_t colour = 0;
};

struct RotatedSpriteEntry : SpriteEntry {  // kinds 3 and 4
    float angle = 0.0f;
};

struct OrientedSpriteEntry : SpriteEntry {  // kind 15
    float angles[3] = {};
};

struct SpriteScaleEntry : OrderEntry {  // kind 5
    CSpriteRender* sprites = nullptr;
    float percent = 100.0f;
};

struct RenderStateEntry : OrderEntry {  // kind 6
    uint32_t state = 0;
    uint32_t value = 0;
};

constexpr int kMaxOrderPolygonPoints = 32;

struct OrderPolygon {
    int32_t count = 0;
    FVEC3 points[kMaxOrderPolygonPoints];
};

struct PolygonReferenceEntry : OrderEntry {  // kind 7
    int32_t shaderMode = 0;
    uint32_t spare = 0;
    const OrderPolygon* polygon = nullptr;
    const CMaterial* material = nullptr;
    const CTexturePage* page = nullptr;
    uint32_t colour = 0;
    uint32_t cullMode = 0;
};

struct PolygonEntry : OrderEntry {  // kind 8
    int32_t shaderMode = 0;
    uint32_t spare[2] = {};
    OrderPolygon polygon;
    const CMaterial* material = nullptr;
    const CTexturePage* page = nullptr;
    uint32_t colour = 0;
    uint32_t cullMode = 0;
};

struct MeshEntry : OrderEntry {  // kind 10
    enum : uint32_t { HAS_EFFECT = 0x1 };
    _MATRIX matrix;
    CVertexBuffer* vertexBuffer = nullptr;
    uint32_t flags = 0;
    RenderEffect effect;
    OrderLightList lights;
    const ObjectLightSelection* selection = nullptr;
    const void* materialContext = nullptr;
};

struct RibbonPoint : OrderEntry {  // kind 11
    enum : uint32_t { ADDITIVE = 0x1, FAR_PLANE = 0x2 };
    uint32_t flags = 0;
    uint32_t colour = 0;
    FVEC3 position;
    float width = 0.0f;  // the point's half width; after insertion the projected reciprocal w
    float offsetX = 0.0f, offsetY = 0.0f;
    RibbonPoint* nextPoint = nullptr;
};

struct ShrubEntry : OrderEntry {  // kind 12
    const void* clump = nullptr;
    OrderLightList lights;
    float alpha = 1.0f;
};

struct ShadowEntry : OrderEntry {  // kind 13
    _MATRIX matrix;
    CVertexBuffer* vertexBuffer = nullptr;
    uint32_t zero = 0;
    FVEC3 light;
};

struct VertexAnimEntry : OrderEntry {  // kind 14
    _MATRIX matrix;
    CVertexAnim* object = nullptr;
    const void* frameData = nullptr;
    const void* animation = nullptr;
    CRenderDevice* device = nullptr;
    OrderLightList lights;
};
