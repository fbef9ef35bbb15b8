// A leader's followers and their places: each follower gets a point at a fixed angle and distance
// from its leader, chosen so the followers together walk the least; a leader that falls releases
// them where they stand.
#include <cmath>

#include <cstdio>

#include "Core/Angles.h"
#include "Core/EventLog.h"
#include "ai/DetectionMonitor.h"
#include "ai/nav/MovementObserver.h"
#include "objects/HLOGrunt.h"

namespace formation {
// Degrees added to the leader's heading, paired by slot with kDistances: slots 0 and 2 lie 45
// degrees to either side of the heading at 225, slot 1 at 90 degrees and 175.
constexpr float kAngles[3] = {45.0f, 90.0f, 315.0f};
constexpr float kDistances[3] = {225.0f, 175.0f, 225.0f};
constexpr float kNoBest = 1.0e10f;
constexpr float kTwoPiOver360 = 6.28318530718f / 360.0f;
}  // namespace formation

void CHLOGrunt::SetFacePoint(const FVEC3* point)
{
    if (point == nullptr) return;
    FormationPoint = *point;
    UnitStateFlags |= UNITF_FACEPOINT;
    // The text is formatted only when an observer or the event log is there to take it.
    if (GetMovementObserver() != nullptr || EventLogOn()) {
        char text[64];
        std::snprintf(text, sizeof text, "point %ld %ld %ld", std::lround(point->x), std::lround(point->y), std::lround(point->z));
        MovementObserve(this, "formation", text);
    }
}

int CHLOGrunt::GetFormationSlotPoint(int slot, FVEC3* out) const
{
    if (slot < 0 || slot >= 3 || out == nullptr) return 0;
    FVEC3 at, rotation;
    GetPosition(&at);
    GetRotation(&rotation);
    // For a leader with heading 0, slot 1 gives sine 1 and cosine 0, so its point is x + 175 with
    // z unchanged. Height is the leader's own, not the ground's at that point.
    const float a = (rotation.y + formation::kAngles[slot]) * formation::kTwoPiOver360;
    *out = FVEC3{at.x + std::sin(a) * formation::kDistances[slot], at.y, at.z + std::cos(a) * formation::kDistances[slot]};
    return 1;
}

void CHLOGrunt::ArrangeFollowers()
{
    CHLOGrunt* present[3] = {};
    int count = 0;
    for (CHLOGrunt* f : Followers) {
        if (f == nullptr) continue;
        // Face points are dropped first, even for followers that end up without a new place. Empty
        // slots are skipped, so present holds the followers without gaps.
        f->UnitStateFlags &= ~UNITF_FACEPOINT;
        present[count++] = f;
    }
    if (count == 0) return;
    FVEC3 p[3];
    for (int i = 0; i < 3; ++i) GetFormationSlotPoint(i, &p[i]);
    if (count == 1) {
        present[0]->SetFormationPoint(&p[1]);
        return;
    }
    if (count == 2) {
        CHLOGrunt* f1 = present[0];
        CHLOGrunt* f2 = present[1];
        // Two followers take slots 0 and 2, in whichever pairing has the smaller summed distance;
        // a tie gives the first follower slot 0.
        if (f2->DistanceToPoint(p[0]) + f1->DistanceToPoint(p[2]) < f2->DistanceToPoint(p[2]) + f1->DistanceToPoint(p[0])) {
            f1->SetFormationPoint(&p[2]);
            f2->SetFormationPoint(&p[0]);
        } else {
            f1->SetFormationPoint(&p[0]);
            f2->SetFormationPoint(&p[2]);
        }
        return;
    }
    // Each row gives the slot of followers 0, 1 and 2 in turn: {1, 2, 0} sends follower 0 to slot
    // 1, follower 1 to slot 2 and follower 2 to slot 0.
    static const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    float d[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) d[i][j] = present[i]->DistanceToPoint(p[j]);
    float best = formation::kNoBest;
    int chosen = -1;
    for (int k = 0; k < 6; ++k) {
        const float total = d[0][kOrders[k][0]] + d[1][kOrders[k][1]] + d[2][kOrders[k][2]];
        if (total < best) {
            best = total;
            chosen = k;
        }
    }
    // No total was below 1.0e10, as when distances are not numbers; nobody gets a place.
    if (chosen < 0) return;
    for (int i = 0; i < 3; ++i) present[i]->SetFormationPoint(&p[kOrders[chosen][i]]);
}

void CHLOGrunt::ReleaseFollowers()
{
    for (CHLOGrunt*& slot : Followers) {
        CHLOGrunt* follower = slot;
        if (follower == nullptr) continue;
        follower->SetBasePlacement();
        // The link is held on both sides, so the follower is also removed from the list of the
        // leader it names. When that is this grunt, the loop clears this very slot, which is why
        // follower was copied out first.
        if (CHLOGrunt* leader = follower->Leader) {
            for (CHLOGrunt*& theirs : leader->Followers) {
                if (theirs != follower) continue;
                theirs = nullptr;
                break;
            }
        }
        follower->Leader = nullptr;
        slot = nullptr;
        AILogLine("leader %d releases %d", static_cast<int>(ID), static_cast<int>(follower->ID));
    }
}
