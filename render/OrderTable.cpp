/*
 * Defers draws that must be blended in depth order: entries are linked into buckets by distance
 * and drawn from the farthest bucket to the nearest. AllocBuckets has to supply the bucket array
 * before Insert or Render have any effect. Insert links an entry and widens the used range from
 * m_lowest to m_highest; Render walks that range and DrawEntry acts on the kind of each entry.
 * Meshes, shrubs, shadows and vertex animations are drawn through hooks shared by all tables.
 * Render leaves the lists in place, so Clear must empty them before the table is refilled.
 */
#include "render/OrderTable.h"

#include <cstring>
#include <limits>

#include "Core/DebugMessage.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "render/FastApprox.h"
#include "render/Lights.h"
#include "render/Material.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/SceneWorld.h"
#include "render/ScreenEffects.h"
#include "render/ShadowVolume.h"
#include "render/SpriteRender.h"
#include "render/TexturePage.h"

namespace {

// One record for all tables. A function left null makes DrawEntry skip that draw, though the state
// around it is still set.
COrderTableHooks g_hooks;

// Fog off for entries drawn in shader mode 4, on for the rest; the previous value comes back.
class FogByMode {
public:
    FogByMode(CRenderDevice* device, int mode) : m_device(device)
    {
        // Read before the change below; otherwise the destructor would restore the new value
        // instead of the old one.
        m_previous = device->GetState(plat::RS_FOGENABLE) == 1 ? 1 : 0;
        device->SetFogEnable(mode == 4 ? 0 : 1);
    }
    ~FogByMode() { m_device->SetFogEnable(m_previous); }
    FogByMode(const FogByMode&) = delete;
    FogByMode& operator=(const FogByMode&) = delete;

private:
    CRenderDevice* m_device;
    int m_previous;
};

// Turns a saved device state back into an argument for its setter. Anything other than 1 counts as
// off.
int On(uint32_t cached) { return cached == 1 ? 1 : 0; }

// A bucket number from a depth in buckets, clamped while still a float so that a distant point,
// a reciprocal depth near zero or a NaN cannot overflow the conversion: -1 for a depth of a
// bucket or more behind the camera (Insert puts it in the farthest bucket, as an unsigned
// compare would), the bucket count for anything at or past the far end, NaN included.
int OrderBucketIndex(float buckets, uint32_t bucketCount)
{
    // With 100 buckets, 37.9 gives 37, -0.5 is cut towards zero and gives 0, and 100.0 gives 100,
    // which Insert later lowers to 99.
    const float count = static_cast<float>(bucketCount);
    if (!(buckets < count)) return static_cast<int>(bucketCount);
    if (buckets <= -1.0f) return -1;
    return static_cast<int>(buckets);
}

}  // namespace

// Copies the record, so the caller's own may go away afterwards.
void COrderTable::SetHooks(const COrderTableHooks& hooks) { g_hooks = hooks; }

// A lowest bucket equal to the count with a highest of 0 marks an empty table: the first Insert
// lowers one and raises the other as needed.
COrderTable::COrderTable(uint32_t bucketCount, CRenderDevice* device, CRenderCamera* camera, CLights* lights)
    : m_device(device),
      m_camera(camera),
      m_lights(lights),
      m_bucketCount(bucketCount),
      m_lowest(bucketCount),
      m_highest(0),
      m_ribbonSprite(-1),
      m_inverseBucketCount(bucketCount ? 1.0f / static_cast<float>(bucketCount) : 0.0f)
{
}

COrderTable::~COrderTable()
{
    // Only the array made with new is deleted here; one taken from an arena belongs to that arena.
    if (m_ownedBuckets) {
        MEM_OWNER("OrderTable", "COrderTable::~COrderTable");
        delete[] m_ownedBuckets;
    }
}

// Prepares an empty bucket array and returns 1, or 0 if the arena has no room. The given arena is
// used first, then the global heap, and only without either an array of the table's own. An arena
// array is requested anew on each call, while the table's own is made once and reused.
int COrderTable::AllocBuckets(CLinearBuffer* arena)
{
    if (!arena) arena = g_pGlobalHeap;
    m_arena = arena;
    const size_t bytes = static_cast<size_t>(m_bucketCount) * sizeof(OrderEntry*);
    if (arena) {
        m_buckets = static_cast<OrderEntry**>(arena->Allocate(bytes, alignof(OrderEntry*)));
    } else {
        if (!m_ownedBuckets) {
            MEM_OWNER("OrderTable", "COrderTable::AllocBuckets");
            m_ownedBuckets = new OrderEntry*[m_bucketCount ? m_bucketCount : 1];
        }
        m_buckets = m_ownedBuckets;
    }
    if (!m_buckets) return 0;
    // The lists end at a null pointer, so the array must be cleared before Insert links the first
    // entry to what it finds there.
    std::memset(m_buckets, 0, bytes);
    m_lowest = m_bucketCount;
    m_highest = 0;
    return 1;
}

void COrderTable::ForgetBuckets()
{
    // The table's own array stays valid and is kept. An arena array is dropped, after which Insert
    // and Render do nothing until AllocBuckets is called again.
    if (m_buckets == m_ownedBuckets) return;
    m_buckets = nullptr;
    m_lowest = m_bucketCount;
    m_highest = 0;
}

CRenderCamera* COrderTable::Camera() const { return m_camera ? m_camera : CRenderCamera::GetCurrent(); }

// Uses the straight distance from the camera, not the depth along its view direction. With a far
// distance of 1000 and 100 buckets, a point 250 away lands in about bucket 25. The result can
// equal the bucket count, so callers have to limit it or leave that to Insert.
int COrderTable::GetBucket(const FVEC3& point) const
{
    const CRenderCamera* camera = Camera();
    if (!camera || camera->GetFarDistance() <= 0.0f) return 0;
    const FVEC3 offset = Vec3Sub(point, camera->position);
    // A squared distance past the float range would make the fast length come out as zero.
    if (!(Vec3Dot(offset, offset) <= std::numeric_limits<float>::max())) return static_cast<int>(m_bucketCount);
    const float length = FastLength(offset);
    return OrderBucketIndex(length / camera->GetFarDistance() * static_cast<float>(m_bucketCount), m_bucketCount);
}

// Pushes the entry on the front of its bucket, so within one bucket the entry inserted last is
// drawn first. The table stores only the pointer: the entry must stay alive until it is drawn or
// cleared. It must also be in the table just once, as inserting it twice in a row into one bucket
// would link it to itself and Render would never finish.
void COrderTable::Insert(uint32_t bucket, OrderEntry* entry)
{
    if (!entry || !m_buckets || m_bucketCount == 0) return;
    entry->next = nullptr;
    // A bucket of -1 arrives here as the largest unsigned value and so goes to the farthest
    // bucket.
    if (bucket >= m_bucketCount) bucket = m_bucketCount - 1;
    entry->next = m_buckets[bucket];
    m_buckets[bucket] = entry;
    if (bucket > m_highest) m_highest = bucket;
    if (bucket < m_lowest) m_lowest = bucket;
}

void COrderTable::Clear()
{
    if (m_buckets && m_lowest <= m_highest) {
        // Buckets outside the used range are still null, so only that range is visited. The
        // entries themselves are not freed or changed.
        for (uint32_t b = m_lowest; b <= m_highest && b < m_bucketCount; ++b) m_buckets[b] = nullptr;
    }
    m_lowest = m_bucketCount;
    m_highest = 0;
}

// Turns a chain of world points into screen points, gives each a sideways offset, fades it by
// distance and files it. The work takes several passes because a point needs its neighbour's
// projected position and raw offset. Everything is overwritten in place: position becomes the
// projected point and width its reciprocal w, so a chain must be refilled with world values before
// it comes here again.
void COrderTable::InsertRibbon(RibbonPoint* first)
{
    const CRenderCamera* camera = Camera();
    if (!first || !camera) return;
    const float farDistance = camera->GetFarDistance();
    for (RibbonPoint* p = first; p; p = p->nextPoint) {
        const float halfWidth = p->width;
        FVEC4 projected;
        camera->ProjectPoints(&p->position, 1, &projected);
        p->position = FVEC3{projected.x, projected.y, projected.z};
        p->width = projected.w;
        if (p->flags & RibbonPoint::FAR_PLANE) {
            // A point in front of the camera is moved to the far depth, with the reciprocal w of
            // the far distance. One behind it gets a negative width, which ClipRibbonSegment
            // treats as outside.
            if (projected.w > 0.0f) {
                p->position.z = 1.0f;
                p->width = farDistance != 0.0f ? 1.0f / farDistance : 0.0f;
            } else {
                p->position = FVEC3{-1.0f, -1.0f, -1.0f};
                p->width = -1.0f;
            }
        }
        // The half width is kept in the offset until the neighbours are known.
        p->offsetX = halfWidth;
    }
    for (RibbonPoint* p = first; p; p = p->nextPoint) {
        const float w = p->offsetX;
        if (!p->nextPoint) {
            p->offsetX = p->offsetY = 0.0f;
            continue;
        }
        const float dx = p->nextPoint->position.x - p->position.x;
        const float dy = p->nextPoint->position.y - p->position.y;
        const float length = FastLength(FVEC3{dx, dy, 0.0f});
        // The offset is the segment's direction turned by a right angle and scaled to twice the
        // half width. For a half width of 1 and a step of (0.3, 0.4), the length is about 0.5 and
        // the scale 4, giving (-1.6, 1.2), which is 2 long. Points that coincide on screen get no
        // offset.
        const float scale = length > 0.0f ? 2.0f * w / length : 0.0f;
        p->offsetX = -dy * scale;
        p->offsetY = dx * scale;
    }
    for (RibbonPoint* p = first->nextPoint; p && p->nextPoint; p = p->nextPoint) {
        if (p->nextPoint->nextPoint) {
            // Averaging with the next segment smooths the joint. Going forward matters: the next
            // point still holds its raw offset here. The factor p->width, the reciprocal w, makes
            // the ribbon narrower with distance.
            p->offsetX = (p->offsetX + p->nextPoint->offsetX) * 0.5f * p->width;
            p->offsetY = (p->offsetY + p->nextPoint->offsetY) * 0.5f * p->width;
        } else {
            // The next point is the last one and its offset is zero, so averaging with it would
            // wrongly halve this one.
            p->offsetX *= p->width;
            p->offsetY *= p->width;
        }
    }
    // Zero offsets at the first and last point make the ribbon taper to a tip at both ends.
    first->offsetX = first->offsetY = 0.0f;
    const float fogRatio = m_device ? m_device->GetFogRatio() : 0.0f;
    // Scales the fade so that alpha reaches zero at the far end; a fog ratio of 1 or more would
    // divide by zero or turn the sign.
    const float fadeFactor = fogRatio < 1.0f ? 1.0f / (1.0f - fogRatio) : 0.0f;
    for (RibbonPoint* p = first; p; p = p->nextPoint) {
        // An entry stands for the segment from its point to the next, so the last point starts
        // none and is not filed.
        if (!p->nextPoint) {
            p->offsetX = p->offsetY = 0.0f;
            break;
        }
        // Width holds the reciprocal w by now, so its inverse is the depth; a zero is caught
        // before the division.
        const float depth = p->width != 0.0f ? FastReciprocal(p->width) : 0.0f;
        const float ratio = farDistance > 0.0f ? depth / farDistance : 0.0f;
        const int bucket = OrderBucketIndex(ratio * static_cast<float>(m_bucketCount), m_bucketCount);
        if (!(p->flags & RibbonPoint::FAR_PLANE)) {
            const float f = static_cast<float>(bucket) * m_inverseBucketCount;
            if (f > fogRatio) {
                // With 100 buckets and a fog ratio of 0.6, bucket 80 gives f = 0.8 and a factor of
                // 2.5, so alpha is scaled by 1 - 0.2 * 2.5 = 0.5 and 200 becomes about 100.
                float alpha = static_cast<float>(p->colour >> 24) * (1.0f - (f - fogRatio) * fadeFactor);
                alpha = alpha < 0.0f ? 0.0f : (alpha > 255.0f ? 255.0f : alpha);
                p->colour = (p->colour & 0x00FFFFFF) | static_cast<uint32_t>(alpha) << 24;
            }
        }
        Insert(static_cast<uint32_t>(bucket), p);
    }
}

// Cuts the segment against four screen edges and a reciprocal w of zero, one after the other,
// moving the end points themselves. Returns 0 as soon as both ends lie outside the same bound, 1
// when something may be left to draw.
int COrderTable::ClipRibbonSegment(RibbonPoint& p, RibbonPoint& q)
{
    // Component c of the projected point: sx, sy (0..2 on screen), and the reciprocal w.
    auto component = [](const RibbonPoint& r, int c) { return c == 0 ? r.position.x : (c == 1 ? r.position.y : r.width); };
    struct Test {
        int component;
        float bound;
        bool below;
    };
    static const Test tests[5] = {{0, 0.0f, true}, {0, 2.0f, false}, {1, 0.0f, true}, {1, 2.0f, false}, {2, 0.0f, true}};
    for (const Test& test : tests) {
        auto fails = [&](const RibbonPoint& r) {
            const float value = component(r, test.component);
            return test.below ? value < test.bound : value > test.bound;
        };
        const bool pFails = fails(p), qFails = fails(q);
        if (pFails && qFails) return 0;
        if (!pFails && !qFails) continue;
        const RibbonPoint& in = pFails ? q : p;
        RibbonPoint& out = pFails ? p : q;
        const float ic = component(in, test.component);
        // The share of the way from the inside end to the bound: with x = 1.5 inside, 2.5 outside
        // and a bound of 2, t is 0.5. The divisor cannot be zero, since exactly one end passed the
        // test.
        const float t = (ic - test.bound) / (ic - component(out, test.component));
        out.position = Vec3Lerp(in.position, out.position, t);
        // The reciprocal w is interpolated like the position, so that a clipped end stays on
        // the segment.
        out.width = in.width + t * (out.width - in.width);
    }
    return 1;
}

void COrderTable::DrawRibbonSegment(RibbonPoint& p)
{
    RibbonPoint* q = p.nextPoint;
    if (!q || !m_device) return;
    // Clipping is done here only for devices that report this capability; the others get the
    // segment as projected.
    if ((m_device->GetActiveCaps() & RCAPS_PARHELIA) && !ClipRibbonSegment(p, *q)) return;
    const uint32_t lighting = m_device->SetLighting(0);
    const int fog = m_device->GetState(plat::RS_FOGENABLE) == 1 ? 1 : 0;
    m_device->SetFogEnable(0);
    const plat::Viewport& viewport = m_device->GetCurrentViewport();
    const float halfWidth = static_cast<float>(viewport.width) * 0.5f;
    const float halfHeight = static_cast<float>(viewport.height) * 0.5f;
    // Projected coordinates run from 0 to 2 across the viewport, hence the half sizes: in a
    // viewport 640 wide starting at 0, x = 1 maps to pixel 320.
    auto sx = [&](float x) { return x * halfWidth + static_cast<float>(viewport.x); };
    auto sy = [&](float y) { return y * halfHeight + static_cast<float>(viewport.y); };
    float u0 = 0.0f, u1 = 1.0f, v0 = 0.0f, v1 = 1.0f;
    CSpriteRender* sprites = GetSceneWorld()->GetEffectSprites();
    if (sprites && sprites->GetSpriteUV(m_ribbonSprite)) {
        const SpriteUV& uv = *sprites->GetSpriteUV(m_ribbonSprite);
        // The margin pulls both u limits inwards, so filtering at the ends does not pick up
        // neighbouring texels.
        u0 = uv.left + kRibbonTexelMargin;
        u1 = uv.right - kRibbonTexelMargin;
        v0 = uv.top;
        v1 = uv.bottom;
        sprites->BindTexture(m_ribbonSprite);
    } else {
        m_device->ClearTexture(0);
    }
    const float z = p.position.z;
    // Two triangles in strip order: both ends on the minus side, then both on the plus side. All
    // four corners share the z of the first point, while w and colour come from their own end.
    SpriteVertex2D strip[4] = {
        {sx(p.position.x - p.offsetX), sy(p.position.y - p.offsetY), z, p.width, p.colour, u0, v0},
        {sx(q->position.x - q->offsetX), sy(q->position.y - q->offsetY), z, q->width, q->colour, u1, v0},
        {sx(p.position.x + p.offsetX), sy(p.position.y + p.offsetY), z, p.width, p.colour, u0, v1},
        {sx(q->position.x + q->offsetX), sy(q->position.y + q->offsetY), z, q->width, q->colour, u1, v1},
    };
    m_device->SetShaderMode((p.flags & RibbonPoint::ADDITIVE) ? 12 : 3);
    m_device->SetVertexShader(CRenderDevice::kScreenFvf);
    m_device->DrawStripUP(2, strip, sizeof(SpriteVertex2D));
    m_device->SetFogEnable(fog);
    m_device->SetLighting(On(lighting));
}

// Draws the five sprite kinds, which differ in how the sprite is turned and in whether depth is
// tested. The fog object lives until either return, so fog is restored on both paths.
void COrderTable::DrawSprite(SpriteEntry& entry)
{
    if (!entry.sprites) return;
    FogByMode fog(m_device, entry.shaderMode);
    m_device->SetLighting(0);
    const bool rotated = entry.kind == ORDER_ROTATED_SPRITE || entry.kind == ORDER_ROTATED_SPRITE_NO_DEPTH ||
                         entry.kind == ORDER_ORIENTED_SPRITE;
    const bool noDepth = entry.kind == ORDER_SPRITE_NO_DEPTH || entry.kind == ORDER_ROTATED_SPRITE_NO_DEPTH;
    if (rotated) {
        m_device->SetShaderMode(entry.shaderMode);
        // Sprites do not write depth, so a blended one cannot hide what is drawn after it; the
        // depth test itself stays on except for the no-depth kinds.
        const uint32_t depthWrites = m_device->SetZWriteEnable(0);
        entry.sprites->SetColour(entry.colour);
        m_device->SetStencilEnable(0);
        if (noDepth) m_device->SetZEnable(0);
        if (entry.kind == ORDER_ORIENTED_SPRITE) {
            m_device->SetAlphaTest(0, 0);
            // The casts trust the kind field, so an entry must be allocated as the struct that its
            // kind stands for.
            const OrientedSpriteEntry& oriented = static_cast<OrientedSpriteEntry&>(entry);
            entry.sprites->DrawOriented(entry.sprite, entry.position, oriented.angles[0], oriented.angles[1],
                                        oriented.angles[2], entry.scale);
        } else {
            entry.sprites->DrawBillboardRotated(entry.sprite, entry.position,
                                                static_cast<RotatedSpriteEntry&>(entry).angle, entry.scale);
        }
        m_device->SetZWriteEnable(On(depthWrites));
        // Depth testing is switched on rather than restored, so it is expected to be on when the
        // sprite is reached.
        if (noDepth) m_device->SetZEnable(1);
        return;
    }
    entry.sprites->SetShaderMode(entry.shaderMode);
    entry.sprites->SetColour(entry.colour);
    const uint32_t depthWrites = m_device->SetZWriteEnable(0);
    if (noDepth) m_device->SetZEnable(0);
    entry.sprites->DrawBillboard(entry.sprite, entry.position, entry.scale);
    if (noDepth) m_device->SetZEnable(1);
    m_device->SetZWriteEnable(On(depthWrites));
}

// Draws a convex outline as a fan in one flat colour. The cull mode is put back afterwards, but
// lighting, shader mode, material and world matrix stay as set here.
void COrderTable::DrawPolygon(int32_t shaderMode, const OrderPolygon& polygon, const CMaterial* material,
                              const CTexturePage* page, uint32_t colour, uint32_t cullMode)
{
    const int count = polygon.count;
    // Fewer than three points make no triangle, and more than the limit would overrun the fan
    // array below.
    if (count < 3 || count > kMaxOrderPolygonPoints) return;
    m_device->SetLighting(0);
    m_device->SetShaderMode(shaderMode);
    const uint32_t cull = m_device->SetCullMode(cullMode);
    if (material && material->material) m_device->SetMaterial(*material->material);
    if (page) {
        // This only reports the page; the polygon is still drawn with it.
        if (page->palette >= 0) DebugMessage("Texture %s is palletized", page->name);
        m_device->SelectPage(0, page);
    } else {
        m_device->ClearTexture(0);
    }
    MeshVertex fan[kMaxOrderPolygonPoints];
    for (int i = 0; i < count; ++i) {
        fan[i].position = polygon.points[i];
        fan[i].normal = FVEC3{1.0f, 1.0f, 1.0f};
        fan[i].colour = colour;
        fan[i].u = fan[i].v = 0.0f;
    }
    _MATRIX identity;
    identity.Identity();
    // The points are already in world space, so the matrix left by an earlier entry must not move
    // them.
    m_device->SetWorldMatrix(identity);
    m_device->SetVertexShader(CRenderDevice::kMeshFvf);
    // A fan of n points has n - 2 triangles: 5 points give 3.
    m_device->DrawFanUP(static_cast<uint32_t>(count - 2), fan, sizeof(MeshVertex));
    m_device->SetCullMode(cull);
}

// Replaces the enabled object lights with those of an entry, since the set still holds whatever
// the previous draw needed. The night vision light, if there is one, is enabled ahead of the
// listed ones.
void COrderTable::EnableLights(const OrderLightList& lights, bool nightVision)
{
    if (!m_lights) return;
    m_lights->DisableObjectLights();
    if (nightVision && m_lights->GetNightVisionSlot() != CLights::kNone) {
        m_lights->EnableObjectLight(m_lights->GetNightVisionSlot());
    }
    for (int i = 0; i < lights.count && lights.ids; ++i) m_lights->EnableObjectLight(lights.ids[i]);
}

// Sets up the device for one entry and draws it, or just changes state for the entries that
// follow. The kind alone decides the cast, and an unknown kind is skipped.
void COrderTable::DrawEntry(OrderEntry* entry)
{
    switch (entry->kind) {
    case ORDER_GLOW: {
        GlowEntry& glow = *static_cast<GlowEntry*>(entry);
        if (!glow.sprites) break;
        FogByMode fog(m_device, glow.shaderMode);
        m_device->SetLighting(0);
        m_device->SetShaderMode(glow.shaderMode);
        glow.sprites->SetColour(glow.colour);
        m_device->SetZEnable(0);
        m_device->SetZWriteEnable(0);
        // A square centred on the position: a half size of 3 gives 6 by 6, starting at -3 on both
        // axes.
        glow.sprites->DrawBillboardRect(glow.sprite, glow.position, 2.0f * glow.halfSize, 2.0f * glow.halfSize,
                                        -glow.halfSize, -glow.halfSize);
        m_device->SetZEnable(1);
        m_device->SetZWriteEnable(1);
        break;
    }
    case ORDER_SPRITE:
    case ORDER_SPRITE_NO_DEPTH:
    case ORDER_ROTATED_SPRITE:
    case ORDER_ROTATED_SPRITE_NO_DEPTH:
    case ORDER_ORIENTED_SPRITE:
        DrawSprite(*static_cast<SpriteEntry*>(entry));
        break;
    case ORDER_SPRITE_SCALE: {
        SpriteScaleEntry& scale = *static_cast<SpriteScaleEntry*>(entry);
        // The scale stays in force for later sprites of this set. As a bucket runs from the last
        // inserted to the first, such an entry must be inserted after the sprites it is meant to
        // affect.
        if (scale.sprites) scale.sprites->SetScale(scale.percent);
        break;
    }
    case ORDER_RENDER_STATE: {
        const RenderStateEntry& state = *static_cast<RenderStateEntry*>(entry);
        // The state is not restored, so undoing it takes another entry that is drawn later.
        m_device->SetState(state.state, state.value);
        break;
    }
    case ORDER_POLYGON_REFERENCE: {
        const PolygonReferenceEntry& polygon = *static_cast<PolygonReferenceEntry*>(entry);
        // The polygon is only pointed at, so its owner must keep it until Render is done; the kind
        // below carries its own copy.
        if (polygon.polygon) {
            DrawPolygon(polygon.shaderMode, *polygon.polygon, polygon.material, polygon.page, polygon.colour,
                        polygon.cullMode);
        }
        break;
    }
    case ORDER_POLYGON: {
        const PolygonEntry& polygon = *static_cast<PolygonEntry*>(entry);
        DrawPolygon(polygon.shaderMode, polygon.polygon, polygon.material, polygon.page, polygon.colour,
                    polygon.cullMode);
        break;
    }
    case ORDER_MESH: {
        MeshEntry& mesh = *static_cast<MeshEntry*>(entry);
        const uint32_t lighting = m_device->GetLighting();
        const CScreenEffects* effects = CurrentViewportEffects();
        EnableLights(mesh.lights, effects && effects->IsNightVision());
        // Decided after EnableLights, so a night vision light alone is enough to switch lighting
        // on.
        m_device->SetLighting(m_lights && m_lights->GetObjectLightCount() > 0 ? 1 : 0);
        if (mesh.selection) m_device->SetCurrentObjectLights(mesh.selection->ids, mesh.selection->weights);
        m_device->SetWorldMatrix(mesh.matrix);
        if (g_hooks.drawMesh) {
            g_hooks.drawMesh(mesh.vertexBuffer, mesh.materialContext,
                             (mesh.flags & MeshEntry::HAS_EFFECT) ? &mesh.effect : nullptr);
        }
        m_device->SetLighting(On(lighting));
        m_device->SetBilinearFiltering(1);
        break;
    }
    case ORDER_RIBBON:
        DrawRibbonSegment(*static_cast<RibbonPoint*>(entry));
        break;
    case ORDER_SHRUB: {
        const ShrubEntry& shrub = *static_cast<ShrubEntry*>(entry);
        const uint32_t lighting = m_device->GetLighting();
        EnableLights(shrub.lights, false);
        // Goes by the entry's own light count, as shrubs take no night vision light.
        m_device->SetLighting(shrub.lights.count > 0 ? 1 : 0);
        if (g_hooks.drawShrub) g_hooks.drawShrub(shrub.clump, shrub.alpha);
        m_device->SetLighting(On(lighting));
        if (m_lights) m_lights->DisableObjectLights();
        break;
    }
    case ORDER_SHADOW: {
        const ShadowEntry& shadow = *static_cast<ShadowEntry*>(entry);
        m_device->SetWorldMatrix(shadow.matrix);
        // Must come before the hook, which may build the volume from this light during the draw.
        SetShadowLightPosition(shadow.light);
        if (g_hooks.drawShadow) g_hooks.drawShadow(shadow.vertexBuffer);
        break;
    }
    case ORDER_VERTEX_ANIM: {
        const VertexAnimEntry& anim = *static_cast<VertexAnimEntry*>(entry);
        const uint32_t lighting = m_device->GetLighting();
        const CScreenEffects* effects = CurrentViewportEffects();
        EnableLights(anim.lights, effects && effects->IsNightVision());
        m_device->SetLighting(m_lights && m_lights->GetObjectLightCount() > 0 ? 1 : 0);
        m_device->SetWorldMatrix(anim.matrix);
        if (g_hooks.drawVertexAnim) g_hooks.drawVertexAnim(anim);
        m_device->SetLighting(On(lighting));
        m_device->SetBilinearFiltering(1);
        break;
    }
    default:
        break;
    }
}

// Draws all entries from far to near, as blending needs what lies behind to be there already. The
// entries stay linked, so a second call without Clear would draw them again.
void COrderTable::Render()
{
    if (!m_buckets || m_lowest > m_highest || !m_device) return;
    // Set for the whole walk so that code called from an entry can tell, through IsRendering, that
    // it should draw at once rather than file another entry.
    m_rendering = 1;
    m_device->SetAlphaBlend(1);
    // The decrement inside the test lets the unsigned counter reach bucket 0 and stop. With a
    // range of 2 to 5, b starts at 6 and the body sees 5, 4, 3 and 2.
    for (uint32_t b = m_highest + 1; b-- > m_lowest;) {
        for (OrderEntry* entry = m_buckets[b]; entry; entry = entry->next) DrawEntry(entry);
    }
    m_rendering = 0;
    m_device->SetCullMode(plat::CULL_CCW);
}
