/*
 * Runs the level's features: objects that can be moved by the dynamics, turned over time, pushed
 * along a straight track and destroyed. The constructor decides whether a feature gets a dynamics
 * body; hits, pushes and blasts act only on those that have one. Process advances a turn begun by
 * RotateTo, while SliceUpdate clears old hit reports and switches off a feature that has left the
 * level. SetTrack has to come before PushAlongTrack, which projects each push on the stored line.
 * Destroy ends a feature's life in play and also after a restore, where the effects are left out.
 */
#include "objects/Feature.h"

#include <cmath>
#include <cstring>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Matrix.h"
#include "Core/MemTrack.h"
#include "ai/DetectionMonitor.h"
#include "dynamics/DynamicDataManager.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/SimpleDynObject.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/SimpleAnim.h"
#include "media/sound/Sound.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "player/LevelEvents.h"
#include "render/DecalManager.h"
#include "shell/Kelm.h"
#include "world/AnimatedInstanceLink.h"
#include "world/BlastManager.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"

namespace hlofeature {

constexpr uint32_t kBlastFlags = 0x25B1A;
constexpr float kBlastRaise = 75.0f;
constexpr float kDebrisSize = 0.4f;
constexpr float kDebrisFactor = 0.5f;
constexpr float kHitShare = 1.0f / 3.0f;
constexpr float kPushShare = 0.1f;
constexpr float kProbeRadius = 100.0f;
constexpr float kTrackRaise = 1.5f;
constexpr uint32_t kSweepMask = 113;
constexpr float kScrapeRange = 400.0f;
constexpr uint32_t kNoStaticHang = INSTF_NOTSOLID | INSTF_CRAWL;
constexpr int32_t kHierarchicalKind = 4;

FQUAT QuaternionOf(const FVEC3& angles)
{
    FQUAT q;
    QuaternionFromAngles(q, angles);
    return q;
}

}  // namespace hlofeature

FVEC3 AnglesFromQuaternion(const FQUAT& q)
{
    // The rotation R that QuaternionFromAngles turns into q is the transpose of FromQuaternion's
    // matrix. Built as Y, then X, then Z: R[1][2] = -sin x, R[0][2] / R[2][2] = tan y and
    // R[1][0] / R[1][1] = tan z.
    _MATRIX m;
    m.FromQuaternion(q);
    // Because of the transpose the indices are swapped: R[1][2], counted from 0, is the member
    // _32, counted from 1.
    const float r12 = m._32, r02 = m._31, r22 = m._33, r10 = m._21, r11 = m._22;
    // Rounding can leave the element just outside -1 to 1, for example at 1.0000001, where asin
    // would return NaN. Clamping gives a clean 90 degrees up or down instead.
    const float sx = r12 < -1.0f ? 1.0f : (r12 > 1.0f ? -1.0f : -r12);
    FVEC3 angles{std::asin(sx) * kRadiansToDegrees, std::atan2(r02, r22) * kRadiansToDegrees,
                 std::atan2(r10, r11) * kRadiansToDegrees};
    angles.x = WrapAngle(angles.x);
    angles.y = WrapAngle(angles.y);
    angles.z = WrapAngle(angles.z);
    return angles;
}

CHLOFeature::CHLOFeature(const _HLODEF& def, const StatHead* stat) : CHLO(def, stat)
{
    if (Instance == nullptr) return;
    const FeatureStat* feature = GetFeatureStat();
    Life = feature != nullptr && feature->objectStat != nullptr ? static_cast<float>(feature->objectStat->life) : 0.0f;
    // Must run before the next test, which depends on HasDynamics.
    InitDynamics();
    // A feature without a body that is neither flagged as not solid nor as crawl space gets the
    // shadow flag and is then handed to its parent again.
    if (HasDynamics == 0 && (Instance->flags & hlofeature::kNoStaticHang) == 0 && Instance->parent != nullptr) {
        Instance->flags |= INSTF_SHADOW;
        Instance->parent->AddChild(Instance);
    }
    // The callback reaches the feature through the instance's owner, see OnInstanceHit.
    Instance->SetDamageCallback(&CHLOFeature::OnInstanceHit);
    Probe.SetCollisionMode(1);
    Probe.flags |= PROBEF_SLIDE;
    // One sphere at the feature's origin serves until SetTrack replaces it with the track's own
    // radius and offset.
    Probe.SetSphere(0, FVEC3{}, hlofeature::kProbeRadius);
    // A start time of -1 means that no turn is running; Process tests only this.
    RotateStartTime = -1;
    RotateEndTime = -1;
    Instance->SetVisible(1, 0);
    Instance->SetCollidable(1, 0);
    GetRotation(&BaseRotation);
}

CHLOFeature::~CHLOFeature()
{
    if (Dynamics == nullptr) return;
    // The manager has to let go of the body before it is deleted, or it would keep a dangling
    // pointer.
    if (g_pDynamicsManager != nullptr) g_pDynamicsManager->RemoveObject(Dynamics);
    MEM_OWNER("Feature", "CHLOFeature::~CHLOFeature");
    delete Dynamics;
    Dynamics = nullptr;
}

const FeatureStat* CHLOFeature::GetFeatureStat() const
{
    return Stat != nullptr && Stat->type == STAT_FEATURE ? static_cast<const FeatureStat*>(Stat) : nullptr;
}

// Gives the feature a body only if its instance carries the physical flag, the managers and a
// world exist, and there is a record under the stat's model name. Returning 0 is the ordinary case
// and leaves Dynamics as it was.
int CHLOFeature::InitDynamics()
{
    // The flag first: most features have no record, and a missing record is reported.
    if (Instance == nullptr || (Instance->flags & kPhysicalFlag) == 0 || Stat == nullptr) return 0;
    if (g_pDynamicDataManager == nullptr || g_pDynamicsManager == nullptr || CDynamicsManager::CurrentWorld() == nullptr)
        return 0;
    const CDynDataRecord* record = g_pDynamicDataManager->GetSimpleData(Stat->modelName);
    if (record == nullptr) return 0;
    MEM_OWNER("Feature", "CHLOFeature::InitDynamics");
    Dynamics = new CSimpleDynObject;
    FVEC3 position, rotation;
    Instance->GetPosition(position);
    Instance->GetRotation(rotation);
    // The body is set up from the instance's present place before the manager receives it, so the
    // manager never holds an unplaced body.
    Dynamics->SetUp(position, rotation, Instance, *record);
    g_pDynamicsManager->AddObject(Dynamics);
    HasDynamics = 1;
    return 1;
}

// ---- Slots ----

void CHLOFeature::Process()
{
    if (RotateStartTime != -1) {
        const int32_t now = static_cast<int32_t>(GameMilliseconds());
        // At the end the exact target is set, so no blending error remains. This branch also
        // catches a duration of 0, which would otherwise divide by zero below.
        if (now >= RotateEndTime) {
            const FVEC3 angles = AnglesFromQuaternion(RotateToAngles);
            SetRotation(&angles);
            RotateStartTime = -1;
        } else {
            // A turn from 1000 to 3000 ms gives t = 0.25 at 1500. Blending quaternions rather than
            // the three angles avoids a jump where an angle wraps round.
            const float t = static_cast<float>(now - RotateStartTime) / static_cast<float>(RotateEndTime - RotateStartTime);
            FQUAT blend;
            QuaternionSlerp(RotateFrom, RotateToAngles, t, blend);
            const FVEC3 angles = AnglesFromQuaternion(blend);
            SetRotation(&angles);
        }
    }
    if (Instance != nullptr && Instance->object != nullptr && Instance->object->objectType == hlofeature::kHierarchicalKind)
        AnimatedInstanceLink().Animate(Instance);
}

void CHLOFeature::Activate(int on)
{
    const int active = (Flags & HLOF_ACTIVE) != 0 ? 1 : 0;
    // Acts only on a real change, so repeated calls do not report to the detection monitor again.
    if (active == (on != 0 ? 1 : 0)) return;
    DetectionMonitorOnActivate(this, on);
    CHLO::Activate(on);
    if (Dynamics != nullptr) {
        const int enabled = (Dynamics->GetFlags() & CDynObject::kFlagEnabled) != 0 ? 1 : 0;
        // The body follows the feature's state, but is left alone if it already has it, as after
        // Destroy, which disables it first.
        if (enabled != (on != 0 ? 1 : 0)) Dynamics->Enable(on);
    }
}

// A third of the amount becomes the force, so 30 pushes with 10. Life is not touched here.
void CHLOFeature::Hit(const FVEC3* direction, float amount, CHLO* /*attacker*/)
{
    if (Dynamics == nullptr || direction == nullptr) return;
    Dynamics->ApplyForce(*direction, amount * hlofeature::kHitShare, nullptr);
}

// Pushes away from the given point with a tenth of the amount.
void CHLOFeature::Push(const FVEC3* from, float amount)
{
    if (Dynamics == nullptr || from == nullptr) return;
    FVEC3 position;
    GetPosition(&position);
    const FVEC3 d = Vec3Sub(position, *from);
    // At the very same point there is no direction, and normalizing a zero vector would divide by
    // zero.
    if (Vec3LengthSq(d) == 0.0f) return;
    Dynamics->ApplyForce(Vec3Normalize(d), amount * hlofeature::kPushShare, nullptr);
}

// The cast relies on the owner being a CHLOFeature, which is why the constructor installs this
// function only on a feature's own instance. The hit is just noted, and no life is lost.
int CHLOFeature::OnInstanceHit(CEnvInstance* instance, float value, CEnvInstance* other)
{
    if (instance == nullptr || instance->owner == nullptr) return 0;
    CHLOFeature* feature = static_cast<CHLOFeature*>(instance->owner);
    feature->LastHitBy = other != nullptr ? other->owner : nullptr;
    feature->LastHitValue = value;
    return 1;
}

void CHLOFeature::SliceUpdate()
{
    if ((Flags & HLOF_ACTIVE) == 0) return;
    // A noted hit can be read until the next slice of an active feature. An inactive one returns
    // above and keeps its note.
    if (LastHitValue != 0.0f) {
        LastHitValue = 0.0f;
        LastHitBy = nullptr;
    }
    if (Dynamics != nullptr && g_pBlastManager != nullptr) g_pBlastManager->DamageUnit(this, nullptr);
    if (IsOutsideLevel()) {
        FVEC3 p;
        GetPosition(&p);
        DebugMessage("feature %d: outside the world's bounds at %.0f %.0f %.0f; switched off", ID, p.x, p.y, p.z);
        Activate(0);
    }
}

// ---- Turning and pushing ----

void CHLOFeature::RotateTo(const FVEC3* angles, int duration)
{
    if (angles == nullptr) return;
    FVEC3 current;
    GetRotation(&current);
    // Starts from the rotation of this moment, so a call during a running turn carries on from
    // there without a jump.
    RotateFrom = hlofeature::QuaternionOf(current);
    RotateToAngles = hlofeature::QuaternionOf(*angles);
    RotateStartTime = static_cast<int32_t>(GameMilliseconds());
    RotateEndTime = RotateStartTime + duration;
}

void CHLOFeature::SetPartKey(int part, float value)
{
    if (Instance == nullptr || (Instance->stateFlags & INSTS_ANIMATED) == 0) return;
    CAnimInstance* animated = static_cast<CAnimInstance*>(Instance);
    animated->CreateSimpleAnim();
    if (animated->simpleAnim == nullptr) return;
    // The value becomes the part's y angle, and the other two are set to 0.
    animated->simpleAnim->SetAngles(part, FVEC3{0.0f, value, 0.0f});
    ++AnimKeyCount;
}

// Stores the line and its heading, measured from +z towards +x, so that (sin, cos) of TrackAngle
// points from start to end. The feature is then placed at the start if atStart is 1, otherwise at
// the end.
void CHLOFeature::SetTrack(const FVEC3* end, const FVEC3* start, float radius, int atStart)
{
    if (end == nullptr || start == nullptr) return;
    TrackStart = *start;
    TrackEnd = *end;
    const FVEC3 d = Vec3Sub(*end, *start);
    // The straight cases are settled first, which keeps the division below away from a zero z.
    if (d.x == 0.0f) {
        TrackAngle = d.z < 0.0f ? kPi : 0.0f;
    } else if (d.z == 0.0f) {
        TrackAngle = d.x < 0.0f ? 1.5f * kPi : 0.5f * kPi;
    } else {
        TrackAngle = std::atan(d.x / d.z);
        // atan covers only half the circle, so headings towards -z need half a turn more. For d =
        // (100, 0, -100) it gives -45 degrees, corrected to 135.
        if (d.z < 0.0f) TrackAngle += kPi;
    }
    TrackLength = Vec3Length(d);
    // The centre lies 1.5 radii up, so the sphere's underside is half a radius above the feature's
    // origin: a radius of 40 puts the centre at 60 and the underside at 20.
    Probe.SetSphere(0, FVEC3{0.0f, radius * hlofeature::kTrackRaise, 0.0f}, radius);
    if (Instance != nullptr) Instance->SetPosition(atStart == 1 ? *start : *end, 1);
}

// Projects the push on the track, sweeps the probe sphere that far through the world, and puts the
// feature where the sphere stopped, held between the two ends. Returns 1 if the place changed.
// Without a pusher the push is taken along the world axes.
int CHLOFeature::PushAlongTrack(CHLO* pusher, float along, float side)
{
    if (Instance == nullptr || g_pEnvironment == nullptr) return 0;
    // The push in the world by the pusher's facing, then only its part along the track.
    FVEC3 facing;
    if (pusher != nullptr) {
        pusher->GetRotation(&facing);
    }
    const float yaw = pusher != nullptr ? facing.y * kDegreesToRadians : 0.0f;
    const FVEC3 forward{std::sin(yaw), 0.0f, std::cos(yaw)};
    const FVEC3 right{std::cos(yaw), 0.0f, -std::sin(yaw)};
    const FVEC3 push = Vec3Add(Vec3Scale(forward, along), Vec3Scale(right, side));
    const FVEC3 track{std::sin(TrackAngle), 0.0f, std::cos(TrackAngle)};
    // Only the part along the track counts. A push of (10, 0, 0) on a track at 45 degrees has a
    // dot product of 7.07 and gives a motion of (5, 0, 5); at right angles to the track nothing is
    // left.
    const FVEC3 motion = Vec3Scale(track, Vec3Dot(push, track));

    FVEC3 position;
    GetPosition(&position);
    const CMovementProbe::Sphere& probe = Probe.spheres[0];
    BSPHERE sphere{Vec3Add(position, probe.offset), probe.radius};
    // The feature must not collide with itself during the sweep. Its collision state and the
    // environment's mask are both put back afterwards, in reverse order; an early return between
    // these steps would leave them changed.
    const int collidable = Instance->SetCollidable(0, 1);
    const uint32_t mask = g_pEnvironment->GetCollisionMask();
    g_pEnvironment->SetCollisionMask(hlofeature::kSweepMask);
    g_pEnvironment->MoveSphere(ParentInstance, sphere, motion, 0, Probe.queryFlags, nullptr);
    g_pEnvironment->SetCollisionMask(mask);
    Instance->SetCollidable(collidable, 1);

    const FVEC3 reached = Vec3Sub(sphere.centre, probe.offset);
    // The sphere may have slid off the line, so its stop is projected back on the track and
    // clamped: on a length of 300 a value of 320 becomes 300 and -5 becomes 0.
    float s = Vec3Dot(Vec3Sub(reached, TrackStart), track);
    s = s > TrackLength ? TrackLength : (s < 0.0f ? 0.0f : s);
    const FVEC3 onTrack = Vec3Add(TrackStart, Vec3Scale(track, s));
    const bool moved = onTrack.x != position.x || onTrack.y != position.y || onTrack.z != position.z;
    if (g_pSoundManager != nullptr) {
        // The scraping starts only if its emitter is not already sounding, so steady pushing does
        // not pile up sounds. The first push that moves nothing releases it.
        if (moved && g_pSoundManager->FindEmitter(ScrapeEmitter) == nullptr) {
            ScrapeEmitter = g_pSoundManager->StartEmitter(ScrapeBank, ScrapeSound, &onTrack, hlofeature::kScrapeRange);
        } else if (!moved && ScrapeEmitter != 0) {
            g_pSoundManager->ReleaseEmitter(&ScrapeEmitter);
        }
    }
    Instance->SetPosition(onTrack, 1);
    return moved ? 1 : 0;
}

// ---- Destruction ----

void CHLOFeature::Destroy(CHLO* attacker, float damage, int a, int restoring)
{
    if (Life > 0.0f) {
        Life -= damage;
        if (Life > 0.0f) return;
    }
    Life = 0.0f;
    if (g_pSoundManager != nullptr) g_pSoundManager->StopSound(SoundKey);
    if (Dynamics != nullptr && (Dynamics->GetFlags() & CDynObject::kFlagEnabled) != 0) {
        Dynamics->Enable(0);
        if (g_pDynamicsManager != nullptr) g_pDynamicsManager->RemoveObject(Dynamics);
    }
    const FeatureStat* feature = GetFeatureStat();
    if (attacker != nullptr && attacker->Type == HLOT_SOLDIER && attacker->IsPlayerSide() && feature != nullptr)
        CHLOGrunt::AddExperience(attacker, feature->killValue);

    // Blast, debris, loose pieces and the hiding of decals belong to the moment of destruction, so
    // a restored feature skips them.
    if (restoring == 0) {
        FVEC3 position;
        GetPosition(&position);
        const ObjectStat* object = feature != nullptr ? feature->objectStat : nullptr;
        int blast = 0;
        // A blast needs damage and a radius that is not negative. A radius of 500 gives debris a
        // size of 200, and the blast itself is placed 75 above the feature.
        if (object != nullptr && object->blastRadius >= 0.0f && object->blastDamage != 0) {
            SpawnBlastDebris(position, object->blastRadius * hlofeature::kDebrisSize, hlofeature::kDebrisFactor);
            FVEC3 at = position;
            at.y += hlofeature::kBlastRaise;
            if (g_pBlastManager != nullptr) {
                g_pBlastManager->AddBlast(at, ParentInstance, object->blastRadius, object->blastDamage, this, 0,
                                          hlofeature::kBlastFlags, this, 0.0f, 0.0f, nullptr);
            }
            blast = 1;
        }
        // After a blast the pieces always get 1 here, whatever the caller passed in a.
        DetachPieces(feature != nullptr ? feature->column7 : 0, blast != 0 ? 1 : a, 1.0f, 0);
        if (g_pDecalManager != nullptr && Instance != nullptr) g_pDecalManager->HideDecalsOf(Instance);
    }
    // A feature marked to be kept stays active with Life 0, and the level is told of the
    // destruction either way.
    if (KeepWhenDestroyed == 0) Activate(0);
    if (g_pHLOManager != nullptr) g_pHLOManager->MarkAllShapesChanged();
    TellLevel(EvFeatureDestroyed::code, {ID, IdOf(attacker)});
}

void CHLOFeature::Kill()
{
    Activate(0);
}

// ---- Save section ----

bool CHLOFeature::SaveKind(const CHLO* hlo, ByteWriter& out)
{
    const CHLOFeature* feature = static_cast<const CHLOFeature*>(hlo);
    out.F32(feature->Life);
    FVEC3 linear, angular;
    plat::PhysQuat q{};
    int32_t awake = 0;
    if (feature->Dynamics != nullptr) {
        feature->Dynamics->GetVelocityState(linear, angular);
        q = feature->Dynamics->GetOrientation();
        awake = feature->Dynamics->IsAwake();
    }
    // Without a body the same ten values are written as zeros, so the section has one length for
    // all features. The quaternion goes out with w first, and RestoreKind depends on this order.
    for (float v : {linear.x, linear.y, linear.z, angular.x, angular.y, angular.z, q.w, q.x, q.y, q.z}) out.F32(v);
    out.I32(awake);
    return out.Ok();
}

void CHLOFeature::RestoreKind(CHLO* hlo, ByteReader& in)
{
    CHLOFeature* feature = static_cast<CHLOFeature*>(hlo);
    feature->Life = in.F32();
    float v[10];
    // v[0] to v[2] hold the linear velocity, v[3] to v[5] the angular one and v[6] to v[9] the
    // orientation. They are read even without a body, to keep the reader in step.
    for (float& value : v) value = in.F32();
    const int32_t awake = in.I32();
    if (!in.Ok()) return;
    if (feature->Dynamics != nullptr && feature->Instance != nullptr) {
        CSimpleDynObject& body = *feature->Dynamics;
        // The body takes the instance's restored place; the instance keeps that place exactly and
        // is turned as the body lies (its saved angles hold no roll, and a body asleep would not
        // turn it again).
        FVEC3 position;
        feature->Instance->GetPosition(position);
        body.SetOrientation(plat::PhysQuat{v[6], v[7], v[8], v[9]});
        body.SetVelocityState(FVEC3{v[0], v[1], v[2]}, FVEC3{v[3], v[4], v[5]}, position);
        if (plat::PhysBody* kitBody = body.GetBody()) {
            if (awake != 0) plat::PhysBodyEnable(kitBody); else plat::PhysBodyDisable(kitBody);
        }
        body.PoseInstanceAt(position);
    }
    // Comes last, after the body has its state, because Destroy disables the body and takes it out
    // of the manager.
    if (feature->Life <= 0.0f) feature->Destroy(nullptr, 0.0f, 0, 1);
}

const HLOKindEntry& CHLOFeature::KindEntry()
{
    // The twelve entries follow the order in which SaveKind writes: life, ten body values, awake.
    // The count is computed from the array, so it follows when an entry is added.
    static const HLOSaveField fields[] = {
        {"Life", 'f'},         {"LinearX", 'f'},      {"LinearY", 'f'},      {"LinearZ", 'f'},
        {"AngularX", 'f'},     {"AngularY", 'f'},     {"AngularZ", 'f'},     {"OrientationW", 'f'},
        {"OrientationX", 'f'}, {"OrientationY", 'f'}, {"OrientationZ", 'f'}, {"Awake", 'i'}};
    static const HLOKindEntry entry{
        "CHLOFeature", [](const _HLODEF& def, const StatHead* stat) -> CHLO* { return new CHLOFeature(def, stat); },
        &CHLOFeature::SaveKind, &CHLOFeature::RestoreKind, nullptr, nullptr, fields,
        static_cast<int32_t>(sizeof fields / sizeof fields[0])};
    return entry;
}
