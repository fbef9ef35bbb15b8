// The observation points around a soldier target: where a unit that has lost most of its view of
// the target would see it again (the arrest behaviour closes in from there).
#include <cmath>

#include "Core/Angles.h"
#include "ai/nav/QuadTree.h"
#include "ai/perception/PerceptionSupport.h"
#include "objects/HLOGrunt.h"
#include "objects/Unit.h"

namespace viewpoints {

constexpr int kPoints = 22;
// Close enough to order the surrender from (the arrest's close range).
constexpr float kRadius = 300.0f;
constexpr uint32_t kSightRayFlags = 0x802;
// The sample joints looked for: pelvis, chest and head.
constexpr int32_t kSampleJoints[] = {15, 17, 21};
constexpr int32_t kHeadJoint = 21;
constexpr float kDefaultEyeHeight = 150.0f;

// How many of the target's sample joints a unit with its eye at `eye` would see (its own body
// is not in the way).
int SeenFrom(const CHLOUnit& unit, const FVEC3& eye, const CHLOGrunt& target)
{
    int seen = 0;
    for (const int32_t joint : kSampleJoints) {
        FVEC3 at;
        if (target.GetJointPosition(joint, &at) == 0) continue;
        if (perception::RayReaches(&unit, &target, unit.Probe.zone, eye, at, kSightRayFlags)) ++seen;
    }
    return seen;
}

}  // namespace viewpoints

int CHLOUnit::GetBestViewPoint(FVEC3* out) const
{
    using namespace viewpoints;
    const CHLOGrunt* target = AsGrunt(PrimaryTarget);
    if (target == nullptr || out == nullptr) return 0;
    FVEC3 self, centre, head;
    GetPosition(&self);
    target->GetPosition(&centre);
    const float eyeHeight = GetJointPosition(kHeadJoint, &head) != 0 ? head.y - self.y : kDefaultEyeHeight;
    int bestCount = 0;
    float bestDistance = 0.0f;
    for (int i = 0; i < kPoints; ++i) {
        const float angle = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(kPoints);
        const FVEC3 point{centre.x + kRadius * std::sin(angle), self.y, centre.z + kRadius * std::cos(angle)};
        if (g_pQuadTree != nullptr && g_pQuadTree->IsWalkableFast(point) == 0) continue;
        const int count = SeenFrom(*this, FVEC3{point.x, point.y + eyeHeight, point.z}, *target);
        const float dx = point.x - self.x, dz = point.z - self.z;
        const float distance = dx * dx + dz * dz;
        if (count == 0 || count < bestCount || (count == bestCount && distance >= bestDistance)) continue;
        bestCount = count;
        bestDistance = distance;
        *out = point;
    }
    return bestCount > 0 ? 1 : 0;
}
