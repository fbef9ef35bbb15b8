/*
 * Handles hand-held and mounted weapons: firing, throwing, reloading, detonating charges and
 * saving their counters. A shot goes from TriggerUpdate, which checks the pull, the fire mode and
 * the magazine, to Fire, which has SpawnShot launch the projectiles and then does the ammunition
 * count, flash, sound, rumble and noise. quantity holds the rounds in magazines, shotsFired the
 * rounds used from the loaded one and looseRounds the leftovers, and Reload moves rounds between
 * them. PullTrigger has to come before TriggerUpdate, since a held trigger without a registered
 * pull fires nothing unless a burst is still running. Thrown weapons go through Throw instead,
 * which launches one projectile and does not touch shotsFired.
 */
#include "objects/HLOWeapon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "media/sound/Sound.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/ShotHit.h"
#include "objects/WeaponStats.h"
#include "player/ControlAxes.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "render/Lights.h"
#include "render/TextureManager.h"
#include "world/Environment.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"
#include "shell/Kelm.h"
#include "shell/SaveState.h"
#include "world/BlastManager.h"
#include "world/EnvInstance.h"
#include "world/Glass.h"
#include "world/HitInfo.h"
#include "world/NoiseEventManager.h"
#include "world/ProjectileManager.h"
#include "world/Trail.h"

// Shared view state of the local player. Fire and SpawnShot read the first-person flag, the zoom
// state, the mouse offset and the scope's aim point from here at the moment of the shot, so these
// must be up to date before a trigger update.
WeaponPlayerView g_weaponPlayerView;
// Raised once per constructed weapon in ConstructWeapon. The destructor is defaulted and does not
// lower it, so it counts constructions, not weapons alive.
uint32_t CHLOWeapon::s_weaponCount = 0;

namespace hloweapon {

constexpr int32_t kSoundShot = 0;
constexpr int32_t kSoundEmpty = 3003;
constexpr uint32_t kChargeBlastFlags = 0x25B0A;
constexpr int32_t kUpperBodyPutAwayLauncher = 16;
constexpr int32_t kEventChargeDetonated = 26;
// GetFirePosition and Throw write this joint number as a plain 6, so a change here has to be made
// there too, or flash and shot would start from different joints.
constexpr int32_t kHandJoint = 6;
constexpr uint32_t kMuzzleFlashMs = 60;
constexpr float kMuzzleGlowSize = 250.0f;
constexpr uint32_t kMuzzleGlowMs = 100;
constexpr float kCaseSpeed = 150.0f;
constexpr uint32_t kCaseMs = 1500;
// A throw lives five seconds; a round that names no fuse carries its model as long.
constexpr uint32_t kThrowMs = 5000;
// Lifetime of the carried model when the weapon's fuseTime is 0 or less. It applies to the model
// only; SpawnShot leaves the projectile's own lifetime alone in that case.
constexpr uint32_t kCarriedModelMs = 5000;
// A vehicle gun's tracer rounds, and the four-barrelled guns' barrel spacing on the mount.
constexpr float kTracerSpeed = 6000.0f;
constexpr uint32_t kTracerMs = 1000;
constexpr float kTracerMinWidth = 3.0f;
constexpr float kBarrelSide = 10.0f;
constexpr float kBarrelUp = 50.0f;
constexpr float kGlassRayReach = 1000.0f;
// This name and the next are compared exactly with the weapon's StatName in FourBarrelShot, so
// renaming either gun in the stats turns its barrel cycling off.
constexpr const char* kAACannon = "GER_VWPN_AA_CANNON";
constexpr const char* kRearGun = "WELLINGTON_REAR_GUN";

CHLOUnit* AsUnit(CHLO* hlo) { return hlo != nullptr && hlo->IsUnit() ? static_cast<CHLOUnit*>(hlo) : nullptr; }
const CHLOUnit* AsUnit(const CHLO* hlo)
{
    return hlo != nullptr && hlo->IsUnit() ? static_cast<const CHLOUnit*>(hlo) : nullptr;
}

// A unit one of the local players controls.
bool HeldByLocalPlayer(const CHLO* holder)
{
    const CHLOUnit* unit = AsUnit(holder);
    // Either test is enough, so a unit in state 1 passes even when LocalPlayerOf gives a negative
    // index. Code that indexes g_localPlayers must therefore still check the index itself, as Fire
    // does.
    return unit != nullptr && (unit->IsInState(1) != 0 || LocalPlayerOf(unit) >= 0);
}

// The vehicle whose gun mount a shot leaves from: the holder itself when it is a vehicle (the
// weapon's index among its guns, -1 when it is none of them), or the vehicle of a soldier in a
// gunner's seat (its seat's gun); null for anyone else.
const CHLOVehicle* MountOf(const CHLO* holder, const CHLOWeapon* weapon, int32_t* index)
{
    // The index is written only when a vehicle is returned, so callers preset it to -1 and use it
    // only after checking the result.
    if (holder == nullptr) return nullptr;
    if (holder->Type == HLOT_VEHICLE) {
        const auto* vehicle = static_cast<const CHLOVehicle*>(holder);
        *index = vehicle->GetWeaponIndex(weapon);
        return vehicle;
    }
    const CHLOGrunt* soldier = AsGrunt(holder);
    if (soldier == nullptr || soldier->Vehicle == nullptr) return nullptr;
    int32_t seat = 0;
    // A soldier riding in any role but gunner has no mount. He fires from his own hand and along
    // his own facing, as he would on foot.
    if (soldier->Vehicle->GetCrewRole(soldier, &seat) != kCrewRoleGunner) return nullptr;
    *index = soldier->Vehicle->SeatToWeaponIndex(seat);
    return soldier->Vehicle;
}

// Takes 64 bits so that callers can widen one operand and add without wrapping. A 32-bit sum could
// wrap to a small number before the cap is tested, and the weapon would lose its ammunition.
uint32_t Cap(uint64_t value) { return value > kItemQuantityCap ? kItemQuantityCap : static_cast<uint32_t>(value); }

// Angles are in degrees, yaw 0 points along +z, yaw 90 along +x, and a positive pitch points up.
// For example (0, 90) gives (1, 0, 0). Rotations store pitch with the opposite sign, which is why
// callers negate rotation.x first.
FVEC3 DirectionOf(float pitch, float yaw)
{
    const float p = pitch * 0.017453292f;
    const float y = yaw * 0.017453292f;
    return FVEC3{std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)};
}

// The inverse of DirectionOf; the vector need not have unit length because only ratios matter. Yaw
// comes out in 0 to 360: for (-1, 0, 0) atan2 gives -90, which becomes 270.
void AnglesOf(const FVEC3& d, float* pitch, float* yaw)
{
    *yaw = std::atan2(d.x, d.z) * 57.29578f;
    if (*yaw < 0.0f) *yaw += 360.0f;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    *pitch = std::atan2(d.y, flat) * 57.29578f;
}

// A value in 0..1 that varies from shot to shot and part to part. The muzzle's look does not draw
// from the game's random tables: shots are many, and every draw there would shift what the
// soldiers' minds draw after it.
float Vary(const CHLOWeapon* weapon, uint32_t part)
{
    // The counters make the value change between shots and the ID makes two weapons differ. Within
    // one shot, the same part number gives the same value for as long as the counters stand still,
    // so each varied quantity needs a part number of its own. Parts 1 to 8 belong to
    // MuzzleEffects, 20 and up to the bullets and 30 to 32 to Throw.
    uint32_t h = (weapon->shotCounter + weapon->shotsFired * 31u + static_cast<uint32_t>(weapon->ID) * 977u) * 2654435761u;
    h ^= part * 0x9E3779B9u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    // The low 16 bits are divided by 65535, so both 0 and 1 can come out.
    return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

// The model a shot or a throw carries in flight (and a grenade lying before it goes off), drawn
// as a particle that follows the projectile and turns at the given rates (degrees a second).
void CarryModel(CProjectile* projectile, CEnvObject* model, const FVEC3& spin, uint32_t lifetime)
{
    // Each of the three may be null: the launch may have failed, the weapon may have no model, or
    // there may be no particle manager. The projectile then flies on without a visible model.
    if (projectile == nullptr || model == nullptr || g_pParticleManager == nullptr) return;
    CParticle* carried = g_pParticleManager->AddParticle(projectile->position, PT_GRENADE, model);
    if (carried == nullptr) return;
    carried->orientationRate = spin;
    carried->flags |= CParticle::FLAG_TURNING;
    carried->SetLifetime(lifetime);
    projectile->AttachParticle(carried);
    ++g_itemEffects.modelsCarried;
}

// The muzzle flash, its glow and lights, and the spent case thrown out after a soldier's shot.
// The muzzle is where the shot leaves, ahead of the firing hand: a soldier whose model has no hand
// joint has no known muzzle and shows nothing; a muzzle out of every view shows nothing either.
void MuzzleEffects(CHLOGrunt* soldier, const CHLOWeapon* weapon, const WeaponStat* stat, bool firstPerson)
{
    if (soldier == nullptr || stat == nullptr || g_pEnvironment == nullptr) return;
    FVEC3 hand;
    if (soldier->GetJointPosition(kHandJoint, &hand) == 0) return;
    FVEC3 muzzle;
    CHLOWeapon::GetFirePosition(weapon, soldier, &muzzle);
    // This test comes before the flash, the lights and the case, so a muzzle out of view also
    // spends no light slots or projectiles.
    if (g_pEnvironment->IsPointInAnyViewport(muzzle) == 0) return;
    FVEC3 rotation;
    soldier->GetRotation(&rotation);
    const bool seated = soldier->Vehicle != nullptr;
    // The glow and the lights are inside this test as well, so a weapon without a flash model
    // shows none of the three. The spent case below does not depend on it.
    if (stat->muzzleFlashModel.model != nullptr && g_pParticleManager != nullptr) {
        if (CParticle* flash = g_pParticleManager->AddParticle(muzzle, PT_MUZZLEFLASH, stat->muzzleFlashModel.model)) {
            // Turned about the barrel, stretched along it, tinted grey with half the blue.
            const float roll = seated ? -90.0f : static_cast<float>(Vary(weapon, 1) * 360.0f);
            flash->orientation = FVEC3{-rotation.x, rotation.y, roll};
            // Scales muzzleSize by 0.25 to 1.25, so a size of 40 is drawn between 10 and 50.
            flash->SetSize(stat->muzzleSize * (0.25f + Vary(weapon, 2)));
            // Gives 0.6 to 0.8 for red and green and 0.3 to 0.4 for blue, which makes the flash
            // yellowish. The glow uses the same formula with another part number, so the two
            // differ slightly in brightness.
            const float grey = 0.6f + 0.2f * Vary(weapon, 3);
            flash->SetColour(grey, grey, grey * 0.5f, 1.0f);
            flash->SetLifetime(kMuzzleFlashMs);
            ++g_itemEffects.muzzleFlashes;
        }
        if (CParticle* glow = g_pParticleManager->AddFlash(muzzle, kMuzzleGlowSize, kMuzzleGlowMs)) {
            const float grey = 0.6f + 0.2f * Vary(weapon, 4);
            glow->SetColour(grey, grey, grey * 0.5f, 1.0f);
        }
        // Each shot asks for two lights at the same point, a wide one and a tight one of range
        // 200. An anti-tank weapon's wide light reaches 4000 instead of 500.
        const float ranges[2] = {stat->weaponClass == WEAPON_ANTI_TANK ? 4000.0f : 500.0f, 200.0f};
        for (const float range : ranges) {
            // A failure means there is no light system or no free slot, so asking for the second
            // light would fail as well.
            if (!CHLOWeapon::AddMuzzleLight(muzzle, range)) break;
            ++g_itemEffects.muzzleLights;
        }
    }
    // The spent case, for the player's side and not seen from the eyes.
    if (firstPerson || !soldier->IsPlayerSide() || stat->ejectModel.model == nullptr || g_pProjectileManager == nullptr)
        return;
    // The case is a real projectile that collides, with a particle attached for its looks. Both
    // get the same lifetime so that neither outlasts the other.
    _PROJECTILEINFO info;
    info.Clear();
    info.kind = CProjectile::KIND_BALLISTIC;
    info.flags = CProjectile::FLAG_COLLIDES;
    info.start = muzzle;
    // Out to the right of the barrel, a little spread.
    info.heading = rotation.y + 90.0f + (Vary(weapon, 5) - 0.5f) * 0.4f * 57.29578f;
    // The varied part, 0 to 1, is shifted to -0.5 to 0.5 and scaled by 0.4 radians in degrees,
    // which is about 11.5 degrees either way. The case therefore rises at roughly 18.5 to 41.5
    // degrees, and its heading swings by the same amount around the right-hand side.
    info.elevation = 30.0f + (Vary(weapon, 6) - 0.5f) * 0.4f * 57.29578f;
    info.speed = kCaseSpeed;
    info.owner = soldier->ParentInstance;
    info.hitHook = &CaseHit;
    info.updateHook = &ParticleFollow;
    CProjectile* thrown = g_pProjectileManager->Fire(info);
    if (thrown == nullptr) return;
    thrown->SetLifetime(kCaseMs);
    if (g_pParticleManager != nullptr) {
        if (CParticle* shell = g_pParticleManager->AddParticle(muzzle, PT_SPENTCARTRIDGE, stat->ejectModel.model)) {
            shell->orientationRate = FVEC3{400.0f * Vary(weapon, 7), 400.0f * Vary(weapon, 8), 0.0f};
            shell->flags |= CParticle::FLAG_TURNING;
            shell->SetLifetime(kCaseMs);
            thrown->AttachParticle(shell);
        }
    }
    // Counts the case's projectile, so it also rises when the particle for the case could not be
    // made.
    ++g_itemEffects.casesEjected;
}

// The nearest intact pane along the line of fire, up to 1000 units and not beyond a wall, shatters.
void BreakPaneInLineOfFire(const CHLOGrunt* soldier, const FVEC3& start, const FVEC3& direction)
{
    // Without an environment or a glass manager there is nothing to break, and the shot goes on as
    // usual.
    if (g_pEnvironment == nullptr || g_pEnvironment->GetGlassManager() == nullptr) return;
    const FVEC3 end = Vec3Add(start, Vec3Scale(direction, kGlassRayReach));
    _HITINFO hit;
    if (g_pEnvironment->CastRayThroughZones(soldier->ParentInstance, start, end, hit, 0, nullptr) == 0) return;
    // The ray stops at the nearest thing it meets. If that is not a pane, a wall or object stands
    // in front and any glass behind it stays whole.
    if ((hit.flags & HITF_GLASSPANE) == 0) return;
    // The sign tells the glass manager which face was struck: 1 for the front, -1 for the back.
    const int side = (hit.flags & HITF_GLASSFRONT) != 0 ? 1 : -1;
    if (g_pEnvironment->GetGlassManager()->ShatterPane(hit.glassPane, side, &hit.glassPoint) >= 0) ++g_shotLog.glassRays;
}

// The two four-barrelled guns: the barrel of the shot by the weapon's shot count, a barrel set 10
// to the side and 50 up or down on the mount, and for the anti-aircraft cannon a small turn of the
// aim with it. Nothing without the mount's matrix (a model without the mount).
void FourBarrelShot(const CHLOVehicle& vehicle, const CHLOWeapon* weapon, const WeaponStat* stat, FVEC3* start,
                    float* elevation, float* yaw)
{
    // Called only for rounds that SpawnShot shows with tracers. It shifts the start and the angles
    // in place, so it has to run before the pane is broken and before the bullets take their
    // headings.
    const char* name = weapon->StatName();
    if (name == nullptr || stat->weaponClass != WEAPON_MACHINE_GUN) return;
    const bool cannon = std::strcmp(name, kAACannon) == 0;
    if (!cannon && std::strcmp(name, kRearGun) != 0) return;
    FVEC3 mountPoint;
    const _MATRIX* matrix = vehicle.GetMountPoint(weapon, 0, &mountPoint);
    if (matrix == nullptr) return;
    // SpawnShot raises shotCounter before this call, so a weapon's first shot has a count of 1 and
    // leaves barrel 1: 10 against the side axis and 50 down, and for the cannon 0.16 lower and 0.8
    // less yaw. Barrels 2, 3 and 0 follow.
    const int32_t barrel = static_cast<int32_t>(weapon->shotCounter % 4u);
    // Side and up signs per barrel: +S+U, -S-U, -S+U, +S-U.
    static constexpr float kSide[4] = {1.0f, -1.0f, -1.0f, 1.0f};
    static constexpr float kUp[4] = {1.0f, -1.0f, 1.0f, -1.0f};
    FVEC3 side;
    FVEC3 up;
    // The offsets are given in the mount's own axes and turned by its matrix, so the barrels keep
    // their places around the gun as it swings and tilts.
    matrix->TransformNormal(FVEC3{kBarrelSide, 0.0f, 0.0f}, side);
    matrix->TransformNormal(FVEC3{0.0f, kBarrelUp, 0.0f}, up);
    *start = Vec3Add(*start, Vec3Add(Vec3Scale(side, kSide[barrel]), Vec3Scale(up, kUp[barrel])));
    if (cannon) {
        // The shift is given as (pitch, yaw); the launch's elevation is the pitch turned over.
        static constexpr float kPitchShift[4] = {-0.16f, 0.16f, 0.16f, -0.16f};
        static constexpr float kYawShift[4] = {0.8f, -0.8f, 0.8f, -0.8f};
        *elevation -= kPitchShift[barrel];
        *yaw += kYawShift[barrel];
    }
    g_shotLog.lastBarrel = barrel;
}

// The glowing round that flies beside a vehicle gun's bullet, from the same point the same way.
void LaunchTracer(const _PROJECTILEINFO& bullet, const WeaponStat* stat)
{
    // Only the owner, the start and the angles are copied from the bullet. The hit hook, the
    // shooter and the weapon are left out, so the tracer never reports to ShotHit as a second
    // round. As heading and elevation already include the bullet's spread, each tracer matches its
    // own bullet.
    if (g_pProjectileManager == nullptr) return;
    _PROJECTILEINFO info;
    info.Clear();
    info.owner = bullet.owner;
    info.start = bullet.start;
    info.heading = bullet.heading;
    info.elevation = bullet.elevation;
    info.kind = CProjectile::KIND_STRAIGHT;
    info.flags = CProjectile::FLAG_TRAIL | CProjectile::FLAG_COLLIDES;
    info.speed = kTracerSpeed;
    info.trailRed = 1.0f;
    info.trailGreen = 1.0f;
    info.trailBlue = 53.0f / 255.0f;
    info.trailAlpha = 0.4f;
    CProjectile* tracer = g_pProjectileManager->Fire(info);
    if (tracer == nullptr) return;
    tracer->SetLifetime(kTracerMs);
    // The weapon's trail width counts only above 3: a width of 1 is drawn as 3, a width of 5 stays
    // 5. The trail itself may be missing, hence the null test.
    if (tracer->trail != nullptr) tracer->trail->width = std::max(stat->trailWidth, kTracerMinWidth);
    ++g_shotLog.tracers;
}

}  // namespace hloweapon

// Returns 1 when a light was lit and 0 when there is no light system or no free slot. The dim
// yellow colour is the same for each weapon; only the range varies.
int CHLOWeapon::AddMuzzleLight(const FVEC3& at, float range)
{
    CLights* const lights = g_pEnvironment != nullptr ? g_pEnvironment->GetLights() : nullptr;
    if (lights == nullptr) return 0;
    const int slot = lights->AddDynamicLight(0, plat::LIGHT_POINT);
    if (slot == CLights::kNone) return 0;
    lights->SwitchOn(slot);
    lights->SetPosition(slot, at);
    lights->SetRange(slot, range);
    lights->SetDiffuse(slot, CColour(0.4f, 0.4f, 0.1f, 1.0f), 0.0f);
    return 1;
}

// Turns the weapon's class into launch flags, the speed factor for a scoped shot, and whether the
// round explodes. Explosive rounds get no tracers and no FLAG_QUERY_BIT1 in SpawnShot. Classes
// that are not listed keep the defaults of ShotLaunch.
ShotLaunch ShotLaunchForClass(int32_t weaponClass, int32_t damage, bool playerZoomed)
{
    ShotLaunch launch;
    switch (weaponClass) {
    case WEAPON_ASSAULT_RIFLE:
    case WEAPON_SUB_MACHINE_GUN:
    case WEAPON_PISTOL:
    case WEAPON_MACHINE_GUN:
    case WEAPON_GRENADE_LAUNCH_RIFLE:
        launch.flags = 0x900;
        launch.scopedFactor = 3.0f;
        break;
    case WEAPON_SNIPER_RIFLE:
        launch.flags = 0x8900;
        launch.scopedFactor = 5.0f;
        break;
    case WEAPON_ANTI_TANK:
        // The zoom alters one bit here: 0x20 is set when the launcher is fired unzoomed and left
        // out when the player is zoomed.
        launch.flags = playerZoomed ? 0x8 : 0x28;
        launch.explosive = true;
        break;
    case WEAPON_GRENADE:
        launch.flags = 0x4;
        launch.explosive = true;
        break;
    case WEAPON_SMOKE_GRENADE: launch.flags = 0x8; break;
    case WEAPON_GRENADE_LAUNCHER: launch.explosive = true; break;
    case WEAPON_THROWN_PROJECTILE:
        // Among thrown projectiles the damage value picks the flags: one with damage 0 gets 0x4,
        // one that does damage gets none. Both count as explosive.
        launch.flags = damage == 0 ? 0x4 : 0x0;
        launch.explosive = true;
        break;
    default: break;
    }
    return launch;
}

CHLOWeapon::CHLOWeapon(const _HLODEF& def, const StatHead* stat) : CHLOInventory(def, stat)
{
    // The definition's Variant is passed on as the detonation choice, which only C4 charges use;
    // see InitialFireMode.
    ConstructWeapon(def.Variant);
}

CHLOWeapon::CHLOWeapon(const StatHead* stat, int32_t id) : CHLOInventory(HLOT_WEAPON, stat, id)
{
    // A weapon made without a definition has no variant, so 0 leaves the fire mode to the stats
    // alone.
    ConstructWeapon(0);
}

CHLOWeapon* CHLOWeapon::MakeBareWeapon(const StatHead* stat, int32_t id)
{
    MEM_OWNER("CHLOWeapon", "MakeBare");
    return new CHLOWeapon(stat, id);
}

CHLOWeapon::~CHLOWeapon() = default;

// Picks the starting mode from the bits the stats allow, in a fixed order of preference. A rifle
// that allows burst and automatic starts on automatic. The last choice of each chain is used
// without testing its bit, so a weapon with no matching bits still gets a mode.
int32_t CHLOWeapon::InitialFireMode(const WeaponStat* weapon, int32_t detonation)
{
    if (weapon == nullptr) return FIRE_SINGLE;
    int32_t mode;
    switch (weapon->weaponClass) {
    case WEAPON_C4_CHARGE:
    case WEAPON_GRENADE:
    case WEAPON_SMOKE_GRENADE:
    case WEAPON_FLASH_GRENADE:
        mode = (weapon->fireModes & FIRE_MODE_128) != 0 ? FIRE_MODE_128
               : (weapon->fireModes & FIRE_TIMED) != 0  ? FIRE_TIMED
               : (weapon->fireModes & FIRE_MODE_64) != 0 ? FIRE_MODE_64
                                                          : FIRE_MODE_16;
        break;
    default:
        mode = (weapon->fireModes & FIRE_AUTOMATIC) != 0 ? FIRE_AUTOMATIC
               : (weapon->fireModes & FIRE_BURST) != 0   ? FIRE_BURST
                                                         : FIRE_SINGLE;
        break;
    }
    // For charges a detonation of 1 to 3 replaces the mode just chosen, whether or not the stats
    // list it. Other values, such as the 0 of a bare weapon, keep it.
    if (weapon->weaponClass == WEAPON_C4_CHARGE) {
        if (detonation == 1) mode = FIRE_MODE_64;
        if (detonation == 2) mode = FIRE_TIMED;
        if (detonation == 3) mode = FIRE_MODE_128;
    }
    return mode;
}

// Shared by both constructors. The counters are cleared before the stats are read, because a
// weapon without stats skips the whole block and must still start at zero.
void CHLOWeapon::ConstructWeapon(int32_t detonation)
{
    launcherRounds = shotsFired = looseRounds = shotCounter = 0;
    spareByte = 0;
    if (const WeaponStat* weapon = GetWeaponStat()) {
        if (weapon->soundBank[0] != '\0' && g_pSoundManager != nullptr)
            SoundBank = g_pSoundManager->LoadSoundBank(weapon->soundBank, 1);
        // A new weapon holds exactly one magazine, already loaded, since shotsFired is 0. Spare
        // magazines come later through AddRounds or other changes to quantity.
        quantity = weapon->roundsPerMagazine;
        if (weapon->weaponClass == WEAPON_GRENADE_LAUNCH_RIFLE && g_grenadeLauncherStat != nullptr)
            launcherRounds = g_grenadeLauncherStat->roundsPerMagazine;
        // A charge has no launcher, so launcherRounds holds its fuse time instead. RestoreWeapon
        // has to know this, as a fuse time may be larger than a round count is allowed to be.
        if (weapon->weaponClass == WEAPON_C4_CHARGE)
            launcherRounds = weapon->fuseTime > 0 ? static_cast<uint32_t>(weapon->fuseTime) : 0;
        fireMode = InitialFireMode(weapon, detonation);
        if (weapon->searchlight != 0 && g_pWorldTextureManager != nullptr)
            g_pWorldTextureManager->AddTexture("SearchlightProjected", 1);
    }
    burstRemaining = 0;
    ++s_weaponCount;
}

int32_t CHLOWeapon::RoundsPerMagazine() const
{
    const WeaponStat* weapon = GetWeaponStat();
    return weapon != nullptr ? weapon->roundsPerMagazine : 0;
}

// The comparison is strict: with an interval of 100 the weapon is ready after 101 ms, and even an
// interval of 0 is not over within the same millisecond. For a sniper rifle held by a unit outside
// state 1, 100 becomes 1000.
int CHLOWeapon::IsUseTimeOver(const CHLOUnit* holder) const
{
    const WeaponStat* weapon = GetWeaponStat();
    uint32_t interval = weapon != nullptr && weapon->fireInterval > 0.0f ? static_cast<uint32_t>(weapon->fireInterval) : 0;
    // A sniper rifle in computer hands waits ten times as long.
    if (weapon != nullptr && weapon->weaponClass == WEAPON_SNIPER_RIFLE && holder != nullptr && holder->IsInState(1) == 0)
        interval *= 10;
    return interval < GameMilliseconds() - lastUseTime ? 1 : 0;
}

// Returns 1 when the trigger was already down and 0 for a fresh pull. Only a fresh pull loads
// burstRemaining, so calling this again while the trigger is held does not lengthen the burst.
int CHLOWeapon::PullTrigger()
{
    if (triggerPressed != 0) return 1;
    if (fireMode == FIRE_BURST) {
        const WeaponStat* weapon = GetWeaponStat();
        burstRemaining = weapon != nullptr ? weapon->numRoundsPerBurst : 0;
    }
    triggerPressed = 1;
    return 0;
}

int CHLOWeapon::IsBurstDone(const CHLOWeapon* weapon)
{
    return weapon != nullptr && weapon->fireMode == FIRE_BURST && weapon->burstRemaining == 0 ? 1 : 0;
}

// Called repeatedly while a weapon is in use. It fires at most one shot per call, so bursts and
// automatic fire come from repeated calls spaced by the fire interval.
void CHLOWeapon::TriggerUpdate(int triggerHeld, CHLOWeapon* weapon, CHLO* holder, CHLO* target)
{
    using namespace hloweapon;
    if (weapon == nullptr) return;
    const WeaponStat* stat = weapon->GetWeaponStat();
    const CHLOUnit* unit = AsUnit(holder);
    bool held = triggerHeld != 0;
    // A weapon that cannot fire on the move treats a moving holder as having let go, so the call
    // takes the release path at the end.
    if (held && stat != nullptr && stat->fireOnMove == 0 && holder != nullptr && holder->HasMoved()) held = false;
    if (held) {
        // A burst already begun may go on after the pull has been cleared. Without this a quick
        // tap would cut a three-round burst short after its first shot.
        const bool bursting = weapon->shotsFired > 0 && weapon->fireMode == FIRE_BURST && weapon->burstRemaining > 0;
        if (weapon->triggerPressed == 0 && !bursting) return;
        switch (weapon->fireMode) {
        case FIRE_SINGLE:
        case FIRE_SINGLE_SECOND:
        case FIRE_LAUNCHER:
            // Fire sets usedFlag, so a single-shot mode gives one shot and then waits until the
            // flag is cleared, however long the trigger is held.
            if (weapon->usedFlag != 0) return;
            break;
        case FIRE_BURST:
        case FIRE_AUTOMATIC:
            if (!weapon->IsFireIntervalOver(unit)) return;
            break;
        default: return;
        }
        // The refill has to come before the loaded test, or a weapon with unlimited items and
        // nothing left would click instead of firing. It does not reset shotsFired, so a used-up
        // magazine still needs a reload.
        if (UnlimitedItemsOn() && weapon->quantity == 0) InitQuantity(weapon);
        const uint32_t magazine = static_cast<uint32_t>(weapon->RoundsPerMagazine());
        // Having rounds is not enough, as the loaded magazine must have some left. With 30 per
        // magazine, a quantity of 60 and 30 shots fired, the spare rounds are there but the weapon
        // clicks until Reload has run.
        const bool loaded = weapon->quantity > 0 && weapon->shotsFired < magazine;
        if (loaded && !IsBurstDone(weapon) && weapon->IsFireIntervalOver(unit)) {
            if (holder != nullptr) Fire(holder, weapon, nullptr, 0, target);
            return;
        }
        // A loaded weapon between two shots waits: the click (which also ends the pull) is only
        // for a magazine that cannot fire.
        if (loaded) return;
        // Nothing could be fired: a player's empty weapon clicks once per pull.
        if (weapon->triggerPressed != 0 && weapon->usedFlag == 0 && AsGrunt(holder) != nullptr &&
            HeldByLocalPlayer(holder)) {
            if (g_pSoundManager != nullptr && weapon->SoundBank != nullptr)
                g_pSoundManager->PlaySound3D(weapon->SoundBank, kSoundEmpty, nullptr, 1000.0f, weapon->SoundKey, 7);
            ++g_itemEffects.emptyClicks;
            // Stops the click from repeating while the trigger stays down, since the test above
            // wants this flag clear.
            weapon->usedFlag = 1;
        }
        return;
    }
    // Once the trigger is let go, the rest of a started burst is dropped. It does not resume
    // later, because the next pull loads a full burst again.
    if (weapon->shotsFired > 0 && weapon->triggerPressed == 0) weapon->burstRemaining = 0;
}

// Fires one shot without checking ammunition or interval; TriggerUpdate has done that by the time
// it calls here. Returns 0 only when the holder or the weapon is null.
int CHLOWeapon::Fire(CHLO* holder, CHLOWeapon* weapon, const FVEC3* position, int instantHit, CHLO* target)
{
    using namespace hloweapon;
    if (holder == nullptr || weapon == nullptr) return 0;
    const WeaponStat* stat = weapon->GetWeaponStat();
    const bool localUnit = HeldByLocalPlayer(holder);
    // The number of projectiles launched is not looked at. The round is spent, heard and counted
    // even if the projectile manager launched nothing.
    SpawnShot(holder, weapon, position, instantHit, target);
    weapon->lastUseTime = GameMilliseconds();
    CHLOGrunt* soldier = AsGrunt(holder);
    MuzzleEffects(soldier, weapon, stat, localUnit && g_weaponPlayerView.firstPerson != 0);
    const uint32_t magazine = static_cast<uint32_t>(weapon->RoundsPerMagazine());
    // With an unlimited magazine neither quantity nor shotsFired changes, so such a weapon never
    // comes to need a reload.
    if (weapon->quantity != kUnlimitedMagazine) {
        if (weapon->quantity > 0) weapon->quantity -= 1;
        if (weapon->quantity == 0) {
            // A refill leaves shotsFired alone. With 30 per magazine, the 30th shot brings
            // quantity to 0 and back to 30 while shotsFired reaches 30, so the holder still has to
            // reload before firing on.
            if (UnlimitedItemsOn()) weapon->quantity = Cap(magazine);
            // Computer-controlled units never run dry, except with anti-tank weapons.
            if (weapon->quantity == 0 && holder->IsOtherSide() && stat != nullptr &&
                stat->weaponClass != WEAPON_ANTI_TANK)
                weapon->quantity = Cap(magazine);
        }
        weapon->shotsFired += 1;
    }
    weapon->usedFlag = 1;
    if (weapon->fireMode == FIRE_BURST && weapon->burstRemaining > 0) weapon->burstRemaining -= 1;
    if (g_pSoundManager != nullptr && weapon->SoundBank != nullptr) {
        const CHLOUnit* unit = AsUnit(holder);
        // In state 18, which SpawnShot also counts as scoped, the shot is played without a
        // position. Otherwise it sounds from 100 units above the holder's origin.
        if (localUnit && unit != nullptr && unit->IsInState(18) != 0) {
            g_pSoundManager->PlaySound3D(weapon->SoundBank, kSoundShot, nullptr, 1000.0f, weapon->SoundKey, 15);
        } else {
            FVEC3 here;
            holder->GetPosition(&here);
            here.y += 100.0f;
            g_pSoundManager->PlaySound3D(weapon->SoundBank, kSoundShot, &here, 1000.0f, weapon->SoundKey,
                                         localUnit ? 15 : 7);
        }
    }
    if (localUnit && stat != nullptr) {
        // The player feels each shot: the weapon's class picks the rumble.
        if (const int32_t player = LocalPlayerOf(holder); player >= 0)
            g_localPlayers[player].StartRumble(stat->weaponClass, 1.0f);
        EventLogLine("weapon", "%d fires %s: %u left, %u fired", static_cast<int>(holder->ID), weapon->StatName(),
                     weapon->quantity, weapon->shotsFired);
    }
    // Only soldiers make a noise event here; a vehicle firing its own gun does not. The event is
    // placed at the soldier's position, not at the muzzle.
    if (soldier != nullptr && stat != nullptr) {
        FVEC3 here;
        soldier->GetPosition(&here);
        NoiseEventRequest noise;
        noise.x = here.x;
        noise.y = here.y;
        noise.z = here.z;
        noise.duration = 1000;
        noise.radius = stat->noiseRadius;
        noise.source = soldier;
        noise.kind = 2;
        noise.forced = 1;
        soldier->MakeNoise(noise);
        // This has to follow the count above: the launcher is put away only after its last round,
        // and not when unlimited items have just refilled it.
        if (stat->weaponClass == WEAPON_ANTI_TANK && weapon->quantity == 0)
            soldier->ApplyUpperBodyRule(kUpperBodyPutAwayLauncher);
    }
    ++g_itemEffects.shotsFired;
    return 1;
}

// Works out start, direction, spread and flight for one shot, then launches each of its bullets
// and returns how many got away. Direction is settled in steps, and later ones override earlier
// ones: the holder's facing, the mount's barrel, the soldier's target, then the scope's aim point.
int CHLOWeapon::SpawnShot(CHLO* holder, CHLOWeapon* weapon, const FVEC3* position, int instantHit, CHLO* target)
{
    using namespace hloweapon;
    const WeaponStat* stat = weapon != nullptr ? weapon->GetWeaponStat() : nullptr;
    if (holder == nullptr || stat == nullptr) return 0;
    CHLOGrunt* soldier = AsGrunt(holder);
    const bool localUnit = HeldByLocalPlayer(holder);
    const bool scoped = soldier != nullptr && localUnit && (g_weaponPlayerView.zoomState != 0 || soldier->IsInState(18));

    // Where the shot leaves and the way it goes: along the holder's facing.
    FVEC3 start;
    GetFirePosition(weapon, holder, &start);
    FVEC3 rotation;
    holder->GetRotation(&rotation);
    // rotation.x grows downward while pitch here grows upward, hence the sign.
    float pitch = -rotation.x;
    float yaw = rotation.y;
    int32_t mountIndex = -1;
    const CHLOVehicle* mount = MountOf(holder, weapon, &mountIndex);
    // From a mount the gun's own direction replaces the holder's facing, since a gunner's body
    // need not point where the barrel does.
    if (mount != nullptr) mount->GetShotDirection(mountIndex, &pitch, &yaw);
    if (soldier != nullptr && target != nullptr && target->IsUnit()) {
        const auto* aimed = static_cast<const CHLOUnit*>(target);
        FVEC3 joint;
        // Aim is drawn to the target only for a soldier who has not moved. For a local player it
        // also needs no scope and no mouse offset, so deliberate aiming is left alone. The comma
        // expression falls back to the target's position when the joint is unknown, and then
        // counts as true.
        if ((!localUnit || (!scoped && g_weaponPlayerView.mouseAimOffset == 0.0f)) && !soldier->HasMoved() &&
            (aimed->GetJointPosition(soldier->TargetJoint, &joint) != 0 || (target->GetPosition(&joint), true))) {
            FVEC3 way = Vec3Sub(joint, start);
            const float length = Vec3Length(way);
            if (length > 0.0f) {
                way = Vec3Scale(way, 1.0f / length);
                // Only within the narrow cone ahead of the current direction.
                if (Vec3Dot(way, DirectionOf(pitch, yaw)) > 0.98f) AnglesOf(way, &pitch, &yaw);
            }
        }
    }
    // kNoAimPoint in x marks that the scope has no point. When there is one, it wins over the
    // target found above, so a scoped shot goes where the player looks.
    if (scoped && g_weaponPlayerView.aimPoint.x != kNoAimPoint) {
        FVEC3 way = Vec3Sub(g_weaponPlayerView.aimPoint, start);
        if (Vec3Length(way) > 0.0f) AnglesOf(way, &pitch, &yaw);
    }

    // The spread.
    float spread = stat->spread;
    if (soldier != nullptr) {
        // The factors multiply. Computer against computer, a spread of 1 becomes 2 and then 2.5,
        // before the soldier's own factor and experience count. A local player's unscoped sniper
        // rifle gets ten times its spread, which makes the scope necessary at range.
        if (spread > 0.0f) spread *= soldier->GetAimSpreadFactor();
        spread = soldier->ApplyExperienceModifier(4, spread);
        const CHLOUnit* aimed = AsUnit(target);
        if (aimed != nullptr && !localUnit && aimed->IsInState(1) == 0) spread *= 2.0f;
        if (stat->weaponClass == WEAPON_SNIPER_RIFLE && localUnit && !scoped) spread *= 10.0f;
        if (!localUnit) spread *= 1.25f;
    }

    // Only zoom state 1 counts as zoomed here, while any state but 0 counts as scoped above. The
    // two tests are not interchangeable.
    const ShotLaunch launch = ShotLaunchForClass(stat->weaponClass, stat->damage, localUnit && g_weaponPlayerView.zoomState == 1);
    _PROJECTILEINFO info;
    info.Clear();
    info.flags = launch.flags | CProjectile::FLAG_COLLIDES;
    if (stat->projectileModel.name[0] != '\0') info.flags |= 0x8;
    if (scoped) info.flags |= 0x80;
    if (soldier != nullptr && holder->IsOtherSide()) info.flags |= 0x200;
    info.hitHook = &ShotHit;
    if (stat->projectileModel.model != nullptr) info.updateHook = &ParticleFollow;
    // A scope raises the speed as well: at a projectileSpeed of 1000 a scoped sniper round flies
    // at 5000 and a scoped rifle round at 3000, so it drops less on its way.
    info.speed = stat->projectileSpeed * (scoped ? launch.scopedFactor : 1.0f);
    info.shooter = holder;
    info.userObject = weapon;
    info.start = start;
    info.owner = holder->ParentInstance;
    if (instantHit != 0) {
        // An instant hit needs a point to reach. This return comes before anything is launched and
        // before the recoil.
        if (position == nullptr) return 0;
        info.kind = CProjectile::KIND_BALLISTIC_TO_TARGET;
        info.target = *position;
        info.speed = 10000000.0f;
    } else if (stat->movementModel == 2) {
        // A guided round takes its goal in order of preference: the target, then the given
        // position. With neither it flies straight ahead.
        info.kind = CProjectile::KIND_DIRECT;
        if (target != nullptr) {
            target->GetPosition(&info.target);
            // A building, or a vehicle that cannot move, is flown at where it stands.
            const bool fixed = target->Type == HLOT_BUILDING ||
                               (target->Type == HLOT_VEHICLE && static_cast<const CHLOVehicle*>(target)->GetPropulsion() == PROP_NONE);
            if (!fixed) {
                // Only something that can move is followed through targetObject. A fixed target
                // needs just the position stored above.
                info.flags |= CProjectile::FLAG_FOLLOWS_TARGET;
                info.targetObject = target;
            }
        } else if (position != nullptr) {
            info.target = *position;
        } else {
            info.kind = CProjectile::KIND_STRAIGHT;
        }
    } else if (stat->weaponClass == WEAPON_ANTI_TANK) {
        info.kind = CProjectile::KIND_STRAIGHT;
    } else {
        info.kind = CProjectile::KIND_BALLISTIC;
        if (!launch.explosive) info.flags |= CProjectile::FLAG_QUERY_BIT1;
        // Only ballistic shots raise the count, and this must happen before FourBarrelShot reads
        // it. If it did not change, the four-barrelled guns would fire the same barrel each time.
        weapon->shotCounter += 1;
    }
    // A vehicle's gun, fired by the vehicle or by the soldier at it, shows its bullets by tracers,
    // and the four-barrelled guns fire each barrel in turn.
    const bool tracers = info.kind == CProjectile::KIND_BALLISTIC && !launch.explosive && mount != nullptr;
    // -1 records that no barrel was chosen; FourBarrelShot overwrites it when it applies.
    g_shotLog.lastBarrel = -1;
    if (tracers) FourBarrelShot(*mount, weapon, stat, &info.start, &pitch, &yaw);

    // The player's line of fire breaks a pane in it at once, so his round flies on through the
    // window he aims through instead of stopping on the glass.
    if (soldier != nullptr && localUnit) BreakPaneInLineOfFire(soldier, info.start, DirectionOf(pitch, yaw));

    int launched = 0;
    // numBullets above 1 gives a shotgun-like spray for one round of ammunition. A count of 0 or
    // less still launches one bullet.
    const int bullets = stat->numBullets > 0 ? stat->numBullets : 1;
    for (int i = 0; i < bullets; ++i) {
        // Each bullet has its own spread around the base direction.
        info.heading = yaw + (spread > 0.0f ? RandFloatRange(-spread, spread) : 0.0f);
        info.elevation = pitch + (spread > 0.0f ? RandFloatRange(-spread, spread) : 0.0f);
        CProjectile* shot = g_pProjectileManager != nullptr ? g_pProjectileManager->Fire(info) : nullptr;
        // A bullet that could not be launched is skipped and the rest still go. The return value
        // tells how many did.
        if (shot == nullptr) continue;
        // Fuse time doubles as the projectile's lifetime. An instant hit keeps the default, as its
        // flight is over at once.
        if (instantHit == 0 && stat->fuseTime > 0) shot->SetLifetime(static_cast<uint32_t>(stat->fuseTime));
        if (stat->projectileModel.model != nullptr) {
            // A homing round keeps its nose on its course: it turns about its length only.
            const float roll = Vary(weapon, 20 + 3 * static_cast<uint32_t>(i)) * 400.0f - 200.0f;
            const FVEC3 spin = stat->movementModel == 2
                                   ? FVEC3{0.0f, 0.0f, roll}
                                   : FVEC3{Vary(weapon, 21 + 3 * static_cast<uint32_t>(i)) * 400.0f - 200.0f,
                                           Vary(weapon, 22 + 3 * static_cast<uint32_t>(i)) * 400.0f - 200.0f, roll};
            CarryModel(shot, stat->projectileModel.model,
                       spin, stat->fuseTime > 0 ? static_cast<uint32_t>(stat->fuseTime) : kCarriedModelMs);
        }
        ++launched;
        if (tracers) LaunchTracer(info, stat);
    }
    g_shotLog.lastStart = info.start;
    g_shotLog.Launched(weapon, launched, info.kind, info.flags, spread);

    if (soldier != nullptr) {
        // Recoil comes after the launch, so it moves the aim of the next shot and not of this one.
        // Burst and automatic fire kick in a random direction of 0 to 359 degrees, while other
        // modes use the direction from the stats.
        const float strength = stat->recoil * soldier->GetAimSpreadFactor();
        const bool random = weapon->fireMode == FIRE_BURST || weapon->fireMode == FIRE_AUTOMATIC;
        soldier->AddRecoil(strength, random ? static_cast<float>(RandIntBelow(360)) : stat->recoilDirection);
        soldier->RecoilTime = GameMilliseconds();
    }
    return launched;
}

// Launches a thrown weapon from the hand. Returns 0 for a null argument or a weapon that is not
// thrown, otherwise 1, even when no projectile could be made.
int CHLOWeapon::Throw(CHLOWeapon* weapon, CHLO* thrower)
{
    using namespace hloweapon;
    if (weapon == nullptr || thrower == nullptr || !IsThrownWeapon(weapon)) return 0;
    const WeaponStat* stat = weapon->GetWeaponStat();
    weapon->lastUseTime = GameMilliseconds();
    const CHLOUnit* unit = AsUnit(thrower);
    FVEC3 start;
    if (unit == nullptr || unit->GetJointPosition(6, &start) == 0) {
        thrower->GetPosition(&start);
        start.y += 100.0f;
    }
    // From a crouch on a slope the hand can be under the ground the thrower stands on.
    if (unit != nullptr) {
        FVEC3 feet;
        unit->GetPosition(&feet);
        const float ground = feet.y - unit->Probe.heightAboveGround;
        // With the feet at 100 and 5 above the ground, the ground is at 95. A hand at 90 is lifted
        // to 96, so the projectile does not start beneath the surface it collides with.
        if (start.y < ground) start.y = ground + 1.0f;
    }
    FVEC3 rotation;
    thrower->GetRotation(&rotation);
    float spread = stat->spread;
    if (unit != nullptr) {
        if (weapon->IsPlayerSide()) spread *= unit->GetAimSpreadFactor();
        spread = unit->ApplyExperienceModifier(4, spread);
    }
    _PROJECTILEINFO info;
    info.Clear();
    info.kind = CProjectile::KIND_BALLISTIC;
    info.flags = CProjectile::FLAG_COLLIDES | CProjectile::FLAG_MAY_BOUNCE;
    info.start = start;
    // A soldier throws at the speed his wind-up reached; anyone else at the weapon's own.
    const CHLOGrunt* soldier = AsGrunt(thrower);
    // A wind-up speed of 0 means none was recorded, so the weapon's projectileSpeed is used rather
    // than dropping the grenade at the thrower's feet.
    info.speed = soldier != nullptr && soldier->GrenadeThrowVelocity > 0.0f ? soldier->GrenadeThrowVelocity
                                                                              : stat->projectileSpeed;
    info.heading = rotation.y + (spread > 0.0f ? RandFloatRange(-spread, spread) : 0.0f);
    info.elevation = -rotation.x + (spread > 0.0f ? RandFloatRange(-spread, spread) : 0.0f);
    info.hitHook = &ShotHit;
    info.updateHook = &ParticleFollow;
    info.shooter = thrower;
    info.userObject = weapon;
    info.owner = thrower->ParentInstance;
    CProjectile* thrown = g_pProjectileManager != nullptr ? g_pProjectileManager->Fire(info) : nullptr;
    if (thrown != nullptr) {
        // The projectile lives the fixed five seconds, whatever fuseTime says, and the model
        // carried below gets the same time so that both end together.
        thrown->SetLifetime(kThrowMs);
        // The thrown weapon's own model tumbles along its flight and lies where it comes to rest.
        CarryModel(thrown, stat->model, FVEC3{Vary(weapon, 30) * 400.0f, Vary(weapon, 31) * 400.0f, Vary(weapon, 32) * 400.0f},
                   kThrowMs);
    }
    g_shotLog.Launched(weapon, thrown != nullptr ? 1 : 0, info.kind, info.flags, spread);
    g_shotLog.lastStart = info.start;
    // An unlimited count must stay as it is, since lowering it by one would turn it into an
    // ordinary, very finite number.
    if (weapon->quantity > 0 && weapon->quantity != kUnlimitedMagazine) weapon->quantity -= 1;
    if (weapon->quantity == 0 && UnlimitedItemsOn()) weapon->quantity = Cap(weapon->RoundsPerMagazine());
    if (CHLOUnit* stamped = AsUnit(thrower)) stamped->ThrowTime = GameMilliseconds();
    return 1;
}

// Puts the unfired rest of the magazine among the loose rounds and loads a full one. With 30 per
// magazine, quantity 80 and 10 fired, the 20 left go loose, quantity drops to 60 and shotsFired to
// 0. The total of 80 is kept.
void CHLOWeapon::Reload(CHLOWeapon* weapon)
{
    if (weapon == nullptr) return;
    const uint32_t r = static_cast<uint32_t>(weapon->RoundsPerMagazine());
    // Every subtraction stops at 0: merges and refills can leave fewer rounds than the sums assume.
    const uint32_t left = weapon->shotsFired < r ? r - weapon->shotsFired : 0;
    weapon->looseRounds += left;
    weapon->quantity = weapon->quantity > left ? weapon->quantity - left : 0;
    // Loose rounds that exceed a magazine make up a whole one: 35 loose become one magazine of 30
    // and 5 loose.
    if (weapon->looseRounds > r) {
        weapon->looseRounds -= r;
        weapon->quantity = hloweapon::Cap(static_cast<uint64_t>(weapon->quantity) + r);
    }
    // No full magazine is left, so the loose rounds become the last, partly filled one. With 15
    // loose, quantity becomes 15 and shotsFired 15, as if half of a 30-round magazine were already
    // used.
    if (weapon->quantity < r) {
        weapon->quantity = weapon->looseRounds;
        weapon->shotsFired = weapon->looseRounds < r ? r - weapon->looseRounds : 0;
        weapon->looseRounds = 0;
    } else {
        weapon->shotsFired = 0;
    }
}

// Needs at least one shot fired and something to load. With 30 per magazine, 10 fired, 20 left and
// nothing loose, a reload would bring back the same 20 rounds, so the answer is no.
int CHLOWeapon::CanReload(const CHLOWeapon* weapon)
{
    if (weapon == nullptr || weapon->shotsFired == 0) return 0;
    return weapon->quantity >= static_cast<uint32_t>(weapon->RoundsPerMagazine()) || weapon->looseRounds != 0 ? 1 : 0;
}

// Adds single rounds and packs them into magazines. With 30 per magazine, 5 loose and 70 added,
// quantity grows by 60 and 15 stay loose.
void CHLOWeapon::AddRounds(CHLOWeapon* weapon, uint32_t n)
{
    if (weapon == nullptr) return;
    const uint32_t r = static_cast<uint32_t>(weapon->RoundsPerMagazine());
    weapon->looseRounds += n;
    // A magazine size of 0 would make the loop below run forever, so the rounds just stay loose.
    if (r == 0) return;
    while (weapon->looseRounds >= r) {
        weapon->quantity = hloweapon::Cap(static_cast<uint64_t>(weapon->quantity) + r);
        weapon->looseRounds -= r;
    }
}

// The muzzle position shared by SpawnShot and MuzzleEffects, so shot and flash agree. A mount
// answers first, then a soldier's hand, then the holder's own position. On a null holder nothing
// is written to out.
void CHLOWeapon::GetFirePosition(const CHLOWeapon* weapon, const CHLO* holder, FVEC3* out)
{
    if (holder == nullptr || out == nullptr) return;
    int32_t mountIndex = -1;
    if (const CHLOVehicle* vehicle = hloweapon::MountOf(holder, weapon, &mountIndex)) {
        vehicle->GetShotStart(mountIndex, out);
        return;
    }
    const CHLOGrunt* soldier = AsGrunt(holder);
    if (soldier != nullptr) {
        // Without the muzzle's node: the hand moved 25 units along the facing.
        FVEC3 hand;
        if (soldier->GetJointPosition(6, &hand) == 0) {
            soldier->GetPosition(&hand);
            hand.y += 100.0f;
        }
        FVEC3 rotation;
        soldier->GetRotation(&rotation);
        // Pitch is passed as 0, so the 25 units are measured level even when the soldier aims up
        // or down. At yaw 90 the muzzle lies 25 further along +x.
        const FVEC3 ahead = hloweapon::DirectionOf(0.0f, rotation.y);
        *out = Vec3Add(hand, Vec3Scale(ahead, 25.0f));
        return;
    }
    holder->GetPosition(out);
}

// Sets off a placed charge: blast, removal from play and a message to the level, in that order.
// The position is read once at the start and serves both the blast and the message.
void CHLOWeapon::DetonateCharge(CHLOWeapon* charge, CHLO* holder)
{
    using namespace hloweapon;
    if (charge == nullptr) return;
    const WeaponStat* stat = charge->GetWeaponStat();
    FVEC3 at;
    charge->GetPosition(&at);
    if (g_pBlastManager != nullptr && stat != nullptr) {
        // Only a soldier on the player's side makes the blast count as noise. The holder may be
        // null, in which case the soldier test fails before the holder is used.
        const int noise = AsGrunt(holder) != nullptr && holder->IsPlayerSide() ? 1 : 0;
        CSoundBank* bank = g_pSoundManager != nullptr ? g_pSoundManager->LoadSoundBank("Explosion.sbk", 1) : nullptr;
        g_pBlastManager->AddBlast(at, charge->ParentInstance, stat->explosionRadius, stat->explosiveDamage, holder, noise,
                                  kChargeBlastFlags, nullptr, 0.0f, 0.0f, bank);
    }
    // The charge is switched off even when no blast could be made, so it does not stay behind to
    // be detonated a second time.
    charge->Activate(0);
    ++g_itemEffects.chargesDetonated;
    g_itemEffects.lastDetonatedId = charge->ID;
    TellLevel(kEventChargeDetonated, {LevelFloatWord(at.x), LevelFloatWord(at.y), LevelFloatWord(at.z)});
}

// ---- The save section: the item's five words, then {launcherRounds, shotsFired, looseRounds,
// shotCounter} ----

namespace hloweapon {

// Describes the words in the order in which SaveItem and SaveWeapon write them. A new field has to
// be added here, in SaveWeapon and in RestoreWeapon at the same place.
const HLOSaveField kWeaponFields[] = {
    {"quantity", 'i'},       {"fireMode", 'x'},    {"cleared", 'i'},     {"carried", 'i'},     {"usedFlag", 'i'},
    {"launcherRounds", 'i'}, {"shotsFired", 'i'},  {"looseRounds", 'i'}, {"shotCounter", 'i'},
};
// Checks the number of fields only: nine words of 4 bytes, 36 in all. A changed order would still
// compile.
static_assert(sizeof kWeaponFields / sizeof kWeaponFields[0] * 4 == kWeaponSaveSize, "the weapon part is 9 words");

bool Save(const CHLO* hlo, ByteWriter& out)
{
    CHLOWeapon* weapon = const_cast<CHLOWeapon*>(AsWeapon(hlo));
    // An object that is not a weapon writes zeros of the same length, so the section keeps its
    // fixed size.
    if (weapon == nullptr) return out.Zeros(kWeaponSaveSize) && out.Ok();
    // With unlimited items an empty weapon is refilled before it is written. This changes the live
    // object, which is why the const is cast away above.
    if (UnlimitedItemsOn() && weapon->quantity == 0) CHLOInventory::InitQuantity(weapon);
    weapon->SaveWeapon(out);
    return out.Ok();
}

void Restore(CHLO* hlo, ByteReader& in)
{
    if (CHLOWeapon* weapon = AsWeapon(hlo)) weapon->RestoreWeapon(in);
}

CHLO* Construct(const _HLODEF& def, const StatHead* stat)
{
    MEM_OWNER("CHLOWeapon", "NewHLO_callback");
    return new CHLOWeapon(def, stat);
}

}  // namespace hloweapon

void CHLOWeapon::SaveWeapon(ByteWriter& out) const
{
    SaveItem(out);
    out.U32(launcherRounds);
    out.U32(shotsFired);
    out.U32(looseRounds);
    out.U32(shotCounter);
}

// Reads the words in the order SaveWeapon wrote them, and takes in all four counters before
// correcting any. The magazine size comes from the stats, not from the save.
void CHLOWeapon::RestoreWeapon(ByteReader& in)
{
    RestoreItem(in);
    // Counts beyond what a magazine can hold are no counts the game makes: held at the cap.
    launcherRounds = in.U32();
    shotsFired = in.U32();
    looseRounds = in.U32();
    shotCounter = in.U32();
    const uint32_t r = static_cast<uint32_t>(RoundsPerMagazine());
    // A magazine cannot have given more rounds than it holds: 45 fired from 30 becomes 30, which
    // reads as used up. Without stats the size is 0, and so is the count.
    if (shotsFired > r) shotsFired = r;
    if (looseRounds > kItemQuantityCap) looseRounds = kItemQuantityCap;
    // A charge is let off because its launcherRounds is a fuse time, as set in ConstructWeapon,
    // and capping it would shorten the fuse.
    if (launcherRounds > kItemQuantityCap && (GetWeaponStat() == nullptr || GetWeaponStat()->weaponClass != WEAPON_C4_CHARGE))
        launcherRounds = kItemQuantityCap;
}

// Hands over the functions that build, save and restore this kind of object. The field count is
// worked out from the table, so it follows when a field is added.
HLOKindEntry CHLOWeapon::KindEntry()
{
    HLOKindEntry entry;
    entry.className = "CHLOWeapon";
    entry.construct = &hloweapon::Construct;
    entry.save = &hloweapon::Save;
    entry.restore = &hloweapon::Restore;
    entry.saveFields = hloweapon::kWeaponFields;
    entry.saveFieldCount = static_cast<int32_t>(sizeof hloweapon::kWeaponFields / sizeof hloweapon::kWeaponFields[0]);
    return entry;
}
