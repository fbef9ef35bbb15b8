// The collective: up to 16 groups of up to 16 units that share one target. Each frame it rebuilds
// the members' flags (who is near, close, seeing the target, holding back) and, when membership
// changed or the target moved away from its hunters, plans the group again: every member gets a
// point of its own on a half circle behind the target, neighbouring members neighbouring points.
// One manager exists for the whole game; it allocates nothing after its construction.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CHLO;
class CHLOUnit;

constexpr int kCollectiveGroups = 16;
constexpr int kCollectiveMembers = 16;

// Member flag bits.
constexpr uint16_t COLLF_HOLD_BACK = 0x01;
constexpr uint16_t COLLF_AT_POSITION = 0x02;
constexpr uint16_t COLLF_CLOSE = 0x04;
constexpr uint16_t COLLF_NEAR = 0x08;
constexpr uint16_t COLLF_NEAREST = 0x10;
constexpr uint16_t COLLF_SEEING = 0x20;

struct CCollectiveGroup {
    CHLO* target = nullptr;
    CHLOUnit* members[kCollectiveMembers] = {};
    FVEC3 lastTargetPos{};
    FVEC3 assignedPos[kCollectiveMembers] = {};
    int32_t groundProbed[kCollectiveMembers] = {};
    uint32_t assignedCount = 0;
    uint32_t lastCheckTime = 0;
    int32_t dirty = 1;
    uint32_t memberCount = 0;
    uint16_t memberFlags[kCollectiveMembers] = {};
    uint32_t atPositionCount = 0;
    uint32_t closeCount = 0;
    uint32_t nearCount = 0;
    uint32_t holdBackCount = 0;
    uint32_t seeingCount = 0;

    // The member's rank: the non-empty slots before its slot.
    int RankOf(int slot) const;
};

struct CCollectiveNode {
    int32_t id = -1;  // -1 free, -2 inner node in use, 0 or more the member rank of a leaf
    float x = 0.0f;
    float z = 0.0f;
    CCollectiveNode* children[4] = {};
};

class CCollectiveManager {
public:
    // The ground test of a planned point (the environment's vertical probe); tests replace it.
    using GroundProbe = int (*)(const FVEC3& point);

    CCollectiveManager();
    ~CCollectiveManager();
    CCollectiveManager(const CCollectiveManager&) = delete;
    CCollectiveManager& operator=(const CCollectiveManager&) = delete;

    // Every group cleared, as at construction.
    void Reset();
    // The unit's slot and group; 16 and null when it is in none.
    int FindMember(const CHLOUnit* unit, CCollectiveGroup** group) const;
    CCollectiveGroup* GetGroupOf(const CHLOUnit* unit) const;
    void RemoveMember(const CHLOUnit* unit);
    void UpdateMembership(CHLOUnit* unit);
    // 1 with a group position, 0 with the target's position (or nothing without one).
    int GetAssignedPosition(const CHLOUnit* unit, FVEC3* out);
    uint32_t CountNearNotHoldingBack(const CCollectiveGroup* group) const;
    void SetHoldBack(CCollectiveGroup* group, int slot, int on);
    void Update();

    void UpdateMemberFlags(CCollectiveGroup& group);
    int NeedsReplan(CCollectiveGroup& group);
    void PlanGroup(CCollectiveGroup& group);
    // n points on the arc s..e (0..360 covering half a circle) around the last target position.
    void SpreadOnArc(const CCollectiveGroup& group, int n, float s, float e, FVEC3* out) const;

    CCollectiveGroup& GetGroup(int index) { return m_groups[index]; }
    void SetGroundProbe(GroundProbe probe) { m_probe = probe; }

private:
    void AssignArc(CCollectiveGroup& group, CCollectiveNode* node, float s, float e);
    void ResetTree();

    CCollectiveGroup m_groups[kCollectiveGroups];
    CCollectiveNode* m_root = nullptr;
    CCollectiveNode* m_quadrants[4] = {};
    CCollectiveNode* m_clusters[16] = {};
    CCollectiveNode* m_leaves[64] = {};
    GroundProbe m_probe;
};

// One for the whole game, null outside it.
extern CCollectiveManager* g_pCollectiveManager;

// The game's start-up, level start, frame and shut-down.
void CreateCollectiveManager();
void DeleteCollectiveManager();
void ResetCollectiveManager();
void UpdateCollectives();
