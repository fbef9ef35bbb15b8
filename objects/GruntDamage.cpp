// What a soldier suffers: hits and damage (with the flash, the level's events and dropping what it
// held), a run-over, its rag doll, being knocked out, and the strangle hold between two soldiers.
#include <algorithm>
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "Core/Hash.h"
#include "Core/RandomTables.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/RagDollDynObject.h"
#include "media/anim/AnimInstance.h"
#include "media/camera/CameraManager.h"
#include "media/sound/Sound.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/ShotHit.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/SpawnSystem.h"
#include "render/ScreenEffects.h"
#include "player/ControlAxes.h"
#include "shell/GameLinks.h"
#include "shell/LevelStart.h"
#include "world/EnvInstance.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"

DamageLog g_damageLog;
int32_t g_deathCause = 0;

namespace gruntdamage {

constexpr int32_t kHeadJoint = 21;

// The model's hat connector when a hat hangs on it, else -1.
int HatConnector(CAnimInstance* anim)
{
    if (anim == nullptr) return -1;
    const int connector = anim->FindConnector(GetNameHash("BIP01 HAT CONNECTOR"));
    return connector >= 0 && anim->GetConnectorAttachment(connector) != nullptr ? connector : -1;
}

constexpr int32_t kEventDied = 1;
constexpr int32_t kEventBadlyHurt = 2;
constexpr int32_t kEventKnockedOffVehicle = 29;
constexpr int32_t kEventSpeechStopped = 35;
constexpr int32_t kEventKnockedOut = 80;
constexpr int32_t kEventKilledByHit = 85;
constexpr int32_t kEventDropQuery = 44;
constexpr int32_t kEventDropped = 4;
constexpr int32_t kRumbleDamage = 18;
constexpr int32_t kRuleKnockedOut = 93;
constexpr int32_t kRuleKnockedOutNoBody = 94;
// The share of a bike's speed its thrown-off rider's body keeps, and the share it gives the body of
// a soldier it runs over.
constexpr float kThrownOffBike = 0.7f;
constexpr float kRunOverByBike = 0.25f;
constexpr int32_t kRuleLetGo = 130;
constexpr int32_t kRuleBreakAway = 131;
constexpr int32_t kRuleRobbed = 132;
constexpr int32_t kRuleRobbing = 133;
constexpr int32_t kStateShotDown = 32;
constexpr uint32_t kNoRagDollOnImpact = 0x8000000;

float MaxHumanLife(const CHLOGrunt* soldier)
{
    const float most = soldier->GetStatMaxLife();
    return most > 0.0f ? most : 1.0f;
}

float Strength(const CHLOGrunt* soldier)
{
    const StatHead* stat = soldier->Stat;
    if (stat == nullptr || stat->type != STAT_HUMAN) return 0.0f;
    const BaseHumanStat* base = static_cast<const HumanStat*>(stat)->baseStat;
    return base != nullptr ? base->strength : 0.0f;
}

}  // namespace gruntdamage

void CHLOGrunt::Hit(const FVEC3* direction, float amount, CHLO* attacker)
{
    using namespace gruntdamage;
    if (!g_playerSideVulnerable && IsPlayerSide()) return;
    if (Destructible == 0) return;
    const FVEC3 way = direction != nullptr ? *direction : FVEC3{0.0f, 0.0f, 1.0f};
    if (Vehicle == nullptr && BoardingVehicle == nullptr && amount >= Life && CanDie != 0 && !IsBeingStrangled() &&
        Life > 0.0f) {
        CRagDollDynObject* doll = HeldProp != nullptr ? HeldProp : StartRagDoll();
        const float push = std::min(amount * 80.0f, 1200.0f);
        const FVEC3 force{way.x * push, way.y * push + 800.0f, way.z * push};
        if (doll != nullptr) doll->AddForce(force);
        g_damageLog.lastPush = force;
        ++g_damageLog.pushes;
    }
    const bool wasAlive = Life > 0.0f;
    TakeDamage(amount, attacker, 1);
    if (wasAlive && Life <= 0.0f) TellLevel(kEventKilledByHit, {ID, IdOf(attacker)});
    if (IsLocallyControlled() && g_pCameraManager != nullptr) g_pCameraManager->StartShake(10.0f, 0.0f, 400.0f, 0);
}

void CHLOGrunt::TakeDamage(float amount, CHLO* attacker, int loud)
{
    using namespace gruntdamage;
    if (Destructible == 0) return;
    const bool wasAlive = Life > 0.0f;
    CHLOUnit::TakeDamage(amount, attacker, loud);
    if (!wasAlive) return;
    ++g_damageLog.damageTaken;
    g_damageLog.lastAmount = amount;
    if (IsLocallyControlled()) {
        const float fraction = std::min(amount / MaxHumanLife(this), 1.0f);
        const float strength = 250.0f - 500.0f * fraction;
        g_damageLog.lastFlash = strength;
        const int red = static_cast<int>(std::clamp(strength, 0.0f, 255.0f));
        if (g_pScreenEffects != nullptr) g_pScreenEffects->Flash(128, red, 0, 0);
        // Effect 18 is one past the rumble table: the input layer refuses it.
        const int32_t player = LocalPlayerOf(this);
        g_damageLog.lastRumbleAccepted = player >= 0 ? g_localPlayers[player].StartRumble(kRumbleDamage, 1.0f) : 0;
    }
    InjuryLevel = ComputeInjuryLevel(Life, GetStatMaxLife());
    if (Life > 0.0f) {
        if (InjuryLevel >= 4) {
            if (SpeechSequence != nullptr) TellLevel(kEventSpeechStopped, {ID, 1});
            TellLevel(kEventBadlyHurt, {ID});
        }
        return;
    }
    // Dead. A local player's control of him ends: his camera's views (head, peek, keyhole, watch)
    // are over.
    const int32_t player = LocalPlayerOf(this);
    CPlayerCamera* const camera = player >= 0 ? g_localPlayers[player].camera : nullptr;
    if (camera != nullptr) camera->SetMode(PLAYER_CAMERA_NONE);
    DeathTime = GameMilliseconds();
    UpdateStruckByVehicles();
    HitSource = nullptr;
    HitAttacker = nullptr;
    if (IsOtherSide()) DropHeldItem();
    // A soldier killed in a seat leaves it, so his body does not keep the seat from others: the
    // player's own are thrown off a motorbike, everyone else gets out.
    if (Vehicle != nullptr || BoardingVehicle != nullptr) {
        const CHLOVehicle* vehicle = Vehicle != nullptr ? Vehicle : BoardingVehicle;
        if (IsPlayerSide() && Vehicle != nullptr && vehicle->Propulsion == PROP_BIKE) KnockOut(0);
        else ExitVehicle();
    }
    // The player's camera follows his body, where the local player's death timer circles it.
    if (camera != nullptr && IsPlayerSide()) {
        camera->SetTarget(this);
        camera->SetMode(PLAYER_CAMERA_FOLLOW);
    }
    // His AI lets go of what it saw and aimed at; his followers are free of him; the time of his
    // death is when he was last seen alive.
    ClearThreats();
    ReleaseFollowers();
    SeenTime = GameMilliseconds();
    TellLevel(kEventDied, {ID, IdOf(attacker)});
    if (SpeechSequence != nullptr) TellLevel(kEventSpeechStopped, {ID, 1});
    // A dead man says nothing more: the line he was saying is cut off and his part of a
    // conversation ends, so no later line plays from his body.
    if (g_pSoundManager != nullptr) g_pSoundManager->StopSound(SoundKey);
    SetTalkingFlags(this, 0);
    // A reinforcement that dies leaves its spawn point's live count, so the point may spawn again.
    if (g_pSpawnTable != nullptr) g_pSpawnTable->ReportDeath(this);
    ++g_damageLog.deaths;
}

void CHLOGrunt::TakeShot(const FVEC3& direction, float damage, CHLO* shooter, int32_t weaponClass, const FVEC3& point,
                         bool wasAlive)
{
    using namespace gruntdamage;
    ReactToShot(this, direction, damage, shooter, weaponClass, point);
    if (Life > 0.0f) return;
    const float force = ShotPushForClass(weaponClass);
    if (wasAlive && HeldProp == nullptr && !IsBeingStrangled()) StartRagDoll();
    const FVEC3 push = Vec3Scale(direction, wasAlive ? force : force * 0.3f);
    if (HeldProp != nullptr) {
        HeldProp->AddForceAtPoint(point, push);
        if (wasAlive) {
            HeldProp->AddForce(FVEC3{0.0f, 500.0f, -20.0f});
            SetMovementState(kStateShotDown);
        }
    }
    g_damageLog.lastPush = push;
    ++g_damageLog.pushes;
}

namespace gruntdamage {

// A local player run over watches the vehicle that struck him.
void WatchVehicleThatStruck(const CHLOGrunt* soldier, CHLOVehicle* vehicle)
{
    const int32_t player = LocalPlayerOf(soldier);
    if (player >= 0 && g_localPlayers[player].camera != nullptr)
        g_localPlayers[player].camera->WatchObject(vehicle);
}

}  // namespace gruntdamage

void CHLOGrunt::RunOver(CHLO* hitter, const FVEC3& from, CHLOVehicle* vehicle)
{
    using gruntdamage::WatchVehicleThatStruck;
    if (hitter == nullptr) return;
    const float amount = Life + 1.0f;
    if (g_playerSideVulnerable || !IsPlayerSide()) {
        if (!IsBeingStrangled() && MovementState != 145 && MovementState != 167) {
            const bool wasAlive = Life > 0.0f;
            if (wasAlive) TakeDamage(amount, hitter, 1);
            if (HeldProp != nullptr && vehicle != nullptr) {
                // A body already down is not struck again by the same vehicle.
                HeldProp->SetPendingExclusion(vehicle->Dynamics);
            } else if ((GruntFlags2 & gruntdamage::kNoRagDollOnImpact) == 0 && HeldProp == nullptr) {
                CRagDollDynObject* doll = StartRagDoll();
                FVEC3 here;
                GetPosition(&here);
                FVEC3 way = Vec3Sub(here, from);
                const float length = Vec3Length(way);
                way = length > 0.0f ? Vec3Scale(way, 1.0f / length) : FVEC3{};
                const FVEC3 push = Vec3Scale(way, amount * 8.0f);
                if (doll != nullptr) doll->AddForceAtPoint(from, push);
                // A motorbike carries the body on with a share of its own speed.
                if (doll != nullptr && vehicle != nullptr && vehicle->Propulsion == PROP_BIKE) {
                    FVEC3 velocity;
                    vehicle->GetVelocity(&velocity);
                    doll->SetLinearVelocity(Vec3Scale(velocity, gruntdamage::kRunOverByBike));
                }
                // The body falls under the vehicle's wheels, not against them: the vehicle goes on
                // and the body, pulled down harder, does not ride on it.
                if (doll != nullptr && vehicle != nullptr) {
                    doll->SetFlags(doll->GetFlags() | CRagDollDynObject::kFlagStrongGravity);
                    doll->SetPendingExclusion(vehicle->Dynamics);
                }
                g_damageLog.lastPush = push;
                ++g_damageLog.pushes;
            }
            if (vehicle != nullptr) WatchVehicleThatStruck(this, vehicle);
        }
    }
    // The slice applies it once more; a dead soldier takes nothing then.
    PendingDamage = amount;
    PendingDamageSource = hitter;
}

int CHLOGrunt::OnInstanceDamage(CEnvInstance* instance, float /*amount*/, CEnvInstance* other)
{
    CHLOGrunt* soldier = instance != nullptr ? AsGrunt(instance->owner) : nullptr;
    if (soldier == nullptr || other == nullptr || other->owner == nullptr) return 0;
    // The hitting side: a vehicle's active driver; a driverless vehicle only when it is tracked
    // (then with no attacker); any other owner itself.
    CHLO* hitter = other->owner;
    CHLO* attacker = hitter;
    if (hitter->Type == HLOT_VEHICLE) {
        const auto* struckBy = static_cast<const CHLOVehicle*>(hitter);
        attacker = struckBy->GetActiveDriver();
        if (attacker == nullptr && struckBy->Propulsion != 1) return 0;
    }
    g_deathCause = kDeathCauseRunOver;
    FVEC3 from;
    hitter->GetPosition(&from);
    auto* vehicle = hitter->Type == HLOT_VEHICLE ? static_cast<CHLOVehicle*>(hitter) : nullptr;
    soldier->RunOver(attacker != nullptr ? attacker : hitter, from, vehicle);
    return 1;
}

void CHLOGrunt::UpdateStruckByVehicles()
{
    if (Instance == nullptr) return;
    // A seat counts even where the soldier's own link is not set (a reset clears it under a crew
    // the vehicle still holds).
    const bool onFoot = Vehicle == nullptr && BoardingVehicle == nullptr && HeldProp == nullptr && Life > 0.0f &&
                        CHLOVehicle::GetUnitVehicle(this) == nullptr;
    if (onFoot) Instance->stateFlags |= INSTS_MOVABLE;
    else Instance->stateFlags &= ~INSTS_MOVABLE;
}

CRagDollDynObject* CHLOGrunt::StartRagDoll()
{
    if (HeldProp != nullptr) return HeldProp;
    if (g_pDynamicsManager == nullptr) return nullptr;
    int index = -1;
    CRagDollDynObject* doll = nullptr;
    if (IsLocallyControlled()) {
        void* previous = nullptr;
        doll = g_pDynamicsManager->TakeRagDoll(&index, this, &previous);
        // The previous owner gives it up: it is looked for among the soldiers, as the pool's
        // owners need not be soldiers.
        if (previous != nullptr && previous != this && g_pHLOManager != nullptr) {
            g_pHLOManager->ForEach(-1, [previous, doll](CHLO* hlo) {
                CHLOGrunt* other = static_cast<void*>(hlo) == previous ? AsGrunt(hlo) : nullptr;
                if (other != nullptr && other->HeldProp == doll) {
                    other->HeldProp = nullptr;
                    other->HeldPropId = -1;
                    other->GruntFlags2 &= ~GRUNTF2_RAGDOLL;
                }
                return 0;
            }, 1);
        }
    } else {
        doll = g_pDynamicsManager->TakeFreeRagDoll(&index, this);
    }
    if (doll == nullptr) {
        ++g_damageLog.ragDollsRefused;
        return nullptr;
    }
    HeldProp = doll;
    HeldPropId = index;
    GruntFlags2 |= GRUNTF2_RAGDOLL;
    // The instance stays in the zone it was placed in while the soldier walks; the movement probe
    // follows him through the portals. The rag doll meets the world of its instance's zone, so a
    // body taken over in another zone (room A entered from the yard) would find no floor there.
    if (Probe.zone != nullptr && Instance != nullptr && Probe.zone->GetRoot() != Instance->GetRoot()) {
        SetParentInstance(Probe.zone);
        SetLightSource(Probe.zone);
    }
    if (CAnimInstance* anim = GetAnimInstance()) {
        anim->SetLodSwitching(0);
        doll->TakeOver(anim);
    }
    // The body falls on with the speed the soldier had: his vehicle's aboard, else his stride's.
    if (Vehicle != nullptr) {
        FVEC3 velocity;
        Vehicle->GetVelocity(&velocity);
        doll->SetLinearVelocity(velocity);
    } else {
        FVEC3 rotation;
        GetRotation(&rotation);
        const float yaw = (rotation.y + StateRow().MoveYaw) * kDegreesToRadians;
        doll->SetVelocity(FVEC3{std::sin(yaw), 0.0f, std::cos(yaw)}, CurrentSpeed);
    }
    UpdateStruckByVehicles();
    if (Life <= 0.0f) SetMovementState(kStateDead);
    // The hat flies off the falling body with a random push.
    if (gruntdamage::HatConnector(GetAnimInstance()) >= 0) {
        FVEC3 head;
        if (GetJointPosition(gruntdamage::kHeadJoint, &head) == 0) {
            GetPosition(&head);
            head.y += 160.0f;
        }
        const float x = RandFloatRange(-25.0f, 25.0f);
        const float y = RandFloatRange(10.0f, 25.0f);
        const float z = RandFloatRange(-25.0f, 25.0f);
        KnockOffHat(Vec3Add(head, FVEC3{x, y, z}), 0);
    }
    ++g_damageLog.ragDollsStarted;
    return doll;
}

void CHLOGrunt::KnockOut(int leap)
{
    using namespace gruntdamage;
    CHLOVehicle* vehicle = Vehicle;
    if (HeldProp == nullptr) {
        if (CRagDollDynObject* doll = StartRagDoll(); doll != nullptr) {
            // Thrown off a bike, the body flies on with part of its speed.
            if (vehicle != nullptr && vehicle->Propulsion == PROP_BIKE) {
                FVEC3 velocity;
                vehicle->GetVelocity(&velocity);
                doll->SetLinearVelocity(Vec3Scale(velocity, kThrownOffBike));
            }
            RequestAction(kRuleKnockedOut);
            GruntFlags |= GRUNTF_KNOCKEDDOWN;
            KnockDownTime = GameMilliseconds();
            EventLogLine("grunt", "%d knocked out of vehicle %d: rag doll", static_cast<int>(ID),
                         static_cast<int>(IdOf(vehicle)));
        } else {
            RequestAction(kRuleKnockedOutNoBody);
            if (leap != 0) Leap(300.0f, 478.54f);  // the 300 jump take-off's speeds
            EventLogLine("grunt", "%d knocked out of vehicle %d: no rag doll, state %d", static_cast<int>(ID),
                         static_cast<int>(IdOf(vehicle)), static_cast<int>(MovementState));
        }
    }
    // A local player watches his soldier lie until he gets up (which brings the follow view back).
    if (const int32_t player = LocalPlayerOf(this); player >= 0 && g_localPlayers[player].camera != nullptr)
        g_localPlayers[player].camera->WatchObject(this);
    // The vehicle lets go of its rider, so the seat is free again.
    if (vehicle != nullptr) vehicle->ThrowOffRider(this);
    TellLevel(kEventKnockedOffVehicle, {ID, IdOf(vehicle)});
    TellLevel(kEventKnockedOut, {ID});
    Vehicle = nullptr;
    BoardingVehicle = nullptr;
    // Without a body to fall, he lands on his feet: on foot again, still drawn.
    UpdateStruckByVehicles();
}

void CHLOGrunt::SqueezeStrangleHold()
{
    CHLOGrunt* victim = StrangleVictim;
    if (victim == nullptr || (victim->GruntFlags & GRUNTF_DRAGGING) != 0) return;
    static const float kDivisors[3] = {0.5f, 0.7f, 0.85f};
    const int32_t difficulty = std::clamp<int32_t>(GameLinks().GetDifficulty(), 0, 2);
    const float damage = gruntdamage::Strength(this) * 0.5f / kDivisors[difficulty];
    g_damageLog.lastSqueeze = damage;
    if (victim->Life >= damage) {
        victim->TakeDamage(damage, nullptr, 0);
    } else {
        victim->GruntFlags |= GRUNTF_STRANGLED;
    }
    if ((victim->GruntFlags & GRUNTF_STRANGLED) != 0) RobStrangledVictim();
}

void CHLOGrunt::BreakStrangleHoldNow()
{
    using namespace gruntdamage;
    CHLOGrunt* strangler = Strangler;
    if (strangler == nullptr || !RequestAction(kRuleBreakAway)) return;
    strangler->GetPosition(&PartnerPosition);
    strangler->GetRotation(&PartnerRotation);
    GruntFlags &= ~GRUNTF_DRAGGING;
    strangler->GruntFlags &= ~GRUNTF_DRAGGING;
    ReleaseLoopSound();
    strangler->ReleaseLoopSound();
    // The freed soldier turns on the one who held him.
    OnStrangleReleased(strangler);
    strangler->RequestAction(kRuleBreakAway);
    strangler->StrangleVictim = nullptr;
    Strangler = nullptr;
}

void CHLOGrunt::ReleaseStrangleHold(CHLOGrunt* victim, int both)
{
    using namespace gruntdamage;
    if (victim == nullptr) return;
    const float f = victim->Life / MaxHumanLife(victim);
    const float g = victim->StrangleCap > 0.0f ? victim->Life / victim->StrangleCap : 0.0f;
    // Barely alive, or far below the cap: let go lifeless.
    const bool breakAway = !(f > 0.0f && f < 0.05f) && g >= 0.25f;
    const int32_t rule = breakAway ? kRuleBreakAway : kRuleLetGo;
    g_damageLog.lastReleaseRule = rule;
    if (!victim->RequestAction(rule)) return;
    if (both != 0) RequestAction(rule);
    GetPosition(&victim->PartnerPosition);
    GetRotation(&victim->PartnerRotation);
    GruntFlags &= ~GRUNTF_DRAGGING;
    victim->GruntFlags &= ~GRUNTF_DRAGGING;
    ReleaseLoopSound();
    victim->ReleaseLoopSound();
    if (!breakAway) victim->TakeDamage(victim->Life + 1.0f, this, 1);
    else victim->OnStrangleReleased(this);
    victim->RememberAttacker(this, 20000, 0);
    victim->Strangler = nullptr;
    StrangleVictim = nullptr;
}

void CHLOGrunt::RobStrangledVictim()
{
    using namespace gruntdamage;
    CHLOGrunt* victim = StrangleVictim;
    if (victim == nullptr) return;
    DropHeldItem();
    CHLOInventory* item = victim->CurrentItem;
    if (item != nullptr && CHLOInventory::WeaponClassOf(item) != WEAPON_FIST) {
        // The level answers whether the item is thrown out (pre-set 0: kept).
        LevelEventBlock query(kEventDropQuery);
        query[0] = victim->ID;
        query[1] = item->ID;
        query[2] = 0;
        query.Send();
        if (query[2] != 0) {
            FVEC3 at;
            victim->GetPosition(&at);
            FVEC3 rotation;
            victim->GetRotation(&rotation);
            const float rad = rotation.y * 0.017453292f;
            at.x += std::sin(rad) * 100.0f;
            at.z += std::cos(rad) * 100.0f;
            at.y += 100.0f;
            if (item->Instance != nullptr) item->Instance->SetPosition(at, 1);
            const FVEC3 turned{90.0f, rotation.y, 0.0f};
            item->SetRotation(&turned);
            victim->RemoveItem(item, 1);
            TellLevel(kEventDropped, {victim->ID, item->ID});
            ++g_damageLog.robbed;
        }
    }
    if (victim->RequestAction(kRuleRobbed)) RequestAction(kRuleRobbing);
}

void CHLOGrunt::KnockOffHat(const FVEC3& position, int fallStraight)
{
    CAnimInstance* anim = GetAnimInstance();
    const int connector = gruntdamage::HatConnector(anim);
    if (connector < 0) return;
    CEnvObject* hat = anim->GetConnectorAttachment(connector);
    CParticle* falling = g_pParticleManager != nullptr ? g_pParticleManager->AddParticle(position, PT_SPENTCARTRIDGE, hat)
                                                       : nullptr;
    if (falling != nullptr) {
        FVEC3 rotation;
        GetRotation(&rotation);
        falling->orientation = rotation;
        falling->orientationRate =
            FVEC3{RandFloatRange(0.0f, 400.0f), RandFloatRange(0.0f, 400.0f), RandFloatRange(0.0f, 400.0f)};
        falling->flags |= CParticle::FLAG_TURNING;
        falling->SetSize(10.0f);
        falling->SetLifetime(20000);
        // Off the head along the soldier's way, or straight down.
        _PROJECTILEINFO info;
        info.Clear();
        info.kind = CProjectile::KIND_BALLISTIC;
        info.flags = CProjectile::FLAG_COLLIDES;
        info.start = position;
        info.heading = rotation.y;
        info.elevation = fallStraight != 0 ? -90.0f : 20.0f;
        info.speed = fallStraight != 0 ? 0.0f : RandFloatRange(100.0f, 250.0f);
        info.owner = ParentInstance;
        info.hitHook = &CaseHit;
        info.updateHook = &ParticleFollow;
        if (CProjectile* flight = g_pProjectileManager != nullptr ? g_pProjectileManager->Fire(info) : nullptr) {
            flight->SetLifetime(1500);
            flight->AttachParticle(falling);
        }
    }
    anim->AttachToConnector(connector, nullptr);
    GruntFlags2 |= GRUNTF2_HATOFF;
    ++g_damageLog.hatsKnockedOff;
}
