// Whether a unit sees something now: the sight range by alertness and the target's visibility,
// then the cheap tests (mission over, distance, zones, range, view cone) and last the ray, with a
// soldier's small cache of its last ray per target joint.
#include <cmath>

#include "Core/Angles.h"
#include "ai/nav/QueryRecorder.h"
#include "ai/perception/PerceptionSupport.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/Unit.h"
#include "objects/ViewTests.h"
#include "objects/WeaponStats.h"
#include "objects/Stats.h"
#include "shell/Mission.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

namespace lineofsight {

constexpr float kLeastAwakeRange = 500.0f;
constexpr float kCacheEyeReach = 15.0f;
constexpr float kCachePointReach = 10.0f;
constexpr uint32_t kRayFlags = 0x802;
constexpr int32_t kDogEyeJoint = 17;
constexpr int32_t kRightHand = 6;
constexpr float kPistolEyeBack = 40.0f;
constexpr int32_t kClassPistol = 3;
constexpr int32_t kClassSubMachineGun = 1;
constexpr uint32_t kVehicleHidesCrew = 0x4;
constexpr int32_t kLampMount = 0;

bool MissionOver()
{
    if (g_pMission == nullptr) return false;
    const int32_t outcome = g_pMission->GetOutcome();
    return outcome == MO_FAILED || outcome == MO_COMPLETED;
}

CEnvInstance* ZoneOf(const CHLO* hlo)
{
    if (hlo == nullptr || !hlo->IsUnit()) return nullptr;
    const CHLOUnit* unit = static_cast<const CHLOUnit*>(hlo);
    const CHLOGrunt* soldier = AsGrunt(unit);
    if (soldier != nullptr && soldier->Vehicle != nullptr) return soldier->Vehicle->Probe.zone;
    return unit->Probe.zone;
}

// Notes the step that answered 0 in the trace, if one is kept; the answer is 0.
int Fail(int step)
{
    if (perception::g_sightTrace != nullptr) {
        perception::g_sightTrace->failedStep = step;
        perception::g_sightTrace->answer = 0;
    }
    return 0;
}

void Copy(float* out, const FVEC3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

bool ValidJoint(int32_t joint) { return joint >= 0 && joint < kGruntJoints; }

// A living soldier kneeling, walking or running (not crawling or seated).
bool Upright(const CHLOGrunt* soldier)
{
    return soldier != nullptr && soldier->Life > 0.0f &&
           (soldier->MoveMode == MOVE_KNEEL || soldier->MoveMode == MOVE_WALK || soldier->MoveMode == MOVE_RUN);
}

// The unit's own sight range from its kind's record (0 for kinds without one).
float OwnSightRange(const CHLOUnit* unit)
{
    if (const CHLOGrunt* soldier = AsGrunt(unit)) return soldier->SightRange;
    if (const CHLOAnimal* dog = CHLOAnimal::AsAnimal(unit)) return dog->SightRange;
    if (unit->Type == HLOT_VEHICLE) {
        const BaseVehicleStat* base = static_cast<const CHLOVehicle*>(unit)->GetBaseStat();
        return base != nullptr ? base->sightRange : 0.0f;
    }
    return 0.0f;
}

// The searchlight a soldier mans, or null: its lamp is the vehicle's first weapon mount.
const CHLOVehicle* MannedSearchlight(const CHLOUnit* unit)
{
    const CHLOGrunt* soldier = AsGrunt(unit);
    if (soldier == nullptr || soldier->Vehicle == nullptr || soldier->Vehicle->GetPropulsion() != PROP_SEARCHLIGHT)
        return nullptr;
    return soldier->Vehicle;
}

// Where the lamp's light shines from and its direction (pitch, yaw, roll), as the mount points.
void LampOf(const CHLOVehicle& searchlight, FVEC3* at, FVEC3* angles)
{
    searchlight.GetShotStart(kLampMount, at);
    float elevation = 0.0f, yaw = 0.0f;
    searchlight.GetShotDirection(kLampMount, &elevation, &yaw);
    *angles = FVEC3{-elevation, yaw, 0.0f};
}

}  // namespace lineofsight

perception::SightTrace* perception::g_sightTrace = nullptr;

perception::HiddenFromRays::HiddenFromRays(CEnvInstance* instance) : m_instance(instance)
{
    if (m_instance != nullptr) m_was = m_instance->SetVisible(0, 0);
}

perception::HiddenFromRays::~HiddenFromRays()
{
    if (m_instance != nullptr) m_instance->SetVisible(m_was, 0);
}

bool perception::RayReaches(const CHLOUnit* caster, const CHLO* target, CEnvInstance* zone, const FVEC3& from,
                            const FVEC3& to, uint32_t flags)
{
    if (g_pEnvironment == nullptr) return true;
    HiddenFromRays own(caster != nullptr ? caster->Instance : nullptr);
    _HITINFO* hit = nullptr;
    RecordAIRay(zone, from, to, flags);
    if (g_pEnvironment->CastRay(zone, from, to, flags, nullptr, &hit, nullptr) == 1) return true;
    const CHLO* owner =
        hit != nullptr ? (hit->owner != nullptr ? hit->owner : (hit->instance != nullptr ? hit->instance->owner : nullptr))
                       : nullptr;
    return target != nullptr && owner == target;
}

float CHLOUnit::GetBaseSightRange()
{
    const float D = perception::ProcessingDistance();
    if (IsLocallyControlled()) return D;
    const float range = std::fmin(lineofsight::OwnSightRange(this), D);
    if (Type == HLOT_VEHICLE) return range;
    switch (Alertness) {
    case SLEEPING: return 0.0f;
    case PASSIVE: return range * 0.75f;
    case ALERT:
    case ALARMED: return range;
    default:
        // A query with a side effect: an alertness out of its range is set back to sleeping.
        Alertness = SLEEPING;
        return range;
    }
}

float CHLOUnit::GetSightRange(const CHLO* target)
{
    const float D = perception::ProcessingDistance();
    if (IsLocallyControlled() || SeesToHorizon == 1) return D;
    // A searchlight's crew sees as far as its lamp's light reaches, however dark the target.
    if (lineofsight::MannedSearchlight(this) != nullptr) return kSearchlightRange;
    float r = std::fmin(GetBaseSightRange(), D);
    if (target != nullptr && target->IsUnit()) r *= static_cast<const CHLOUnit*>(target)->Visibility;
    if (r < lineofsight::kLeastAwakeRange && Alertness > SLEEPING) return lineofsight::kLeastAwakeRange;
    return r;
}

int32_t CHLOUnit::GetTargetJoint() const
{
    const CHLOGrunt* soldier = AsGrunt(this);
    return soldier != nullptr ? soldier->TargetJoint : 20;
}

int CHLOUnit::CanSee(CHLO* target, int32_t joint, int rayTest, int32_t /*spare*/, int noCone, int weaponEye,
                     int useCache)
{
    using namespace lineofsight;
    perception::SightTrace* trace = perception::g_sightTrace;
    if (target == nullptr) return Fail(2);
    // 1. The mission is over.
    if (MissionOver()) return Fail(1);
    // 2. Beyond the processing distance.
    FVEC3 here, there;
    GetPosition(&here);
    target->GetPosition(&there);
    const float D = perception::ProcessingDistance();
    if (trace != nullptr) {
        trace->distance = Vec3Length(Vec3Sub(there, here));
        trace->processingDistance = D;
    }
    if (Vec3LengthSq(Vec3Sub(there, here)) > D * D) return Fail(2);
    // 3. A soldier inside a vehicle that hides its crew.
    const CHLOGrunt* targetSoldier = AsGrunt(target);
    if (targetSoldier != nullptr && targetSoldier->Vehicle != nullptr && targetSoldier->Vehicle->Instance != nullptr &&
        (targetSoldier->Vehicle->Instance->flags & kVehicleHidesCrew) != 0)
        return Fail(3);
    // 4. Eye and view angles.
    FVEC3 eye = here, angles{};
    CHLOGrunt* self = AsGrunt(this);
    if (Type == HLOT_VEHICLE) {
        const CHLOVehicle* vehicle = static_cast<const CHLOVehicle*>(this);
        const int32_t p = vehicle->GetPropulsion();
        if (p != PROP_CHINOOK && p != PROP_APACHE && p != PROP_AIRPLANE) return Fail(4);
        // An aircraft looks from the seat of its first gun whose magazine holds more than a round;
        // one without such a gun sees nothing.
        const int32_t gun = vehicle->GetFlyingGunIndex();
        if (gun < 0 || gun >= vehicle->GetWeaponCount()) return Fail(4);
        if (!vehicle->GetCrewSeatPosition(vehicle->WeaponToSeatIndex(gun), 0, &eye)) eye = here;
        GetRotation(&angles);
    } else {
        if (IsLocallyControlled()) {
            GetRotation(&angles);
        } else {
            GetViewAngles(&angles);
            GetViewDirection(&angles);
        }
        if (perception::IsGunner(self)) angles.x = -angles.x;
        if (weaponEye == 0) {
            const int32_t eyeJoint = Type == HLOT_ANIMAL ? kDogEyeJoint : kUnitHeadJoint;
            if (!GetJointPosition(eyeJoint, &eye)) eye = Vec3Add(here, FVEC3{0.0f, 160.0f, 0.0f});
        } else {
            CHLO* item = GetCurrentItem();
            const CHLOWeapon* weapon = item != nullptr && item->Type == HLOT_WEAPON ? static_cast<const CHLOWeapon*>(item) : nullptr;
            if (weapon != nullptr)
                CHLOWeapon::GetFirePosition(weapon, this, &eye);
            else if (!GetJointPosition(kRightHand, &eye))
                eye = here;
            GetViewAngles(&angles);
            const WeaponStat* stat = weapon != nullptr ? static_cast<const WeaponStat*>(weapon->Stat) : nullptr;
            if (stat != nullptr && (stat->weaponClass == kClassPistol || stat->weaponClass == kClassSubMachineGun)) {
                FVEC3 forward;
                AnglesToDirection(angles, forward);
                eye = Vec3Sub(eye, Vec3Scale(forward, kPistolEyeBack));
            }
        }
        // A searchlight's crew looks from the lamp, along its beam.
        if (const CHLOVehicle* searchlight = MannedSearchlight(this)) LampOf(*searchlight, &eye, &angles);
    }
    // 5. The point looked at.
    FVEC3 point = there;
    if (targetSoldier != nullptr) {
        if (targetSoldier->Life <= 0.0f)
            point.y += 50.0f;
        else if (Upright(targetSoldier))
            point.y += 100.0f;
    } else if (target->Type == HLOT_TARGET) {
        if (target->Instance != nullptr) {
            FVEC3 low, high;
            target->Instance->GetWorldBox(low, high);
            point.y += 0.5f * (high.y - low.y);
        }
    } else if (target->Type == HLOT_ANIMAL) {
        FVEC3 at;
        if (ValidJoint(joint) && static_cast<CHLOUnit*>(target)->GetJointPosition(joint, &at)) point = at;
    } else {
        point.y += 100.0f;
    }
    if (trace != nullptr) {
        Copy(trace->eye, eye);
        Copy(trace->point, point);
        Copy(trace->angles, angles);
    }
    // 6. Zones with no way between them.
    CEnvInstance* ownZone = ZoneOf(this);
    CEnvInstance* targetZone = ZoneOf(target);
    if (g_pEnvironment != nullptr && ownZone != nullptr && targetZone != nullptr && ownZone != targetZone) {
        const bool reached = g_pEnvironment->GetZoneAfterMove(ownZone, eye, point) != ownZone;
        if (trace != nullptr) {
            trace->sameZone = 0;
            trace->zoneReached = reached ? 1 : 0;
        }
        if (!reached) return Fail(6);
    }
    // 7. Range.
    const float range = GetSightRange(target);
    if (trace != nullptr) {
        trace->sightRange = range;
        trace->visibility = target->IsUnit() ? static_cast<const CHLOUnit*>(target)->Visibility : 1.0f;
        trace->pointDistance = Vec3Length(Vec3Sub(point, eye));
    }
    if (Vec3LengthSq(Vec3Sub(point, eye)) > range * range) return Fail(7);
    // 8. The view cone. An upright soldier's point lies 100 units above his feet, well below an
    // eye: close up it falls under the vertical field of view (two men face to face would not see
    // each other, and a head turned to the target's face, as the units look at one another, tilts
    // the cone away from it). Such a target also counts as in the cone when his head is in it. A
    // crawling or seated one is looked for at his feet only.
    if (noCone == 0) {
        int inCone = isInViewCone(&eye, &point, &angles, GetFieldOfView(), GetVerticalFieldOfView());
        FVEC3 head;
        if (inCone == 0 && Upright(targetSoldier) &&
            targetSoldier->GetJointPosition(kUnitHeadJoint, &head))
            inCone = isInViewCone(&eye, &head, &angles, GetFieldOfView(), GetVerticalFieldOfView());
        if (trace != nullptr) {
            trace->coneTested = 1;
            trace->inCone = inCone;
            trace->fieldOfView = GetFieldOfView();
            trace->verticalFieldOfView = GetVerticalFieldOfView();
        }
        if (!inCone) return Fail(8);
    }
    // 9. Without the ray.
    if (rayTest == 0) {
        if (trace != nullptr) trace->answer = 1;
        return 1;
    }
    // 10. The ray.
    if (targetSoldier != nullptr) {
        FVEC3 at;
        if (ValidJoint(joint) && targetSoldier->GetJointPosition(joint, &at)) point = at;
        if (targetSoldier->Life <= 0.0f) point.y += 50.0f;
    }
    const bool cached = useCache != 0 && self != nullptr && targetSoldier != nullptr && ValidJoint(joint) &&
                        self->SightCacheBits != nullptr;
    if (cached) {
        const bool sameTarget = self->SightCacheTarget == target && self->SightCacheValid != 0;
        const bool filled = sameTarget && (self->SightCacheFilled & (1u << joint)) != 0;
        const bool eyeStill = !filled || Vec3LengthSq(Vec3Sub(eye, self->SightCacheEyePositions[joint])) <= kCacheEyeReach * kCacheEyeReach;
        if (filled && eyeStill &&
            Vec3LengthSq(Vec3Sub(point, self->SightCacheJointPositions[joint])) <= kCachePointReach * kCachePointReach) {
            ++perception::g_perceptionStats.sightCacheHits;
            const int cachedAnswer = static_cast<int>((*self->SightCacheBits >> joint) & 1u);
            if (trace != nullptr) {
                trace->fromCache = 1;
                trace->answer = cachedAnswer;
                trace->failedStep = cachedAnswer != 0 ? 0 : 10;
            }
            return cachedAnswer;
        }
        ++perception::g_perceptionStats.sightCacheMisses;
        if (!sameTarget || !eyeStill) {
            self->SightCacheValid = 0;
            self->SightCacheFilled = 0;
            *self->SightCacheBits = 0;
        }
    }
    if (g_pEnvironment == nullptr) return Fail(10);
    int visible = 0;
    {
        perception::HiddenFromRays own(Instance);
        perception::HiddenFromRays vehicle(self != nullptr && self->Vehicle != nullptr ? self->Vehicle->Instance : nullptr);
        CEnvInstance* start = ownZone != nullptr ? g_pEnvironment->GetZoneAfterMove(ownZone, here, eye) : nullptr;
        _HITINFO* hit = nullptr;
        ++perception::g_perceptionStats.rays;
        RecordAIRay(start, eye, point, kRayFlags);
        visible = g_pEnvironment->CastRay(start, eye, point, kRayFlags, nullptr, &hit, nullptr);
        const CHLO* owner = hit != nullptr ? (hit->owner != nullptr ? hit->owner
                                                                   : (hit->instance != nullptr ? hit->instance->owner : nullptr))
                                         : nullptr;
        // A cast stopped by the target's own body (its hit boxes) has reached it.
        if (visible == 0 && owner == target) visible = 1;
        if (trace != nullptr) {
            trace->rayCast = 1;
            trace->rayClear = visible;
            trace->hitOwnerId = visible == 0 ? CHLO::IdOf(owner) : -1;
        }
    }
    if (cached) {
        self->SightCacheTarget = target;
        self->SightCacheEyePositions[joint] = eye;
        self->SightCacheJointPositions[joint] = point;
        self->SightCacheFilled |= 1u << joint;
        if (visible != 0)
            *self->SightCacheBits |= 1u << joint;
        else
            *self->SightCacheBits &= ~(1u << joint);
        self->SightCacheValid = 1;
    }
    if (trace != nullptr) {
        trace->answer = visible;
        trace->failedStep = visible != 0 ? 0 : 10;
    }
    return visible;
}
