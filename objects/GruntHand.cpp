// The item in the soldier's hand: selecting it (stance, state, connector), wearing a uniform,
// picking up, throwing the held item down, taking back the item held before a ladder, and the
// timed blow of a melee attack.
#include <cmath>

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
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "world/EnvInstance.h"
#include "world/NoiseEventManager.h"
#include "world/ProjectileManager.h"

namespace grunthand {

constexpr int32_t kUpperBodySelect = 6;
constexpr int32_t kRuleLeaveLadderTop = 58;
constexpr int32_t kEventPickedUp = 5;
constexpr int32_t kPunchSound = 120;

// The connector an item hangs on: the one its record names, or -1.
int ConnectorOf(CAnimInstance* anim, const CHLOInventory* item)
{
    if (anim == nullptr || item == nullptr) return -1;
    const InventoryStat* stat = item->GetInventoryStat();
    return stat != nullptr && stat->holdNodeHash != 0 ? anim->FindConnector(stat->holdNodeHash) : -1;
}

}  // namespace grunthand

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
    // The skin, model and hat of the uniform are the soldier-look issue's.
    ReportPendingOperation("CHLOGrunt uniform look", "soldier-look");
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
        if (target != nullptr && target->IsUnit()) static_cast<CHLOUnit*>(target)->TakeDamage(damage, this, 1);
        GruntFlags &= ~0x20000000u;
    }
}

void CHLOGrunt::UpdateMeleeHit()
{
    using namespace grunthand;
    if ((GruntFlags & 0x20000000u) == 0 || MeleeTarget == nullptr) return;
    CAnimInstance* anim = GetAnimInstance();
    const float frame = anim != nullptr ? anim->GetLayerFrame(0) : MeleeHitFrame;
    if (frame < MeleeHitFrame) return;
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
    if (MeleeTarget->IsUnit()) static_cast<CHLOUnit*>(MeleeTarget)->TakeDamage(MeleeDamage, this, 1);
    GruntFlags &= ~0x20000000u;
}
