// What a hit does to a unit: stunning blows and throws, damage after difficulty, hit zone,
// experience and armour, blood, the flinch or fall chosen by the side the hit came from, the
// turn toward the shooter, the civilian flags of the player's soldiers and the alarm.
#include <cctype>
#include <cmath>
#include <cstring>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "ai/AIBrain.h"
#include "ai/CollectiveManager.h"
#include "ai/DetectionMonitor.h"
#include "ai/SeatTable.h"
#include "ai/perception/PerceptionSupport.h"
#include "dynamics/RagDollDynObject.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/MovementStates.h"
#include "objects/PlayLevelSettings.h"
#include "objects/Unit.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "shell/LevelStart.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"

namespace hitreactions {

constexpr int32_t kClassSubMachineGun = 1;
constexpr int32_t kClassMachineGun = 4;
constexpr int32_t kClassKnife = 9;
constexpr int32_t kClassShotgun = 10;
constexpr int32_t kClassFist = 14;
constexpr int32_t kClassThrown = 15;
constexpr uint32_t kFistStun = 15000;
constexpr float kMeleeFistDamage = 30.0f;
constexpr uint32_t kThrownStun = 10000;
constexpr int32_t kHitSound = 8;
constexpr float kHitSoundRange = 750.0f;
constexpr int32_t kSoundPriority = 7;
// Share of a hit that armour cannot take away. With 40 damage and armour 100 the absorbed part is
// capped at 34, so 6 still gets through.
constexpr float kArmourFloor = 0.15f;
constexpr int32_t kEventStunned = 76;
constexpr int32_t kRuleLetGo = 131;
// Milliseconds, compared in OnHit with the time since the victim's previous hit to pick the rapid
// fire fall.
constexpr uint32_t kRapidFire = 500;
constexpr int32_t kStunnedSound = 760;
constexpr float kStunnedSoundRange = 800.0f;
constexpr int32_t kRuleStunned = 200;
constexpr int32_t kRuleBlowFront = 326;
constexpr int32_t kRuleBlowBack = 187;
constexpr float kRagDollPush = 170.0f;
constexpr float kAlarmReach = 10000.0f;
constexpr float kStruggleLoss = 250.0f;

// The movement-rule events by group and quadrant (0 front, 1, 2 back, 3).
constexpr int32_t kFlinch[5][4] = {{-1, -1, -1, -1}, {7, 10, 8, 9}, {15, 18, 16, 17}, {19, 22, 20, 21}, {11, 14, 12, 13}};
// Indexed by joint through GetHitZoneFactor: joints 0 to 12 count once, 15 to 19 double, and 13,
// 14, 20 and 21 four times. The table must keep one entry per joint, since the range test there
// relies on kGruntJoints.
constexpr float kZoneFactor[kGruntJoints] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 4, 2, 2, 2, 2, 2, 4, 4};
constexpr int kBloodPuffs[kGruntJoints] = {0, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 5, 4, 4, 4, 4, 5, 6};

// The relation is read from a's row, so the order of the arguments matters. A side beyond the
// table is hostile to nobody.
bool Hostile(int a, int b) { return a < kSideCount && b < kSideCount && g_sideRelation[a][b] == 1; }

constexpr float kThrowSpeed = 500.0f;
constexpr float kThrowPitchLow = 10.0f;
constexpr float kThrowPitchHigh = 30.0f;

// A downed soldier on foot, not burning, in an upright state is thrown: 500 a second along the
// shot's yaw, pitched up 10 to 30 degrees, and the time of the throw noted.
void ThrowDown(CHLOUnit& victim, const CHLOGrunt* soldier, float yaw, uint32_t now)
{
    // The soldier is the victim itself seen as a grunt, so null means the victim is a vehicle or
    // another kind of unit.
    if (soldier == nullptr || soldier->Vehicle != nullptr || (victim.UnitStateFlags & UNITF_ONFIRE) != 0) return;
    if (MovementStateRow(soldier->MovementState).Posture != POSTURE_UPRIGHT) return;
    const float pitch = RandFloatRange(kThrowPitchLow, kThrowPitchHigh) * kDegreesToRadians;
    const float heading = yaw * kDegreesToRadians;
    // The pitch splits the speed between level and upward parts so that the total stays 500. At 30
    // degrees that is about 433 along the ground and 250 up.
    const float flat = kThrowSpeed * std::cos(pitch);
    victim.Probe.SetVelocity(FVEC3{flat * std::sin(heading), kThrowSpeed * std::sin(pitch), flat * std::cos(heading)});
    victim.ThrowTime = now;
}

// A stunned soldier holds back in its hunting group.
void HoldBackStunned(CHLOUnit& victim)
{
    if (g_pCollectiveManager == nullptr) return;
    CCollectiveGroup* group = nullptr;
    // FindMember reports the group through its second argument. The slot means something only when
    // a group came back, hence the test before SetHoldBack.
    const int slot = g_pCollectiveManager->FindMember(&victim, &group);
    if (group != nullptr) g_pCollectiveManager->SetHoldBack(group, slot, 1);
}

bool SameIgnoringCase(const char* a, const char* b)
{
    // The casts to unsigned char are needed because tolower is undefined for negative char values
    // other than EOF.
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // The loop also ends when one string runs out. Comparing the two characters reached makes a
    // mere prefix count as different.
    return *a == *b;
}

const char* AITypeName(const CHLOUnit* unit)
{
    return unit->Brain != nullptr ? unit->Brain->GetTypeName() : "";
}

// A unit that takes no part in the fighting: one of the civilian rows of the unit types.
bool IsNonCombatant(const CHLOUnit* unit) { return std::strncmp(AITypeName(unit), "Civilian", 8) == 0; }

// Groups come in steps of four: 0, 4, 8, 12 and 16 give rows 0 to 4 of kFlinch. Row 0 holds -1
// throughout, which means no reaction.
int FlinchGroupRow(int32_t group) { return group / 4; }

// The weapon record keeps no stun strength or stun seconds of their own: its column 9 flag stands
// for the strength (a weapon that stuns) and its column 19 value, read as seconds and kept in
// milliseconds, for the stun's length.
int32_t StunStrength(const WeaponStat& weapon) { return weapon.column9; }
uint32_t StunMilliseconds(const WeaponStat& weapon)
{
    // Converting a float that does not fit an unsigned 32-bit integer is undefined, so zero,
    // negative, NaN and infinite values become 0, and large finite ones are held at 4.0e9, just
    // below the type's limit.
    return weapon.column19 > 0.0f && std::isfinite(weapon.column19) ? static_cast<uint32_t>(std::fmin(weapon.column19, 4.0e9f)) : 0u;
}

}  // namespace hitreactions

float CHLOUnit::GetHitZoneFactor(int32_t joint)
{
    // A joint outside the table returns the neutral factor 1, so a multiplication by it changes
    // nothing.
    return joint >= 0 && joint < kGruntJoints ? hitreactions::kZoneFactor[joint] : 1.0f;
}

void CHLOUnit::SprayBloodAt(int32_t joint, float shotYaw)
{
    if (joint < 0 || joint >= kGruntJoints || g_pParticleManager == nullptr) return;
    // Three particles for each unit of the table: joint 21 gives 18, joint 1 gives 6 and joint 0
    // none at all.
    const int puffs = 3 * hitreactions::kBloodPuffs[joint];
    FVEC3 at;
    if (puffs == 0 || !GetJointPosition(joint, &at)) return;
    // The log names where the blood comes out: a unit's joints are its own figure's.
    AILogLine("blood %d joint %d puffs %d at %.0f %.0f %.0f", static_cast<int>(ID), static_cast<int>(joint), puffs, at.x,
              at.y, at.z);
    for (int i = 0; i < puffs; ++i) {
        const FVEC3 start = Vec3Add(at, FVEC3{RandFloatRange(-10.0f, 10.0f), RandFloatRange(-10.0f, 10.0f),
                                              RandFloatRange(-10.0f, 10.0f)});
        CParticle* p = g_pParticleManager->AddParticle(start, PT_BLOOD_CLOUD);
        // When no particle can be had, the rest of the spray is dropped; the hit itself goes on
        // unaffected.
        if (p == nullptr) break;
        // The cloud travels on with the shot, up to 30 degrees to either side. The sum can leave
        // the circle, for example 350 + 30, so it is wrapped to 20.
        const FVEC3 angles{RandFloatRange(0.0f, 10.0f), WrapAngle(shotYaw + RandFloatRange(-30.0f, 30.0f)), 0.0f};
        AnglesToDirection(angles, p->direction);
        p->speed = RandFloatRange(150.0f, 250.0f);
        p->SetSize(75.0f);
        p->SetEndSize(RandFloatRange(75.0f, 125.0f));
        p->SetLifetime(static_cast<uint32_t>(RandFloatRange(250.0f, 400.0f)));
    }
}

// Resolves one hit in a fixed order. The stun is decided first, then the damage is scaled, reduced
// by armour and applied, and the life left after that chooses between fall and flinch. Steps that
// need the state from before the hit must stay ahead of those that change it.
void CHLOUnit::OnHit(uint16_t amount, CHLOUnit* victim, float shotYaw, int32_t joint, int32_t weaponClass,
                     CHLOUnit* shooter, CHLO* /*projectile*/, int melee)
{
    using namespace hitreactions;
    if (shooter == nullptr || victim == nullptr) return;
    const uint32_t now = GameMilliseconds();
    CHLOGrunt* soldier = AsGrunt(victim);
    CHLOGrunt* shooterSoldier = AsGrunt(shooter);
    // 1. Stun rules.
    int stun = 0;
    uint32_t stunTime = 0;
    // Holds the raw strength of the hit; the stun branches below may replace it before any
    // scaling.
    float damageIn = amount;
    if (victim->IsOtherSide() && shooterSoldier != nullptr) {
        const bool thrownToHead = weaponClass == kClassThrown && amount > 0 && (joint == 21 || joint == 20);
        const CHLOInventory* held = shooterSoldier->CurrentItem;
        const WeaponStat* heldStat = AsWeapon(held) != nullptr ? held->GetWeaponStat() : nullptr;
        const bool stunningWeapon = heldStat != nullptr && StunStrength(*heldStat) != 0;
        // A fist stuns whatever else holds. Another melee blow does so when the held weapon has no
        // stun of its own and the hit is not a throw to the head. A knife blow thus counts as 30
        // and stuns for 15000 milliseconds.
        if (weaponClass == kClassFist || (melee != 0 && !stunningWeapon && !thrownToHead)) {
            if (weaponClass != kClassFist) damageIn = kMeleeFistDamage;
            stunTime = kFistStun;
            stun = 1;
            victim->LastPuncher = shooter;
        } else if (stunningWeapon) {
            stunTime = StunMilliseconds(*heldStat);
            stun = 1;
            damageIn = static_cast<float>(StunStrength(*heldStat));
        } else if (thrownToHead) {
            stunTime = kThrownStun;
            stun = 1;
        }
    }
    // 2. A vehicle's gun shoots for the side of the gunner manning it.
    const CHLOUnit* gunner =
        shooter->Type == HLOT_VEHICLE ? static_cast<const CHLOVehicle*>(shooter)->GetFiringGunner() : nullptr;
    // Leaving here comes before the hit time, the sound and the blood, so a hit from the victim's
    // own side shows none of them and does no damage.
    if ((gunner != nullptr ? gunner->Player : shooter->Player) == victim->Player) return;
    // 3. The hit before this one times rapid fire below.
    const uint32_t previousHit = victim->LastHitTime;
    // Written after the old value was saved. In the other order the gap below would be 0 and each
    // submachine gun kill would pass for rapid fire.
    victim->LastHitTime = now;
    FVEC3 at;
    victim->GetPosition(&at);
    if (g_pSoundManager != nullptr)
        g_pSoundManager->PlaySound3D(victim->SoundBank, kHitSound, &at, kHitSoundRange, 0, kSoundPriority);
    // 4. A victim already down only bleeds (zero life is dead).
    if (victim->Life <= 0.0f) {
        // The hit time and the sound have already been dealt with, so a body still registers hits,
        // but no damage, reaction or alarm follows.
        victim->SprayBloodAt(joint, shotYaw);
        return;
    }
    const bool playerSide = victim->IsPlayerSide() != 0;
    // 5. Damage.
    float d = damageIn;
    // Difficulty scales hits on the player's side, and also hits on a vehicle whose seat 0 holds
    // someone of that side, even if the vehicle itself does not count as such.
    bool byDifficulty = playerSide;
    if (victim->Type == HLOT_VEHICLE) {
        const CHLOUnit* driver = static_cast<const CHLOVehicle*>(victim)->GetCrew(0);
        byDifficulty = byDifficulty || (driver != nullptr && driver->IsPlayerSide());
    }
    if (byDifficulty && g_pPlayLevelSettings != nullptr) d *= g_pPlayLevelSettings->GetModifierB(CPlayLevelSettings::kCurrentLevel);
    if (weaponClass != kClassKnife && weaponClass != kClassFist) d *= victim->GetJointFactor(joint);
    // Applies to fist and knife too, although they skip the joint factor in the line above.
    if (joint == 21 && playerSide) d *= 0.5f;
    AILogLine("hit %d by %d joint %d class %d amount %d zoned %.2f", static_cast<int>(victim->ID),
              static_cast<int>(shooter->ID), static_cast<int>(joint), static_cast<int>(weaponClass),
              static_cast<int>(amount), d);
    // 6. Blood.
    victim->SprayBloodAt(joint, shotYaw);
    // 7. Experience.
    if (playerSide || !Hostile(victim->Player, g_localSide)) d = victim->ApplyExperienceModifier(1, d);
    // 8. Armour, never more than 85 percent of the hit.
    const float armour = static_cast<float>(victim->GetArmour(joint));
    // Armour works as a percentage and counts up to 100: 40 damage against armour 50 loses 20.
    float absorbed = d * std::fmin(armour, 100.0f) * 0.01f;
    if (absorbed > d * (1.0f - kArmourFloor)) absorbed = d * (1.0f - kArmourFloor);
    d -= absorbed;
    // A protected victim takes no damage but stays in the sequence, so the reaction, the civilian
    // flags and the alarm can still follow.
    if (victim->CanTakeDamage() == 0 || victim->Destructible == 0) d = 0.0f;
    // Keeps a NaN, infinite or negative result away from TakeDamage.
    if (!std::isfinite(d) || d < 0.0f) d = 0.0f;
    // 9. Quadrant.
    FVEC3 rotation;
    victim->GetRotation(&rotation);
    // Adding 180 to the shot's yaw gives the direction back to where it came from; a is how far
    // the victim's facing differs from that, 0 meaning hit squarely from the front.
    const float a = AngleDifference(rotation.y, shotYaw + 180.0f);
    // The 45 within 405 centres each quadrant on its direction and the 360 keeps the quotient
    // positive. An a of 0 gives 4.5, so 4, masked to 0 for the front; 180 gives 6.5, so 2 for the
    // back; -90 gives 3.5, so 3.
    const int q = static_cast<int>(std::floor((a + 405.0f) / 90.0f)) & 3;
    // 10. Damage, or the stun's event.
    if (stun == 0) {
        victim->TakeDamage(d, shooter, 1);
    } else {
        // A stunning hit takes no life here. The level is told instead, and the damage worked out
        // above goes no further than the log.
        TellLevel(kEventStunned, {victim->ID, shooter->ID, 0});
    }
    AILogLine("hit %d damage %.2f quadrant %d stun %d life %.2f", static_cast<int>(victim->ID), d, q, stun,
              victim->Life);
    // 11. A strangler lets go.
    if (soldier != nullptr && soldier->IsStrangling()) {
        if (soldier->StrangleVictim != nullptr)
            soldier->ReleaseStrangleHold(soldier->StrangleVictim, 0);
        else
            soldier->RequestAction(kRuleLetGo);
    }
    // 12. and 13. The flinch group.
    int32_t group = 0;
    // Read after the damage was applied. The steps below rely on this one answer to tell a fall
    // from a survivor's reaction.
    const bool down = victim->Life <= 0.0f;
    if (down) {
        victim->StunUntil = now;
        HoldBackStunned(*victim);
        ThrowDown(*victim, soldier, shotYaw, now);
        // Fire outranks the ladder, and the ladder outranks the weapon. A submachine gun kill 200
        // milliseconds after the previous hit gets group 12, row 3, and from the front that is
        // rule 19.
        if ((victim->UnitStateFlags & UNITF_ONFIRE) != 0)
            group = 16;
        else if (soldier != nullptr && soldier->IsOnLadder()) {
            // He falls off the ladder first.
            soldier->RequestSpecialAction();
            group = 4;
        }
        else if (weaponClass == kClassSubMachineGun || weaponClass == kClassMachineGun)
            group = previousHit != 0 && now - previousHit < kRapidFire ? 12 : 4;
        else if (weaponClass == kClassShotgun)
            group = 8;
        else
            group = 4;
    } else if (soldier != nullptr && victim->SeizedBy == shooter) {
        // A survivor who is not held by the shooter keeps group 0, so a shot that does not kill
        // him causes no flinch.
        group = weaponClass == kClassFist ? 0 : 8;
    } else if (soldier != nullptr && soldier->Vehicle != nullptr && soldier->Vehicle->GetPropulsion() == PROP_BIKE &&
               (weaponClass == kClassFist || weaponClass == kClassKnife)) {
        soldier->KnockOut(0);
    }
    // 14. The soldier's reaction.
    if (soldier != nullptr) {
        int32_t rule = -1;
        if (weaponClass == kClassFist || weaponClass == kClassKnife) {
            const int side = static_cast<int>(std::floor((a + 360.0f) / 90.0f)) & 3;
            rule = side <= 1 ? kRuleBlowFront : kRuleBlowBack;
            // A soldier holding a prop or being strangled gets no rag doll.
            if (down && soldier->HeldProp == nullptr && soldier->Strangler == nullptr) {
                CRagDollDynObject* doll = soldier->StartRagDoll();
                const float y = shotYaw * kDegreesToRadians;
                const FVEC3 push{kRagDollPush * std::sin(y), 0.0f, -kRagDollPush * std::cos(y)};
                FVEC3 spine;
                if (doll != nullptr && soldier->GetJointPosition(16, &spine)) doll->AddForceAtPoint(spine, push);
                AILogLine("hit %d push %.1f 0 %.1f", static_cast<int>(victim->ID), push.x, push.z);
            }
        } else {
            rule = kFlinch[FlinchGroupRow(group)][q];
        }
        if (rule != -1) {
            soldier->RequestAction(rule);
            AILogLine("hit %d reaction %d", static_cast<int>(victim->ID), static_cast<int>(rule));
            if ((victim->UnitStateFlags & UNITF_ONFIRE) != 0) {
                const float o = 180.0f - 90.0f * static_cast<float>(q);
                victim->DesiredYaw = AddAngle(WrapAngle(shotYaw + o), o);
                victim->UnitStateFlags |= UNITF_TURNTOYAW;
            }
        }
    }
    // 15. Civilian flags.
    if (shooterSoldier != nullptr && shooterSoldier->IsPlayerSide() && IsNonCombatant(victim) &&
        !SameIgnoringCase(AITypeName(victim), "civilian nazi")) {
        // To get here the type name must begin with "Civilian" in exactly that case. The flag does
        // not depend on the damage done, so a hit reduced to 0 also counts as a shot civilian.
        if (down)
            shooterSoldier->KilledCivilian = 1;
        else
            shooterSoldier->ShotCivilian = 1;
    }
    // The dead neither become alert nor raise the alarm, so all that follows may assume a living
    // victim.
    if (down) return;
    // 16. A surviving victim.
    if (victim->Alertness < ALERT) victim->SetAlertness(ALERT, 0);
    if (soldier != nullptr && victim->IsOtherSide() && stun != 0 && Hostile(victim->Player, shooter->Player)) {
        // Must be asked before StunUntil changes, so that the answer describes the victim as he
        // was before this hit.
        const bool already = perception::IsIncapacitated(victim) != 0;
        // The new end replaces the old one and is not added to it. A stun of 15000 followed 1000
        // later by one of 10000 ends at 11000.
        victim->StunUntil = now + stunTime;
        if (already) {
            if (g_pSoundManager != nullptr)
                g_pSoundManager->PlaySound3D(victim->SoundBank, kStunnedSound, &at, kStunnedSoundRange, 0, kSoundPriority);
        } else {
            HoldBackStunned(*victim);
            if (g_pSeatTable != nullptr && seatFindByUnit(g_pSeatTable, victim) >= 0) seatStandUp(g_pSeatTable, victim, 0);
        }
        // Comes after the blow's own rule, which was requested further up.
        soldier->RequestAction(kRuleStunned);
    }
    // 17. The alarm.
    FVEC3 from;
    shooter->GetPosition(&from);
    // A victim who already has a target, is incapacitated or is told to ignore distractions raises
    // nothing. The distance is compared squared, so the reach is squared as well.
    if (victim->IsOtherSide() && (victim->UnitStateFlags & UNITF_IGNOREDISTRACTIONS) == 0 && IgnoreDistractionsSwitch == 0 &&
        perception::IsIncapacitated(victim) == 0 && victim->PrimaryTarget == nullptr &&
        Hostile(victim->Player, shooter->Player) && Vec3LengthSq(Vec3Sub(from, at)) <= kAlarmReach * kAlarmReach) {
        if (g_pSeatTable != nullptr && seatFindByUnit(g_pSeatTable, victim) >= 0) seatStandUp(g_pSeatTable, victim, 0);
        victim->LastShooter = shooter;
        if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->RaiseAlarm(1);
        AILogLine("hit %d raises the alarm", static_cast<int>(victim->ID));
    }
}
