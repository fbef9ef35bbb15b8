/*
 * Groups units that share a target and gives each member a place around it. UpdateMembership puts
 * a unit in a group and marks the group dirty; Update then refreshes flags and counts and replans
 * where needed. A plan sorts the members by quadrant into one tree shared by all groups, then
 * walks it to fill the group's positions. These are indexed by a member's rank among the occupied
 * slots, not by slot. GetAssignedPosition reads the plan and probes the ground on first use.
 */
#include "ai/CollectiveManager.h"

#include <algorithm>
#include <cmath>

#include "ai/AIPartScope.h"
#include "Core/Clock.h"
#include "Core/Matrix.h"
#include "Core/MemTrack.h"
#include "ai/nav/QueryRecorder.h"
#include "objects/Unit.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

CCollectiveManager* g_pCollectiveManager = nullptr;

namespace collective {

// The limits ending in 2 are squared, to be compared with squared lengths: 2000, 300, 100, 600 and
// 1000 units in this order.
constexpr float kNear2 = 4000000.0f;
constexpr float kClose2 = 90000.0f;
constexpr float kAtPosition2 = 10000.0f;
constexpr float kStill2 = 360000.0f;
constexpr float kFar2 = 1000000.0f;
constexpr uint32_t kSeeingTime = 500;
constexpr uint32_t kReplanInterval = 1000;
constexpr float kProbeReach = 10000.0f;
constexpr int32_t kAnyAttacker = 7;
constexpr float kDegrees = 3.14159265358979f / 180.0f;

int EnvironmentProbe(const FVEC3& point)
{
    // With no environment every point counts as having ground, so planned positions stand.
    if (g_pEnvironment == nullptr) return 1;
    _HITINFO hit;
    RecordAIGroundProbe(point, kProbeReach, 1);
    return g_pEnvironment->ProbeVertical(point, kProbeReach, hit, 1);
}

FVEC3 PositionOf(const CHLO* hlo)
{
    FVEC3 at{};
    hlo->GetPosition(&at);
    return at;
}

// The id tells a node's kind: -1 is unused, -2 is an inner node, and 0 or more is a leaf holding a
// member's rank.
int LeafCount(const CCollectiveNode* node)
{
    if (node == nullptr || node->id == -1) return 0;
    if (node->id >= 0) return 1;
    int count = 0;
    for (const CCollectiveNode* child : node->children) count += LeafCount(child);
    return count;
}

// PlanGroup leaves coordinate sums in the inner nodes, and dividing by the leaves below gives
// their mean. It must run once per plan, since a second run would divide again.
void MakeCentroids(CCollectiveNode* node)
{
    if (node == nullptr || node->id != -2) return;
    const int leaves = LeafCount(node);
    if (leaves > 0) {
        node->x /= static_cast<float>(leaves);
        node->z /= static_cast<float>(leaves);
    }
    for (CCollectiveNode* child : node->children) MakeCentroids(child);
}

}  // namespace collective

// Holes are not counted: with slots 0 and 2 taken, slot 2 has rank 1. Ranks shift when an earlier
// member leaves, which is why a change of membership calls for a new plan.
int CCollectiveGroup::RankOf(int slot) const
{
    int rank = 0;
    for (int i = 0; i < slot && i < kCollectiveMembers; ++i)
        if (members[i] != nullptr) ++rank;
    return rank;
}

CCollectiveManager::CCollectiveManager() : m_probe(&collective::EnvironmentProbe)
{
    MEM_OWNER("Collective.cpp", "CCollectiveManager::CCollectiveManager");
    m_root = new CCollectiveNode;
    // The 4 quadrants, 16 clusters and 64 leaves are built once, and plans only rewrite their
    // contents. The flat index follows the path: quadrant 2, cluster 1, leaf 3 is m_leaves[39].
    for (int q = 0; q < 4; ++q) {
        m_quadrants[q] = new CCollectiveNode;
        m_root->children[q] = m_quadrants[q];
        for (int c = 0; c < 4; ++c) {
            CCollectiveNode* cluster = new CCollectiveNode;
            m_clusters[q * 4 + c] = cluster;
            m_quadrants[q]->children[c] = cluster;
            for (int l = 0; l < 4; ++l) {
                m_leaves[(q * 4 + c) * 4 + l] = new CCollectiveNode;
                cluster->children[l] = m_leaves[(q * 4 + c) * 4 + l];
            }
        }
    }
    Reset();
}

CCollectiveManager::~CCollectiveManager()
{
    MEM_OWNER("Collective.cpp", "CCollectiveManager::~CCollectiveManager");
    for (CCollectiveNode* leaf : m_leaves) delete leaf;
    for (CCollectiveNode* cluster : m_clusters) delete cluster;
    for (CCollectiveNode* quadrant : m_quadrants) delete quadrant;
    delete m_root;
}

void CCollectiveManager::Reset()
{
    ResetTree();
    for (CCollectiveGroup& group : m_groups) group = CCollectiveGroup{};
}

void CCollectiveManager::ResetTree()
{
    auto clear = [](CCollectiveNode* node) {
        node->id = -1;
        node->x = 0.0f;
        node->z = 0.0f;
    };
    clear(m_root);
    for (CCollectiveNode* node : m_quadrants) clear(node);
    for (CCollectiveNode* node : m_clusters) clear(node);
    for (CCollectiveNode* node : m_leaves) clear(node);
}

// A unit not found gives kCollectiveMembers, one past the last slot, and a null group; test the
// group before using the slot as an index.
int CCollectiveManager::FindMember(const CHLOUnit* unit, CCollectiveGroup** group) const
{
    if (group != nullptr) *group = nullptr;
    if (unit == nullptr) return kCollectiveMembers;
    for (const CCollectiveGroup& g : m_groups) {
        uint32_t seen = 0;
        for (int slot = 0; slot < kCollectiveMembers && seen < g.memberCount; ++slot) {
            if (g.members[slot] == nullptr) continue;
            ++seen;
            if (g.members[slot] == unit) {
                if (group != nullptr) *group = const_cast<CCollectiveGroup*>(&g);
                return slot;
            }
        }
    }
    return kCollectiveMembers;
}

CCollectiveGroup* CCollectiveManager::GetGroupOf(const CHLOUnit* unit) const
{
    CCollectiveGroup* group = nullptr;
    FindMember(unit, &group);
    return group;
}

void CCollectiveManager::RemoveMember(const CHLOUnit* unit)
{
    CCollectiveGroup* group = nullptr;
    const int slot = FindMember(unit, &group);
    if (group == nullptr) return;
    // The slot becomes a hole and the others stay put, so their flags keep their index.
    group->members[slot] = nullptr;
    group->memberFlags[slot] = 0;
    --group->memberCount;
    group->dirty = 1;
    // Without a target, Update does no planning for the emptied group until a new first member
    // sets one.
    if (group->memberCount == 0) group->target = nullptr;
}

void CCollectiveManager::UpdateMembership(CHLOUnit* unit)
{
    // Leaving comes first, even if the unit will rejoin the same target, so it is never in two
    // groups and one that no longer qualifies simply stays out.
    RemoveMember(unit);
    if (unit == nullptr || unit->IsInState(1) || (unit->Flags & HLOF_ACTIVE) == 0 || unit->Life <= 0.0f) return;
    CHLO* target = unit->PrimaryTarget;
    if (target == nullptr) target = unit->GetRememberedAttacker(collective::kAnyAttacker);
    if (target == nullptr) return;
    CCollectiveGroup* empty = nullptr;
    for (CCollectiveGroup& group : m_groups) {
        if (group.memberCount == 0) {
            if (empty == nullptr) empty = &group;
            continue;
        }
        // A full group with the same target falls through to the next, so one target can have
        // several groups.
        if (group.target != target) continue;
        for (CHLOUnit*& member : group.members) {
            if (member != nullptr) continue;
            member = unit;
            ++group.memberCount;
            group.dirty = 1;
            return;
        }
    }
    if (empty == nullptr) return;
    empty->target = target;
    empty->members[0] = unit;
    empty->memberFlags[0] = 0;
    empty->memberCount = 1;
    empty->dirty = 1;
    // Seeds the centre with the real position, because Update moves it only after a recent
    // sighting.
    empty->lastTargetPos = collective::PositionOf(target);
}

// Returns 1 with a position from the group. On 0 it may still have filled the output with the
// position of the unit's own target; with no target either, the output is untouched.
int CCollectiveManager::GetAssignedPosition(const CHLOUnit* unit, FVEC3* out)
{
    if (out == nullptr) return 0;
    CCollectiveGroup* group = nullptr;
    const int slot = FindMember(unit, &group);
    if (group != nullptr && group->target != nullptr) {
        const int rank = group->RankOf(slot);
        // Covers a rank beyond the last plan, such as that of a unit that has joined since.
        if (rank >= static_cast<int>(group->assignedCount)) {
            *out = group->lastTargetPos;
            return 1;
        }
        // Each position is probed once per plan, when first asked for. A point without ground is
        // replaced by the target's last known position until the next plan.
        if (group->groundProbed[rank] == 0) {
            if (!m_probe(group->assignedPos[rank])) group->assignedPos[rank] = group->lastTargetPos;
            group->groundProbed[rank] = 1;
        }
        *out = group->assignedPos[rank];
        return 1;
    }
    if (unit == nullptr) return 0;
    CHLO* target = unit->PrimaryTarget;
    if (target == nullptr) target = const_cast<CHLOUnit*>(unit)->GetRememberedAttacker(collective::kAnyAttacker);
    if (target == nullptr) return 0;
    *out = collective::PositionOf(target);
    return 0;
}

uint32_t CCollectiveManager::CountNearNotHoldingBack(const CCollectiveGroup* group) const
{
    if (group == nullptr) return 0;
    uint32_t count = 0;
    for (int slot = 0; slot < kCollectiveMembers; ++slot)
        if (group->members[slot] != nullptr && (group->memberFlags[slot] & (COLLF_NEAR | COLLF_HOLD_BACK)) == COLLF_NEAR) ++count;
    return count;
}

void CCollectiveManager::SetHoldBack(CCollectiveGroup* group, int slot, int on)
{
    if (group == nullptr || slot < 0 || slot >= kCollectiveMembers) return;
    const bool set = (group->memberFlags[slot] & COLLF_HOLD_BACK) != 0;
    // An unchanged request returns here, so the count is not raised or lowered twice.
    if (set == (on != 0)) return;
    if (on != 0) {
        group->memberFlags[slot] |= COLLF_HOLD_BACK;
        ++group->holdBackCount;
    } else {
        group->memberFlags[slot] &= static_cast<uint16_t>(~COLLF_HOLD_BACK);
        if (group->holdBackCount > 0) --group->holdBackCount;
    }
}

void CCollectiveManager::Update()
{
    const CAIPartScope aiPart;
    for (CCollectiveGroup& group : m_groups) {
        // Flags come first because this step may move lastTargetPos, the centre of the plan that
        // follows.
        UpdateMemberFlags(group);
        if (NeedsReplan(group)) PlanGroup(group);
    }
}

void CCollectiveManager::UpdateMemberFlags(CCollectiveGroup& group)
{
    using namespace collective;
    group.atPositionCount = group.closeCount = group.nearCount = group.holdBackCount = group.seeingCount = 0;
    if (group.target == nullptr) return;
    const FVEC3 target = PositionOf(group.target);
    int nearest = -1;
    float best = 0.0f;
    for (int slot = 0; slot < kCollectiveMembers; ++slot) {
        CHLOUnit* member = group.members[slot];
        if (member == nullptr || member->Type != HLOT_SOLDIER) continue;
        uint16_t& flags = group.memberFlags[slot];
        // Hold-back alone survives from one update to the next, as SetHoldBack sets it from
        // outside. It is dropped below once the member is 2000 units or more from the target.
        flags &= COLLF_HOLD_BACK;
        const FVEC3 at = PositionOf(member);
        const float d2 = Vec3LengthSq(Vec3Sub(at, target));
        if (nearest < 0 || d2 < best) {
            nearest = slot;
            best = d2;
        }
        if (d2 < kNear2) {
            flags |= COLLF_NEAR;
            ++group.nearCount;
            if (d2 < kClose2) {
                flags |= COLLF_CLOSE;
                ++group.closeCount;
            }
        } else {
            flags &= static_cast<uint16_t>(~COLLF_HOLD_BACK);
        }
        if (Vec3LengthSq(Vec3Sub(at, group.assignedPos[group.RankOf(slot)])) < kAtPosition2) {
            flags |= COLLF_AT_POSITION;
            ++group.atPositionCount;
        }
        if ((flags & COLLF_HOLD_BACK) != 0) ++group.holdBackCount;
    }
    const uint32_t now = GameMilliseconds();
    for (int slot = 0; slot < kCollectiveMembers; ++slot) {
        const CHLOUnit* member = group.members[slot];
        if (member == nullptr) continue;
        // Unsigned as the game clock is: nothing counts as seen in the clock's first 500 ms.
        if (now >= kSeeingTime && member->LastSawEnemyTime > now - kSeeingTime) {
            group.memberFlags[slot] |= COLLF_SEEING;
            ++group.seeingCount;
        }
    }
    // Without a recent sighting the centre stays put, so the group does not follow a target nobody
    // sees.
    if (group.seeingCount > 0) group.lastTargetPos = target;
    // Known only after all soldiers are measured; on a tie the lower slot wins.
    if (nearest >= 0) group.memberFlags[nearest] |= COLLF_NEAREST;
}

// Asking uses up the dirty mark and can restart the interval, so a caller must act on a 1.
int CCollectiveManager::NeedsReplan(CCollectiveGroup& group)
{
    using namespace collective;
    if (group.target == nullptr) return 0;
    const uint32_t now = GameMilliseconds();
    if (group.dirty != 0) {
        group.dirty = 0;
        group.lastCheckTime = now;
        return 1;
    }
    // Unsigned subtraction keeps the interval right when the clock wraps.
    if (now - group.lastCheckTime < kReplanInterval || !group.target->HasMoved()) return 0;
    group.lastCheckTime = now;
    const FVEC3 target = PositionOf(group.target);
    for (const CHLOUnit* member : group.members) {
        if (member == nullptr) continue;
        const float d2 = Vec3LengthSq(Vec3Sub(PositionOf(member), target));
        // A member between 600 and 1000 units away that is still moving is left to carry on with
        // the old plan.
        if ((!member->HasMoved() && d2 > kStill2) || d2 > kFar2) return 1;
    }
    return 0;
}

// The angles are halved, so 0 to 360 covers half a turn: two points get 0 and 180 before the yaw
// and 90 are added. A single point takes 90 whatever the range.
void CCollectiveManager::SpreadOnArc(const CCollectiveGroup& group, int n, float s, float e, FVEC3* out) const
{
    FVEC3 rotation{};
    if (group.target != nullptr) group.target->GetRotation(&rotation);
    const float yaw = rotation.y;
    // The radius grows with every second point: 90 for one, 117 for two or three, 144 for four or
    // five.
    const float radius = (0.5f + 0.15f * std::floor(static_cast<float>(n / 2))) * 180.0f;
    const float step = (e / 2.0f - s / 2.0f) / static_cast<float>(std::max(n - 1, 1));
    for (int i = 0; i < n; ++i) {
        const float a = n == 1 ? 90.0f : s / 2.0f + static_cast<float>(i) * step;
        float angle = a + yaw + 90.0f;
        while (angle >= 360.0f) angle -= 360.0f;
        const float r = angle * collective::kDegrees;
        out[i] = FVEC3{group.lastTargetPos.x + radius * std::sin(r), group.lastTargetPos.y,
                       group.lastTargetPos.z + radius * std::cos(r)};
    }
}

void CCollectiveManager::PlanGroup(CCollectiveGroup& group)
{
    if (group.target == nullptr) return;
    // New positions have not been probed, so the old results must go.
    for (int32_t& probed : group.groundProbed) probed = 0;
    const FVEC3 centre = group.lastTargetPos;
    FVEC3 rotation{};
    group.target->GetRotation(&rotation);
    _MATRIX frame;
    frame.Identity();
    frame.RotateY(rotation.y);
    // The members by quadrant, in rank order.
    const CHLOUnit* quadrant[4][kCollectiveMembers] = {};
    int inQuadrant[4] = {};
    int ranks[4][kCollectiveMembers] = {};
    int rank = 0;
    for (const CHLOUnit* member : group.members) {
        if (member == nullptr) continue;
        FVEC3 o;
        frame.TransformNormal(Vec3Sub(collective::PositionOf(member), centre), o);
        const int q = o.z >= 0.0f ? (o.x < 0.0f ? 0 : 1) : (o.x >= 0.0f ? 2 : 3);
        // The count moves on only in the next line, which keeps each rank paired with its member.
        ranks[q][inQuadrant[q]] = rank++;
        quadrant[q][inQuadrant[q]++] = member;
    }
    ResetTree();
    // Leaves per cluster, chosen so that four clusters can hold the whole group even if it stands
    // in one quadrant: 8 is 4 times 2, 12 is 4 times 3, and 16 is 4 times 4.
    const int k = group.memberCount <= 8 ? 2 : (group.memberCount <= 12 ? 3 : 4);
    for (int q = 0; q < 4; ++q) {
        const int m = inQuadrant[q];
        if (m == 0) continue;
        m_root->id = -2;
        m_quadrants[q]->id = -2;
        for (int j = 0; j < m; ++j) {
            // Five members with k at 2 get clusters 0, 0, 1, 1, 2 and leaves 0, 1, 0, 1, 0.
            const int cluster = m <= k ? 0 : j / k;
            const int leafIndex = m <= k ? j : j % k;
            CCollectiveNode* clusterNode = m_clusters[q * 4 + cluster];
            CCollectiveNode* leaf = clusterNode->children[leafIndex];
            const FVEC3 at = collective::PositionOf(quadrant[q][j]);
            leaf->id = ranks[q][j];
            leaf->x = at.x;
            leaf->z = at.z;
            for (CCollectiveNode* node : {m_root, m_quadrants[q], clusterNode}) {
                node->x += at.x;
                node->z += at.z;
            }
            clusterNode->id = -2;
        }
    }
    collective::MakeCentroids(m_root);
    group.assignedCount = 0;
    AssignArc(group, m_root, 0.0f, 360.0f);
}

void CCollectiveManager::AssignArc(CCollectiveGroup& group, CCollectiveNode* node, float s, float e)
{
    CCollectiveNode* used[4] = {};
    int n = 0;
    for (CCollectiveNode* child : node->children)
        if (child != nullptr && child->id != -1) used[n++] = child;
    if (n == 0) return;
    FVEC3 points[4];
    SpreadOnArc(group, n, s, e, points);
    // The order must start ascending for next_permutation to visit them all, at most 24 for four
    // children. The lowest sum of squared horizontal distances wins.
    int perm[4] = {0, 1, 2, 3};
    int best[4] = {0, 1, 2, 3};
    float bestScore = 0.0f;
    bool first = true;
    do {
        float score = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float dx = used[i]->x - points[perm[i]].x;
            const float dz = used[i]->z - points[perm[i]].z;
            score += dx * dx + dz * dz;
        }
        if (first || score < bestScore) {
            bestScore = score;
            std::copy(perm, perm + n, best);
            first = false;
        }
    } while (std::next_permutation(perm, perm + n));
    // A node's children are either all leaves or all inner nodes, so the first one speaks for the
    // rest.
    if (used[0]->id >= 0) {
        FVEC3 spread[kCollectiveMembers];
        // Leaves take places spread for the whole group; the arc's points only decide their order.
        // With two members already placed, a cluster of two takes places 2 and 3.
        SpreadOnArc(group, static_cast<int>(group.memberCount), 0.0f, 360.0f, spread);
        for (int i = 0; i < n; ++i) {
            const uint32_t index = group.assignedCount + static_cast<uint32_t>(best[i]);
            if (used[i]->id < kCollectiveMembers && index < kCollectiveMembers) group.assignedPos[used[i]->id] = spread[index];
        }
        group.assignedCount += static_cast<uint32_t>(n);
        return;
    }
    const float span = e - s;
    float cur = s;
    const int total = collective::LeafCount(node);
    for (int i = 0; i < n; ++i) {
        CCollectiveNode* child = used[best[i]];
        if (child->id != -2 || total == 0) continue;
        // Each child's share follows its members: of 0 to 360 with five leaves, a child with two
        // gets 144 degrees.
        const float end = cur + span * static_cast<float>(collective::LeafCount(child)) / static_cast<float>(total);
        AssignArc(group, child, cur, end);
        cur = end;
    }
}

void CreateCollectiveManager()
{
    // A second call keeps the existing manager and its groups.
    if (g_pCollectiveManager != nullptr) return;
    g_pCollectiveManager = new CCollectiveManager;
}

void DeleteCollectiveManager()
{
    delete g_pCollectiveManager;
    // Null makes the reset and update calls below do nothing and lets a manager be created again.
    g_pCollectiveManager = nullptr;
}

void ResetCollectiveManager()
{
    if (g_pCollectiveManager != nullptr) g_pCollectiveManager->Reset();
}

void UpdateCollectives()
{
    if (g_pCollectiveManager != nullptr) g_pCollectiveManager->Update();
}
