// The vehicle's damage: armour by the side that was hit, the engine, hull and running-gear damage
// levels of zone hits, rams, the short burning after life runs out (fire blasts, crew bailing out)
// and the destruction that silences it, stops its physics and takes its crew out.
#include <algorithm>
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/RandomTables.h"
#include "ai/ImpactEffects.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/BodyVehicleDynObject.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "player/LevelEvents.h"
#include "shell/LevelStart.h"
#include "shell/StageSequencer.h"
#include "world/BlastManager.h"
#include "world/EmitterManager.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"

namespace hlovehicledamage {

// StartBurning tells the level this when the burn begins, so it goes out before Destroy has run. A
// forced ApplyDamage goes past StartBurning and sends nothing.
constexpr int kEventVehicleDestroyed = 8;
constexpr int kEventVehicleHit = 32;
constexpr int kZoneHitSound = 8;
constexpr float kZoneHitRange = 750.0f;
// Bit of Flags that StartBurning sets and ApplyDamage clears just before Destroy. While it is set,
// ApplyDamage takes nothing from Life and only checks whether BurnOutTime has come.
constexpr uint32_t kBurning = 0x400;
constexpr uint32_t kFireBlastKind = 162586;
constexpr uint32_t kDestructionBlastKind = 154394;
// The training level's destruction blast, and the share of the vehicle's radius its trail of
// explosion particles spreads over in place of the fire blast.
constexpr uint32_t kTrainingBlastKind = 153880;
constexpr float kTrainingTrailSpread = 0.5f;
constexpr uint32_t kBurnBlastKind = 66;
// The wreck's smoke and fire: how long each runs after the destruction, their particle kinds and
// the seconds between their particles.
constexpr float kWreckSmokeSeconds = 45.0f;
constexpr float kWreckFireSeconds = 30.0f;
constexpr int32_t kWreckSmokeKind = 6;
constexpr int32_t kWreckFireKind = 11;
// Over its full 45 seconds the smoke makes about 450 particles at this interval; the fire makes
// about 600 in its 30 seconds.
constexpr float kWreckSmokeInterval = 0.1f;
constexpr float kWreckFireInterval = 0.05f;

// A wreck emitter running on the instance, from the centre of its bounds, for `seconds`.
// Reserved: it stays the vehicle's when its time runs out, until the vehicle hands it back.
void StartOn(_EMITTER& e, CEnvInstance* instance, float seconds)
{
    // The centre of the bounds is a world position, while the emitter is attached to the instance
    // and takes its position in the instance's own space, hence the conversion.
    const FVEC4& sphere = instance->GetWorldSphere();
    instance->WorldToLocalPoint(nullptr, FVEC3{sphere.x, sphere.y, sphere.z}, e.position);
    e.attached = instance;
    e.activeTime = e.activeTimeLeft = seconds;
    e.flags |= EMITF_ACTIVE | EMITF_RESERVED | EMITF_TIMED;
}

bool RunsOnGround(int32_t kind)
{
    switch (kind) {
    case PROP_WHEELS:
    case PROP_TRACKS:
    case PROP_HALFTRACKS:
    case PROP_BIKE:
    case PROP_TRUCK: return true;
    default: return false;
    }
}

// The damage level a zone hit of d leaves, from the level before, against the life.
uint8_t RaiseLevel(uint8_t level, float d, float life)
{
    // With a life of 100 a hit of 5 adds one level, 30 adds two, 50 adds three and 80 goes
    // straight to 4. A level of 3 raised by two is capped at 4. The shares are of the life still
    // left, so the same hit counts for more on a weakened vehicle.
    int32_t next = level;
    if (d < 0.1f * life) next += 1;
    else if (d < 0.4f * life) next += 2;
    else if (d < 0.7f * life) next += 3;
    else next = 4;
    return static_cast<uint8_t>(std::min(next, 4));
}

}  // namespace hlovehicledamage

using namespace hlovehicledamage;

int32_t CHLOVehicle::ZoneForBearing(float hitBearing) const
{
    FVEC3 rotation;
    GetRotation(&rotation);
    // The bearing is the way the shot travels, not where it came from. A shot flying the same way
    // as the vehicle faces gives a difference near 0 and strikes the rear (zone 1), one flying
    // against it gives about 180 and strikes the front (zone 0).
    const float d = AngleDifference(rotation.y, hitBearing);
    if (d > -45.0f && d < 45.0f) return 1;
    if (d > 45.0f && d < 135.0f) return 2;
    if (d > -135.0f && d < -45.0f) return 3;
    return 0;
}

float CHLOVehicle::ArmourReduce(int32_t zone, float amount) const
{
    const BaseVehicleStat* base = GetBaseStat();
    // Without a stat record there is no armour to take off, so the full amount goes through.
    if (base == nullptr) return amount;
    float armour = base->frontArmour;
    // Zones come in fours: 0 to 3 for the hull, 4 to 7 for the engine and 8 to 11 for the turret,
    // with the struck side in the same order within each four. Zones 1, 5 and 9 are therefore all
    // rear hits, and -1 counts as one too.
    switch (zone) {
    case 1: case 5: case 9: case -1: armour = base->rearArmour; break;
    case 2: case 3: case 6: case 7: case 10: case 11: armour = base->sideArmour; break;
    default: break;
    }
    // Armour is a flat deduction: 50 against 30 leaves 20, and 20 against 30 leaves -10. The
    // result is not held at 0, so callers must test for more than 0 before using it as damage, or
    // a weak hit would add life.
    return amount - armour;
}

void CHLOVehicle::Hit(const FVEC3* direction, float amount, CHLO* attacker)
{
    // A missing direction or a non-finite amount is dropped here, before it can change LastHitZone
    // or reach the level.
    if (direction == nullptr || !std::isfinite(amount)) return;
    // The bearing the shot travelled along.
    const float bearing = std::atan2(direction->x, direction->z) * kRadiansToDegrees;
    const int32_t zone = ZoneForBearing(bearing);
    LastHitZone = zone;
    const float d = ArmourReduce(zone, amount);
    if (d > 0.0f) ApplyDamage(d, attacker, 1, 1.0f, 0);
    // Sent even when the armour stopped the whole hit, so the level hears of shots that did no
    // damage. A hit without an attacker is not reported.
    if (attacker != nullptr) TellLevel(kEventVehicleHit, {ID, attacker->ID});
}

int32_t CHLOVehicle::ShotZone(const CEnvObject* part, const FVEC3& direction) const
{
    static const uint32_t kEngineHash = CalcHash("ENGINE");
    static const uint32_t kTurretHash = CalcHash("TURRET");
    // The side comes from the shot's direction alone; the walk below only decides which group of
    // four it is counted in. A null part skips the walk and gives a plain hull zone.
    const int32_t hull = ZoneForBearing(std::atan2(direction.x, direction.z) * kRadiansToDegrees);
    // The parent chain is short (a model's depth); the bound keeps a looped chain from hanging.
    int depth = 0;
    // A model names its nodes (the node hash); a node made in code has only its record name.
    const auto named = [](const CEnvObject* node, uint32_t hash) { return node->nodeHash == hash || node->nameHash == hash; };
    // Goes from the struck part up through its parents, and the nearest node with a known name
    // decides. A barrel hanging under TURRET and hit from behind gives 8 + 1 = 9.
    for (const CEnvObject* node = part; node != nullptr && depth < 64; node = node->parentNode, ++depth) {
        if (named(node, kEngineHash)) return 4 + hull;
        if (named(node, kTurretHash)) return 8 + hull;
    }
    return hull;
}

void CHLOVehicle::TakeShot(const CEnvObject* part, const FVEC3& direction, float damage, CHLO* attacker)
{
    if (!std::isfinite(damage)) return;
    const int32_t zone = ShotZone(part, direction);
    LastHitZone = zone;
    // The clamp has to come before the cast, since converting a float outside the range of
    // uint16_t is undefined in C++. Fractions are cut off, so 12.9 arrives as 12. NaN would pass
    // through the clamp, which is why it is turned away above.
    HitZone(zone, static_cast<uint16_t>(std::clamp(damage, 0.0f, 65535.0f)), attacker);
}

void CHLOVehicle::HitZone(int32_t zone, uint16_t amount, CHLO* attacker)
{
    PlayZoneSound();
    // A vehicle whose life has run out takes no more zone damage, so the levels below are always
    // measured against a life above 0. The sound before this and the level event at the end happen
    // all the same.
    if (zone >= -1 && zone <= 11 && Life > 0.0f) {
        const float d = ArmourReduce(zone, amount);
        if (d > 0.0f) {
            int zoneDestroyed = 0;
            if (zone >= 4 && zone <= 7) {
                // An engine hit wears down its level first and costs the vehicle no life until
                // that level reaches 4. From then on the hit that got it there, and each later
                // engine hit that beats the armour, is passed on to ApplyDamage.
                DamageLevels[0] = RaiseLevel(DamageLevels[0], d, Life);
                if (DamageLevels[0] > 3) {
                    zoneDestroyed = 1;
                    ApplyDamage(d, attacker, 1, 1.0f, 0);
                }
                SetMaxThrottle(1.0f);
            } else if (zone >= 8 && zone <= 11) {
                // The turret follows the same pattern with its own level. zoneDestroyed is also
                // what lets CrewHitEffects hurt the gunner.
                DamageLevels[1] = RaiseLevel(DamageLevels[1], d, Life);
                if (DamageLevels[1] > 3) {
                    zoneDestroyed = 1;
                    ApplyDamage(d, attacker, 1, 1.0f, 0);
                }
            } else {
                // Running-gear damage stops at level 2. With a life of 200 a hit of 15 adds one
                // level and a hit of 30 adds two. It has to be worked out before ApplyDamage,
                // which lowers the Life it is compared with.
                if (RunsOnGround(Propulsion))
                    DamageLevels[3] = static_cast<uint8_t>(std::min(2, DamageLevels[3] + (d < 0.1f * Life ? 1 : 2)));
                ApplyDamage(d, attacker, 1, 1.0f, 0);
            }
            CrewHitEffects(attacker, zoneDestroyed, zone);
        }
    }
    if (attacker != nullptr) TellLevel(kEventVehicleHit, {ID, attacker->ID});
}

void CHLOVehicle::PlayZoneSound()
{
    // Counted before the checks, so the number goes up even where there is no sound manager or
    // bank to play from.
    ++ZoneSoundsPlayed;
    if (g_pSoundManager == nullptr || SoundBank == nullptr) return;
    FVEC3 at;
    GetPosition(&at);
    g_pSoundManager->PlaySound3D(SoundBank, kZoneHitSound, &at, kZoneHitRange, 0, 7);
}

void CHLOVehicle::Jolt(float force)
{
    ++Jolts;
    if (Dynamics == nullptr || DynamicsActive == 0) return;
    // Kinds for which JoltBody finds no body are counted in Jolts but not pushed.
    plat::PhysBody* body = JoltBody();
    if (body != nullptr) plat::PhysBodyAddForce(body, plat::PhysVec3{0.0f, force, 0.0f});
}

void CHLOVehicle::StartShake(float strength, float ms)
{
    // The comparison also turns a NaN strength or length into 0. A length under one millisecond is
    // cut to 0, which UpdateShake reads as no shake. A new shake replaces one still running.
    ShakeStrength = strength > 0.0f ? strength : 0.0f;
    ShakeStart = GameMilliseconds();
    ShakeLength = ms > 0.0f ? static_cast<uint32_t>(ms) : 0u;
    ShakeFrames = 0;
}

void CHLOVehicle::UpdateShake()
{
    if (ShakeLength == 0) return;
    const uint32_t elapsed = GameMilliseconds() - ShakeStart;
    // Ends the shake before the division below, so the elapsed share there stays under 1 and the
    // cosine never drops below 0.
    if (elapsed >= ShakeLength) {
        ShakeLength = 0;
        return;
    }
    plat::PhysBody* body = DynamicsActive != 0 ? JoltBody() : nullptr;
    if (body == nullptr) return;
    // A camera shake of amplitude 100 pushes the hull with its weight (the damage jolt's three
    // times at 300), fading as cos(e x pi / 2) over the shake like the camera's jitter.
    constexpr float kPushPerStrength = 0.01f * 9.81f;
    constexpr float kHalfPi = 1.5707964f;
    const float fade = std::cos(static_cast<float>(elapsed) / static_cast<float>(ShakeLength) * kHalfPi);
    // A mass of 1000 at strength 100 gives 9810 at the start, the weight of the hull. Half-way
    // through, the fade is about 0.707 and the push about 6937.
    const float push = GetMassValue() * ShakeStrength * kPushPerStrength * fade;
    // The sign changes with each push, starting upwards, so the hull rattles in place instead of
    // being lifted or pressed down for the whole shake.
    plat::PhysBodyAddForce(body, plat::PhysVec3{0.0f, (ShakeFrames++ & 1u) == 0 ? push : -push, 0.0f});
}

plat::PhysBody* CHLOVehicle::JoltBody() const
{
    if (Dynamics == nullptr) return nullptr;
    // The casts are unchecked and rely on Propulsion agreeing with the class of the physics
    // object. Kinds not named here give null, which callers have to expect.
    if (Propulsion == PROP_WHEELS || Propulsion == PROP_TRUCK)
        return static_cast<const CWheeledDynObject*>(Dynamics)->GetChassisBody();
    if (Propulsion == PROP_TRACKS) return static_cast<const CBodyVehicleDynObject*>(Dynamics)->GetBody();
    return nullptr;
}

float CHLOVehicle::GetMassValue() const
{
    plat::PhysBody* body = JoltBody();
    // The 1.0 for a vehicle without a body never becomes a force through Jolt, because Jolt looks
    // up the same body and finds none.
    return body != nullptr ? plat::PhysBodyGetMass(body) : 1.0f;
}

// Losing a vehicle normally takes two passes: the call that uses up Life starts the burn, and one
// made after BurnOutTime destroys it. A forced call leaves out the burn, but still returns without
// destroying if life remains after the amount is taken off.
void CHLOVehicle::ApplyDamage(float amount, CHLO* attacker, int leaveWreck, float blastScale, int forced)
{
    const bool burning = (Flags & kBurning) != 0;
    if (forced == 0) {
        if (burning) {
            // Hits on a burning vehicle still kick the hull upwards, but until BurnOutTime they do
            // nothing else.
            Jolt(GetMassValue() * 3.0f);
            if (GameMilliseconds() < BurnOutTime) return;
        } else if (Life <= 0.0f) {
            // Life at 0 without the burning flag means the vehicle has already been destroyed.
            // Returning here keeps further hits from setting it alight again.
            return;
        }
    }
    if (!burning || forced != 0) {
        // The vehicle's own side is hurt as any other here: its life is its own.
        if (Life > 0.0f) {
            Life -= amount;
            if (Life <= 0.0f) {
                // Held at exactly 0 and recorded once, on the hit that ends the life. Destroy
                // credits its blast to this LastAttacker, even though UpdateBurning makes the
                // final call with a null attacker.
                Life = 0.0f;
                LastAttacker = attacker;
                LastDamageTime = GameMilliseconds();
            }
        }
        if (Life > 0.0f) return;
    }
    if (forced == 0 && !burning) {
        StartBurning(attacker);
        return;
    }
    // Cleared before Destroy, so an unforced call that arrives later finds Life at 0 with no burn
    // running and returns early.
    Flags &= ~kBurning;
    Destroy(leaveWreck, blastScale, forced);
}

void CHLOVehicle::StartBurning(CHLO* attacker)
{
    Jolt(GetMassValue() * 3.0f);
    // Breaks up the whole tail of the convoy, not just the next vehicle. If B burns in a column A,
    // B, C, D, then C and D are both unlinked and halted, and A loses its link to B. The next
    // vehicle is read first because the loop clears the link it walks along.
    for (CHLOVehicle* behind = ConvoyBehind; behind != nullptr;) {
        CHLOVehicle* next = behind->ConvoyBehind;
        behind->ConvoyAhead = nullptr;
        behind->ConvoyBehind = nullptr;
        behind->SetThrottle(0.0f, 1);
        behind->SetDriveDemand(0.0f, 1.0f);
        behind->VehicleAction = VA_HOLD_POSITION;
        behind = next;
    }
    ConvoyBehind = nullptr;
    // The vehicle ahead is changed only if its link really points back here, so a follower it has
    // gained since is left alone.
    if (ConvoyAhead != nullptr && ConvoyAhead->ConvoyBehind == this) ConvoyAhead->ConvoyBehind = nullptr;
    ConvoyAhead = nullptr;
    TellLevel(kEventVehicleDestroyed, {ID});
    ++DestroyedEvents;
    Flags |= kBurning;
    // In the training level a flying vehicle burns a while before it goes.
    const bool training = g_stageSequencer.HasFlag(SF_TRAINING);
    const float burnMs = training && IsFlying() != 0 ? RandFloatRange(1500.0f, 2000.0f) : RandFloatRange(200.0f, 400.0f);
    BurnOutTime = GameMilliseconds() + static_cast<uint32_t>(burnMs);
    if (Propulsion == PROP_GOAT) {
        // A timer this long never runs out during the burn, so UpdateBurning sets off no burn
        // blasts and throws nobody out; it only waits for BurnOutTime.
        BurnBlastTimer = 1e11f;
        return;
    }
    if (Propulsion == PROP_SEARCHLIGHT) {
        BurnBlastTimer = 1e11f;
        CrewOnDestruction();
        // Destroy leaves out the crew and the destruction time for this kind, so both are dealt
        // with here.
        DestroyedTime = GameMilliseconds();
        return;
    }
    FVEC3 at;
    GetPosition(&at);
    at.y += 75.0f;
    if (training && Instance != nullptr) {
        scheduleDelayedParticle(at, kTrainingTrailSpread * Instance->GetWorldSphere().w);
    } else if (Propulsion != PROP_TRAIN && g_pBlastManager != nullptr && Instance != nullptr) {
        const bool withBank = Propulsion == PROP_AIRPLANE || Propulsion == PROP_DRIVABLEPLANE ||
                              Propulsion == PROP_TRUCK || Propulsion == PROP_HALFTRACKS ||
                              Propulsion == PROP_TRACKS || Propulsion == PROP_WHEELS || Propulsion == PROP_BIKE;
        g_pBlastManager->AddBlast(at, Instance->parent, 2.0f * Instance->GetWorldSphere().w, 0.0f, this, 1,
                                  kFireBlastKind, attacker, 0.0f, 0.0f, withBank ? SoundBank : nullptr);
    }
    // A usual burn lasts 0.2 to 0.4 seconds and may end before this first blast is due. The 1.5 to
    // 2 seconds of a flying vehicle in training leave room for roughly four to eight.
    BurnBlastTimer = RandFloatRange(0.25f, 0.33f);
    CrewOnDestruction();
    (void)attacker;
}

void CHLOVehicle::UpdateBurning()
{
    if ((Flags & kBurning) == 0) return;
    if (GameMilliseconds() > BurnOutTime) {
        // Life is already 0, so the amount does not matter. With the flag set and the time past,
        // this call runs through ApplyDamage to Destroy.
        ApplyDamage(Life, nullptr, 1, 1.0f, 0);
        return;
    }
    BurnBlastTimer -= GameFrameTime();
    if (BurnBlastTimer > 0.0f) return;
    if (g_pBlastManager != nullptr && Instance != nullptr) {
        FVEC3 at;
        GetPosition(&at);
        g_pBlastManager->AddBlast(at, Instance->parent, Instance->GetWorldSphere().w, 0.0f, this, 0, kBurnBlastKind,
                                  nullptr, 0.0f, 0.0f, nullptr);
    }
    BurnBlastTimer = RandFloatRange(0.25f, 0.33f);
    for (int32_t seat = 0; seat < GetCrewSize(); ++seat) {
        CHLOUnit* member = Crew[seat];
        // A member who cannot be thrown out keeps the seat and is tried again at the next burn
        // blast.
        if (member == nullptr || ThrowOutCrewMember(BailOutSpiral, member) == 0) continue;
        if (member->IsPlayerSide() != 0) {
            member->RequestAction(71);
            if (auto* grunt = dynamic_cast<CHLOGrunt*>(member)) {
                // The member leaves without going through ExitVehicle, so the links back to the
                // vehicle are cut by hand here. Left in place, they would still tie the grunt to a
                // vehicle that no longer seats it.
                grunt->Vehicle = nullptr;
                grunt->BoardingVehicle = nullptr;
                grunt->BoardingRole = 0;
                grunt->BoardingSeat = 0;
            }
            if (member->Instance != nullptr) member->Instance->Enable();
        }
        Crew[seat] = nullptr;
        if (auto* grunt = dynamic_cast<CHLOGrunt*>(member)) grunt->UpdateStruckByVehicles();
    }
}

void CHLOVehicle::Destroy(int leaveWreck, float blastScale, int forced)
{
    // Has to come before the wreck effects at the end, which take emitters of their own that must
    // stay running.
    ReleaseAllEmitters();
    SoundRange = 0.0f;
    EngineSilenced = 1;
    Destroyed = 1;
    // This kind is only silenced and marked destroyed: no blast, no wreck, and no crew handling
    // here.
    if (Propulsion == PROP_GOAT) return;
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK:
    case PROP_TRACKS:
    case PROP_HALFTRACKS:
    case PROP_BIKE:
    case PROP_TRAIN:
    case PROP_TROLLY:
    case PROP_DRIVABLEPLANE:
        Throttle = 0.0f;
        for (int32_t i = 0; i < WheelCount; ++i)
            if (WheelParts[i] != nullptr) WheelParts[i]->Disable();
        for (int32_t i = 0; i < BodyPartCount; ++i)
            if (BodyParts[i] != nullptr) BodyParts[i]->Disable();
        for (int32_t i = 0; i < TrackPartCount; ++i)
            if (TrackParts[i] != nullptr) TrackParts[i]->Disable();
        for (int32_t i = 0; i < TrainPartCount; ++i)
            if (TrainParts[i] != nullptr) TrainParts[i]->Disable();
        if (ForkPart != nullptr) ForkPart->Disable();
        if (Dynamics != nullptr && (Dynamics->GetFlags() & CDynObject::kFlagEnabled) != 0) SetDriveDemand(0.0f, 1.0f);
        break;
    case PROP_AIRPLANE:
    case PROP_CHINOOK:
    case PROP_APACHE:
        if (Dynamics != nullptr) {
            // These kinds lose their physics object altogether. The drivable plane is handled with
            // the ground kinds above instead and keeps its object, which SwapInWreck then puts
            // into its wrecked state.
            EnableDynamics(0);
            if (g_pDynamicsManager != nullptr) g_pDynamicsManager->RemoveObject(Dynamics);
        }
        break;
    default: break;
    }
    // A forced destruction is a quiet one: no blast, no crew handling, and further down no smoke,
    // fire or destruction time.
    if (forced == 0 && Propulsion != PROP_SEARCHLIGHT) {
        FVEC3 at;
        GetPosition(&at);
        at.y += 75.0f;
        if (g_pBlastManager != nullptr && Instance != nullptr)
            g_pBlastManager->AddBlast(at, Instance->parent, blastScale * 300.0f, 50.0f, this, 1,
                                      g_stageSequencer.HasFlag(SF_TRAINING) ? kTrainingBlastKind : kDestructionBlastKind,
                                      LastAttacker, 0.0f, 0.0f, nullptr);
        // Must run before SwapInWreck, while Instance is still the intact model.
        if (Instance != nullptr) ClearInstanceDecals(Instance);
        // StartBurning has already dealt with the crew once for most kinds. Empty seats are
        // skipped, so this pass only meets those who are still aboard.
        CrewOnDestruction();
    }
    if (leaveWreck == 1 && WreckModel != nullptr) {
        SwapInWreck();
        if (forced == 0 && Propulsion != PROP_SEARCHLIGHT) {
            // The save keeps the destruction time so that a load can start the wreck's effects
            // again for what is left of them.
            DestroyedTime = GameMilliseconds();
            SpawnWreckSmoke(kWreckSmokeSeconds, 1);
            SpawnWreckFire(kWreckFireSeconds, 1);
        }
        // With a wreck the vehicle stays active, since it now owns the wreck instance and its
        // emitters.
        return;
    }
    // No wreck model: the vehicle goes, and its smoke with it.
    ReleaseSmoke();
    Activate(0);
}

void CHLOVehicle::SwapInWreck()
{
    // The swap may happen only once. Both models trade places through the same two pointers, so a
    // second run would bring the intact model back.
    if (WreckShown != 0 || WreckModel == nullptr || Instance == nullptr) return;
    WreckShown = 1;
    FVEC3 position, rotation;
    GetPosition(&position);
    GetRotation(&rotation);
    // Copied before the old model is detached, so the wreck can take over exactly the placement
    // that was last on show.
    const _MATRIX world = Instance->worldMatrix;
    const _MATRIX inverse = Instance->inverseMatrix;
    // The wheel parts hang under the model; they go over to the wreck.
    for (int32_t i = 0; i < WheelCount; ++i)
        if (WheelParts[i] != nullptr) WheelParts[i]->Detach();
    CEnvInstance* old = Instance;
    CEnvInstance* parent = old->parent;
    old->Detach();
    Instance = WreckModel;
    // From here on WreckModel holds the hidden intact model, and WreckEffectSource has to check
    // WreckShown to know which pointer is the wreck.
    WreckModel = old;
    // OnInstanceCollision finds the vehicle through this owner, so without it collisions of the
    // wreck would not reach the vehicle.
    Instance->owner = this;
    Instance->Enable();
    Instance->SetPosition(position, 1);
    if (DynamicsActive != 0) {
        // While physics runs, the whole matrix is taken over so that any tilt of the hull is kept.
        Instance->worldMatrix = world;
        Instance->inverseMatrix = inverse;
        Instance->ForgetSweepReach();
    } else {
        SetRotation(&rotation);
    }
    if (parent != nullptr) parent->AddChild(Instance);
    for (int32_t i = 0; i < WheelCount; ++i)
        if (WheelParts[i] != nullptr) Instance->AddChild(WheelParts[i]);
    Instance->SetCollidable(1, 0);
    Instance->SetVisible(1, 1);
    old->SetVisible(0, 1);
    old->SetCollidable(0, 1);
    old->Disable();
    if (Dynamics == nullptr || DynamicsActive == 0) return;
    // The physics object carries the wreck from now on, in its wrecked state.
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: {
        auto* car = static_cast<CWheeledDynObject*>(Dynamics);
        car->SetMainInstance(Instance);
        car->Wreck();
        break;
    }
    case PROP_BIKE: {
        auto* bike = static_cast<CBikeDynObject*>(Dynamics);
        bike->SetMainInstance(Instance);
        bike->Wreck();
        break;
    }
    case PROP_TRACKS: {
        auto* tank = static_cast<CTankDynObject*>(Dynamics);
        tank->SetMainInstance(Instance);
        tank->SetWrecked();
        break;
    }
    case PROP_HALFTRACKS: {
        auto* half = static_cast<CHalfTrackDynObject*>(Dynamics);
        half->SetMainInstance(Instance);
        half->SetWrecked();
        break;
    }
    case PROP_TRAIN:
    case PROP_TROLLY: {
        auto* train = static_cast<CTrainDynObject*>(Dynamics);
        train->SetMainInstance(Instance);
        train->SetWrecked();
        break;
    }
    case PROP_DRIVABLEPLANE: {
        auto* plane = static_cast<CDrivablePlaneDynObject*>(Dynamics);
        plane->SetMainInstance(Instance);
        plane->SetWrecked();
        break;
    }
    default: break;
    }
}

CEnvInstance* CHLOVehicle::WreckEffectSource(int onWreck) const
{
    // Once the wreck has taken the vehicle's place it is the vehicle's own instance.
    if (onWreck != 0 && WreckShown == 0) return WreckModel;
    return Instance;
}

void CHLOVehicle::SpawnWreckFire(float seconds, int onWreck)
{
    CEnvInstance* source = WreckEffectSource(onWreck);
    // Written as a negated comparison so that a NaN duration is turned away along with 0 and
    // negative ones.
    if (source == nullptr || g_pEmitterManager == nullptr || !(seconds > 0.0f)) return;
    if (WreckFire == nullptr) WreckFire = g_pEmitterManager->GetFreeEmitter();
    if (WreckFire == nullptr) return;  // none free: no fire
    _EMITTER& e = *WreckFire;
    StartOn(e, source, seconds);
    e.velocityFrom = FVEC3{-5.0f, 0.0f, -5.0f};
    e.velocityTo = FVEC3{5.0f, 5.0f, 5.0f};
    e.kind = kWreckFireKind;
    e.size = 0.7f;
    e.endSizeFrom = e.endSizeTo = 1.0f;
    // Fire particles of a tank live about twice as long as those of other kinds, so at the same
    // interval about twice as many burn at once.
    const bool tank = Propulsion == PROP_TRACKS;
    e.lifetimeFrom = tank ? 0.5f : 0.25f;
    e.lifetimeTo = tank ? 0.8f : 0.4f;
    e.growthRate = 2.0f;
    e.intervalFrom = e.intervalTo = kWreckFireInterval;
    e.flags |= EMITF_GROWING | EMITF_GROWTHFROMSIZES;
}

void CHLOVehicle::SpawnWreckSmoke(float seconds, int onWreck)
{
    CEnvInstance* source = WreckEffectSource(onWreck);
    if (source == nullptr || g_pEmitterManager == nullptr || !(seconds > 0.0f)) return;
    // The damage smoke, when there is one, goes on as the wreck's.
    if (Smoke == nullptr) Smoke = g_pEmitterManager->GetFreeEmitter();
    if (Smoke == nullptr) return;  // none free: no smoke
    _EMITTER& e = *Smoke;
    StartOn(e, source, seconds);
    e.red = e.green = e.blue = 0.1f;
    e.alpha = 0.7f;
    e.velocityFrom = FVEC3{25.0f, 75.0f, 25.0f};
    e.velocityTo = FVEC3{50.0f, 150.0f, 70.0f};
    e.kind = kWreckSmokeKind;
    e.size = 0.4f;
    e.endSizeFrom = e.endSizeTo = 0.8f;
    e.lifetimeFrom = 1.5f;
    e.lifetimeTo = 2.3f;
    e.intervalFrom = e.intervalTo = kWreckSmokeInterval;
    e.flags |= EMITF_COLOURED | EMITF_GROWING | EMITF_GROWTHFROMSIZES | EMITF_JITTER;
}

void CHLOVehicle::StartWreckEffect(int which, float seconds)
{
    // Only a wreck left with its effects has them restarted: a burning vehicle (its life is 0
    // too) and one destroyed quietly have no destruction time.
    if (WreckShown == 0 || IsBurning() != 0 || DestroyedTime == 0) return;
    // 0 restarts the smoke and 1 the fire; other values do nothing. For a wreck destroyed 20
    // seconds ago the time left would be 25 seconds of smoke and 10 of fire. A duration of 0 or
    // less starts nothing, as both methods check it.
    if (which == 0) SpawnWreckSmoke(seconds, 1);
    else if (which == 1) SpawnWreckFire(seconds, 1);
}

void CHLOVehicle::ReleaseWreckFire()
{
    // The emitters go with the level: after its shut-down there is nothing to hand back.
    if (WreckFire != nullptr && g_pEmitterManager != nullptr) {
        // Dropping the reserved flag gives the emitter back to the pool. The pointer is cleared as
        // well, so a later burn takes a fresh emitter and does not touch one that may be in use
        // elsewhere.
        WreckFire->flags &= ~(EMITF_ACTIVE | EMITF_RESERVED | EMITF_TIMED);
        WreckFire->attached = nullptr;
    }
    WreckFire = nullptr;
}

void CHLOVehicle::CrewHitEffects(CHLO* attacker, int zoneDestroyed, int32_t zone)
{
    if (GetCrewSize() == 0) return;
    if (zoneDestroyed != 0 && zone >= 8 && zone <= 11 && WeaponCount > 0) {
        // The gunner is looked for in seat 1, or in seat 0 when the vehicle has a single seat. One
        // on the player's side takes 25 damage, others take 50.
        CHLOUnit* gunner = GetCrew(GetCrewSize() == 1 ? 0 : 1);
        if (gunner != nullptr) gunner->TakeDamage(gunner->IsPlayerSide() != 0 ? 25.0f : 50.0f, attacker, 1);
    }
    for (int32_t seat = 0; seat < GetCrewSize(); ++seat) {
        CHLOUnit* member = Crew[seat];
        if (member == nullptr || member->Life > 0.0f) continue;
        if (member->IsPlayerSide() == 0) break;
        if (auto* grunt = dynamic_cast<CHLOGrunt*>(member)) grunt->ExitVehicle();
        else Disembark(member);
    }
}

void CHLOVehicle::CrewOnDestruction()
{
    for (int32_t seat = 0; seat < GetCrewSize(); ++seat) {
        CHLOUnit* member = Crew[seat];
        if (member == nullptr) continue;
        // Both marks are needed; a member lacking either one is let out alive.
        const bool destructible = member->Destructible != 0 && (member->Flags2 & HLOF2_DAMAGEABLE) != 0;
        auto* grunt = dynamic_cast<CHLOGrunt*>(member);
        if (member->IsPlayerSide() == 0) {
            if (!destructible) {
                if (grunt != nullptr) grunt->ExitVehicle();
                else Disembark(member);
            } else {
                // One point more than the life left, so a member with 40 takes 41.
                member->TakeDamage(member->Life + 1.0f, nullptr, 1);
                if (!IsUnmanned()) member->Activate(0);
            }
        } else {
            // Members on the player's side are hurt only while g_playerSideVulnerable is set, and
            // they are taken out of the vehicle either way.
            if (g_playerSideVulnerable && destructible) member->TakeDamage(1000.0f, nullptr, 1);
            if (grunt != nullptr) grunt->ExitVehicle();
            else Disembark(member);
        }
    }
}

void CHLOVehicle::ThrowRiders(int /*flag*/)
{
    for (int32_t seat = 0; seat < GetCrewSize(); ++seat) {
        CHLOUnit* member = Crew[seat];
        if (member == nullptr) continue;
        if (Propulsion == PROP_BIKE && Dynamics != nullptr) static_cast<CBikeDynObject*>(Dynamics)->SetRidden(0);
        member->TakeDamage(3.0f, nullptr, 1);
        // A rider the fall killed has already left the seat; the living are knocked out of it.
        auto* grunt = dynamic_cast<CHLOGrunt*>(member);
        if (grunt != nullptr && grunt->Vehicle == this) grunt->KnockOut(0);
        else if (GetCrewIndex(member) >= 0) ThrowOffRider(member);
    }
    VehicleAction = VA_HOLD_POSITION;
}

int CHLOVehicle::OnInstanceCollision(CEnvInstance* instance, float force, CEnvInstance* other)
{
    // The dynamic_cast lets collisions of instances with no owner, or with an owner that is not a
    // vehicle, pass without effect.
    auto* vehicle = instance != nullptr ? dynamic_cast<CHLOVehicle*>(instance->owner) : nullptr;
    if (vehicle != nullptr) vehicle->CollisionDamage(force, other != nullptr ? other->owner : nullptr);
    return 1;
}

void CHLOVehicle::CollisionDamage(float force, CHLO* other)
{
    CHLOUnit* attacker = nullptr;
    if (other != nullptr && other->IsUnit()) attacker = static_cast<CHLOUnit*>(other);
    // When another vehicle did the ramming, its driver is named as the attacker if there is an
    // active one; otherwise the vehicle itself stays so if it counts as a unit.
    if (auto* v = dynamic_cast<CHLOVehicle*>(other))
        if (CHLOUnit* driver = v->GetCrew(0); driver != nullptr && (driver->Flags & HLOF_ACTIVE) != 0) attacker = driver;
    const BaseVehicleStat* base = GetBaseStat();
    // A collision carries no zone, so the three sides are averaged. Armour of 40, 30 and 20
    // averages 30, and a force of 50 then gives 70 * 50 * 0.01 = 35. An average of 100 or more
    // leaves the minimum of 1. The result is only stored here, not taken from Life.
    const float armour =
        base != nullptr ? (static_cast<float>(base->frontArmour) + base->sideArmour + base->rearArmour) / 3.0f : 0.0f;
    // Each collision of a slice replaces the last one's damage.
    RamDamage = std::max(1.0f, (100.0f - std::min(100.0f, armour)) * force * 0.01f);
    RamAttacker = attacker;
}
