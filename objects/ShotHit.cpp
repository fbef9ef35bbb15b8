/*
 * Decides what follows when a projectile strikes something or runs out of time: glass, surface
 * effects, bounces, damage, blasts, noises and warnings. ShotHit is the path for weapon rounds. It
 * settles glass and surface effects first, then rest or bounce, then damage to the scenery
 * instance and the object struck, and the blast last, with early returns wherever the round goes
 * on. ImpactEffects does the bullet's part and returns 1 when it has already sent the round on, so
 * that ShotHit doesn't bounce it a second time. Casings and thrown items share the simpler
 * FallingThingHit. InstallShotHooks must put these functions in the hook table under their fixed
 * places, and g_shotLog gathers counts and last values along the way.
 */
#include "objects/ShotHit.h"

#include <cmath>

#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "Core/Hash.h"
#include "Core/RandomTables.h"
#include "media/camera/CameraManager.h"
#include "media/sound/Sound.h"
#include "objects/Boid.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/WeaponStats.h"
#include "render/Lights.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "shell/ProjectileHookCodes.h"
#include "world/BlastManager.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/HitInfo.h"
#include "world/NoiseEventManager.h"
#include "world/Particle.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"
#include "world/Trail.h"

// Written throughout this code as hits are handled, but no choice here is made from it, so
// changing a counter doesn't alter how a shot behaves.
ShotLog g_shotLog;

namespace shothit {

// The kHit values are tested against the hit's flags and the kShot values against the
// projectile's. The two words are separate, which is why 0x200 can appear in both sets with
// different meanings.
constexpr uint32_t kHitSolid = 0x200;
constexpr uint32_t kHitGlass = 0x4000;
// Gives the side from which a pane is struck, and is the one bit ShatterGlass leaves in the hit's
// flags.
constexpr uint32_t kHitFarSide = 0x10000;
constexpr uint32_t kShotScoped = 0x80;
constexpr uint32_t kShotOtherSide = 0x200;
constexpr int32_t kImpactSoundGlass = 2563;
constexpr int32_t kExplosionSoundOilDrum = 2030;
constexpr int32_t kInterfaceSoundBounce = 7;
constexpr int32_t kWeaponSoundExplosion = 31;
constexpr uint32_t kOilDrumBlastFlags = 0x531A;
constexpr uint32_t kGrenadeBlastFlags = 0x530A;
constexpr uint32_t kOtherBlastFlags = 0x25B0A;
// A projectile that may bounce and arrives slower than this isn't bounced again by ShotHit; an
// explosive one is laid to rest instead.
constexpr float kRestSpeed = 150.0f;
constexpr float kWarningRange = 800.0f;
constexpr int32_t kEventTargetHit = 27;
// A thrown stone or bottle that lands is an investigation noise for guards within reach.
constexpr float kThrownAlertRaise = 10.0f;
constexpr uint32_t kThrownAlertMs = 2500;
constexpr float kThrownAlertRadius = 1000.0f;
constexpr int32_t kThrownAlertKind = 3;
constexpr int32_t kThrownAlertFlags = 8;
constexpr int32_t kWeaponSoundThrownHit = 8;
constexpr float kThrownShardsNear = 20.0f;
constexpr float kThrownShardsFar = 40.0f;
constexpr int kThrownShardsLeast = 3;
constexpr int kThrownShardsMost = 5;
// The largest reach of a shard's corner from its centre: pieces of a bottle.
constexpr float kThrownShardSize = 4.0f;

constexpr uint32_t kShotPenetrating = 0x800;
constexpr uint32_t kShotThroughSoldiers = 0x8000;
constexpr uint32_t kSurfaceDebris = 0x100;
constexpr uint32_t kSurfaceDust = 0x40;
constexpr uint32_t kSurfaceDecalMark = 0x20;
// A shot's mark fades after half a minute, over five seconds (the decal ring keeps the rest).
constexpr float kShotDecalFadeDelay = 30.0f;
constexpr float kShotDecalFadeTime = 5.0f;
constexpr uint32_t kSurfaceWater = 0x80000000u;  // the top bit of the flag byte
constexpr uint32_t kSurfaceTrail = 0x200;
// Only rounds faster than this can glance off in ImpactEffects.
constexpr float kRicochetSpeed = 1500.0f;
// Measured from camera 0. Past it ImpactEffects returns early, so this limits ricochets and
// penetration as well as what is seen and heard.
constexpr float kEffectsRange = 5000.0f;
constexpr int32_t kImpactSoundUnit = 504;
constexpr uint32_t kDebrisParticleKind = 22;
constexpr uint32_t kDustParticleKind = 9;
constexpr int kSplashes = 4;
constexpr float kRemnantSpeed = 100.0f;
constexpr float kRemnantHeading = 180.0f;
constexpr float kRemnantElevation = -40.0f;
constexpr uint32_t kRemnantMs = 10000;
constexpr float kRemnantLightRange = 5000.0f;

// The places the savable callback table keeps for the weapons' hooks.
constexpr int kShotHitEntry = 3;
constexpr int kParticleFollowEntry = 4;
constexpr int kCaseHitEntry = 6;
constexpr int kThrownItemHitEntry = 9;

// The weapon's record is reached through the projectile's user object. The result is null for a
// null projectile or a user object that isn't a weapon, and callers must allow for that: they fall
// back on class -1, no damage or no blast.
const WeaponStat* WeaponOf(const CProjectile* p)
{
    const CHLOWeapon* weapon = AsWeapon(p != nullptr ? p->UserObject() : nullptr);
    return weapon != nullptr ? weapon->GetWeaponStat() : nullptr;
}

// Gives null without a sound manager, which Play accepts, so the two can be nested without a check
// between them.
CSoundBank* NamedBank(const char* name)
{
    return g_pSoundManager != nullptr ? g_pSoundManager->LoadSoundBank(name, 1) : nullptr;
}

// Drops the sound quietly when the manager or the bank is null. Event numbers belong to the bank
// they are passed with.
void Play(CSoundBank* bank, int32_t event, const FVEC3& at, float range, int priority)
{
    if (g_pSoundManager != nullptr && bank != nullptr) g_pSoundManager->PlaySound3D(bank, event, &at, range, 0, priority);
}

// Where a thrown projectile lands, the world's noise ring gets an alert that guards walk over to
// look into (the ring itself, not the thrower's noise, which the once-a-second limit could drop).
void PostThrownAlert(const CProjectile* p, const FVEC3& at)
{
    if (g_pNoiseEventManager == nullptr || p == nullptr) return;
    NoiseEventRequest alert;
    alert.x = at.x;
    // Lifted 10 units above the landing point; the log line below shows this raised height.
    alert.y = at.y + kThrownAlertRaise;
    alert.z = at.z;
    alert.duration = kThrownAlertMs;
    alert.radius = kThrownAlertRadius;
    alert.source = p->shooter;
    alert.kind = kThrownAlertKind;
    alert.forced = kThrownAlertFlags;
    // A zero from the ring means no event was added, so neither the count nor the log claims one.
    if (g_pNoiseEventManager->AddEvent(alert) == 0) return;
    ++g_shotLog.thrownAlerts;
    EventLogLine("weapon", "thrown alert at %.0f %.0f %.0f from %d", alert.x, alert.y, alert.z,
                 p->shooter != nullptr ? static_cast<int>(p->shooter->ID) : -1);
}

// A thrown bottle that strikes something head on breaks: two bursts of loose glass, one 20 and one
// 40 units back along its flight from the point it struck.
void BreakThrownProjectile(const CProjectile* p, const FVEC3& at)
{
    CGlazier* glazier = g_pEnvironment != nullptr ? g_pEnvironment->GetGlassManager() : nullptr;
    if (glazier == nullptr) return;
    const FVEC3 back = Vec3Sub(p->origin, at);
    const float length = Vec3Length(back);
    const FVEC3 d = length > 0.0f ? Vec3Scale(back, 1.0f / length) : FVEC3{};
    for (const float along : {kThrownShardsNear, kThrownShardsFar}) {
        CGlazier::SpawnRecord burst;
        burst.position = Vec3Add(at, Vec3Scale(d, along));
        burst.size = kThrownShardSize;
        glazier->SpawnShards(burst, RandIntRange(kThrownShardsLeast, kThrownShardsMost));
    }
}

// Told by the hash of the object's name, ignoring case, against three names. A drum under another
// name takes damage like other scenery but sets off no blast in ShotHit.
bool IsOilDrum(const CEnvInstance* instance)
{
    if (instance == nullptr || instance->object == nullptr) return false;
    const uint32_t hash = instance->object->nameHash;
    return hash == CalcHashNoCase("OILDRUM") || hash == CalcHashNoCase("OW_OILDRUM") ||
           hash == CalcHashNoCase("OW_OILDRUM_SNOW");
}

// Breaks the pane toward the side given by the far-side bit (1 when set, -1 when not), then clears
// every other bit of the hit's flags. The hit therefore no longer counts as glass or solid for
// code that looks at it afterwards.
void ShatterGlass(CProjectile* p, _HITINFO* hit)
{
    CGlazier* glazier = g_pEnvironment != nullptr ? g_pEnvironment->GetGlassManager() : nullptr;
    if (glazier != nullptr) glazier->ShatterPane(hit->glassPane, (hit->flags & kHitFarSide) != 0 ? 1 : -1, &hit->worldPoint);
    Play(NamedBank("Impact.sbk"), kImpactSoundGlass, p->position, 500.0f, 7);
    hit->flags &= kHitFarSide;
    ++g_shotLog.glass;
}

// The surface's flag byte is the top byte of its flag word: 0x4 lets shots through.
bool SurfacePassesShots(const _HITINFO* hit)
{
    if (!hit->triangle) return false;
    CSurfaceManager* surfaces = GetSurfaceManager();
    const _SURFACEPROP* surface = surfaces != nullptr ? surfaces->GetSurface(hit->triangle.Surface()) : nullptr;
    return surface != nullptr && ((surface->flags >> 24) & 0x4) != 0;
}

// Null when the hit has no triangle or its surface has no record; the callers then skip the
// effects that depend on the surface.
const _SURFACEPROP* SurfaceOf(const _HITINFO* hit)
{
    if (hit == nullptr || !hit->triangle) return nullptr;
    CSurfaceManager* surfaces = GetSurfaceManager();
    return surfaces != nullptr ? surfaces->GetSurface(hit->triangle.Surface()) : nullptr;
}

// Camera 0's distance from a point; a huge one without a camera.
float CameraDistance(const FVEC3& point)
{
    if (g_pCameraManager == nullptr) return 0.0f;
    const int32_t camera = g_pCameraManager->GetActiveCamera(0);
    if (camera < 0) return 0.0f;
    return Vec3Length(Vec3Sub(g_pCameraManager->GetCameraPosition(camera), point));
}

// Soldiers, birds and PROP_GOAT vehicles count here; other vehicles are treated as hard surfaces.
// A yes rules out surface effects, ricochets and splashes, and picks the unit impact sound.
bool IsUnitHit(const CHLO* object)
{
    if (object == nullptr) return false;
    if (object->Type == HLOT_SOLDIER || object->Type == HLOT_BIRD) return true;
    return object->Type == HLOT_VEHICLE && static_cast<const CHLOVehicle*>(object)->GetPropulsion() == PROP_GOAT;
}

// The shot's direction turned back off the surface it met.
void BounceAngles(const CProjectile* p, _HITINFO* hit, float* heading, float* elevation)
{
    *heading = p->heading;
    *elevation = p->elevation;
    ComputeBounceDirection(*hit, p->previousPosition, *heading, *elevation);
}

// The surface's mark for the weapon's class, pressed onto the instance struck: twice the mark's
// size, the volume's eye pushed off the surface by that size and looking back into it.
void PressSurfaceDecal(const WeaponStat* w, const CHLO* shooter, _HITINFO* hit, const FVEC3& point)
{
    CSurfaceManager* surfaces = GetSurfaceManager();
    if (hit == nullptr || hit->instance == nullptr || g_pEnvironment == nullptr || surfaces == nullptr) return;
    const SurfaceDecal* mark = surfaces->GetDecal(hit->triangle.Surface(), w->weaponClass);
    // The size test is written as a negation so that a NaN is refused along with zero and negative
    // sizes.
    if (mark == nullptr || mark->texture == nullptr || !(mark->size > 0.0f)) return;
    FVEC3 normal = hit->plane.normal;
    // The plane's normal is in the instance's own space, so it is turned into world space and
    // brought back to unit length before it is used as a distance.
    hit->instance->LocalToWorldVector(hit->object, hit->plane.normal, normal);
    const float length = Vec3Length(normal);
    if (!(length > 0.0f)) return;
    normal = Vec3Scale(normal, 1.0f / length);
    CEnvironment::DecalDescription decal;
    decal.texture = mark->texture;
    decal.target = hit->instance;
    // For a mark of size 10 the decal's size is 20, its eye stands 20 units off the surface and
    // its depth is 40. The volume thus reaches 20 units past the surface, which lets it cover
    // uneven ground around the point.
    decal.size = mark->size * 2.0f;
    decal.position = Vec3Add(point, Vec3Scale(normal, decal.size));
    decal.direction = Vec3Scale(normal, -1.0f);
    decal.depth = decal.size * 2.0f;
    decal.finish = 1;
    decal.finishPair[0] = kShotDecalFadeDelay;
    decal.finishPair[1] = kShotDecalFadeTime;
    if (g_pEnvironment->AddDecal(decal) <= 0) return;
    ++g_shotLog.decals;
    // The local player's marks are written to the event log beside the hits, so a recording shows
    // where a round met the world.
    if (shooter != nullptr && shooter->IsUnit() && static_cast<const CHLOUnit*>(shooter)->IsLocallyControlled() != 0)
        EventLogLine("weapon", "shot from %d marks surface %u at %.0f %.0f %.0f", static_cast<int>(shooter->ID),
                     static_cast<unsigned>(hit->triangle.Surface() & CSurfaceManager::kSurfaceMask), point.x, point.y, point.z);
}

// Debris, dust and a mark where a bullet strikes a surface that shows them.
void SurfaceEffects(const WeaponStat* w, const CHLO* shooter, const CHLO* object, const _SURFACEPROP* surface,
                    _HITINFO* hit, const FVEC3& point)
{
    if (w == nullptr || w->impactTexture == nullptr || surface == nullptr || g_pParticleManager == nullptr) return;
    if (object != nullptr && (object->Flags & HLOF_ACTIVE) == 0) return;
    if ((surface->flags & kSurfaceDebris) != 0) {
        const int count = RandIntRange(3, 6);
        for (int i = 0; i < count; ++i) {
            CParticle* chip = g_pParticleManager->AddParticle(point, kDebrisParticleKind);
            // No particle for this chip means the rest of the burst is given up as well.
            if (chip == nullptr) break;
            chip->direction = FVEC3{RandFloatRange(-1.0f, 1.0f), RandFloatRange(0.2f, 1.0f), RandFloatRange(-1.0f, 1.0f)};
            chip->orientationRate = FVEC3{RandFloatRange(-400.0f, 400.0f), RandFloatRange(-400.0f, 400.0f), 0.0f};
        }
        ++g_shotLog.dust;
    }
    if ((surface->flags & kSurfaceDust) != 0) {
        if (CParticle* dust = g_pParticleManager->AddParticle(point, kDustParticleKind)) {
            dust->direction = FVEC3{RandFloatRange(-10.0f, 10.0f), RandFloatRange(5.0f, 20.0f), RandFloatRange(-10.0f, 10.0f)};
            dust->size = 3.0f;
            // Takes the first of the surface's debris colours, so the puff matches the material
            // struck.
            dust->colour = surface->debris.colours[0];
        }
        ++g_shotLog.dust;
    }
    if ((surface->flags & kSurfaceDecalMark) != 0) PressSurfaceDecal(w, shooter, hit, point);
}

// Four splash drops thrown up from water along the bounce direction.
void Splash(CProjectile* p, _HITINFO* hit, const _SURFACEPROP* surface, const FVEC3& point)
{
    if (g_pProjectileManager == nullptr) return;
    float heading = 0.0f;
    float elevation = 0.0f;
    // Worked out once for all the drops; each then strays up to 20 degrees in heading and 30 in
    // elevation from that common direction.
    BounceAngles(p, hit, &heading, &elevation);
    for (int i = 0; i < kSplashes; ++i) {
        _PROJECTILEINFO info;
        info.Clear();
        info.owner = p->zoneInstance;
        info.start = point;
        info.kind = CProjectile::KIND_BALLISTIC;
        info.flags = CProjectile::FLAG_TRAIL | CProjectile::FLAG_TIMED;
        info.heading = heading + RandFloatRange(-20.0f, 20.0f);
        info.elevation = elevation + RandFloatRange(-30.0f, 30.0f);
        info.speed = RandFloatRange(200.0f, 800.0f);
        info.trailRed = info.trailGreen = info.trailBlue = 1.0f;
        info.trailAlpha = 0.2f;
        CProjectile* drop = g_pProjectileManager->Fire(info);
        if (drop == nullptr) continue;
        // The drops are fired as timed projectiles, and this sets how long each lasts: somewhere
        // from 200 to 600 milliseconds.
        drop->SetLifetime(static_cast<uint32_t>(RandIntRange(200, 600)));
        // A thin trail of its own width (the projectile's trail kind already carries the bright
        // bit that water with the trail bit asks for).
        if (drop->trail != nullptr) drop->trail->width = RandFloatRange(2.0f, 5.0f);
        (void)surface;
        ++g_shotLog.splashes;
    }
}

// The closing explosion of a weapon with a blast radius.
void Explode(CProjectile* p, const WeaponStat* w, CHLO* directHit)
{
    p->DetachParticle();
    if (w == nullptr || w->explosionRadius == 0.0f) return;
    CHLO* shooter = p->shooter;
    const CHLOGrunt* soldier = AsGrunt(shooter);
    float damage = w->explosiveDamage;
    // Only an anti-tank round fired by a soldier has its blast damage changed by experience.
    // HitObject applies the same modifier to the direct damage, so the two are adjusted
    // separately.
    if (w->weaponClass == WEAPON_ANTI_TANK && soldier != nullptr) damage = soldier->ApplyExperienceModifier(11, damage);
    const int noise = w->weaponClass == WEAPON_ANTI_TANK && soldier != nullptr && shooter->IsPlayerSide() ? 1 : 0;
    const uint32_t flags =
        w->weaponClass == WEAPON_GRENADE || w->weaponClass == WEAPON_ANTI_TANK ? kGrenadeBlastFlags : kOtherBlastFlags;
    // The object struck directly is passed along, so the blast knows which one has already had the
    // round's own damage. It is null when the time ran out.
    if (g_pBlastManager != nullptr)
        g_pBlastManager->AddBlast(p->position, p->zoneInstance, w->explosionRadius, damage, shooter, noise, flags, directHit,
                                  0.0f, 0.0f, nullptr);
    const CHLOWeapon* weapon = AsWeapon(p->UserObject());
    EventLogLine("weapon", "%s from %d explodes at %.0f %.0f %.0f: blast radius %.0f damage %.0f",
                 weapon != nullptr ? weapon->StatName() : "a round", shooter != nullptr ? static_cast<int>(shooter->ID) : -1,
                 p->position.x, p->position.y, p->position.z, w->explosionRadius, damage);
    if (weapon != nullptr) Play(weapon->SoundBank, kWeaponSoundExplosion, p->position, 1000.0f, 7);
    // This noise is placed where the firing soldier stands, not where the blast is, and is made
    // only when the shooter is a soldier.
    if (CHLOGrunt* noisy = AsGrunt(shooter)) {
        FVEC3 at;
        noisy->GetPosition(&at);
        NoiseEventRequest request;
        request.x = at.x;
        request.y = at.y;
        request.z = at.z;
        request.duration = 4000;
        request.radius = 10000.0f;
        request.source = noisy;
        request.kind = 2;
        request.forced = 1;
        noisy->MakeNoise(request);
    }
    ++g_shotLog.explosions;
}

// The glowing remnant of an anti-tank round that burnt out in the air: it drifts off and down,
// lit by its own light, for ten seconds.
void LaunchRemnant(const CProjectile* p)
{
    if (g_pProjectileManager == nullptr) return;
    _PROJECTILEINFO info;
    info.Clear();
    info.kind = CProjectile::KIND_STRAIGHT;
    info.flags = CProjectile::FLAG_MAY_BOUNCE;
    info.start = p->position;
    info.owner = p->zoneInstance;
    info.speed = kRemnantSpeed;
    info.heading = kRemnantHeading;
    info.elevation = kRemnantElevation;
    // This hook carries the attached particle along with the projectile on each update.
    info.updateHook = &ParticleFollow;
    CProjectile* remnant = g_pProjectileManager->Fire(info);
    if (remnant == nullptr) return;
    remnant->SetLifetime(kRemnantMs);
    ++g_shotLog.remnants;
    CLights* lights = g_pEnvironment != nullptr ? g_pEnvironment->GetLights() : nullptr;
    if (lights == nullptr) return;
    const int slot = lights->AddDynamicLight(0, plat::LIGHT_POINT);
    if (slot == CLights::kNone) return;
    lights->SwitchOn(slot);
    lights->SetPosition(slot, p->position);
    lights->SetRange(slot, kRemnantLightRange);
    lights->SetDiffuse(slot, CColour(0.4f, 0.2f, 0.0f, 1.0f), 0.0f);
    // Handing the slot to the projectile ties the light to it; the slot is set up fully before
    // that.
    remnant->SetLight(static_cast<uint8_t>(slot));
}

// Hands the shot's damage to the object hit.
void HitObject(CProjectile* p, _HITINFO* hit, const WeaponStat* w, CHLO* object)
{
    float damage = w != nullptr ? w->damage : 0.0f;
    const CHLOGrunt* shooterSoldier = AsGrunt(p->shooter);
    if (w != nullptr && w->weaponClass == WEAPON_ANTI_TANK && shooterSoldier != nullptr)
        damage = shooterSoldier->ApplyExperienceModifier(11, damage);
    FVEC3 direction = Vec3Sub(hit->worldPoint, p->origin);
    const float length = Vec3Length(direction);
    direction = length > 0.0f ? Vec3Scale(direction, 1.0f / length) : FVEC3{0.0f, 0.0f, 1.0f};
    if (CHLOGrunt* soldier = AsGrunt(object)) {
        // A soldier no one may aim at takes only a scoped player's shot.
        if (soldier->GetStatClass() != 0 && !((p->flags & kShotScoped) != 0 && (p->flags & kShotOtherSide) == 0)) return;
        // Read before TakeShot, which may change the soldier's life.
        const bool wasAlive = soldier->Life > 0.0f;
        soldier->TakeShot(direction, damage, p->shooter, w != nullptr ? w->weaponClass : -1, hit->worldPoint, wasAlive);
    } else if (CHLOAnimal* dog = CHLOAnimal::AsAnimal(object)) {
        // A dog reacts as a soldier does, by the joint of its own nearest the point.
        ReactToShot(dog, direction, damage, p->shooter, w != nullptr ? w->weaponClass : -1, hit->worldPoint);
    } else if (object->Type == HLOT_BIRD) {
        // A bird takes no damage: the round startles it, and it tumbles down for a moment.
        if (auto* bird = dynamic_cast<CBoid*>(object)) bird->Startle();
    } else if (object->Type == HLOT_VEHICLE) {
        // The part the ray met decides the zone: engine, upper hull or the hull by bearing.
        static_cast<CHLOVehicle*>(object)->TakeShot(hit->object, direction, damage, p->shooter);
    } else if (object->Type == HLOT_TARGET) {
        // A target is told of the hit only when there is a shooter to name.
        if (p->shooter != nullptr) object->Hit(&direction, damage, p->shooter);
    } else {
        object->Hit(&direction, damage, p->shooter);
    }
    // The local player's shots are written to the event log, so a recording shows what they hit.
    if (p->shooter != nullptr && p->shooter->IsUnit() && static_cast<const CHLOUnit*>(p->shooter)->IsLocallyControlled() != 0)
        EventLogLine("weapon", "shot from %d hits %d for %.0f", static_cast<int>(p->shooter->ID), static_cast<int>(object->ID),
                     damage);
    // Reached by every branch above, even a startled bird, so lastDamage is the damage offered and
    // not what the object lost.
    ++g_shotLog.objectHits;
    g_shotLog.lastObjectId = object->ID;
    g_shotLog.lastDamage = damage;
}

}  // namespace shothit

// Returns 1 when the round has been sent on by a ricochet or a penetration, and 0 when ShotHit
// still has to decide its end. Glass is dealt with alone, and a hit that isn't solid does nothing.
int ImpactEffects(CProjectile* p, _HITINFO* hit)
{
    using namespace shothit;
    if (p == nullptr || hit == nullptr) return 0;
    if ((hit->flags & kHitGlass) != 0) {
        ShatterGlass(p, hit);
        return 0;
    }
    if ((hit->flags & kHitSolid) == 0) return 0;
    const WeaponStat* w = WeaponOf(p);
    CHLO* object = hit->owner;
    const FVEC3 point = hit->instance != nullptr ? hit->GetWorldPoint() : hit->worldPoint;
    // Comes before the camera range test, so a player-side soldier's shot can be heard at its
    // impact even where its effects aren't shown. The radius is 750 with a weapon record and 500
    // without.
    if (hit->instance != nullptr) {
        if (CHLOGrunt* shooter = AsGrunt(p->shooter); shooter != nullptr && shooter->IsPlayerSide()) {
            NoiseEventRequest noise;
            noise.x = point.x;
            noise.y = point.y;
            noise.z = point.z;
            noise.duration = 750;
            noise.radius = w != nullptr ? 750.0f : 500.0f;
            noise.source = shooter;
            shooter->MakeQuietNoise(noise);
        }
    }
    // Returning 0 here means a distant round neither ricochets nor penetrates; ShotHit then treats
    // it as not sent on.
    if (CameraDistance(point) > kEffectsRange) {
        ++g_shotLog.farImpacts;
        return 0;
    }
    const bool unitHit = IsUnitHit(object);
    const _SURFACEPROP* surface = SurfaceOf(hit);
    if (!unitHit && g_pEnvironment != nullptr && g_pEnvironment->IsPointInAnyViewport(point) != 0)
        SurfaceEffects(w, p->shooter, object, surface, hit, point);
    int sentOn = 0;
    // A glancing bullet goes off the surface on every other tick.
    if ((p->flags & CProjectile::FLAG_MAY_BOUNCE) != 0 && p->speed > kRicochetSpeed && !unitHit &&
        g_pGameClock != nullptr && (g_pGameClock->GetAccumulatedTicks() & 1) != 0) {
        float heading = 0.0f;
        float elevation = 0.0f;
        BounceAngles(p, hit, &heading, &elevation);
        p->Bounce(point, 0.6f, heading, elevation);
        ++g_shotLog.ricochets;
        sentOn = 1;
    }
    // Tried only when the round hasn't just ricocheted, so one hit never calls Bounce twice.
    if (sentOn == 0 && (p->flags & kShotPenetrating) != 0) {
        // Power is damage over 255 times the share of launch speed left. A round of damage 51 at
        // half its speed has 0.2 x 0.5 = 0.1 and passes surfaces whose value is 0.1 or less.
        // Without a weapon record it is 1.0 x 0.5 = 0.5.
        const float power = (w != nullptr ? static_cast<float>(w->damage) / 255.0f : 1.0f) *
                            (w != nullptr && w->projectileSpeed > 0.0f ? p->speed / w->projectileSpeed : 0.5f);
        const bool throughSoldier = object != nullptr && object->Type == HLOT_SOLDIER && (p->flags & kShotThroughSoldiers) != 0;
        // The surface's hardness is its record's float.
        if (throughSoldier || (surface != nullptr && power >= surface->floatValue)) {
            // Uses Bounce with the round's own heading and elevation, so it goes on from the point
            // struck in the same direction.
            p->Bounce(point, 0.6f, p->heading, p->elevation);
            ++g_shotLog.penetrations;
            sentOn = 1;
        }
    }
    if (surface != nullptr && (surface->flags & kSurfaceWater) != 0 && !unitHit && g_pEnvironment != nullptr &&
        g_pEnvironment->IsPointInAnyViewport(point) != 0)
        Splash(p, hit, surface, point);
    // A unit's sound replaces the surface's. Otherwise the surface needs both a bank and a first
    // value above zero, which is the event played.
    if (unitHit) {
        Play(NamedBank("Impact.sbk"), kImpactSoundUnit, point, 200.0f, 7);
        ++g_shotLog.impactSounds;
    } else if (surface != nullptr && surface->soundBankHandle != nullptr && surface->values[0] > 0) {
        Play(static_cast<CSoundBank*>(surface->soundBankHandle), surface->values[0], point, 400.0f, 7);
        ++g_shotLog.impactSounds;
    }
    return sentOn;
}

// One call stands for one launch, however many projectiles it sends out: a count of 8 adds 1 to
// launches and 8 to projectiles. The last values are overwritten each time.
void ShotLog::Launched(const CHLOWeapon* /*weapon*/, int count, int32_t kind, uint32_t flags, float spread)
{
    ++launches;
    projectiles += count;
    lastKind = kind;
    lastFlags = flags;
    lastSpread = spread;
}

// Classes not listed, including the -1 used for no weapon, get the small default push.
float ShotPushForClass(int32_t weaponClass)
{
    switch (weaponClass) {
    case WEAPON_ASSAULT_RIFLE:
    case WEAPON_SUB_MACHINE_GUN:
    case WEAPON_MACHINE_GUN:
    case WEAPON_GRENADE_LAUNCH_RIFLE:
    case WEAPON_SNIPER_RIFLE:
    case WEAPON_SHOTGUN: return 800.0f;
    case WEAPON_PISTOL: return 600.0f;
    case WEAPON_ANTI_TANK:
    case WEAPON_GRENADE_LAUNCHER: return 1200.0f;
    default: return 120.0f;
    }
}

// A null hit means the projectile's time ran out. Each path returns 0; what becomes of the round
// is told through the projectile itself, by setting it active again or calling Bounce where it is
// to go on.
int32_t ShotHit(CProjectile* p, _HITINFO* hit)
{
    using namespace shothit;
    if (p == nullptr) return 0;
    const WeaponStat* w = WeaponOf(p);
    const int32_t weaponClass = w != nullptr ? w->weaponClass : -1;
    if (hit == nullptr) {
        // The time ran out: an anti-tank round leaves its glowing remnant, and what explodes
        // explodes where it is.
        if (weaponClass == WEAPON_ANTI_TANK) LaunchRemnant(p);
        // Also the end of a grenade that came to rest earlier, since resting leaves it waiting for
        // this call.
        Explode(p, w, nullptr);
        return 0;
    }
    CHLO* object = hit->owner;
    const bool thrownProjectile = w != nullptr && CHLOInventory::IsThrownProjectile(AsInventory(p->UserObject())) != 0;
    // A damaging thrown projectile never hits its thrower.
    if (thrownProjectile && w->damage != 0 && object != nullptr && object == p->shooter) {
        p->SetState(CProjectile::STATE_ACTIVE);
        return 0;
    }
    int sentOn = 0;
    // Heavy projectiles skip ImpactEffects altogether, so they leave no bullet marks and can't
    // ricochet or penetrate. Smoke and flash grenades are named because their explosion radius may
    // be 0.
    const bool heavy = w != nullptr && (w->explosionRadius != 0.0f || weaponClass == WEAPON_SMOKE_GRENADE ||
                                        weaponClass == WEAPON_FLASH_GRENADE || thrownProjectile);
    if (heavy) {
        if ((hit->flags & kHitGlass) != 0) {
            // A grenade breaks the pane and flies on.
            ShatterGlass(p, hit);
            p->SetState(CProjectile::STATE_ACTIVE);
            return 0;
        }
    } else {
        if ((hit->flags & kHitGlass) != 0) {
            // A bullet breaks the pane and stops there.
            ImpactEffects(p, hit);
            // Unlike the grenade above, the round isn't set active again.
            return 0;
        }
        sentOn = ImpactEffects(p, hit);
        // Asked only when ImpactEffects hasn't already sent the round on. The return skips the
        // damage to the instance and to any object, though the surface's effects have already been
        // shown.
        if (sentOn == 0 && SurfacePassesShots(hit)) {
            p->SetState(CProjectile::STATE_ACTIVE);
            FVEC3 normal = hit->contactNormal;
            // Moves the round against the contact normal, to the far side of the surface it has
            // just met.
            p->position = Vec3Sub(p->position, normal);
            ++g_shotLog.passThroughs;
            return 0;
        }
    }
    if ((hit->flags & kHitSolid) != 0 && hit->instance != nullptr) {
        ++g_shotLog.impacts;
        const FVEC3 point = hit->GetWorldPoint();
        g_shotLog.lastImpact = point;
        // The exits in this block come before the damage below, so a projectile that bounces or
        // comes to rest here neither hurts what it touched nor explodes yet. A bullet
        // ImpactEffects has sent on skips the block and still does its damage.
        if ((p->flags & CProjectile::FLAG_MAY_BOUNCE) != 0 && sentOn == 0) {
            if (p->speed < kRestSpeed) {
                if (w == nullptr || w->explosionRadius == 0.0f) {
                    if (thrownProjectile) PostThrownAlert(p, point);
                    return 0;
                }
                // An explosive comes to rest and waits for its time to end.
                p->speed = 0.0f;
                p->kind = CProjectile::KIND_STRAIGHT;
                p->flags &= ~static_cast<uint32_t>(CProjectile::FLAG_COLLIDES);
                p->SetState(CProjectile::STATE_ACTIVE);
                p->position = point;
                ++g_shotLog.rests;
                // Soldiers are warned once the explosive lies still, not at each bounce.
                WarnSoldiersOfGrenade(point);
                return 0;
            }
            float heading = p->heading;
            float elevation = p->elevation;
            // Works on copies of the angles; the projectile itself changes only through Bounce.
            ComputeBounceDirection(*hit, p->previousPosition, heading, elevation);
            p->Bounce(point, 0.5f, heading, elevation);
            Play(g_pSoundManager != nullptr ? g_pSoundManager->interfaceBank : nullptr, kInterfaceSoundBounce, point, 1000.0f,
                 7);
            return 0;
        }
        // Reached only by a thrown projectile that didn't bounce. One that came to rest posts its
        // alert in the branch above and doesn't break.
        if (thrownProjectile && w->damage != 0) {
            const CHLOWeapon* weapon = AsWeapon(p->UserObject());
            Play(weapon != nullptr ? weapon->SoundBank : nullptr, kWeaponSoundThrownHit, point, 1000.0f, 15);
            BreakThrownProjectile(p, point);
            PostThrownAlert(p, point);
        }
        if (w != nullptr) {
            CEnvInstance* instance = hit->instance;
            const bool drum = IsOilDrum(instance);
            // Nonzero when this hit destroys the instance. All scenery struck by a weapon with a
            // record takes the damage, but only a drum goes on to explode.
            const int burst = instance->Damage(static_cast<float>(w->damage));
            FVEC3 at;
            instance->GetPosition(at);
            // A drum's rounds are written to the event log, so a recording shows its life running out.
            if (drum && burst == 0 && instance->damage != nullptr)
                EventLogLine("object", "oil drum at %.0f %.0f %.0f hit for %u: life %.0f", at.x, at.y, at.z,
                             static_cast<unsigned>(w->damage), instance->damage->health);
            if (burst != 0 && drum) {
                // Lifts the centre of the blast 75 units above the drum's own position.
                at.y += 75.0f;
                Play(NamedBank("Explosion.sbk"), kExplosionSoundOilDrum, at, 3000.0f, 15);
                const float radius = instance->damage != nullptr ? instance->damage->blastRadius : 0.0f;
                const float damage = instance->damage != nullptr ? instance->damage->blastDamage : 0.0f;
                // The blast names no shooter and no direct hit, so the drum's explosion isn't put
                // down to whoever shot it.
                if (g_pBlastManager != nullptr)
                    g_pBlastManager->AddBlast(at, p->zoneInstance, radius, damage, nullptr, 1, kOilDrumBlastFlags, nullptr,
                                              0.0f, 0.0f, nullptr);
                ++g_shotLog.oilDrums;
                EventLogLine("object", "oil drum blows up at %.0f %.0f %.0f: blast radius %.0f damage %.0f", at.x, at.y,
                             at.z, radius, damage);
            }
        }
    }
    // Runs after the scenery's damage, and for bullets that were sent on as well as those that
    // stopped. A hit with no owner counts as a miss, even if it damaged an instance.
    if (object != nullptr)
        HitObject(p, hit, w, object);
    else
        ++g_itemEffects.shotsMissed;
    // Comes last, so the object has taken the direct damage before the blast is added. For a
    // weapon with no blast radius this only detaches the particle.
    Explode(p, w, object);
    return 0;
}

// An update hook that moves only the particle; a projectile that has lost its own is left alone.
void ParticleFollow(CProjectile* p)
{
    if (p != nullptr && p->particle != nullptr) p->particle->position = p->position;
}

namespace shothit {

// Bounces while the projectile may and is faster than 50, else lets go of the particle. A thrown
// item also bounces off a unit at any speed: at speed 40 it comes back off a soldier, whereas a
// casing stops there. A null hit goes straight to the detaching.
int32_t FallingThingHit(CProjectile* p, _HITINFO* hit, bool thrownItem)
{
    if (p == nullptr) return 0;
    const bool unitHit = hit != nullptr && hit->owner != nullptr && hit->owner->IsUnit();
    if (hit != nullptr && (p->flags & CProjectile::FLAG_MAY_BOUNCE) != 0 && (p->speed > 50.0f || (thrownItem && unitHit))) {
        float heading = p->heading;
        float elevation = p->elevation;
        ComputeBounceDirection(*hit, p->previousPosition, heading, elevation);
        p->Bounce(hit->GetWorldPoint(), 0.6f, heading, elevation);
        return 0;
    }
    p->DetachParticle();
    return 0;
}

}  // namespace shothit

// Passes false, so a casing gets no special treatment when it lands on a unit.
int32_t CaseHit(CProjectile* p, _HITINFO* hit) { return shothit::FallingThingHit(p, hit, false); }

// Passes true, which keeps a slow item from settling on the unit it strikes.
int32_t ThrownItemHit(CProjectile* p, _HITINFO* hit) { return shothit::FallingThingHit(p, hit, true); }

// Each place holds either a hit function or an update function, with null for the other. Both
// LaunchRemnant's hook and the hit hooks above have their place here.
void InstallShotHooks()
{
    using namespace shothit;
    SetProjectileHookEntry(kShotHitEntry, &ShotHit, nullptr);
    SetProjectileHookEntry(kParticleFollowEntry, nullptr, &ParticleFollow);
    SetProjectileHookEntry(kCaseHitEntry, &CaseHit, nullptr);
    SetProjectileHookEntry(kThrownItemHitEntry, &ThrownItemHit, nullptr);
}

// Goes through each player's active soldiers without regard to side, so the thrower and his own
// men are warned too.
void WarnSoldiersOfGrenade(const FVEC3& point)
{
    if (g_pHLOManager == nullptr) return;
    for (int player = 0; player < kHLOPlayers; ++player) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next) {
            FVEC3 at;
            hlo->GetPosition(&at);
            // A soldier at exactly 800 units is still warned.
            if (Vec3Length(Vec3Sub(at, point)) > shothit::kWarningRange) continue;
            if (CHLOGrunt* soldier = AsGrunt(hlo)) {
                // The point, the time and the flag are set together, so the alert flag always
                // comes with a fresh place and time. A later grenade overwrites an earlier one.
                soldier->GrenadeWarning = point;
                soldier->GrenadeWarningTime = GameMilliseconds();
                soldier->GruntFlags |= GRUNTF_GRENADEALERT;
                ++g_shotLog.warned;
            }
        }
    }
}
