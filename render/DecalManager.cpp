/*
 * Cuts decals out of mesh triangles and keeps them in a ring buffer. GetHeapRequirements must
 * create the buffers first. BeginDecal then clears the scratch heaps, AddDecal clips meshes
 * against a volume into parts chained on m_group, and Commit copies that chain into a single ring
 * record. Render draws the active records and then ages them through UpdateGroup.
 */
#include "render/DecalManager.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/MatrixMaths.h"
#include "Core/Plane.h"
#include "render/Lights.h"
#include "render/Material.h"
#include "render/RenderDevice.h"
#include "render/SceneWorld.h"
#include "render/TexturePage.h"

namespace {

constexpr size_t kPartHeapSize = CDecalManager::kMaxParts * sizeof(CDecalPart);
// Twice one part's maximum, because AddDecal reserves the maximum before it knows the real size
// and then hands the rest back. A further part can be started while at least half the heap is
// free.
constexpr size_t kVertexHeapSize = 2 * CDecalManager::kMaxPartVertices * sizeof(MeshVertex);
constexpr size_t kIndexHeapSize = 2 * CDecalManager::kMaxPartIndices * sizeof(uint16_t);

// Rounds up to a multiple of 16: 20 becomes 32, and 32 stays 32.
size_t Pad16(size_t bytes) { return (bytes + 15) & ~static_cast<size_t>(15); }

template <class T>
T* Align16(void* memory)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(memory);
    return reinterpret_cast<T*>((address + 15) & ~static_cast<uintptr_t>(15));
}

// With a global heap the buffer is set up inside that arena; without one it is constructed with
// its own size.
CLinearBuffer* MakeHeap(size_t size, const char* name)
{
    MEM_OWNER("DecalManager", "CDecalManager::GetHeapRequirements");
    CLinearBuffer* heap = g_pGlobalHeap ? new CLinearBuffer() : new CLinearBuffer(size, name);
    if (g_pGlobalHeap) heap->InitInArena(g_pGlobalHeap, size, name);
    return heap;
}

float GameSeconds() { return g_pGameClock ? static_cast<float>(g_pGameClock->GetMilliseconds()) * 0.001f : 0.0f; }

// Carries GetGroup's search through the ring's callback, which has no captures and gets its state
// through a user pointer.
struct GroupVisit {
    int wanted;
    int seen;
    CDecalGroup* found;
};

// The group may start a few bytes past the record's data, so code that reads a ring record must
// come through here instead of casting the pointer.
CDecalGroup* GroupOf(void* data) { return Align16<CDecalGroup>(data); }

}  // namespace

// Start size equal to target size and a growth of 1 mean the decal keeps its size unless the
// caller changes these before AddDecal.
void CDecalClipVolume::Build(const FVEC3& position, const FVEC3& direction, float halfSize, float depth,
                             float rollDegrees)
{
    frustum.BuildProjector(position, direction, halfSize, depth, rollDegrees, projector);
    targetSize = halfSize;
    startSize = halfSize;
    growth = 1.0f;
}

// Call this on the group that Commit returns, since Commit clears the flags. The delay counts from
// the group's start time.
void CDecalGroup::SetFade(float delaySeconds, float durationSeconds)
{
    flags |= FADE;
    fadeDelay = delaySeconds;
    fadeDuration = durationSeconds;
}

CDecalManager::CDecalManager() = default;

CDecalManager::~CDecalManager() { ResetHeapRequirements(); }

int CDecalManager::GetHeapRequirements()
{
    if (!m_enabled) return 0;
    // Frees earlier buffers so that a repeated call does not leak them; decals already committed
    // go with the old ring.
    ResetHeapRequirements();
    m_partHeap = MakeHeap(kPartHeapSize, "Decal Part Heap");
    m_vertexHeap = MakeHeap(kVertexHeapSize, "Decal Vertex Heap");
    m_indexHeap = MakeHeap(kIndexHeapSize, "Decal Index Heap");
    MEM_OWNER("DecalManager", "CDecalManager::GetHeapRequirements");
    m_ring = new CRingBuffer(g_pGlobalHeap, kRingSize);
    return 1;
}

void CDecalManager::ResetHeapRequirements()
{
    MEM_OWNER("DecalManager", "CDecalManager::ResetHeapRequirements");
    delete m_partHeap;
    MEM_OWNER("DecalManager", "CDecalManager::ResetHeapRequirements");
    delete m_vertexHeap;
    MEM_OWNER("DecalManager", "CDecalManager::ResetHeapRequirements");
    delete m_indexHeap;
    MEM_OWNER("DecalManager", "CDecalManager::ResetHeapRequirements");
    delete m_ring;
    // Null pointers make later calls return early, and m_group is cleared because its parts lived
    // in the part heap just deleted.
    m_partHeap = m_vertexHeap = m_indexHeap = nullptr;
    m_ring = nullptr;
    m_group = CDecalGroup{};
}

// Drops the committed decals only; the scratch heaps and the decal being built are untouched.
void CDecalManager::Reset()
{
    if (m_ring) m_ring->Reset();
}

// Resetting the heaps invalidates the parts chained on m_group, so the chain is cleared with them.
// A decal must be committed before the next one begins.
void CDecalManager::BeginDecal(CLights* lights)
{
    if (m_partHeap) m_partHeap->Reset();
    if (m_vertexHeap) m_vertexHeap->Reset();
    if (m_indexHeap) m_indexHeap->Reset();
    m_group = CDecalGroup{};
    m_group.lights = lights;
}

// Builds one part from one mesh: moves the volume into the mesh's space, clips the triangles
// facing it, welds the corners and maps the texture. A part that ends up without a triangle is
// given back.
void CDecalManager::AddDecal(CDecalClipVolume* clip, CEnvInstance* instance, const DecalMeshSource* buffers,
                             int bufferCount, CTexturePage* page, CMaterial* material, const _MATRIX& inverseWorld,
                             const _MATRIX& world, int follow, int angleTest, uint32_t colour)
{
    if (!m_enabled || !clip || !m_partHeap || !m_vertexHeap || !m_indexHeap) return;
    m_group.targetSize = clip->targetSize;
    m_group.startSize = clip->startSize;
    m_group.growth = clip->growth;
    m_group.clip = clip;
    void* memory = m_partHeap->Allocate(sizeof(CDecalPart), alignof(CDecalPart));
    if (!memory) return;
    CDecalPart* part = new (memory) CDecalPart();
    part->page = page;
    part->material = material;
    part->clip = clip;
    part->instance = instance;
    part->visible = 1;

    CFrustum& volume = clip->frustum;
    FVEC3 savedCorners[CFrustum::kCorners];
    // The volume belongs to the caller and may be used for further meshes, so its corners are
    // saved here and put back at the end. Moving eight or so corners is avoided per vertex by
    // leaving the mesh where it is.
    std::memcpy(savedCorners, volume.corners, sizeof savedCorners);
    volume.TransformCorners(inverseWorld);
    volume.BuildPlanesFromCorners();

    part->colour.FromARGB(colour);
    const size_t indexBytes = kMaxPartIndices * sizeof(uint16_t);
    const size_t vertexBytes = kMaxPartVertices * sizeof(MeshVertex);
    part->indices = static_cast<uint16_t*>(m_indexHeap->Allocate(indexBytes, 4));
    part->vertices = part->indices ? static_cast<MeshVertex*>(m_vertexHeap->Allocate(vertexBytes, 4)) : nullptr;
    // A part needs both arrays or neither, so the index reservation is undone when the vertices do
    // not fit.
    if (part->indices && !part->vertices) {
        m_indexHeap->Free(indexBytes);
        part->indices = nullptr;
    }
    if (part->vertices) {
        const FVEC3 up{0.0f, 1.0f, 0.0f};
        const FVEC3& facing = volume.planes[4].normal;
        int count = 0;
        bool full = false;
        for (int b = 0; b < bufferCount && buffers && !full; ++b) {
            const DecalMeshSource& source = buffers[b];
            if (!source.vertices || !source.indices) continue;
            for (uint32_t i = 0; i + 2 < source.indexCount && !full; i += 3) {
                const uint16_t ia = source.indices[i], ib = source.indices[i + 1], ic = source.indices[i + 2];
                if (ia >= source.vertexCount || ib >= source.vertexCount || ic >= source.vertexCount) continue;
                const MeshVertex triangle[3] = {source.vertices[ia], source.vertices[ib], source.vertices[ic]};
                // A triangle with zero alpha at all three corners is invisible and takes no decal.
                if ((triangle[0].colour >> 24) == 0 && (triangle[1].colour >> 24) == 0 &&
                    (triangle[2].colour >> 24) == 0) {
                    continue;
                }
                FPLANE plane;
                plane.FromPoints(triangle[0].position, triangle[1].position, triangle[2].position);
                // Keeps triangles whose normal has a y part beyond 0.3 either way, so floors and
                // ceilings both pass. The negated test also drops a NaN normal.
                if (angleTest && !(std::fabs(Vec3Dot(plane.normal, up)) > 0.3f)) continue;
                if (Vec3Dot(plane.normal, facing) > 0.0f) continue;
                MeshVertex clipped[CFrustum::kDecalClipCapacity];
                const int n = volume.ClipPolygon(triangle, 3, clipped);
                if (n < 3) continue;
                // Tests the worst case, with no corner welded, before anything is written: a
                // clipped polygon of 5 corners needs 5 vertices and 9 indices. When it does not
                // fit, the part keeps what it has and clipping stops.
                if (part->vertexCount + static_cast<uint32_t>(n) > kMaxPartVertices ||
                    part->indexCount + 3u * static_cast<uint32_t>(n - 2) > kMaxPartIndices) {
                    full = true;
                    break;
                }
                uint16_t welded[CFrustum::kDecalClipCapacity];
                for (int k = 0; k < n; ++k) {
                    welded[k] = AddUniqueVertex(clipped[k], part->vertices, &count, kMaxPartVertices);
                }
                part->vertexCount = static_cast<uint32_t>(count);
                // Splits the convex polygon into a fan around its first corner: 5 corners give
                // (0,1,2), (0,2,3) and (0,3,4).
                for (int k = 0; k + 2 < n; ++k) {
                    part->indices[part->indexCount++] = welded[0];
                    part->indices[part->indexCount++] = welded[k + 1];
                    part->indices[part->indexCount++] = welded[k + 2];
                }
            }
            // The decal's colour replaces the vertex colours copied from the mesh.
            const uint32_t argb = part->colour.ToARGB();
            for (uint32_t v = 0; v < part->vertexCount; ++v) part->vertices[v].colour = argb;
        }
        // Returns the unused tail of each reservation, or all of it when nothing was clipped. This
        // must come before another allocation from the same heap.
        m_indexHeap->Free(indexBytes - part->indexCount * sizeof(uint16_t));
        m_vertexHeap->Free(vertexBytes - part->vertexCount * sizeof(MeshVertex));
    }

    if (part->indexCount < 3) {
        m_partHeap->Free(sizeof(CDecalPart));
    } else {
        part->world = world;
        // A following decal keeps the address of the caller's matrix, which must therefore outlive
        // it; otherwise the copy in world is used.
        part->followed = follow ? &world : nullptr;
        // Must run before the corners are restored, because it needs plane 4 in the same mesh
        // space as the vertices.
        ComputeTextureCoordinates(*part, *clip);
        part->next = m_group.firstPart;
        m_group.firstPart = part;
    }
    std::memcpy(volume.corners, savedCorners, sizeof savedCorners);
    volume.BuildPlanesFromCorners();
}

// Drops each vertex onto plane 4 along its normal, takes it into projector space and maps -s..s to
// 0..1, with v flipped. The final scaling by 0.9 keeps that range within 0.05..0.95. With s = 2
// and local (1, 1), u goes from 0.75 to 0.725 and v from 0.25 to 0.275.
void CDecalManager::ComputeTextureCoordinates(CDecalPart& part, const CDecalClipVolume& clip) const
{
    _MATRIX inverseProjector, m;
    if (!clip.projector.GetInverse(inverseProjector)) return;
    MatrixMultiply(m, part.world, inverseProjector);
    const FPLANE& plane = clip.frustum.planes[4];
    const float s = clip.targetSize;
    if (s == 0.0f) return;
    for (uint32_t i = 0; i < part.vertexCount; ++i) {
        MeshVertex& vertex = part.vertices[i];
        FVEC3 onPlane = vertex.position;
        float t = 0.0f;
        plane.IntersectRay(vertex.position, plane.normal, onPlane, t);
        FVEC3 local;
        m.TransformPoint(onPlane, local);
        float u = (s + local.x) / (2.0f * s);
        float v = 1.0f - (s + local.y) / (2.0f * s);
        vertex.u = (u - 0.5f) * 0.9f + 0.5f;
        vertex.v = (v - 0.5f) * 0.9f + 0.5f;
    }
}

// Packs the group, then each part followed by its indices and vertices, into one allocation, so a
// decal enters and leaves the ring whole. Each block is padded to 16 bytes: 6 indices take 12
// bytes and occupy 16. Returns null when there are no parts or the ring gives no space.
CDecalGroup* CDecalManager::Commit()
{
    if (!m_enabled || !m_ring || !m_group.firstPart) return nullptr;
    size_t size = sizeof(CDecalGroup);
    for (const CDecalPart* part = m_group.firstPart; part; part = part->next) {
        size += Pad16(sizeof(CDecalPart)) + Pad16(part->indexCount * sizeof(uint16_t)) +
                Pad16(part->vertexCount * sizeof(MeshVertex));
    }
    // The ring hands out 8-aligned data; the matrices inside want 16, so the record starts at
    // the first 16-aligned byte of a slightly larger allocation.
    size = Pad16(size) + 16;
    if (size > 0xFFFFFFFFu) return nullptr;
    void* data = m_ring->Allocate(static_cast<uint32_t>(size));
    if (!data) return nullptr;
    CDecalGroup* group = GroupOf(data);
    *group = m_group;
    group->active = 1;
    group->flags = 0;
    group->startTime = GameSeconds();
    // Start 2 and target 4 give 8. UpdateGroup shrinks this down to the target, so the texture
    // coordinates shrink by about 4/8 in total.
    group->currentSize = m_group.startSize == 0.0f ? m_group.targetSize
                                                   : m_group.targetSize * m_group.targetSize / m_group.startSize;
    // The copied pointers lead to scratch parts and the caller's volume, neither of which the
    // record may rely on later.
    group->firstPart = nullptr;
    group->clip = nullptr;
    uint8_t* cursor = reinterpret_cast<uint8_t*>(group) + Pad16(sizeof(CDecalGroup));
    for (const CDecalPart* source = m_group.firstPart; source; source = source->next) {
        CDecalPart* part = new (cursor) CDecalPart(*source);
        cursor += Pad16(sizeof(CDecalPart));
        part->indices = reinterpret_cast<uint16_t*>(cursor);
        std::memcpy(part->indices, source->indices, source->indexCount * sizeof(uint16_t));
        cursor += Pad16(source->indexCount * sizeof(uint16_t));
        part->vertices = reinterpret_cast<MeshVertex*>(cursor);
        std::memcpy(part->vertices, source->vertices, source->vertexCount * sizeof(MeshVertex));
        cursor += Pad16(source->vertexCount * sizeof(MeshVertex));
        part->clip = nullptr;
        // AddDecal also prepends, so prepending again here restores the order in which the parts
        // were added.
        part->next = group->firstPart;
        group->firstPart = part;
    }
    return group;
}

// Ages one group. Growth runs only in groups with FADE set, and only until the fade delay has
// passed.
void CDecalManager::UpdateGroup(CDecalGroup& group)
{
    if (!(group.flags & CDecalGroup::FADE)) return;
    const float t = GameSeconds() - group.startTime;
    if (t >= group.fadeDelay) {
        // With a delay of 5 and a duration of 2, t = 6 gives 0.5. A zero duration gives 0, which
        // hides the decal as soon as the delay ends.
        const float a = group.fadeDuration == 0.0f ? 0.0f : 1.0f - (t - group.fadeDelay) / group.fadeDuration;
        if (a <= 0.0f) {
            for (CDecalPart* part = group.firstPart; part; part = part->next) part->visible = 0;
            group.active = 0;
            return;
        }
        for (CDecalPart* part = group.firstPart; part; part = part->next) {
            // Scales a copy, so part->colour keeps the full alpha and the fade does not compound
            // from frame to frame.
            CColour faded = part->colour;
            faded.alpha *= a;
            const uint32_t argb = faded.ToARGB();
            for (uint32_t v = 0; v < part->vertexCount; ++v) part->vertices[v].colour = argb;
        }
    } else if (group.growth != 1.0f) {
        const float frame = g_pGameClock ? g_pGameClock->GetFrameTime() : 0.0f;
        // Growth 0.5 and a frame time of 0.1 give e = 0.95: a size of 8 becomes 7.6 and a
        // coordinate of 0.9 becomes 0.88. Coordinates drawing in towards 0.5 make the image look
        // larger.
        const float e = 1.0f - frame * (1.0f - group.growth);
        group.currentSize *= e;
        if (group.currentSize > group.targetSize) {
            for (CDecalPart* part = group.firstPart; part; part = part->next) {
                for (uint32_t v = 0; v < part->vertexCount; ++v) {
                    part->vertices[v].u = (part->vertices[v].u - 0.5f) * e + 0.5f;
                    part->vertices[v].v = (part->vertices[v].v - 0.5f) * e + 0.5f;
                }
            }
        } else {
            group.growth = 1.0f;
        }
    }
}

void CDecalManager::Render()
{
    if (!m_enabled || !m_ring || !g_pRenderDevice || !g_pRenderDevice->IsReady()) return;
    struct Context {
        CDecalManager* manager;
        CRenderDevice* device;
    } context{this, g_pRenderDevice};
    m_ring->ForEach(
        [](void* data, uint32_t, void* user) {
            Context& c = *static_cast<Context*>(user);
            CRenderDevice& device = *c.device;
            CDecalGroup& group = *GroupOf(data);
            if (!group.active) return;
            device.SetLighting(1);
            device.SetFillMode(1);
            device.SetBilinearFiltering(1);
            // The decal lies in the surface it was cut from, so it writes no depth, and the bias
            // below keeps the two from flickering against each other.
            device.SetZWriteEnable(0);
            device.SetAlphaTest(0, 0);
            device.SetShaderMode(3);
            const int blend = device.SetAlphaBlend(1);
            device.SetZBias(static_cast<uint32_t>(kDepthBias));
            device.SetAddressU(1);
            device.SetAddressV(1);
            for (CDecalPart* part = group.firstPart; part; part = part->next) {
                if (!part->visible || part->indexCount == 0) continue;
                // Skips a decal whose instance was not rendered this frame, so it does not hang in
                // the air without its surface.
                if (part->instance && GetSceneWorld()->FramesSinceRendered(part->instance) != 0) continue;
                device.SetWorldMatrix(part->followed ? *part->followed : part->world);
                device.SelectPage(0, part->page);
                if (part->material && part->material->material) device.SetMaterial(*part->material->material);
                // Lights the decal like its instance; without one, only light 0 of the group's
                // lights is enabled.
                if (part->instance) {
                    GetSceneWorld()->SetupInstanceLights(part->instance);
                } else if (group.lights) {
                    group.lights->DisableObjectLights();
                    group.lights->EnableLight(0, 1);
                }
                device.SetVertexShader(CRenderDevice::kMeshFvf);
                device.DrawIndexedTrianglesUP(part->indexCount / 3, part->vertexCount, part->vertices, part->indices,
                                              sizeof(MeshVertex));
            }
            device.SetAlphaBlend(blend);
            device.SetZWriteEnable(1);
            device.SetZBias(0);
            // Ageing follows drawing, so new colours and coordinates show from the next Render. It
            // happens even when all the parts were skipped.
            c.manager->UpdateGroup(group);
            device.SetAddressU(0);
            device.SetAddressV(0);
        },
        &context);
}

// Matches by address and only clears visibility; the records stay in the ring. Render tests
// visibility before it uses the instance pointer. A null instance matches the parts that have
// none.
void CDecalManager::HideDecalsOf(CEnvInstance* instance)
{
    if (!m_ring) return;
    m_ring->ForEach(
        [](void* data, uint32_t, void* user) {
            for (CDecalPart* part = GroupOf(data)->firstPart; part; part = part->next) {
                if (part->instance == user) part->visible = 0;
            }
        },
        instance);
}

// Counts ring records, including groups that have faded out.
int CDecalManager::GetGroupCount() const { return m_ring ? static_cast<int>(m_ring->RecordCount()) : 0; }

// The index follows the ring's visiting order, so it is no lasting handle to a group. A negative
// index or one past the end gives null.
CDecalGroup* CDecalManager::GetGroup(int index) const
{
    if (!m_ring) return nullptr;
    GroupVisit visit{index, 0, nullptr};
    m_ring->ForEach(
        [](void* data, uint32_t, void* user) {
            GroupVisit& v = *static_cast<GroupVisit*>(user);
            if (v.seen++ == v.wanted) v.found = GroupOf(data);
        },
        &visit);
    return visit.found;
}
