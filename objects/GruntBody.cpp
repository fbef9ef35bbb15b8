// The soldier's body in the world besides moving: footstep sounds, noises, dust, footprints and
// trace marks from the animation's foot events; peeking round a corner; sounds with a noise; idle
// fidgets; and the dead body's rag doll handed back to the animation and cleared out of view.
#include <cfloat>
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "Core/RandomTables.h"
#include "Core/ServiceTrace.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/RagDollDynObject.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimPRS.h"
#include "media/sound/Sound.h"
#include "objects/GruntMoveStep.h"
#include "objects/HLOGrunt.h"
#include "player/ControlAxes.h"
#include "objects/TraceMarks.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/SpawnZones.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "shell/LevelEnvironment.h"
#include "world/Particle.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/NoiseEventManager.h"
#include "world/ParticleManager.h"

namespace gruntbody {

constexpr float kFootstepReach = 2000.0f;
constexpr float kEffectsReach = 1000.0f;
constexpr uint32_t kSurfaceFootprint = 0x10;
constexpr uint32_t kSurfaceDust = 0x4000;
constexpr uint32_t kSurfaceBlood = 0x800;
constexpr uint32_t kSurfaceThirdTrace = 0x1000;
constexpr uint32_t kDustParticle = 22;
// The n-th dust particle of a step lives n seconds; the kind's spin is slowed to 0.8 of itself
// (its rate is per second here: the factor of 1000 goes with milliseconds).
constexpr uint32_t kDustLifeStepMs = 1000;
constexpr float kDustSpinScale = 0.8f;
// A footprint: 60 long (the mark's square page holds a print 28 wide), pressed straight down from
// a box centred on the foot joint lowered to the sole, turned with the soldier's yaw.
constexpr float kFootprintLength = 60.0f;
constexpr float kFootprintOffset = 12.0f;
constexpr float kFootprintDepth = 40.0f;
// The shared decal pages of the level start: the left and the right foot's print.
constexpr int kLeftPrintPage = 1;
constexpr int kRightPrintPage = 2;
constexpr int32_t kPeekJoint = 21;
constexpr float kPeekReach = 50.0f;
constexpr uint32_t kPeekMask = 2048;
constexpr uint32_t kRestOffScreen = 12000;
constexpr uint32_t kRestOnScreen = 8000;
constexpr uint32_t kRemoveAfter = 5000;

// The footstep row of a movement mode: the surface's event word, the sound's range and the
// noise's radius (0: none).
struct FootstepRow {
    int word;
    float range;
    float noise;
};
constexpr FootstepRow kFootsteps[] = {{1, 100.0f, 0.0f}, {2, 100.0f, 0.0f}, {3, 400.0f, 300.0f}, {4, 680.0f, 500.0f}};

_SURFACEPROP* Surface(int32_t id)
{
    CSurfaceManager* manager = GetSurfaceManager();
    return manager != nullptr && id >= 0 ? manager->GetSurface(static_cast<uint32_t>(id)) : nullptr;
}

// The print of one foot pressed onto the ground under it: the box looks straight down, rolled by
// the soldier's yaw so that the print points where he faces.
void PressFootprint(CEnvInstance* ground, const FVEC3& foot, float yaw, bool left)
{
    if (g_pEnvironment == nullptr || ground == nullptr) return;
    CTexturePage* page = g_levelEnvironmentModels.decalTextures[left ? kLeftPrintPage : kRightPrintPage];
    if (page == nullptr) return;
    CEnvironment::DecalDescription decal;
    decal.texture = page;
    decal.target = ground;
    decal.size = kFootprintLength * 0.5f;
    decal.position = FVEC3{foot.x, foot.y - kFootprintOffset + kFootprintDepth * 0.5f, foot.z};
    decal.direction = FVEC3{0.0f, -1.0f, 0.0f};
    decal.depth = kFootprintDepth;
    decal.roll = yaw;
    if (g_pEnvironment->AddDecal(decal) > 0) ++g_footsteps.printsPressed;
}

}  // namespace gruntbody

FootstepLog g_footsteps;

_SURFACEPROP* CHLOGrunt::GroundSurface() const
{
    if (Probe.groundSurface != nullptr) return Probe.groundSurface;
    return Probe.GetGroundSurface();
}

void CHLOGrunt::OnAnimEvent(AnimEvent* event)
{
    if (event == nullptr || event->type != 1) return;
    FootstepEffects(*event);
    FootstepSound();
    if (event->position.x < 0.0f) FootstepTrace();
}

bool CHLOGrunt::MakesFootsteps() const
{
    if (LocalPlayerOf(this) >= 0) return true;
    return IsOtherSide() && NearestEnemyDistance < gruntbody::kFootstepReach;
}

void CHLOGrunt::FootstepSound()
{
    using namespace gruntbody;
    if (!MakesFootsteps() || Sneaking != 0) return;
    const _SURFACEPROP* surface = GroundSurface();
    if (surface == nullptr || MoveMode < MOVE_CRAWL || MoveMode > MOVE_RUN) return;
    const FootstepRow& row = kFootsteps[MoveMode];
    FVEC3 here;
    GetPosition(&here);
    const int32_t eventId = static_cast<int32_t>(surface->words[row.word]);
    g_footsteps.Add(FootstepLog::Step{ID, eventId, row.range, row.noise, MoveMode == MOVE_RUN ? 1000u : 500u});
    if (g_pSoundManager != nullptr && CameraDistance < kFootstepReach && surface->words[row.word] != 0xFFFFFFFFu)
        g_pSoundManager->PlaySound3D(static_cast<CSoundBank*>(surface->soundBankHandle), eventId, &here, row.range, 0, 7);
    if (row.noise > 0.0f) {
        NoiseEventRequest noise;
        noise.x = here.x;
        noise.y = here.y;
        noise.z = here.z;
        noise.duration = MoveMode == MOVE_RUN ? 1000 : 500;
        noise.radius = row.noise;
        noise.source = this;
        MakeNoise(noise);
    }
}

void CHLOGrunt::FootstepEffects(const AnimEvent& event)
{
    using namespace gruntbody;
    if (!MakesFootsteps()) return;
    const _SURFACEPROP* surface = GroundSurface();
    if (surface == nullptr) return;
    if (!IsPlayerSide() && CameraDistance > kEffectsReach) return;
    const int32_t joint = event.position.x < 0.0f ? 1 : 2;
    FVEC3 foot;
    if (!GetJointPosition(joint, &foot)) GetPosition(&foot);
    if ((surface->flags & kSurfaceDust) != 0) {
        const int count = 2 + RandIntBelow(3);
        g_footsteps.dust += count;
        for (int n = 1; n <= count && g_pParticleManager != nullptr; ++n) {
            CParticle* dust = g_pParticleManager->AddParticle(FVEC3{foot.x, foot.y + 10.0f, foot.z}, kDustParticle);
            if (dust == nullptr) break;
            dust->SetLifetime(static_cast<uint32_t>(n) * kDustLifeStepMs);
            dust->spin *= kDustSpinScale;
        }
    }
    if ((surface->flags & kSurfaceFootprint) != 0) {
        ++g_footsteps.footprints;
        FVEC3 rotation;
        GetRotation(&rotation);
        CEnvInstance* ground = Probe.groundInstance != nullptr ? Probe.groundInstance : Probe.zone;
        PressFootprint(ground, foot, rotation.y, joint == 1);
    }
}

void CHLOGrunt::FootstepTrace()
{
    using namespace gruntbody;
    if (!IsPlayerSide()) return;
    // The last surface the probe touched; its entry is the ground element a print records.
    const CMovementProbe::Contacts& contacts = Probe.contacts;
    if (contacts.count <= 0 || contacts.count > CMovementProbe::kMaxContacts) return;
    const int32_t element = contacts.surfaces[contacts.count - 1];
    const _SURFACEPROP* surface = Surface(element);
    if (surface == nullptr) return;
    if (Probe.onGround != 0) {
        if ((surface->flags & kSurfaceBlood) != 0 && InjuryLevel >= 2) {
            // The log names each blood mark, which the dogs' scent lines refer to by index.
            const TraceMark* mark = AddTraceMark(g_pTraceMarks, this, static_cast<uint32_t>(element), TRACE_BLOOD, 60000);
            if (mark != nullptr && g_pTraceMarks != nullptr)
                EventLogLine("trace", "blood of %d: mark %d at %.0f %.0f", static_cast<int>(ID),
                             static_cast<int>(mark - g_pTraceMarks->marks), mark->Position.x, mark->Position.z);
        } else if ((surface->flags & kSurfaceFootprint) != 0) {
            AddTraceMark(g_pTraceMarks, this, static_cast<uint32_t>(element), TRACE_FOOTPRINT, 30000);
        }
    }
    if ((surface->flags & kSurfaceThirdTrace) != 0) AddTraceMark(g_pTraceMarks, this, 0, TRACE_SURFACE, 60000);
}

int CHLOGrunt::CanPeek(int32_t direction)
{
    using namespace gruntbody;
    // Left, right and back of the head, or a fixed answer.
    float side = 0.0f, back = 0.0f;
    switch (direction) {
    case 2: return 1;
    case 16: side = -kPeekReach; break;
    case 8: side = kPeekReach; break;
    case 4: back = -kPeekReach; break;
    default: return 0;
    }
    FVEC3 head;
    if (!GetJointPosition(kPeekJoint, &head)) {
        GetPosition(&head);
        head.y += 150.0f;
    }
    FVEC3 rotation;
    GetRotation(&rotation);
    const float a = rotation.y * kDegreesToRadians;
    const FVEC3 f{std::sin(a), 0.0f, std::cos(a)};
    const FVEC3 r{f.z, 0.0f, -f.x};
    const FVEC3 to = Vec3Add(head, Vec3Add(Vec3Scale(r, side), Vec3Scale(f, back)));
    if (g_pEnvironment == nullptr) return 1;
    _HITINFO hit;
    const int own = Instance != nullptr ? Instance->SetCollidable(0, 1) : 1;
    const int blocked = g_pEnvironment->CastRayThroughZones(ParentInstance, head, to, hit, kPeekMask, nullptr);
    if (Instance != nullptr) Instance->SetCollidable(own, 1);
    return blocked != 0 ? 0 : 1;
}

void CHLOGrunt::PlaySoundWithNoise(int32_t event, int withNoise)
{
    FVEC3 here;
    GetPosition(&here);
    if (g_pSoundManager != nullptr) g_pSoundManager->PlaySound3D(SoundBank, event, &here, 1000.0f, SoundKey, 7);
    if (withNoise == 0) return;
    NoiseEventRequest noise;
    noise.x = here.x;
    noise.y = here.y;
    noise.z = here.z;
    noise.duration = 1500;
    noise.radius = 1500.0f;
    noise.source = this;
    MakeNoise(noise);
}

// ---- Idle fidgets ----

int32_t FidgetAction(int32_t stance, int32_t draw)
{
    if (stance == 1) {
        static const int32_t rows[16] = {270, 271, 272, 273, 270, 271, 272, 273, 278, 270, 271, 272, 273, 278, 278, 278};
        return rows[draw & 15];
    }
    static const int32_t rows[16] = {270, 271, 272, 273, 271, 272, 273, 277, 278, 279, 280, 281, 282, 283, 284, 285};
    return rows[draw & 15];
}

int CHLOGrunt::IdleFidgetDue()
{
    const uint32_t now = GameMilliseconds();
    auto rearm = [this, now]() { FidgetTime = now + 5000 + static_cast<uint32_t>(RandIntRange(1, 5)) * 1000; };
    if (IsInState(17) != 0 || (UnitStateFlags & UNITF_SOLDIERMADE) == 0) return 0;
    if (IsPlayerSide()) {
        if (!((MovementState == 1 || MovementState == 3) && PostureClass == 0)) {
            rearm();
            return 0;
        }
        if (g_localPlayers[0].controlledUnit == this &&
            (g_localPlayers[0].camera == nullptr || g_localPlayers[0].camera->mode != 1))
            return 0;
    } else {
        if (IsInState(0) == 0 || Alertness == SLEEPING || Alertness == ALARMED) return 0;
        if (!(Action == HOLD_POSITION || now > ActionTime + 1000)) return 0;
    }
    if (Sneaking != 0 || now < FidgetTime) return 0;
    rearm();
    return 1;
}

void CHLOGrunt::PlayIdleFidget()
{
    if (!IsOtherSide() || (GruntFlags2 & GRUNTF2_FIDGETS) == 0 || Vehicle != nullptr || !IdleFidgetDue()) return;
    const int32_t uniform = GetUniformClass(this);
    if (uniform < 1 || uniform > 8) return;
    if (WeaponStance >= 2 && WeaponStance <= 4) {
        RequestAction(RandIntBelow(2) == 0 ? 286 : 287);
        return;
    }
    RequestAction(FidgetAction(WeaponStance, RandIntBelow(16)));
}

// ---- The dead body ----

int CHLOGrunt::CanRagDollRest()
{
    using namespace gruntbody;
    if ((GruntFlags & GRUNTF_KNOCKEDDOWN) != 0 || HeldProp == nullptr) return 0;
    const uint32_t since = GameMilliseconds() - DeathTime;
    if (HeldProp->IsAtRest() == 0) return 0;
    return FramesSinceDrawn() >= 2 ? (since > kRestOffScreen ? 1 : 0) : (since > kRestOnScreen ? 1 : 0);
}

void CHLOGrunt::EndRagDollInPlace()
{
    if (HeldProp == nullptr) return;
    Flags |= HLOF_MOVED;
    FVEC3 point;
    GetPosition(&point);
    HeldProp->Release(point);
    if (g_pDynamicsManager != nullptr && HeldPropId >= 0) g_pDynamicsManager->ReleaseRagDoll(HeldPropId);
    HeldProp = nullptr;
    HeldPropId = -1;
    GruntFlags &= ~GRUNTF_KNOCKEDDOWN;
    if (Instance != nullptr) Instance->SetPosition(point, 1);
}

void CHLOGrunt::TakeOverRagDollPose() { TakeOverRagDollPose(1, 0); }

void CHLOGrunt::TakeOverRagDollPose(int keep, int lod)
{
    if (HeldProp == nullptr) return;
    if (Life <= 0.0f) Flags |= HLOF_MOVED;
    GruntFlags2 |= GRUNTF2_POSETAKEN;
    // Where the rag doll lies: its root over the ground; the hand-back finds the floor there.
    FVEC3 point;
    GetPosition(&point);
    FVEC3 root;
    HeldProp->GetRootPositionXZ(root);
    point.x = root.x;
    point.z = root.z;
    HeldProp->HandBack(point, keep, 1);
    if (g_pDynamicsManager != nullptr && HeldPropId >= 0) g_pDynamicsManager->ReleaseRagDoll(HeldPropId);
    HeldProp = nullptr;
    HeldPropId = -1;
    GruntFlags &= ~GRUNTF_KNOCKEDDOWN;
    GruntFlags2 &= ~GRUNTF2_RAGDOLL;
    if (Instance != nullptr) Instance->SetPosition(point, 1);
    // The probe starts again standing there: nothing of the rag doll's time carries over.
    Probe.position = point;
    Probe.pendingOffset = FVEC3{};
    Probe.ClearVelocity();
    Probe.verticalSpeed = 0.0f;
    Probe.fallHeight = 0.0f;
    Probe.onGround = 1;
    RefreshGround(0.0f);
    if (lod != 0) {
        if (CAnimInstance* anim = GetAnimInstance()) anim->SetLodSwitching(1);
    }
}

void CHLOGrunt::RemoveDeadOutOfView()
{
    using namespace gruntbody;
    if ((GruntFlags & GRUNTF_DRAGGING) != 0) return;
    const uint32_t now = GameMilliseconds();
    if (Life == 0.0f) {
        if (KeepBody != 0 || (Flags & HLOF_ACTIVE) == 0) return;
        if (now <= DeathTime + kRemoveAfter || now <= GetLastDrawTime() + kRemoveAfter) return;
        if (FramesSinceDrawn() < 3) return;
        if (HeldProp != nullptr) TakeOverRagDollPose(1, 0);
        Activate(0);
        spawnzones::SpawnSetUnitActive(ID, 0);
        return;
    }
    if (InjuryLevel == 4 && HeldProp != nullptr && FramesSinceDrawn() > 2) TakeOverRagDollPose(1, 0);
}
