// Shattering panes into shards, loose shards from breaking objects, and the shards' step.
#include <algorithm>
#include <cmath>

#include "Core/DebugMessage.h"
#include "Core/RandomTables.h"
#include "render/VertexBuffer.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/Glass.h"

namespace glassshatter {

constexpr float kThird = 0.333333f;

// The mean of the corners: (0,0), (3,0) and (0,3) give about (1,1).
FVEC2 Centroid(const CShard& shard) {
    return FVEC2{(shard.corners[0].x + shard.corners[1].x + shard.corners[2].x) * kThird,
                 (shard.corners[0].y + shard.corners[1].y + shard.corners[2].y) * kThird};
}

// The shard's mesh takes the pane's look: its reflection, and the pane mesh's material with no
// base texture.
void DressMesh(CShard& shard, const CPane& pane) {
    // Shard meshes are used again and again, so each field is rewritten, or the look of an earlier
    // pane would remain. Shards of the generic pane get no material, because that pane has no
    // mesh.
    if (shard.mesh == nullptr) return;
    shard.mesh->SetTexture(pane.reflection, pane.reflectionFactor);
    shard.mesh->material = pane.mesh != nullptr ? pane.mesh->material : nullptr;
    shard.mesh->texture = nullptr;
}

// Subtracts the vector, so passing the centroid brings the shard's middle to its own origin.
void MoveCorners(CShard& shard, const FVEC2& by) {
    for (FVEC2& corner : shard.corners) {
        corner.x -= by.x;
        corner.y -= by.y;
    }
}

}  // namespace glassshatter

// Finds a free shard but does not claim it: the cursor stays on it, and a second call would answer
// the same index until the caller sets the shard's pane. With 4 shards and the cursor at 2 it
// looks at 2, 3 and 0; if all are in use it answers -1 and the next call begins at 1.
int CGlazier::GetFreeShard()
{
    const uint32_t capacity = static_cast<uint32_t>(m_shards.size());
    if (capacity == 0) return -1;
    m_nextShard %= capacity;
    // At most capacity - 1 shards are looked at: the one just behind the start is not.
    for (uint32_t looked = 0; looked + 1 < capacity || (capacity == 1 && looked == 0); ++looked) {
        if (!m_shards[m_nextShard].InUse()) return static_cast<int>(m_nextShard);
        m_nextShard = (m_nextShard + 1) % capacity;
    }
    return -1;
}

// The start itself is not tested, so answering start means no other shard belongs to the pane.
// From 5 in a ring of 8 the order is 6, 7, 0 and on to 4.
int CGlazier::FindNextShardOfPane(int start, int32_t pane) const
{
    const int capacity = static_cast<int>(m_shards.size());
    if (capacity == 0) return start;
    for (int step = 1; step < capacity; ++step) {
        // The second modulo brings a negative start into the ring: -3 with step 1 gives 6 of 8.
        const int index = ((start + step) % capacity + capacity) % capacity;
        if (m_shards[static_cast<size_t>(index)].pane == pane) return index;
    }
    return start;
}

// Setting the pane claims the shard. The speed takes the sign of speedLimit, which tells the two
// directions apart. Corners, position and mesh are left to the caller.
void CGlazier::SetUpShard(CShard& shard, int32_t pane, const FVEC3& normal, float speedLimit)
{
    shard.facing = normal;
    shard.pane = pane;
    shard.fallSpeed = 0.0f;
    shard.speed = GlassRandomFraction() * speedLimit;
    shard.roll = 0.0f;
    shard.RandomSpin();
}

// Works in three passes: a fan of triangles around the impact, random splits of those, then
// placement. Through the first two passes all corners share one flat space with the impact at its
// origin. When the ring runs out the passes stop early and the shards made so far are still
// placed. The pane counts as broken even if no shard could be made.
int CGlazier::ShatterPane(int32_t index, int side, const FVEC3* point)
{
    if (index < 0 || index >= m_paneCount) {
        DebugMessage("Glass: pane %d to shatter does not exist (%d panes)", index, m_paneCount);
        return -1;
    }
    CPane& pane = m_panes[static_cast<size_t>(index)];
    const PanePolygon& polygon = pane.polygon;
    const int count = static_cast<int>(std::min<uint32_t>(polygon.vertexCount, kPaneMaxVertices));

    // The impact point in the pane's own space.
    FVEC3 impact{};
    if (point != nullptr) {
        impact = *point;
        if ((pane.flags & PANEF_ATTACHED) != 0 && pane.attached != nullptr)
            pane.attached->WorldToLocalPoint(nullptr, *point, impact);
    } else if (count > 0) {
        for (int i = 0; i < count; ++i) impact = Vec3Add(impact, polygon.vertices[i]);
        impact = Vec3Scale(impact, 1.0f / static_cast<float>(count));
    }

    float speedLimit = 0.0f;
    // A front hit leaves both state bits set and a hit from behind only the broken one, so a test
    // for a whole pane must compare both bits with PANEF_INTACT. The limits have opposite signs:
    // speeds of 4 give -4 from the front and 4 from behind.
    if (side == 1) {
        speedLimit = -pane.speedFront;
        pane.flags |= PANEF_INTACT | PANEF_BROKEN;
    } else {
        speedLimit = pane.speedBehind;
        pane.flags = (pane.flags & ~PANEF_INTACT) | PANEF_BROKEN;
    }

    const FVEC3& normal = polygon.plane.normal;
    _MATRIX toPlane;
    toPlane.FromDirection(normal);
    // Takes a vertex relative to the impact, turns it into the plane's axes and drops the depth.
    auto flat = [&](const FVEC3& vertex) {
        FVEC3 turned;
        toPlane.TransformNormal(Vec3Sub(vertex, impact), turned);
        return FVEC2{turned.x, turned.y};
    };

    // The fan around the impact point, one shard per edge (the closing edge last).
    int made = 0;
    int firstFan = -1;
    // The modulo closes the ring: four vertices give the edges 0-1, 1-2, 2-3 and 3-0.
    for (int b = 1; b <= count && count >= 2; ++b) {
        const int shardIndex = GetFreeShard();
        if (shardIndex < 0) break;
        CShard& shard = m_shards[static_cast<size_t>(shardIndex)];
        const FVEC3& from = polygon.vertices[b - 1];
        const FVEC3& to = polygon.vertices[b % count];
        shard.corners[0] = FVEC2{};
        shard.corners[1] = flat(from);
        shard.corners[2] = flat(to);
        SetUpShard(shard, index, normal, speedLimit);
        if (firstFan < 0) firstFan = shardIndex;
        ++made;
    }

    // Random splits: a shard of the pane is cut in three at a random point inside it.
    const int capacity = static_cast<int>(m_shards.size());
    if (made > 0) {
        // The walk begins one place before the fan, so its first find is the fan's first shard.
        // Take a fan at 0 to 3 in an empty ring: the first four splits cut 0 to 3 and add 4 to 11.
        // The fifth takes 12 and 13, finds 4, which is restart, and goes back to 0 with restart at
        // 12, so the second round runs through 0 to 11.
        int lastSplit = (firstFan + capacity - 1) % capacity;
        int restart = firstFan;
        for (int32_t split = 0; split < pane.splitCount; ++split) {
            const int a = GetFreeShard();
            if (a < 0) break;
            // Claimed at once so that the next call finds a different shard. It is given back if
            // there is no second one, since a split needs both.
            m_shards[static_cast<size_t>(a)].pane = index;
            const int b = GetFreeShard();
            if (b < 0) {
                m_shards[static_cast<size_t>(a)].pane = -1;
                break;
            }
            int target = FindNextShardOfPane(lastSplit, index);
            // Once the walk comes round to the shards the splits made, it starts again at the
            // fan (also when a scattered ring puts the shard just taken first).
            if (target == restart || target == a) {
                restart = a;
                target = firstFan;
            }
            CShard& t = m_shards[static_cast<size_t>(target)];
            CShard& shardA = m_shards[static_cast<size_t>(a)];
            CShard& shardB = m_shards[static_cast<size_t>(b)];
            const FVEC2 r = t.RandomPoint();
            // With r inside corners 0, 1 and 2, the three parts are r-0-1, r-1-2 and 0-r-2, all
            // wound like the whole. The target's corner 1 is overwritten last because both new
            // shards copy it first.
            shardA.corners[0] = r;
            shardA.corners[1] = t.corners[0];
            shardA.corners[2] = t.corners[1];
            shardB.corners[0] = r;
            shardB.corners[1] = t.corners[1];
            shardB.corners[2] = t.corners[2];
            t.corners[1] = r;
            SetUpShard(shardA, index, normal, speedLimit);
            SetUpShard(shardB, index, normal, speedLimit);
            // The target remains as the third part, so a split adds two: a fan of 4 with 3 splits
            // makes 10 shards.
            made += 2;
            lastSplit = target;
        }
    }

    // Placement: each shard is centred on its own position, laid back into the pane's plane.
    if (made > 0) {
        _MATRIX back;
        back.FromDirection(Vec3Scale(normal, -1.0f));
        const uint32_t colour = pane.colour.ToARGB();
        // Placement waits until the splits are done, because they need corners measured from the
        // common impact point. The walk takes one step for each shard made, starting again just
        // before the fan.
        int at = (firstFan + capacity - 1) % capacity;
        for (int visited = 0; visited < made; ++visited) {
            at = FindNextShardOfPane(at, index);
            CShard& shard = m_shards[static_cast<size_t>(at)];
            const FVEC2 c = glassshatter::Centroid(shard);
            // Corners and position change together: with a centroid of (2,1) the corners move by
            // (-2,-1) and the position by the same distance the other way within the plane. The
            // prism is filled afterwards, from the final corners.
            glassshatter::MoveCorners(shard, c);
            shard.FillPrism(pane.thickness, colour);
            glassshatter::DressMesh(shard, pane);
            FVEC3 offset;
            back.TransformNormal(FVEC3{c.x, c.y, 0.0f}, offset);
            shard.position = Vec3Add(impact, offset);
        }
    }
    // Update counts this down by dt, so it reaches zero after steps that add up to 1.
    if ((pane.flags & PANEF_TIMED) != 0) pane.floorBehind = 1.0f;
    return made;
}

// Compares squared lengths and includes the edge: with radius 5 an offset of (3,0,4) has 25
// against 25 and counts. A negative radius, or one that is not a number, shatters nothing.
int CGlazier::ShatterPanesNear(const FVEC3& point, float radius)
{
    if (!(radius >= 0.0f)) return 0;
    int shattered = 0;
    const float limit = radius * radius;
    for (int32_t i = 0; i < m_paneCount; ++i) {
        const CPane& pane = m_panes[static_cast<size_t>(i)];
        if ((pane.flags & 0x3u) != PANEF_INTACT) continue;
        const FVEC3 offset = Vec3Sub(point, pane.centre);
        if (!(Vec3LengthSq(offset) <= limit)) continue;  // a point of no number reaches nothing
        // A point exactly in the plane counts as a hit on the front.
        const int side = Vec3Dot(offset, pane.polygon.plane.normal) >= 0.0f ? 1 : -1;
        // Null is the pane's centre, in the pane's own space also for an attached pane.
        ShatterPane(i, side, nullptr);
        ++shattered;
    }
    return shattered;
}

// Needs the generic pane, so it makes nothing before the first read. A full ring ends it early,
// and a count of 0 or less makes none.
int CGlazier::SpawnShards(const SpawnRecord& record, int count)
{
    if (m_paneCount < 0 || static_cast<size_t>(m_paneCount) >= m_panes.size()) return 0;
    CPane& generic = m_panes[static_cast<size_t>(m_paneCount)];
    // Loose shards fall out of the world before they are freed.
    const float floor = g_pEnvironment != nullptr ? g_pEnvironment->GetWorldMin().y : -10000.0f;
    generic.floorBehind = floor;
    generic.floorFront = floor;
    // A negative size would turn the random range below upside down.
    const float size = std::fabs(record.size);
    const uint32_t colour = generic.colour.ToARGB();
    int made = 0;
    for (; made < count; ++made) {
        const int shardIndex = GetFreeShard();
        if (shardIndex < 0) break;
        CShard& shard = m_shards[static_cast<size_t>(shardIndex)];
        shard.facing = FVEC3{0.0f, 0.0f, 1.0f};
        // This index names the generic pane; it also claims the shard, so the next search passes
        // it by.
        shard.pane = m_paneCount;
        shard.speed = RandFloatRange(-10.0f, 10.0f);
        shard.fallSpeed = 0.0f;
        shard.roll = 0.0f;
        shard.RandomSpin();
        for (FVEC2& corner : shard.corners) {
            corner.x = RandFloatRange(-size, size);
            corner.y = RandFloatRange(-size, size);
        }
        const FVEC2 c = glassshatter::Centroid(shard);
        glassshatter::MoveCorners(shard, c);
        shard.FillPrism(generic.thickness, colour);
        glassshatter::DressMesh(shard, generic);
        shard.position = FVEC3{record.position.x - c.x, record.position.y - c.y, record.position.z};
        shard.UpdateMatrix(*this);
    }
    return made;
}

void CGlazier::Update(float dt)
{
    // Starts at m_paneCount to take in the generic pane. The size test covers the time before the
    // first read, when the array is empty.
    for (int32_t i = m_paneCount; i >= 0; --i) {
        if (static_cast<size_t>(i) >= m_panes.size()) continue;
        CPane& pane = m_panes[static_cast<size_t>(i)];
        if ((pane.flags & PANEF_BROKEN) != 0 && (pane.flags & PANEF_TIMED) != 0) pane.floorBehind -= dt;
    }
    // The timers are lowered first, so Step, which is given the glazier, finds the values of this
    // step.
    for (CShard& shard : m_shards) {
        if (shard.InUse()) shard.Step(*this, dt);
    }
}
