// The item in the soldier's hand: selecting it (stance, state, connector), wearing a uniform (its
// look: body page, mesh, hat and bumps), picking up, throwing the held item down, taking back the
// item held before a ladder, and the timed blow of a melee attack.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/RandomTables.h"
#include "media/anim/AnimInstance.h"
#include "media/sound/Sound.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOWeapon.h"
#include "objects/Stats.h"
#include "objects/Uniforms.h"
#include "objects/WeaponStats.h"
#include "ai/perception/PerceptionSupport.h"
#include "Core/EventLog.h"
#include "shell/GamePause.h"
#include "shell/InterfaceMode.h"
#include "player/LevelEvents.h"
#include "player/ControlAxes.h"
#include "player/LocalPlayer.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "render/SkinObject.h"
#include "render/TexturePage.h"
#include "Core/Hash.h"
#include "world/NoiseEventManager.h"
#include "world/ProjectileManager.h"

namespace grunthand {

constexpr int32_t kUpperBodySelect = 6;
constexpr int32_t kRuleLeaveLadderTop = 58;
constexpr int32_t kEventPickedUp = 5;
constexpr int32_t kPunchSound = 120;
constexpr int32_t kPunchWhoosh = 759;
constexpr int32_t kEventUseWeapon = 43;
constexpr uint32_t kGruntMeleePending = 0x20000000u;
// The player's blows: standing (the fist or a knife, else a heavier weapon swung) and on the move.
constexpr int32_t kRuleBlowStanding = 107;
constexpr int32_t kRuleBlowHeavy = 215;
constexpr int32_t kUpperBodyBlowMoving = 22;
constexpr int32_t kUpperBodyBlowHeavy = 35;
// A blow lands on a target in front of the hand: within a 120-degree cone.
constexpr float kMeleeConeCos = 0.5f;
constexpr int32_t kHandJoint = 6;
constexpr int32_t kChestJoint = 20;
constexpr uint32_t kMeleeSightMask = 0x800;

// The connector an item hangs on: the one its record names, or -1.
int ConnectorOf(CAnimInstance* anim, const CHLOInventory* item)
{
    if (anim == nullptr || item == nullptr) return -1;
    const InventoryStat* stat = item->GetInventoryStat();
    return stat != nullptr && stat->holdNodeHash != 0 ? anim->FindConnector(stat->holdNodeHash) : -1;
}

// The look a uniform gives the soldier: its body page as the texture the skins are drawn with, its
// body mesh as the model, its hat on the hat connector (none for a uniform without one), and for
// the player's side its bump page on the mesh's skins. A part the level holds nothing for keeps
// the soldier's current look. Only a body page the texture manager has not met yet is added (and
// loaded with the level's pages): a uniform prepared at the level start loads nothing.
void PutOnUniformLook(CHLOGrunt* soldier, const CHLOInventory* item)
{
    CAnimInstance* anim = soldier->GetAnimInstance();
    const FaceStat* face = SoldierFace(soldier);
    if (anim == nullptr || item->uniform == nullptr || face == nullptr) return;
    CTexturePage* skin = GetUniformTexture(soldier, item);
    if (skin != nullptr) anim->SetSkinContext(skin);
    CEnvObject* mesh = GetUniformMesh(soldier, item);
    if (mesh != nullptr && mesh != anim->object) {
        anim->SetEnvObject(mesh);
        // Kept as the model the level-of-detail switch comes back to.
        if (anim->object == mesh) anim->creationObject = mesh;
    }
    const bool meshOn = mesh != nullptr && anim->object == mesh;
    static const uint32_t kHatConnector = GetNameHash("BIP01 HAT CONNECTOR");
    const int connector = anim->FindConnector(kHatConnector);
    const char* hatOn = "kept";
    if (connector >= 0) {
        if (item->uniform->HatName[0] == '\0') {
            anim->AttachToConnector(connector, nullptr);
            hatOn = "none";
        } else if (CEnvObject* hat = GetUniformHat(item)) {
            anim->AttachToConnector(connector, hat);
            soldier->GruntFlags2 &= ~GRUNTF2_HATOFF;
            hatOn = item->uniform->HatName;
        }
    }
    g_lastUniformLook = std::string("skin ") + (skin != nullptr ? skin->name : "kept") + ", model " +
                        (meshOn ? UniformMeshName(*face, *item->uniform) : std::string("kept")) + ", hat " + hatOn;
    if (!meshOn || !soldier->IsPlayerSide()) return;
    if (CTexturePage* bump = GetUniformBumpTexture(soldier, item)) {
        for (CEnvObject* node = mesh; node != nullptr; node = node->nextNode)
            if (node->skin != nullptr) node->skin->SetREfxDot3Bump(bump);
    }
}

}  // namespace grunthand

void CHLOGrunt::PutAwayHeldItem()
{
    CAnimInstance* anim = GetAnimInstance();
    const int connector = grunthand::ConnectorOf(anim, CurrentItem);
    if (connector >= 0) anim->AttachToConnector(connector, nullptr);
}

void CHLOGrunt::SelectItem(CHLOInventory* item, int /*flag*/)
{
    using namespace grunthand;
    // A big parcel is taken only standing.
    if (item != nullptr && item->StatType() == STAT_BIGPARCEL && StateRow().Posture != POSTURE_UPRIGHT) return;
    CAnimInstance* anim = GetAnimInstance();
    const int oldConnector = ConnectorOf(anim, CurrentItem);
    if (item == nullptr || CHLOInventory::WeaponClassOf(item) == WEAPON_FIST) item = FindWeaponOfClass(WEAPON_FIST);
    CHLOInventory* old = CurrentItem;
    if (item != old) {
        if (anim != nullptr && oldConnector >= 0) anim->AttachToConnector(oldConnector, nullptr);
        const int32_t stance = WeaponStance;
        HeldWeapon = item != nullptr ? item->GetWeaponStat() : nullptr;
        UpdateWeaponStance();
        // The state is entered again so that speed and animation follow the new stance.
        if (WeaponStance != stance) SetMovementState(MovementState);
        ReloadTime = 0;
        if (old != nullptr && old->StatType() == STAT_BIGOBJECT && SlotOf(old) >= 0) DropItem(old, this, 0);
    }
    CurrentItem = item;
    HeldWeapon = item != nullptr ? item->GetWeaponStat() : nullptr;
    if (CHLOInventory::WeaponClassOf(item) != WEAPON_SUB_MACHINE_GUN) GruntFlags2 &= ~GRUNTF2_AIMHELD;
    if (StateRow().FullBody == 0) ApplyUpperBodyRule(kUpperBodySelect);
    if (item != nullptr && CHLOInventory::WeaponClassOf(item) != WEAPON_FIST && anim != nullptr) {
        const int connector = ConnectorOf(anim, item);
        if (connector >= 0 && item->Instance != nullptr) anim->AttachToConnector(connector, item->Instance->object);
        if (oldConnector >= 0 && oldConnector != connector) anim->AttachToConnector(oldConnector, nullptr);
    }
    Recoil = FVEC3{};
    // The player looking through the head view sees the new item's widest zoom.
    if (item != old) {
        for (CLocalPlayer& player : g_localPlayers)
            if (player.controlledUnit == this) player.OnItemChanged();
    }
}

int CHLOGrunt::WearUniform(CHLOInventory* item)
{
    if (item == nullptr || item->StatType() != STAT_UNIFORM) return 0;
    if (CHLOInventory* worn = GetWornUniform()) worn->usedFlag = 0;
    item->usedFlag = 1;
    UniformRecord = item->uniform;
    grunthand::PutOnUniformLook(this, item);
    if (CurrentItem == item) SelectItem(nullptr, 0);
    return 1;
}

int CHLOGrunt::PickUpItem(CHLOInventory* item)
{
    using namespace grunthand;
    if (item == nullptr) return 0;
    if (AddItem(item, this, 1) == nullptr) return 0;
    TellLevel(kEventPickedUp, {ID, item->ID});
    if (item->StatType() == STAT_BIGOBJECT && SlotOf(item) >= 0) SelectItem(item, 0);
    return 1;
}

void CHLOGrunt::DropHeldItem()
{
    CHLOInventory* item = CurrentItem;
    if (item == nullptr || CHLOInventory::WeaponClassOf(item) == WEAPON_FIST) return;
    FVEC3 hand;
    if (GetJointPosition(6, &hand) == 0) {
        GetPosition(&hand);
        hand.y += 100.0f;
    }
    FVEC3 rotation;
    GetRotation(&rotation);
    _PROJECTILEINFO info;
    info.Clear();
    info.kind = CProjectile::KIND_BALLISTIC;
    info.flags = CProjectile::FLAG_COLLIDES;
    info.start = hand;
    info.heading = rotation.y;
    info.speed = RandFloatRange(1.0f, 2.5f) * 100.0f;
    info.owner = ParentInstance;
    info.userObject = item;
    info.hitHook = &DroppedItemHit_callback;
    CProjectile* fall = g_pProjectileManager != nullptr ? g_pProjectileManager->Fire(info) : nullptr;
    if (fall != nullptr) fall->SetLifetime(1500);
    if (item->Instance != nullptr) item->Instance->SetPosition(hand, 1);
    RemoveItem(item, 1);
    SelectItem(nullptr, 0);
}

void CHLOGrunt::LeaveLadderAtTop()
{
    using namespace grunthand;
    if (!RequestAction(kRuleLeaveLadderTop)) return;
    LadderIndex = -1;
    CHLOInventory* before = ItemBeforeLadder;
    if (before != nullptr && CHLOInventory::WeaponClassOf(before) != WEAPON_FIST && SlotOf(before) >= 0)
        SelectItem(before, 0);
}

void CHLOGrunt::StartMeleeHit(CHLO* target, int delayed, float damage, int32_t rule)
{
    GruntFlags |= 0x20000000u;
    MeleeReachTest = 0;
    MeleeByContact = 0;
    MeleeTarget = target;
    MeleeDamage = damage;
    // The hit frame by the attacking rule's kind.
    switch (rule) {
    case 99: MeleeHitFrame = 2.0f; break;
    case 107: MeleeHitFrame = 1.5f; break;
    case 215: MeleeHitFrame = 2.5f; break;
    default: MeleeHitFrame = 1.0f; break;
    }
    if (delayed == 0) {
        ApplyMeleeDamage();
        GruntFlags &= ~0x20000000u;
    }
}

// A blow of an AI soldier's automatic melee rule: its strike moment searches the close contact
// again and lands on whoever is then in reach.
void CHLOGrunt::StartContactBlow(int32_t rule)
{
    const InventoryStat* stat = CurrentItem != nullptr ? CurrentItem->GetInventoryStat() : nullptr;
    StartMeleeHit(ContactUnit, 1, stat != nullptr ? static_cast<float>(stat->damage) : 0.0f, rule);
    MeleeByContact = 1;
}

// The melee damage goes through the hit rules as a blow of the fist or the knife: a fist stuns an
// enemy (the level hears it) instead of hurting him.
void CHLOGrunt::ApplyMeleeDamage()
{
    using namespace grunthand;
    CHLOUnit* const target = MeleeTarget != nullptr && MeleeTarget->IsUnit() ? static_cast<CHLOUnit*>(MeleeTarget) : nullptr;
    if (target == nullptr) return;
    FVEC3 rotation;
    GetRotation(&rotation);
    const int32_t weaponClass =
        CHLOInventory::WeaponClassOf(CurrentItem) == WEAPON_COMBAT_KNIFE ? WEAPON_COMBAT_KNIFE : WEAPON_FIST;
    const float damage = std::isfinite(MeleeDamage) ? std::clamp(MeleeDamage, 0.0f, 65535.0f) : 0.0f;
    CHLOUnit::OnHit(static_cast<uint16_t>(damage), target, rotation.y, kChestJoint, weaponClass, this, nullptr, 1);
    if (CurrentItem != nullptr) CurrentItem->lastUseTime = GameMilliseconds();
}

bool CHLOGrunt::MeleeReaches() const
{
    using namespace grunthand;
    const CHLOUnit* target = MeleeTarget != nullptr && MeleeTarget->IsUnit() ? static_cast<const CHLOUnit*>(MeleeTarget) : nullptr;
    if (target == nullptr) return false;
    FVEC3 hand, chest, here;
    GetPosition(&here);
    if (GetJointPosition(kHandJoint, &hand) == 0) hand = here;
    if (target->GetJointPosition(kChestJoint, &chest) == 0) target->GetPosition(&chest);
    // The soldier's own reach, the one his close contacts are found within (a weapon's attack
    // range is how near the AI goes before it strikes, not how far the hand reaches).
    if (IsWithinAttackRange(target) == 0) return false;
    // In front: the flat way to the target within 60 degrees either side of the facing.
    FVEC3 rotation;
    GetRotation(&rotation);
    const float yaw = rotation.y * 0.017453292f;
    const FVEC3 ahead{std::sin(yaw), 0.0f, std::cos(yaw)};
    FVEC3 flat{chest.x - here.x, 0.0f, chest.z - here.z};
    const float length = std::sqrt(flat.x * flat.x + flat.z * flat.z);
    if (length > 1.0f && (flat.x * ahead.x + flat.z * ahead.z) / length < kMeleeConeCos) return false;
    return perception::RayReaches(this, target, Probe.zone != nullptr ? Probe.zone : ParentInstance, hand, chest,
                                  kMeleeSightMask);
}

void CHLOGrunt::UpdateMeleeHit()
{
    using namespace grunthand;
    if ((GruntFlags & 0x20000000u) == 0 || MeleeTarget == nullptr) return;
    CAnimInstance* anim = GetAnimInstance();
    const float frame = anim != nullptr ? anim->GetLayerFrame(0) : MeleeHitFrame;
    if (frame < MeleeHitFrame) return;
    if (MeleeByContact != 0) {
        MeleeByContact = 0;
        GruntFlags &= ~0x20000000u;
        StrikeCloseContact();
        return;
    }
    // A blow with the reach test swings at the air when the target has stepped out of reach.
    if (MeleeReachTest != 0 && !MeleeReaches()) {
        EventLogLine("grunt", "%d blow misses %d", static_cast<int>(ID), static_cast<int>(MeleeTarget->ID));
        GruntFlags &= ~0x20000000u;
        MeleeReachTest = 0;
        return;
    }
    MeleeReachTest = 0;
    FVEC3 here;
    GetPosition(&here);
    if (g_pSoundManager != nullptr) g_pSoundManager->PlaySound3D(SoundBank, kPunchSound, &here, 1000.0f, SoundKey, 7);
    if (IsLocallyControlled()) {
        NoiseEventRequest noise;
        noise.x = here.x;
        noise.y = here.y;
        noise.z = here.z;
        noise.duration = 2000;
        noise.radius = 500.0f;
        noise.source = this;
        MakeNoise(noise);
    }
    ApplyMeleeDamage();
    GruntFlags &= ~0x20000000u;
}

// The local player's fire input, each frame: FIRE held uses the item in hand (a pull of the
// weapon's trigger, which its trigger logic then fires; a blow with the fist or a knife), FIRE
// let go releases it. A C4 charge is used only when the level allows it. A gunner's item in hand
// is his seat's gun; the rest of a crew hold nothing.
void CHLOGrunt::UpdateWeaponUse()
{
    using namespace grunthand;
    const int32_t player = LocalPlayerOf(this);
    CHLOInventory* item = AsInventory(GetCurrentItem());
    if (player < 0 || player >= kMaxLocalPlayers || item == nullptr) return;
    CLocalPlayer& local = g_localPlayers[player];
    // 1. A pending punch sound plays once the blow's layer passes its first frame.
    if (PunchSoundPending != 0) {
        CAnimInstance* anim = GetAnimInstance();
        const bool fullBody = MovementState == 109 || MovementState == 110 || MovementState == 118 ||
                              MovementState == 229;
        const int layer = fullBody ? 0 : 1;
        if (anim == nullptr || anim->GetLayerFrame(layer) > 1.0f) {
            FVEC3 here;
            GetPosition(&here);
            if (g_pSoundManager != nullptr) g_pSoundManager->PlaySound3D(SoundBank, kPunchWhoosh, &here, 1000.0f, SoundKey, 7);
            PunchSoundPending = 0;
        }
    }
    const bool playing = g_interfaceMode == IM_PLAY && isGamePaused() == 0 && local.controlSuspended == 0;
    if (!playing || !local.Held(CONTROL_FIRE)) {
        // 3. FIRE let go: the item's fire values are cleared (binoculars keep theirs).
        if (item->Stat == nullptr || item->Stat->type != STAT_BINOCULARS) item->triggerPressed = item->usedFlag = 0;
        return;
    }
    // 2. FIRE held. A hold on a strangled guard is the fight's, not the weapon's.
    if (StrangleVictim != nullptr || Strangler != nullptr || IsInState(2) != 0) return;
    // At a vehicle's gun: only a gun (a searchlight's lamp is no gun), and not while leaving the
    // seat.
    if (Vehicle != nullptr) {
        const WeaponStat* gun = item->Type == HLOT_WEAPON ? item->GetWeaponStat() : nullptr;
        if (gun == nullptr || gun->searchlight != 0 || (GruntFlags2 & GRUNTF2_LEAVEVEHICLE) != 0) return;
    }
    if (MovementState == 203 || MovementState == 339) return;
    const int32_t weaponClass = CHLOInventory::WeaponClassOf(item);
    if (weaponClass == WEAPON_C4_CHARGE) {
        // The level decides whether a charge may be used; without its yes the pull is undone.
        if (item->triggerPressed == 0 && local.Pressed(CONTROL_FIRE) &&
            AskLevel(kEventUseWeapon, {static_cast<int32_t>(ID)}) == 1) {
            item->PullTrigger();
        } else if (item->triggerPressed == 0) {
            item->usedFlag = 0;
        }
        return;
    }
    if (weaponClass == WEAPON_FIST || weaponClass == WEAPON_COMBAT_KNIFE) {
        if (local.Pressed(CONTROL_FIRE)) StartPlayerBlow(weaponClass);
        return;
    }
    item->PullTrigger();
}

void CHLOGrunt::StartPlayerBlow(int32_t weaponClass)
{
    using namespace grunthand;
    if ((GruntFlags & kGruntMeleePending) != 0) return;
    const bool bare = weaponClass == WEAPON_FIST || weaponClass == WEAPON_COMBAT_KNIFE;
    int32_t rule = -1;
    if (MovementState == 2 || MovementState == 3) {
        rule = bare ? kRuleBlowStanding : kRuleBlowHeavy;
        if (RequestAction(rule) != 1) return;
    } else if (MovementState == 9 || MovementState == 13) {
        if (ApplyUpperBodyRule(bare ? kUpperBodyBlowMoving : kUpperBodyBlowHeavy) != 1) return;
        rule = bare ? kUpperBodyBlowMoving : kUpperBodyBlowHeavy;
    } else {
        return;
    }
    PunchSoundPending = 1;
    const InventoryStat* stat = CurrentItem != nullptr ? CurrentItem->GetInventoryStat() : nullptr;
    // At the soldier in close contact, else at the primary target.
    CHLO* const target = ContactUnit != nullptr && ContactKind != 0 ? static_cast<CHLO*>(ContactUnit) : PrimaryTarget;
    StartMeleeHit(target, 1, stat != nullptr ? static_cast<float>(stat->damage) : 0.0f, rule);
    MeleeReachTest = 1;
    EventLogLine("grunt", "%d blow rule %d at %d", static_cast<int>(ID), static_cast<int>(rule),
                 target != nullptr ? static_cast<int>(target->ID) : -1);
}
