// The soldier's side of perception and the AI: the perception step of its frame, the reaction to
// a shot passing close over it, the two steps of the AI scheduler's soldier slice, and the small
// reactions they start (saluting an officer, talking with a comrade at the post, leaving a fixed
// gun that is flanked, submitting to an arrest).
#include <cmath>

#include "ai/AIPartScope.h"
#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "Core/ServiceTrace.h"
#include "ai/AIBrain.h"
#include "ai/CollectiveManager.h"
#include "ai/DetectionMonitor.h"
#include "media/anim/AnimInstance.h"
#include "media/movie/SpeechQueue.h"
#include "media/sound/Sound.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/UpperBodyStates.h"
#include "objects/ViewTests.h"
#include "objects/WeaponStats.h"
#include "player/ControlAxes.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "shell/LevelStart.h"
#include "world/BlastManager.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/NoiseEventManager.h"
#include "world/Projectile.h"
#include "world/ProjectileManager.h"
#include "world/Weather.h"

namespace gruntperception {

constexpr int32_t kBehaviourIdle = 0;
constexpr int32_t kBehaviourDistracted = 5;
constexpr int32_t kDistractedPriority = 200;
constexpr int32_t kRuleProjectileDuck = 77;
constexpr int32_t kRuleArrested = 124;
constexpr int32_t kRuleStopTurning = 27;
constexpr int32_t kUpperRuleThrowDone = 9;
constexpr int32_t kUpperRuleSalute = 20;
constexpr int32_t kStateUseTable = 40;
constexpr float kAlertSphere = 150.0f;
constexpr float kSaluteRange = 400.0f;
constexpr float kSaluteView = 45.0f;
constexpr float kFlankRange = 300.0f;
constexpr uint32_t kNoiseFlag = 0x80;
constexpr uint32_t kTurnToFaceFlag = 0x8;
constexpr uint32_t kProbeSliceFlag = 0x8;
constexpr int32_t kStrangleCry = 3252;
constexpr int32_t kArrestLine = 276;
constexpr uint32_t kWindyWeather = 0x8;
constexpr int32_t kHeadJoint = 21;
constexpr int32_t kOfficerClass = 8;

float DistanceSquared(const CHLO* a, const CHLO* b)
{
    FVEC3 p, q;
    a->GetPosition(&p);
    b->GetPosition(&q);
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return dx * dx + dy * dy + dz * dz;
}

bool SideMonitored(const CHLOUnit* unit)
{
    if (g_pDetectionMonitor == nullptr) return false;
    return unit->IsPlayerSide() ? g_pDetectionMonitor->playerSideAIOn != 0 : g_pDetectionMonitor->otherSideAIOn != 0;
}

bool MonitorOn() { return g_pDetectionMonitor != nullptr && g_pDetectionMonitor->alarmOn != 0; }

bool Hostile(const CHLO* observer, const CHLO* other)
{
    if (observer->Player >= kSideCount || other->Player >= kSideCount) return false;
    return g_sideRelation[observer->Player][other->Player] == 1;
}

// The joint (or, without a model, the position raised to eye height).
FVEC3 JointOrEye(const CHLOUnit* unit, int32_t joint)
{
    FVEC3 at;
    if (!unit->GetJointPosition(joint, &at)) {
        unit->GetPosition(&at);
        at.y += 160.0f;
    }
    return at;
}

void MakeDistracted(CHLOUnit* unit)
{
    if (unit == nullptr) return;
    ServiceTrace("unit %d distracted", unit->ID);
    if (unit->Brain != nullptr) unit->Brain->SetBehaviourPriority(kBehaviourDistracted, kDistractedPriority);
}

}  // namespace gruntperception

// ---- The perception step ----

void CHLOGrunt::PerceptionStep()
{
    using namespace gruntperception;
    const uint32_t now = GameMilliseconds();
    const int32_t player = LocalPlayerOf(this);
    // 1. Target tracking.
    if (player < 0) {
        UpdateAim();
    } else {
        // The player's own aim input (either aim axis) keeps the tracking off.
        const CLocalPlayer& lp = g_localPlayers[0];
        const bool aiming = lp.aimYaw != 0.0f || lp.aimPitch != 0.0f;
        const bool gunner = Vehicle != nullptr && Vehicle->GetCrewRole(this, nullptr) == kCrewRoleGunner;
        if (!aiming && !gunner && !HasMoved() &&
            CHLOInventory::WeaponClassOf(CurrentItem) != WEAPON_THROWN_PROJECTILE)
            UpdateAim();
    }
    // 2. The threat upkeep.
    // Every alertness above 0, sleeping included: a record forced on a sleeper still ripens.
    if (Alertness > 0) UpdateRecognition();
    // 3. Looks.
    UpdateLookRotations();
    // 4. Turning to face.
    if ((UnitStateFlags & kTurnToFaceFlag) != 0) TurnToDesiredYaw();
    // 5. Reloading.
    if (Life > 0.0f) UpdateReload();
    // 6. Planting a charge.
    if (MovementState == kStateUseTable) UpdatePlantExplosive();
    // 7. The upper body's throw and fire.
    switch (UpperBodyState) {
    case 7: UpdateSteadiness(); break;
    case 8:
    case 25:
    case 39: {
        CAnimInstance* anim = GetAnimInstance();
        CHLOWeapon* weapon = AsWeapon(CurrentItem);
        if (anim != nullptr && weapon != nullptr && anim->GetLayerFrame(1) >= 2.4f) {
            CHLOWeapon::Throw(weapon, this);
            RecoilTime = now;
            if (StateRow().FullBody == 0) ApplyUpperBodyRule(kUpperRuleThrowDone);
            if (CHLOInventory::GetQuantity(weapon) == 0) {
                RemoveItem(weapon, 0);
                SelectItem(nullptr, 0);
            }
        }
        break;
    }
    case 14:
        if (player < 0) UpdateBurstPause();
        break;
    default: break;
    }
    // 8. A player's soldier uses a medi kit, food or a detonator on itself.
    if (player >= 0 && Life > 0.0f && CurrentItem != nullptr && CurrentItem->triggerPressed != 0 &&
        CurrentItem->Stat != nullptr) {
        const int32_t type = CurrentItem->Stat->type;
        if (((type == STAT_MEDI_KIT || type == STAT_FOOD) && CHLOInventory::GetQuantity(CurrentItem) > 0) ||
            type == STAT_C4_DETONATOR)
            CHLOInventory::UseItem(this, this, CurrentItem);
    }
    // 9. Noise.
    ForgetStaleNoise();
    // 10. Recoil.
    if (HasWeapon()) UpdateRecoil();
    // 11. Regions.
    if (HasMoved()) UpdateRegion();
    // 12. Alertness.
    if (AIEnabled && SideMonitored(this)) UpdateAlertnessFromSight();
    // 13. A bribe wears off.
    if (BribeValue > 0.0f && now > BribeTime) BribeValue = 0.0f;
}

void CHLOUnit::UpdateAlertnessFromSight()
{
    const CAIPartScope aiPart;
    if (Life <= 0.0f) return;
    const uint32_t now = GameMilliseconds();
    bool seen = false;
    for (const SeenTarget& record : SeenTargets) seen = seen || record.target != nullptr;
    if (seen) {
        if (Alertness <= PASSIVE)
            SetAlertness(ALERT, 0);
        else if (Alertness < ALARMED && now > AlertnessRiseTime + 7000)
            SetAlertness(ALARMED, 0);
    } else if (now > AlertnessFallTime + 10000 && now > LastSawEnemyTime + 10000) {
        LowerAlertness();
    }
}

void CHLOGrunt::CheckProjectileAlert()
{
    using namespace gruntperception;
    if (IsPlayerSide() || !IsAIActive() || FollowTarget != nullptr || (UnitStateFlags & kNoiseFlag) != 0) return;
    if (g_pProjectileManager == nullptr) return;
    FVEC3 centre;
    GetPosition(&centre);
    centre.y += kAlertSphere;
    CProjectile* projectile = nullptr;
    if (!g_pProjectileManager->FindProjectileInSphere(BSPHERE{centre, kAlertSphere}, this, &projectile) ||
        projectile == nullptr)
        return;
    CHLOInventory* item = AsInventory(projectile->UserObject());
    if (CHLOInventory::WeaponClassOf(item) == WEAPON_THROWN_PROJECTILE) return;
    if (Alertness != ALERT) SetAlertness(ALERT, 0);
    if (CHLOInventory::IsRangedWeapon(item)) RequestAction(kRuleProjectileDuck);
    CHLO* owner = projectile->shooter;
    if (owner == nullptr || !owner->IsUnit() || !IsOtherSide() || PrimaryTarget != nullptr || !Hostile(this, owner))
        return;
    if (!CanSee(owner, kHeadJoint)) return;
    FollowTarget = static_cast<CHLOUnit*>(owner);
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->RaiseAlarm(1);
}

// ---- The AI scheduler's soldier slice ----

void CHLOGrunt::UpdateSliceState()
{
    using namespace gruntperception;
    const uint32_t now = GameMilliseconds();
    // 1. Damage handed over by the instance's damage callback.
    if (PendingDamage != 0.0f) {
        if (CanTakeDamage() && Destructible != 0 && (Flags2 & HLOF2_DAMAGEABLE) != 0)
            TakeDamage(PendingDamage, PendingDamageSource, 1);
        if (CHLOGrunt* source = AsGrunt(PendingDamageSource)) {
            source->StampWeaponUse();
            source->RecoilTime = now;
        }
        PendingDamage = 0.0f;
        PendingDamageSource = nullptr;
    }
    // 2. The door in reach and the anti-tank word of a player's soldier; an AI soldier's aim.
    if (IsLocallyControlled()) {
        NearestDoor = FindDoorInReach();
        AntiTankArmed = CHLOInventory::WeaponClassOf(CurrentItem) == WEAPON_ANTI_TANK ? 1 : 0;
    } else {
        UpdateAimSolution();
    }
    // 3. The AI's own update of the unit.
    UpdateAIMovementMode();
    // 4. Live blasts.
    if (g_pBlastManager != nullptr) g_pBlastManager->DamageUnit(this, nullptr);
    // 5, 6. The nearest enemy; the other side's camera distance and watched enemies.
    FindNearestEnemy();
    if (IsOtherSide()) {
        UpdateCameraDistance();
        WatchEnemies();
    }
    // 7. Aiming.
    if (ShouldAim())
        GruntFlags2 |= GRUNTF2_AIMED;
    else
        GruntFlags2 &= ~GRUNTF2_AIMED;
    // 8. A killed AI soldier that respawns is back at its start at once.
    if (!IsLocallyControlled() && Life <= 0.0f && RespawnOnDeath != 0) Reset();
}

// The AI soldier's aim solution: with the fist or a knife, a blow at the primary target when it
// is the close contact in reach (from before it or behind it); with any other weapon, whether
// the weapon can be used on the target.
void CHLOGrunt::UpdateAimSolution()
{
    AttackStyle = 0;
    const int32_t weaponClass = CHLOInventory::WeaponClassOf(CurrentItem);
    if (weaponClass != WEAPON_FIST && weaponClass != WEAPON_COMBAT_KNIFE) {
        AttackStyle = PrimaryTarget != nullptr ? CanUseWeaponOn(PrimaryTarget) : 0;
        return;
    }
    int32_t kind = 0;
    UpdateCloseContact(&kind);
    if (PrimaryTarget == nullptr || ContactUnit != PrimaryTarget) return;
    if (ContactKind != 1 && ContactKind != 7 && ContactKind != 8) return;
    // Behind: the target faces away, more than 135 degrees from the way to this soldier.
    FVEC3 here, there, turn;
    GetPosition(&here);
    ContactUnit->GetPosition(&there);
    ContactUnit->GetRotation(&turn);
    const float yaw = turn.y * 0.017453292f;
    const float dx = here.x - there.x, dz = here.z - there.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    const bool behind = length > 0.0f && (std::sin(yaw) * dx + std::cos(yaw) * dz) / length < -0.7071f;
    AttackStyle = behind ? kAttackStyleBehind : kAttackStyleFront;
}

void CHLOGrunt::UpdateSliceSenses()
{
    using namespace gruntperception;
    const uint32_t now = GameMilliseconds();
    // 1. Sight lost with a sub-machine gun in hand.
    if (PrimaryTarget != nullptr && (GruntFlags2 & GRUNTF2_AIMHELD) == 0 &&
        CHLOInventory::WeaponClassOf(CurrentItem) == WEAPON_SUB_MACHINE_GUN && !CanSee(PrimaryTarget, kHeadJoint))
        GruntFlags2 |= GRUNTF2_AIMHELD;
    // 2, 3. Light and the feature at hand.
    UpdateLightVisibility();
    NearbyFeature = FindNearbyFeature();
    // 4. Hearing.
    if (g_pNoiseEventManager != nullptr) g_pNoiseEventManager->NotifyListener(this);
    // 5. A gunner at a fixed gun.
    if (IsOtherSide() && Vehicle != nullptr && Vehicle->GetPropulsion() == PROP_NONE) AbandonGunWhenFlanked();
    // 6. Charges near the soldier.
    TriggerChargesNear(0);
    // 7. Live blasts again.
    if (g_pBlastManager != nullptr) g_pBlastManager->DamageUnit(this, nullptr);
    // 8. A strangled soldier cries out now and then.
    if (Strangler != nullptr && (GruntFlags & GRUNTF_DRAGGING) == 0 && now >= StrangledTime && MovementState != 145 &&
        MovementState != 167) {
        if (g_pSoundManager != nullptr) {
            FVEC3 position;
            GetPosition(&position);
            g_pSoundManager->PlaySound3D(SoundBank, kStrangleCry, &position, 800.0f, SoundKey, 7);
        }
        StrangledTime = now + 1000 + static_cast<uint32_t>(RandInt() % 1500);
    }
    // 9. Side by side.
    if (IsOtherSide()) {
        CheckFlee();
        StartNearbyConversation();
        if (!MonitorOn()) {
            SaluteCheck();
            UpdateCameraDistance();
        } else {
            CHLOGrunt* target = AsGrunt(PrimaryTarget);
            if (target != nullptr && (target->GruntFlags2 & GRUNTF2_CONSPICUOUS) != 0) ReactToUnit(target, 0xFFFF);
            UpdateCameraDistance();
        }
    } else {
        UpdateHealing();
        if (!MonitorOn()) SaluteCheck();
    }
    // 10. The probe's slice mark.
    Probe.flags |= kProbeSliceFlag;
    // 11. The aim line.
    UpdateLineOfFireView();
    // 12. Hats blow off in the wind, high up.
    FVEC3 position;
    GetPosition(&position);
    if (g_pWeather != nullptr && (g_pWeather->GetFlags() & kWindyWeather) != 0 && position.y >= 500.0f &&
        (RandInt() & 0xF) == 0)
        KnockOffHatInWind();
}

void CHLOGrunt::KnockOffHatInWind()
{
    ++HatsBlown;
    const FVEC3 head = gruntperception::JointOrEye(this, gruntperception::kHeadJoint);
    KnockOffHat(head, 0);
}

// ---- Salutes ----

CHLOGrunt* CHLOGrunt::OfficerInView(CHLOGrunt* officer)
{
    using namespace gruntperception;
    if (officer == nullptr || DistanceSquared(this, officer) > kSaluteRange * kSaluteRange) return nullptr;
    const FVEC3 eye = JointOrEye(this, kHeadJoint);
    const FVEC3 head = JointOrEye(officer, kHeadJoint);
    FVEC3 rotation;
    GetRotation(&rotation);
    if (!isInFieldOfView(&eye, rotation.y, &head, kSaluteView)) return nullptr;
    // Nothing but the officer lies on the line between the two heads.
    return IsLineBlocked(eye, head, officer) ? nullptr : officer;
}

void CHLOGrunt::SaluteCheck()
{
    using namespace gruntperception;
    const uint32_t now = GameMilliseconds();
    if (IsLocallyControlled()) {
        if (now < LastSaluteTime + 30000 || MoveMode != MOVE_WALK || Sneaking != 0) return;
    } else {
        if (now < LastSaluteTime + 5000 || GetCurrentBehaviourType() != kBehaviourIdle || Sneaking != 0) return;
    }
    // Only a soldier in the plain uniform salutes. Telling it walks the item slots, whose lines are
    // seldom in the cache, so the search below asks it only once another soldier is in range (nearly
    // none is): every test before it only reads.
    const auto plainUniform = [this] {
        const int32_t own = UniformClass();
        if (own == 2 || own > 5) return false;
        return (AsGrunt(this) != nullptr ? own : 1) == 1;
    };
    if (SaluteTime != 0) {
        if (!plainUniform()) return;
        const bool inView = OfficerInView(SaluteTarget) != nullptr;
        if (now <= SaluteTime && inView) return;
        if (inView && now > SaluteTime) {
            ApplyUpperBodyRule(kUpperRuleSalute);
            LastSaluteTime = now;
            ++Salutes;
        }
        SaluteTime = 0;
        return;
    }
    if (g_pHLOManager == nullptr) return;
    bool plainKnown = false;
    for (int side = 0; side < 4; ++side) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(side, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next) {
            CHLOGrunt* other = AsGrunt(hlo);
            if (other == nullptr || other == this || other == SaluteTarget) continue;
            // An officer out of range is never in view: the cheaper test before his rank.
            if (DistanceSquared(this, other) > kSaluteRange * kSaluteRange) continue;
            if (!plainKnown) {
                if (!plainUniform()) return;
                plainKnown = true;
            }
            const int32_t rank = GetUniformClass(other);
            if (rank == 1 || rank != kOfficerClass || !IsFriendlyTo(other, this)) continue;
            if (OfficerInView(other) == nullptr) continue;
            SaluteTarget = other;
            SaluteTime = now + 1000;
            return;
        }
    }
}

// ---- Conversations with comrades ----

void CHLOGrunt::StartNearbyConversation()
{
    using namespace gruntperception;
    if (!IsActionTimerDue() || g_pHLOManager == nullptr) return;
    CHLO* best = nullptr;
    float bestDistance = 0.0f;
    for (CHLO* hlo = g_pHLOManager->GetActiveList(Player, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next) {
        if (hlo == this) continue;
        const float d = DistanceSquared(this, hlo);
        if (best == nullptr || d < bestDistance) {
            best = hlo;
            bestDistance = d;
        }
    }
    CHLOGrunt* partner = AsGrunt(best);
    if (partner == nullptr || !partner->IsActionTimerDue()) return;
    if (!(bestDistance < ConversationRange * ConversationRange)) return;
    LevelEventBlock block(36);
    block[0] = ID;
    block[1] = partner->ID;
    block[2] = 1;
    block.Send();
    if (block[2] == 0) return;
    StartConversation(partner);
    partner->StartConversation(this);
}

int CHLOGrunt::IsActionTimerDue() const
{
    if ((UnitStateFlags & UNITF_CONVERSE) == 0 || IsPlayerSide()) return 0;
    if (Action != FOLLOW_WAYPOINTS && Action != HOLD_POSITION && Action != FOLLOW_ROUTE) return 0;
    return GameMilliseconds() >= NextConversationTime ? 1 : 0;
}

void CHLOGrunt::StartConversation(CHLOGrunt* partner)
{
    if (partner == nullptr) return;
    RouteSearch = RouteSearchRecord{};
    RouteSearch.state = 2;
    if (Action != STUCK_WHILST_ROUTING && Action != TALKING_TO_SOMEONE) {
        FacePending = 0;
        ActionTime = GameMilliseconds();
        Action = TALKING_TO_SOMEONE;
    }
    ConversationPartner = partner;
    ConversationStart = GameMilliseconds();
    UnitStateFlags &= ~0x400u;
    ClearThreats();
}

// ---- A gunner flanked at a fixed gun ----

int CHLOGrunt::AbandonGunWhenFlanked()
{
    using namespace gruntperception;
    if (g_pHLOManager == nullptr) return 0;
    FVEC3 rotation, position;
    GetRotation(&rotation);
    GetPosition(&position);
    float behind = rotation.y + 180.0f;
    if (behind >= 360.0f) behind -= 360.0f;
    static const int32_t kTypes[3] = {HLOT_SOLDIER, HLOT_VEHICLE, HLOT_ANIMAL};
    for (int side = 0; side < 4; ++side) {
        if (side == Player) continue;
        for (int32_t type : kTypes) {
            for (CHLO* hlo = g_pHLOManager->GetActiveList(side, type); hlo != nullptr; hlo = hlo->Next) {
                if (!hlo->IsUnit()) continue;
                CHLOUnit* unit = static_cast<CHLOUnit*>(hlo);
                FVEC3 at;
                unit->GetPosition(&at);
                if (!isInFieldOfView(&position, behind, &at, 90.0f)) continue;
                bool seesMe = false;
                for (const SeenTarget& record : unit->SeenTargets) seesMe = seesMe || record.target == this;
                if (!seesMe || !isWithinRange(&position, &at, kFlankRange)) continue;
                ExitVehicle();
                ClearThreats();
                AddSeenTarget(unit, 1);
                SetPrimaryTarget(unit);
                Flags &= ~0x10u;
                return 1;
            }
        }
    }
    return 0;
}

// ---- Arrests ----

int CHLOGrunt::SubmitToArrest(CHLOGrunt* arrester)
{
    using namespace gruntperception;
    const uint32_t now = GameMilliseconds();
    if (arrester == nullptr || g_arrestSwitch == 0 || arrester->IsAIPaused()) return 0;
    if (g_pDetectionMonitor != nullptr && now < g_pDetectionMonitor->alarmStartTime + 3000) return 0;
    if (Vehicle != nullptr || BoardingVehicle != nullptr) return 0;
    if (arrester->Vehicle != nullptr || arrester->BoardingVehicle != nullptr || arrester->IsBeingStrangled()) return 0;
    if (CurrentItem != nullptr && CurrentItem->Stat != nullptr && CurrentItem->Stat->type == STAT_WEAPON) {
        const int32_t weaponClass = CHLOInventory::WeaponClassOf(CurrentItem);
        if (weaponClass != WEAPON_FIST && weaponClass != WEAPON_THROWN_PROJECTILE) return 0;
    }
    if (MovementState == 144 || MovementState == 168) return 0;
    const bool interrupted = MovementState == 140 || MovementState == 142 || MovementState == 146 ||
                             (GruntFlags & GRUNTF_DRAGGING) != 0;
    PendingAction = kRuleArrested;
    LevelEventBlock query(59);
    query[0] = ID;
    query[1] = kRuleArrested;
    query[2] = 1;
    query.Send();
    if (query[2] == 0) return 0;
    PendingAction = query[1];
    if (arrester->PrimaryTarget != this || DistanceSquared(this, arrester) > 90000.0f) return 0;
    if (arrester->IsDoorBetween(this)) return 0;
    if (!arrester->CanSee(this, GetSearchJoint())) return 0;
    TellLevel(60, {ID});
    if (interrupted && StrangleVictim != nullptr) {
        CHLOGrunt* victim = StrangleVictim;
        MakeDistracted(victim);
        ReleaseStrangleHold(victim, 1);
    }
    if (CarriedObject != nullptr) StopCarrying(CarriedObject);
    if (g_pCollectiveManager != nullptr) {
        if (CCollectiveGroup* group = g_pCollectiveManager->GetGroupOf(arrester)) {
            for (CHLOUnit* member : group->members) {
                if (member == nullptr || member->Type != HLOT_SOLDIER) continue;
                member->RequestAction(kRuleStopTurning);
                MakeDistracted(member);
            }
        }
    }
    if (!IsSurrendering(this)) {
        const int queue = SpeechQueueAlloc();
        if (queue != kSpeechQueueNone) {
            SpeechQueueAddLine(queue, arrester, arrester->SoundBank, kArrestLine, 600.0f, 0, nullptr, 1);
            SpeechQueueAddLine(queue, this, SoundBank, kArrestLine, 600.0f, 0, nullptr, 1);
            SpeechQueueStart(queue);
        }
    }
    const int32_t player = LocalPlayerOf(this);
    if (player >= 0) {
        CLocalPlayer& lp = g_localPlayers[player];
        if (lp.camera != nullptr && lp.camera->mode == 4) lp.RestoreNormalView(0);
        else if (lp.camera != nullptr && lp.camera->mode == 16) lp.camera->Process();
    }
    DropHeldItem();
    return RequestAction(PendingAction);
}
