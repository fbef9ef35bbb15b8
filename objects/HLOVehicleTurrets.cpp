// The vehicle's guns: each weapon's yaw and pitch limits, the wanted angles an aim sets, the
// turret controller that turns the nodes towards them each frame with its traverse sound, the
// seat and weapon numbering, and the airplane's paired guns on their timer.
#include <algorithm>
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "Core/DebugMessage.h"
#include "media/anim/AnimInstance.h"
#include "media/sound/Sound.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/Stats.h"
#include "player/LocalPlayer.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Particle.h"
#include "world/ParticleManager.h"
#include "world/Projectile.h"
#include "world/ProjectileManager.h"
#include "world/Trail.h"

namespace hlovehicleturrets {

constexpr int kTankTurretLoop = 1733;
constexpr int kAAGunTurretLoop = 3774;
constexpr float kTurretLoopRange = 400.0f;
// The airplane guns' tracer rounds: their speed, time in the air and trail width, and the
// particle kind of their muzzle flash.
constexpr float kAirplaneRoundSpeed = 10000.0f;
constexpr uint32_t kAirplaneRoundMs = 1000;
constexpr float kAirplaneTrailWidth = 3.0f;
constexpr uint32_t kMuzzleParticleKind = 15;
// Each round's two muzzle lights and its flash.
constexpr float kAirplaneMuzzleLightRange = 500.0f;
constexpr float kAirplaneGlowLightRange = 200.0f;
constexpr float kAirplaneFlashSize = 250.0f;
constexpr uint32_t kAirplaneFlashMs = 100;

// A turret node turned by its yaw (x) and pitch (z).
void PoseTurretNode(CNodeOverride& entry, const FVEC3& angles)
{
    entry.matrix.Identity();
    entry.matrix.RotateX(-angles.x);
    entry.matrix.RotateY(angles.z);
}

void HandTurretNodes(CEnvInstance* instance, CNodeOverrideList* nodes)
{
    if (instance == nullptr || (instance->stateFlags & INSTS_ANIMATED) == 0) return;
    auto* anim = static_cast<CAnimInstance*>(instance);
    anim->SetOverrideMatrices(nodes);
    anim->Invalidate();
}

}  // namespace hlovehicleturrets

using namespace hlovehicleturrets;

int CHLOVehicle::GetTurretLimits(int32_t i, float out[4]) const
{
    const BaseVehicleStat* base = GetBaseStat();
    if (base == nullptr || out == nullptr) return 0;
    const bool first = i == 0;
    const int32_t arc = first ? base->yawArc0 : base->yawArc1;
    const int16_t* pitch = first ? base->pitchLimits0 : base->pitchLimits1;
    out[0] = static_cast<float>(-pitch[1]);
    out[1] = static_cast<float>(-pitch[0]);
    out[2] = static_cast<float>(-(arc / 2));
    out[3] = static_cast<float>(arc / 2);
    return arc == 360 ? 1 : 0;
}

void CHLOVehicle::SetWeaponAim(int32_t i, const FVEC3& angles, CHLO* /*target*/, float range)
{
    if (i < 0 || 2 * i + 1 >= CNodeOverrideList::kMaxEntries) return;
    AimRange = range;
    float limits[4] = {};
    const int free = GetTurretLimits(i, limits);
    float yaw = angles.x;
    float pitch = angles.z;
    if (!std::isfinite(yaw) || !std::isfinite(pitch)) return;
    if (free != 0) {
        yaw = std::fmod(yaw, 360.0f);  // the same as subtracting or adding 360 until inside (-360, 360)
    } else {
        yaw = std::clamp(yaw, limits[2], limits[3]);
    }
    if (pitch > limits[0]) pitch = limits[0];
    if (pitch < limits[1]) pitch = limits[1];
    TurretTargets[2 * i] = FVEC3{yaw, 0.0f, 0.0f};
    TurretTargets[2 * i + 1] = FVEC3{0.0f, 0.0f, pitch};
}

int CHLOVehicle::GetTurretAngles(int32_t i, FVEC3* out) const
{
    if (out == nullptr || i < 0 || 2 * i + 1 >= CNodeOverrideList::kMaxEntries) return 0;
    *out = FVEC3{TurretAngles[2 * i].x, 0.0f, TurretAngles[2 * i + 1].z};
    return 1;
}

int32_t CHLOVehicle::SeatToWeaponIndex(int32_t seat) const { return IsUnmanned() ? seat : seat - 1; }

int32_t CHLOVehicle::GetGunForRole(int32_t seat, float* yaw) const
{
    if (yaw != nullptr) *yaw = 0.0f;
    if (RoleOfSeat(seat) != kCrewRoleGunner) return -1;
    const int32_t gun = SeatToWeaponIndex(seat);
    FVEC3 angles;
    if (!GetTurretAngles(gun, &angles)) return -1;
    if (yaw != nullptr) *yaw = angles.x;
    return gun;
}

int CHLOVehicle::GetWeaponSightPoint(int32_t i, FVEC3* out) const
{
    if (out == nullptr) return 0;
    if (GetMountPoint(GetWeapon(i), 0, out) != nullptr) return 1;
    // The gun's own position lies inside the vehicle's body: the head view's camera, swept as a
    // sphere toward it, would stop against the body's side and show nothing but the gun.
    if (Instance == nullptr || Instance->object == nullptr) {
        GetPosition(out);
        return 1;
    }
    Instance->worldMatrix.TransformPoint(FVEC3{0.0f, Instance->object->GetBounds().maximum.y, 0.0f}, *out);
    return 1;
}
int32_t CHLOVehicle::WeaponToSeatIndex(int32_t i) const { return IsUnmanned() ? i : i + 1; }

int CHLOVehicle::IsTurretAtLimit(int32_t i) const
{
    if (i < 0 || 2 * i + 1 >= CNodeOverrideList::kMaxEntries) return 0;
    float limits[4] = {};
    const int free = GetTurretLimits(i, limits);
    const float yaw = TurretAngles[2 * i].x;
    const float pitch = TurretAngles[2 * i + 1].z;
    if (free == 0 && (yaw < limits[2] + 1.0f || yaw > limits[3] - 1.0f)) return 1;
    return pitch > limits[0] - 1.0f || pitch < limits[1] + 1.0f ? 1 : 0;
}

CHLOUnit* CHLOVehicle::GetGunner(int32_t w) const
{
    if (IsFlying()) return nullptr;
    // The seat is checked against the crew: ten turret entries but at most eight seats.
    return GetCrew(WeaponToSeatIndex(w));
}

void CHLOVehicle::UpdateTurrets()
{
    const BaseVehicleStat* base = GetBaseStat();
    const float dt = GameFrameTime();
    bool turning = false;
    for (int32_t i = 0; i < CNodeOverrideList::kMaxEntries; ++i) {
        const int32_t w = i / 2;
        const FVEC3 d = Vec3Sub(TurretTargets[i], TurretAngles[i]);
        if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) continue;
        const float length = Vec3Length(d);
        if (Propulsion != PROP_AAGUN || length > 0.01f) turning = true;
        const CHLOUnit* gunner = GetGunner(w);
        const bool yawEntry = (i % 2) == 0;
        float rate = 0.0f;
        if (base != nullptr)
            rate = yawEntry ? (w == 0 ? base->column27 : base->column29) : (w == 0 ? base->column28 : base->column30);
        const float ka = length < 16.0f ? length / 16.0f : 1.0f;
        const float kb = std::min(AimRange / 200.0f, 1.0f);
        float step = rate * ka * kb * dt;
        const CLocalPlayer* player = nullptr;
        for (const CLocalPlayer& p : g_localPlayers)
            if (gunner != nullptr && p.controlledUnit == gunner) player = &p;
        if (player != nullptr) step = player->directAim != 0 ? 360.0f : rate * ka * kb * 0.1f;
        FVEC3& now = TurretAngles[i];
        const FVEC3& want = TurretTargets[i];
        auto approach = [step](float current, float target) {
            const float diff = AngleDifference(current, target);
            const float moved = std::fabs(diff) <= step ? target : current + (diff > 0.0f ? step : -step);
            return std::fmod(moved, 360.0f);
        };
        now.x = approach(now.x, want.x);
        now.y = approach(now.y, want.y);
        now.z = approach(now.z, want.z);
        PoseTurretNode(TurretNodes.entries[i], now);
    }
    HandTurretNodes(Instance, &TurretNodes);
    // The traverse sound: tanks and half-tracks while their engine runs, the anti-aircraft gun always.
    int loop = 0;
    if ((Propulsion == PROP_TRACKS || Propulsion == PROP_HALFTRACKS) && EngineSilenced == 0) loop = kTankTurretLoop;
    if (Propulsion == PROP_AAGUN) loop = kAAGunTurretLoop;
    if (loop == 0) return;
    if (turning && TurretTurning == 0) {
        if (TurretEmitter == 0 && g_pSoundManager != nullptr && SoundBank != nullptr) {
            FVEC3 at;
            GetPosition(&at);
            TurretEmitter = g_pSoundManager->StartEmitter(SoundBank, loop, &at, kTurretLoopRange);
        }
        ++TurretLoopStarts;
    } else if (!turning && TurretTurning != 0) {
        ReleaseLoop(&TurretEmitter);
        ++TurretLoopStops;
    }
    TurretTurning = turning ? 1 : 0;
}

void CHLOVehicle::PoseTurretNodes()
{
    for (int32_t i = 0; i < CNodeOverrideList::kMaxEntries; ++i) {
        const FVEC3& now = TurretAngles[i];
        if (now.x == 0.0f && now.y == 0.0f && now.z == 0.0f) continue;
        PoseTurretNode(TurretNodes.entries[i], now);
    }
    HandTurretNodes(Instance, &TurretNodes);
}

void CHLOVehicle::UpdateAirplaneGuns()
{
    if (GunsFiring == 0) return;
    GunCountdown -= GameFrameTime() * 1000.0f;
    if (GunCountdown > 0.0f) return;
    FireAirplaneGuns();
    GunCountdown = GunInterval;
}

void CHLOVehicle::FireAirplaneGuns()
{
    ++AirplaneBursts;
    // A tracer round from each of the model's first two connectors (the guns).
    if (Instance != nullptr && (Instance->stateFlags & INSTS_ANIMATED) != 0) {
        auto* anim = static_cast<CAnimInstance*>(Instance);
        for (int connector = 0; connector < 2; ++connector) {
            const _MATRIX* matrix = anim->CalcConnectorMatrix(connector);
            if (matrix != nullptr) FireAirplaneGun(*matrix);
        }
    }
    if (GunSound == 1 && g_pSoundManager != nullptr) {
        if (GunBank == nullptr) GunBank = g_pSoundManager->LoadSoundBank("Vickers.sbk", 1);
        FVEC3 at;
        GetPosition(&at);
        at.y += 100.0f;
        if (GunBank != nullptr) g_pSoundManager->PlaySound3D(GunBank, 0, &at, 10000.0f, 0, 7);
    }
}

void CHLOVehicle::FireAirplaneGun(const _MATRIX& connector)
{
    using namespace hlovehicleturrets;
    FVEC3 at, zAxis;
    connector.Decompose(&at, nullptr, &zAxis, nullptr, nullptr);
    // The guns' connectors face backwards: the round goes the other way.
    float yaw = std::atan2(zAxis.x, zAxis.z) * kRadiansToDegrees - 180.0f;
    if (yaw < 0.0f) yaw += 360.0f;
    const float elevation = std::asin(std::clamp(-zAxis.y, -1.0f, 1.0f)) * kRadiansToDegrees;
    // The muzzle: its particle and a light, the flash and a second, smaller light. Whichever the
    // pools cannot give is left out; the round still flies.
    if (g_pParticleManager != nullptr) {
        if (CParticle* muzzle = g_pParticleManager->AddParticle(at, kMuzzleParticleKind)) {
            const float size = RandFloatRange(0.6f, 0.8f);
            muzzle->SetSize(size);
            muzzle->SetColour(1.0f, 1.0f, 0.5f * size, 1.0f);
        }
    }
    if (CHLOWeapon::AddMuzzleLight(at, kAirplaneMuzzleLightRange)) ++AirplaneLights;
    if (g_pParticleManager != nullptr) {
        if (CParticle* flash = g_pParticleManager->AddFlash(at, kAirplaneFlashSize, kAirplaneFlashMs)) {
            flash->SetColour(RandFloat(1.0f), RandFloat(1.0f), RandFloat(1.0f), 1.0f);
            ++AirplaneFlashes;
        }
    }
    if (CHLOWeapon::AddMuzzleLight(at, kAirplaneGlowLightRange)) ++AirplaneLights;
    if (g_pProjectileManager == nullptr) return;
    _PROJECTILEINFO info;
    info.Clear();
    info.owner = Instance != nullptr ? Instance->parent : nullptr;
    info.start = at;
    info.heading = yaw;
    info.elevation = elevation;
    info.kind = CProjectile::KIND_STRAIGHT;
    info.flags = CProjectile::FLAG_TRAIL | CProjectile::FLAG_COLLIDES;
    info.speed = kAirplaneRoundSpeed;
    info.shooter = this;
    info.trailRed = 1.0f;
    info.trailGreen = 0.694f;
    info.trailBlue = 0.208f;
    info.trailAlpha = 0.4f;
    CProjectile* round = g_pProjectileManager->Fire(info);
    if (round == nullptr) return;
    round->SetLifetime(kAirplaneRoundMs);
    if (round->trail != nullptr) round->trail->width = kAirplaneTrailWidth;
    ++AirplaneRounds;
}
