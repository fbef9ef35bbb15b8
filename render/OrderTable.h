// The order table: everything that must be blended or drawn at a fixed place in the depth order
// (glows, particles, ribbons, translucent meshes, shrubs, vertex-animated objects, shadow
// volumes) is inserted into one of a fixed number of depth buckets and drawn once, farthest
// bucket first, after the opaque world of a viewport.
#pragma once

#include <cstdint>

#include "render/OrderTableEntry.h"

class CLights;
class CLinearBuffer;
class CRenderCamera;
class CRenderContext;
class CRenderDevice;

// How the kinds whose objects belong to other subsystems are drawn: those subsystems install
// their draws here (meshes, shrubs, vertex-animated objects, shadow volumes of static parts).
struct COrderTableHooks {
    // Draws a translucent mesh part (the world matrix and lights are already set).
    void (*drawMesh)(CVertexBuffer* vertexBuffer, const void* materialContext, const RenderEffect* effect) = nullptr;
    void (*drawShrub)(const void* clump, float alpha) = nullptr;
    // Builds the part's shadow volume for the current shadow light and renders it.
    void (*drawShadow)(CVertexBuffer* vertexBuffer) = nullptr;
    void (*drawVertexAnim)(const VertexAnimEntry& entry) = nullptr;
};

class COrderTable {
public:
    static constexpr uint32_t kWorldBuckets = 1000;
    static constexpr float kRibbonTexelMargin = 0.01171875f;

    COrderTable(uint32_t bucketCount, CRenderDevice* device, CRenderCamera* camera, CLights* lights);
    ~COrderTable();
    COrderTable(const COrderTable&) = delete;
    COrderTable& operator=(const COrderTable&) = delete;

    // Carves the buckets from the arena (the global heap when null; the table's own memory
    // when there is neither). 1, or 0 without room.
    int AllocBuckets(CLinearBuffer* arena);
    void ForgetBuckets();
    void SetContext(CRenderContext* context) { m_context = context; }
    CRenderContext* GetContext() const { return m_context; }
    void SetCamera(CRenderCamera* camera) { m_camera = camera; }
    void SetRibbonSprite(int sprite) { m_ribbonSprite = sprite; }
    int GetRibbonSprite() const { return m_ribbonSprite; }
    static void SetHooks(const COrderTableHooks& hooks);

    // The bucket of a world point by its distance from the camera; the bucket count for a point
    // at or past the far distance (a point that is not a number included).
    int GetBucket(const FVEC3& point) const;
    void Insert(uint32_t bucket, OrderEntry* entry);
    // A chain of at least three ribbon points linked through nextPoint, first point first.
    void InsertRibbon(RibbonPoint* first);
    void Clear();
    void Render();
    // Clips a ribbon segment to the viewport and the camera plane in place; 0 when wholly out.
    static int ClipRibbonSegment(RibbonPoint& p, RibbonPoint& q);

    uint32_t GetBucketCount() const { return m_bucketCount; }
    uint32_t GetLowestUsed() const { return m_lowest; }
    uint32_t GetHighestUsed() const { return m_highest; }
    OrderEntry* GetBucketHead(uint32_t bucket) const {
        return (m_buckets && bucket < m_bucketCount) ? m_buckets[bucket] : nullptr;
    }
    int IsRendering() const { return m_rendering; }

private:
    CRenderCamera* Camera() const;
    void DrawEntry(OrderEntry* entry);
    void DrawSprite(SpriteEntry& entry);
    void DrawPolygon(int32_t shaderMode, const OrderPolygon& polygon, const CMaterial* material,
                     const CTexturePage* page, uint32_t colour, uint32_t cullMode);
    void EnableLights(const OrderLightList& lights, bool nightVision);
    void DrawRibbonSegment(RibbonPoint& p);

    CLinearBuffer* m_arena = nullptr;
    CRenderContext* m_context = nullptr;
    CRenderDevice* m_device = nullptr;
    CRenderCamera* m_camera = nullptr;
    CLights* m_lights = nullptr;
    uint32_t m_bucketCount = 0;
    uint32_t m_lowest = 0;
    uint32_t m_highest = 0;
    OrderEntry** m_buckets = nullptr;
    OrderEntry** m_ownedBuckets = nullptr;
    int m_ribbonSprite = -1;
    float m_inverseBucketCount = 0.0f;
    int m_rendering = 0;
};
