// The soldier's 25 item slots: look-ups, adding (with the merging of ammunition, duplicate weapons
// and medi kits), removing and dropping, the pick-up test and search, handing over, keys and the
// worn uniform's class with the regions that ask more of it.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/RandomTables.h"
#include "ai/brain/SoldierJudgement.h"
#include "objects/HLODef.h"
#include "objects/HLODoor.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/Stats.h"
#include "objects/Uniforms.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "shell/InGameFrame.h"
#include "shell/ProjectileHookCodes.h"
#include "shell/screens/HUDScreen.h"
#include "player/LevelTable.h"
#include "player/script/LevelContract.h"
#include "Core/Hash.h"
#include "objects/ShotHit.h"
#include "world/HitInfo.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/ProjectileManager.h"
#include "world/RegionManager.h"

namespace gruntitems {

// The dropped event is sent once the item is gone. The two query numbers ask the level first:
// slots 0 and 1 carry the soldier's and the item's ID, slot 2 starts at zero and is read back as
// the answer.
constexpr int32_t kEventDropped = 4;
constexpr int32_t kEventDropQuery = 44;
constexpr int32_t kEventPickUpQuery = 45;
// A bit in the instance's flags, cleared and set again by FindNearestPickup, which marks items
// within kNearbyRange that this soldier could take.
constexpr uint32_t kInstanceNearby = 0x10000000;
// The wider range just marks an item. An item 200 away is marked but cannot become the candidate,
// while one 120 away can be both.
constexpr float kNearbyRange = 300.0f;
constexpr float kPickUpRange = 140.0f;
constexpr float kHandOverRange = 500.0f;
// The dropped item's hooks in the save table of timer and flight callbacks.
constexpr int kDroppedItemHitEntry = 2;
constexpr int kDroppedItemFlightEntry = 8;
CHLOGrunt* OtherPlayersSoldier(const CHLOGrunt* asking);

const WeaponStat* WeaponStatOf(const CHLOInventory* item) { return item != nullptr ? item->GetWeaponStat() : nullptr; }

// For these two classes a second weapon is not merged into the first but takes a slot of its own,
// and no ammunition is looked up for them. The record is read without a test, so callers check it
// for null first.
bool KeepsOwnWeapons(const WeaponStat* weapon)
{
    return weapon->weaponClass == WEAPON_ANTI_TANK || weapon->weaponClass == WEAPON_COMBAT_KNIFE;
}

// Gives the record of the weapon that a pack feeds, or null for an item that is not ammunition.
// The searches below compare this record by address, so weapon and pack must point at the same
// loaded statistics.
const WeaponStat* AmmoTarget(const CHLOInventory* ammo)
{
    const ItemStat* stat = ammo != nullptr ? ammo->GetItemStat() : nullptr;
    return stat != nullptr && stat->type == STAT_AMMO ? stat->ammoForWeapon : nullptr;
}

// Takes 64 bits so that a product of pack and magazine sizes reaches the comparison whole instead
// of wrapping round and passing as a small number.
uint32_t Cap(uint64_t value) { return value > kItemQuantityCap ? kItemQuantityCap : static_cast<uint32_t>(value); }

// Moves the item between the world and the slots. It joins the end of its new list, where a
// restored save puts it too, so that a save, its restore and the next save list objects alike.
void SetActive(CHLOInventory* item, int on)
{
    // The setting belongs to the manager, not to the item, so it is switched back straight after
    // this one Activate; left on, it would apply to later links too.
    if (g_pHLOManager != nullptr) g_pHLOManager->SetLinkAtEnd(true);
    item->Activate(on);
    if (g_pHLOManager != nullptr) g_pHLOManager->SetLinkAtEnd(false);
}

// Takes the item out of the world: its instance disabled and the object inactive.
void LeaveWorld(CHLOInventory* item)
{
    if (item->Instance != nullptr) item->Instance->Disable();
    SetActive(item, 0);
}

float DistanceBetween(const CHLO* a, const CHLO* b)
{
    FVEC3 pa;
    FVEC3 pb;
    a->GetPosition(&pa);
    b->GetPosition(&pb);
    return Vec3Length(Vec3Sub(pa, pb));
}

}  // namespace gruntitems

// The queries read a zero answer as a refusal just when this holds. With no event function in the
// level table nobody could answer, and dropping or picking up would be blocked for good.
bool LevelIsRunning() { return g_pLevelTable != nullptr && g_pLevelTable->LevelOnEvent != nullptr; }

// A null item gives -1 before the search starts, because a comparison with null would otherwise
// match the first empty slot.
int32_t CHLOGrunt::SlotOf(const CHLOInventory* item) const
{
    if (Items == nullptr || item == nullptr) return -1;
    for (int32_t i = 0; i < kGruntItemSlots; ++i)
        if (Items[i] == item) return i;
    return -1;
}

CHLOInventory* CHLOGrunt::FindItemById(int32_t id) const
{
    if (Items == nullptr) return nullptr;
    for (int32_t i = 0; i < kGruntItemSlots; ++i)
        if (Items[i] != nullptr && Items[i]->ID == id) return Items[i];
    return nullptr;
}

// Goes from the pack to the weapon it feeds and gives the one in the lowest slot.
// FindAmmoForWeapon is the reverse search.
CHLOInventory* CHLOGrunt::FindWeaponForAmmo(const CHLOInventory* ammo) const
{
    const WeaponStat* target = gruntitems::AmmoTarget(ammo);
    if (Items == nullptr || target == nullptr) return nullptr;
    for (int32_t i = 0; i < kGruntItemSlots; ++i)
        if (Items[i] != nullptr && Items[i]->Stat == target) return Items[i];
    return nullptr;
}

// The weapon passed in is skipped. Without that, adding a weapon that is already carried would
// find itself, add its rounds to itself and then have them set to zero by AddItem.
CHLOInventory* CHLOGrunt::FindSameWeapon(const CHLOInventory* weapon) const
{
    if (Items == nullptr || gruntitems::WeaponStatOf(weapon) == nullptr) return nullptr;
    for (int32_t i = 0; i < kGruntItemSlots; ++i)
        if (Items[i] != nullptr && Items[i] != weapon && Items[i]->Stat == weapon->Stat) return Items[i];
    return nullptr;
}

// Empty slots are handed to WeaponClassOf as well, so that function has to accept null.
CHLOInventory* CHLOGrunt::FindWeaponOfClass(int32_t weaponClass) const
{
    if (Items == nullptr) return nullptr;
    for (int32_t i = 0; i < kGruntItemSlots; ++i)
        if (CHLOInventory::WeaponClassOf(Items[i]) == weaponClass) return Items[i];
    return nullptr;
}

// Empty slots and other items give a null target, which cannot equal the record tested here.
// AddItem calls this repeatedly and takes the found pack out of the slots after each call.
CHLOInventory* CHLOGrunt::FindAmmoForWeapon(const CHLOInventory* weapon) const
{
    const WeaponStat* stat = gruntitems::WeaponStatOf(weapon);
    if (Items == nullptr || stat == nullptr || gruntitems::KeepsOwnWeapons(stat)) return nullptr;
    for (int32_t i = 0; i < kGruntItemSlots; ++i)
        if (gruntitems::AmmoTarget(Items[i]) == stat) return Items[i];
    return nullptr;
}

// A soldier may carry several uniforms; usedFlag tells the worn one from the spares. A uniform
// that is not yet in a slot is not found, even if its flag is already set.
CHLOInventory* CHLOGrunt::GetWornUniform() const
{
    if (Items == nullptr) return nullptr;
    for (int32_t i = 0; i < kGruntItemSlots; ++i)
        if (Items[i] != nullptr && Items[i]->usedFlag != 0 && Items[i]->StatType() == STAT_UNIFORM) return Items[i];
    return nullptr;
}

// The worn uniform does not count, so a soldier who has nothing else is neither able to give nor
// worth searching.
int CHLOGrunt::HasGivableItem() const
{
    if (Items == nullptr) return 0;
    for (int32_t i = 0; i < kGruntItemSlots; ++i) {
        const CHLOInventory* item = Items[i];
        if (item == nullptr) continue;
        if (item->StatType() == STAT_UNIFORM && item->usedFlag != 0) continue;
        return 1;
    }
    return 0;
}

// Tries to merge the item into something carried and otherwise puts it in the first free slot. The
// result is the item that now holds the goods: the new one if stored, the older one if merged, or
// null if it was refused. Callers must go on with the returned pointer, as the item passed in may
// have been emptied and taken out of the world.
CHLOInventory* CHLOGrunt::AddItem(CHLOInventory* item, CHLOGrunt* soldier, int reportDuplicate)
{
    using namespace gruntitems;
    if (item == nullptr || Items == nullptr) return nullptr;
    (void)soldier;
    CHLOInventory* result = nullptr;
    bool stored = false;
    bool takenOver = false;
    const int32_t type = item->StatType();
    const WeaponStat* weaponStat = item->GetWeaponStat();

    if (type == STAT_AMMO) {
        if (CHLOInventory* weapon = FindWeaponForAmmo(item)) {
            // A pack counts in magazines: 4 per pack with 30 rounds per magazine adds 120 rounds.
            // The cast widens the product before it is multiplied, and Cap trims the sum.
            const uint64_t rounds = static_cast<uint64_t>(weapon->GetInventoryStat()->roundsPerMagazine) *
                                    item->GetInventoryStat()->roundsPerPack;
            weapon->quantity = Cap(weapon->quantity + rounds);
            takenOver = true;
            result = weapon;
        }
    } else if (weaponStat != nullptr && !KeepsOwnWeapons(weaponStat)) {
        if (CHLOInventory* existing = FindSameWeapon(item)) {
            // With unlimited items on, an empty duplicate is given its quantity first, since the
            // next test turns an empty one away.
            if (UnlimitedItemsOn() && item->quantity == 0) CHLOInventory::InitQuantity(item);
            // Nothing has been changed yet, so an empty duplicate stays where it lies.
            if (item->quantity == 0) return nullptr;
            CHLOInventory::AddQuantity(existing, item->quantity);
            // The rounds now belong to the carried weapon. Left here, they could be collected
            // again, because an emptied duplicate that is not a thrown weapon stays in the world.
            item->quantity = 0;
            result = existing;
            if (reportDuplicate != 0 && !CHLOInventory::IsThrownWeapon(existing))
                DebugMessage("Duplicate weapon - %s for Grunt ID - %d", item->StatName(), ID);
            // A second charge is kept as an item of its own.
            if (weaponStat->weaponClass != WEAPON_C4_CHARGE) takenOver = true;
        } else {
            // Every pack of ammunition carried for it goes into the new weapon.
            const uint32_t magazine = weaponStat->roundsPerMagazine;
            // Ends because each pass removes the pack it found from its slot. These removals also
            // free the slot that the new weapon may need below.
            while (CHLOInventory* ammo = FindAmmoForWeapon(item)) {
                // Whole magazines are taken off until the sum stays under 255. With 30 rounds in
                // the weapon, magazines of 30 and 10 to a pack, n goes 300, 270, 240, 210 and the
                // weapon ends with 240. At 240 rounds a pack of 30 gives n = 0. The pack is used
                // up either way, so what does not fit is not kept.
                uint64_t n = static_cast<uint64_t>(ammo->GetInventoryStat()->roundsPerPack) * magazine;
                while (n > 0 && item->quantity + n >= 255) n = n > magazine && magazine > 0 ? n - magazine : 0;
                CHLOInventory::AddQuantity(item, static_cast<uint32_t>(n));
                RemoveItem(ammo, 0);
                LeaveWorld(ammo);
            }
        }
    } else if (type == STAT_MEDI_KIT) {
        // Kits are matched by record, so different kinds stay apart. The item itself is skipped,
        // or adding a carried kit a second time would double it.
        for (int32_t i = 0; i < kGruntItemSlots; ++i) {
            CHLOInventory* kit = Items[i];
            if (kit == nullptr || kit == item || kit->Stat != item->Stat) continue;
            CHLOInventory::AddQuantity(kit, item->quantity);
            takenOver = true;
            result = kit;
        }
    }

    if (!takenOver) {
        // An item that is already in a slot is returned as it is, so it cannot come to occupy two.
        if (SlotOf(item) >= 0) return item;
        for (int32_t i = 0; i < kGruntItemSlots; ++i) {
            if (Items[i] != nullptr) continue;
            Items[i] = item;
            item->carried = 1;
            stored = true;
            result = item;
            break;
        }
        // A second charge gets here with result already set to the first one. If no slot is free
        // it is therefore not treated as refused, and the first charge is returned.
        if (!stored && result == nullptr) {
            // Full: grenades and the like leave the world all the same.
            if (CHLOInventory::IsThrownWeapon(item)) LeaveWorld(item);
            return nullptr;
        }
    }
    // A thrown weapon whose count went into the carried one has no slot but must still vanish from
    // the ground. Other duplicate weapons stay there, emptied.
    const bool thrownLeft = !stored && CHLOInventory::IsThrownWeapon(item);
    if (stored || (takenOver && (type == STAT_AMMO || type == STAT_MEDI_KIT)) || thrownLeft) LeaveWorld(item);
    if (stored) {
        // Armour works from the moment it is in a slot, without being selected. Its strength comes
        // from the record's damage field, and RemoveItem sets it back to zero.
        if (type == STAT_BODY_ARMOUR) BodyArmour = item->GetInventoryStat()->damage;
        if (type == STAT_HEAD_ARMOUR) HeadArmour = item->GetInventoryStat()->damage;
    }
    return result;
}

// Takes the item out of its slot, and with drop set puts it back into the world. With drop at zero
// the object stays inactive and the caller decides what becomes of it. An item that is not in a
// slot changes nothing but still refreshes the display.
void CHLOGrunt::RemoveItem(CHLOInventory* item, int drop)
{
    const int32_t slot = SlotOf(item);
    if (slot >= 0) {
        // Done before the slot is emptied, so that CurrentItem does not go on pointing at an item
        // the soldier no longer has.
        if (CurrentItem == item) SelectItem(nullptr, 0);
        if (item->StatType() == STAT_BODY_ARMOUR) BodyArmour = 0;
        if (item->StatType() == STAT_HEAD_ARMOUR) HeadArmour = 0;
        Items[slot] = nullptr;
        item->carried = 0;
        if (drop != 0) {
            // Puts the item back on the active lists, which are what FindNearestPickup walks; an
            // enabled instance alone would be seen but not found.
            gruntitems::SetActive(item, 1);
            if (item->Instance != nullptr) {
                item->Instance->Enable();
                item->Instance->SetCollidable(0, 0);
            }
            // The item takes over the soldier's zone. The pick-up search skips items whose
            // ParentInstance differs from the searcher's.
            item->SetParentInstance(ParentInstance);
        }
    }
    // The held-item display follows.
    RefreshHUDItem();
}

// Asks the level, launches a flight that carries the item, and then removes the item from the
// slots. The order matters: a refusal, a fist or a failed launch returns 0 with the item still
// carried. With thrown set the level is not asked and the start is a joint instead of a point
// ahead.
int CHLOGrunt::DropItem(CHLOInventory* item, CHLOGrunt* soldier, int thrown)
{
    using namespace gruntitems;
    if (item == nullptr) return 0;
    if (soldier == nullptr) soldier = this;
    if (thrown == 0) {
        LevelEventBlock query(kEventDropQuery);
        query[0] = ID;
        query[1] = item->ID;
        query[2] = 0;
        query.Send();
        // The level must write something other than zero to permit the drop, so a running level
        // that does not answer has refused.
        if (query[2] == 0 && LevelIsRunning()) return 0;
    }
    if (CHLOInventory::WeaponClassOf(item) == WEAPON_FIST) return 0;
    FVEC3 start;
    FVEC3 rotation;
    GetRotation(&rotation);
    // For a throw this stays the soldier's own facing; a plain drop replaces it with a random
    // direction.
    float yaw = rotation.y;
    _PROJECTILEINFO info;
    info.Clear();
    info.owner = Vehicle != nullptr && Vehicle->ParentInstance != nullptr ? Vehicle->ParentInstance : ParentInstance;
    info.kind = CProjectile::KIND_BALLISTIC;
    info.userObject = item;
    info.flags = CProjectile::FLAG_COLLIDES;
    info.hitHook = &DroppedItemHit_callback;
    // The item rides its flight: each frame its instance is put where the flight is.
    info.updateHook = &DroppedItemLanded_callback;
    if (thrown != 0) {
        // If the joint has no position to give, the soldier's own position serves as the start.
        if (GetJointPosition(6, &start) == 0) GetPosition(&start);
    } else {
        GetPosition(&start);
        // Degrees to radians. At a yaw of 90 the sine is 1 and the cosine 0, so the start lies 100
        // along x and, with the next lines, 100 up.
        const float rad = rotation.y * 0.017453292f;
        start.x += std::sin(rad) * 100.0f;
        start.z += std::cos(rad) * 100.0f;
        start.y += 100.0f;
        info.speed = 350.0f;
        // Heading and item share one random angle, so several items dropped from the same spot
        // scatter instead of landing in a pile.
        yaw = RandFloatRange(0.0f, 360.0f);
        info.heading = yaw;
        info.elevation = 25.0f;
    }
    info.start = start;
    CProjectile* flight = g_pProjectileManager != nullptr ? g_pProjectileManager->Fire(info) : nullptr;
    if (flight == nullptr) return 0;
    if (item->Instance != nullptr) item->Instance->SetPosition(start, 1);
    // Must come before RemoveItem, which takes a held item out of the hand and would make this
    // comparison fail. The held item keeps the soldier's facing, others the yaw of the flight.
    const FVEC3 turned{90.0f, item == CurrentItem ? rotation.y : yaw, 0.0f};
    item->SetRotation(&turned);
    RemoveItem(item, 1);
    TellLevel(kEventDropped, {ID, item->ID});
    return 1;
}

// Called when the flight strikes something. It either sends the flight on in a new direction or
// sets the item down at the point of impact. Without a struck instance the item is left at the
// flight's last position.
int32_t DroppedItemHit_callback(CProjectile* p, _HITINFO* hit)
{
    if (p == nullptr) return 0;
    CHLOInventory* item = AsInventory(p->UserObject());
    if (hit != nullptr && hit->instance != nullptr) {
        const FVEC3 point = hit->GetWorldPoint();
        const bool unitHit = hit->owner != nullptr && hit->owner->IsUnit();
        // A flight that may bounce does so above a speed of 60, and at lower speeds too if it
        // struck a unit, so that the item does not come to rest on a soldier.
        if ((p->flags & CProjectile::FLAG_MAY_BOUNCE) != 0 && (p->speed > 60.0f || unitHit)) {
            float heading = p->heading;
            float elevation = p->elevation;
            ComputeBounceDirection(*hit, p->previousPosition, heading, elevation);
            p->Bounce(point, 0.5f, heading, elevation);
            return 0;
        }
        if (item != nullptr && item->Instance != nullptr) {
            FVEC3 at = point;
            // The item is raised 5 units above the point of impact, except in this one state,
            // where it sits exactly on it.
            if (!(item->clearedWord == 32 && item->usedFlag != 0)) at.y += 5.0f;
            item->Instance->SetPosition(at, 1);
        }
        return 0;
    }
    if (item != nullptr && item->Instance != nullptr) item->Instance->SetPosition(p->position, 1);
    return 0;
}

// Despite its name this runs during the flight, not at its end.
void DroppedItemLanded_callback(CProjectile* p)
{
    if (p == nullptr) return;
    CHLOInventory* item = AsInventory(p->UserObject());
    if (item == nullptr || item->Instance == nullptr) return;
    item->Instance->SetPosition(p->position, 1);
    // The item follows the flight from zone to zone. If it kept the zone it was dropped in, a
    // soldier standing beside it in another zone could not pick it up.
    if (p->zoneInstance != nullptr) item->SetParentInstance(p->zoneInstance);
}

// Registers the same two functions that DropItem gives to its flights. Each entry fills one kind
// of hook and leaves the other null.
void InstallDroppedItemHooks()
{
    SetProjectileHookEntry(gruntitems::kDroppedItemHitEntry, &DroppedItemHit_callback, nullptr);
    SetProjectileHookEntry(gruntitems::kDroppedItemFlightEntry, nullptr, &DroppedItemLanded_callback);
}

// Tests whether the goods would fit into what is carried, not whether a slot is free; with full
// slots it can still say yes and AddItem then returns null.
int CHLOGrunt::CanPickUp(const CHLOInventory* item, const CHLOGrunt* soldier)
{
    using namespace gruntitems;
    if (item == nullptr || soldier == nullptr) return 0;
    if (item->StatType() == STAT_AMMO) {
        if (CHLOInventory* weapon = soldier->FindWeaponForAmmo(item)) {
            // The test can change the carried weapon: with unlimited items on, an empty one is
            // given its quantity before the sum is made.
            if (UnlimitedItemsOn() && weapon->quantity == 0) CHLOInventory::InitQuantity(weapon);
            const CHLOWeapon* w = AsWeapon(weapon);
            // Rounds in the launcher count towards the limit as well. The whole pack must fit, so
            // a pack that would be partly wasted is refused.
            const uint64_t sum = static_cast<uint64_t>(weapon->quantity) + (w != nullptr ? w->launcherRounds : 0) +
                                 static_cast<uint64_t>(item->GetInventoryStat()->roundsPerPack) *
                                     weapon->GetInventoryStat()->roundsPerMagazine;
            return sum < kItemQuantityCap ? 1 : 0;
        }
        return 1;
    }
    const WeaponStat* weapon = item->GetWeaponStat();
    if (weapon != nullptr && !KeepsOwnWeapons(weapon)) {
        // Reckons with one full magazine, whatever the item really holds: 220 carried and a
        // magazine of 30 make 250 and pass, 230 make 260 and do not.
        if (const CHLOInventory* carried = soldier->FindSameWeapon(item))
            return static_cast<uint64_t>(carried->quantity) + weapon->roundsPerMagazine < 255 ? 1 : 0;
    }
    return 1;
}

// Walks the active weapons and inventory items of the players' lists, renews the nearby marks and
// keeps the closest item that can be taken. The level then has the last word on that one item.
CHLOInventory* CHLOGrunt::FindNearestPickup()
{
    using namespace gruntitems;
    if (g_pHLOManager == nullptr) return NearestPickup = nullptr;
    FVEC3 here;
    GetPosition(&here);
    CHLOInventory* candidate = nullptr;
    float nearest = kPickUpRange;
    for (int type : {HLOT_WEAPON, HLOT_INVENTORY}) {
        for (int player = 0; player < kHLOPlayers; ++player) {
            for (CHLO* hlo = g_pHLOManager->GetActiveList(player, type); hlo != nullptr; hlo = hlo->Next) {
                CHLOInventory* item = AsInventory(hlo);
                if (item == nullptr) continue;
                // Cleared before the tests that skip an item, so that one which no longer
                // qualifies or has moved out of range loses its old mark.
                if (item->Instance != nullptr) item->Instance->flags &= ~kInstanceNearby;
                const int32_t weaponClass = CHLOInventory::WeaponClassOf(item);
                if (weaponClass == WEAPON_ANTI_TANK) {
                    if (UnlimitedItemsOn() && item->quantity == 0) CHLOInventory::InitQuantity(item);
                    if (item->quantity == 0) continue;
                }
                const bool armed = weaponClass == WEAPON_C4_CHARGE || weaponClass == WEAPON_GRENADE ||
                                   weaponClass == WEAPON_SMOKE_GRENADE || weaponClass == WEAPON_FLASH_GRENADE;
                // Charges and grenades whose usedFlag is set are passed over, so they are neither
                // marked nor offered.
                if (armed && item->usedFlag != 0) continue;
                if (!CanPickUp(item, this)) continue;
                if (item->ParentInstance != ParentInstance) continue;
                FVEC3 at;
                item->GetPosition(&at);
                const float distance = Vec3Length(Vec3Sub(at, here));
                if (distance < kNearbyRange && item->Instance != nullptr) item->Instance->flags |= kInstanceNearby;
                // The limit shrinks with each closer item. At equal distance the one met first
                // stays, which makes weapons win over inventory items.
                if (distance < nearest) {
                    nearest = distance;
                    candidate = item;
                }
            }
        }
    }
    if (candidate != nullptr && LevelIsRunning()) {
        LevelEventBlock query(kEventPickUpQuery);
        query[0] = ID;
        query[1] = candidate->ID;
        query[2] = 0;
        query.Send();
        // A refusal ends the search; the second nearest item is not tried instead.
        if (query[2] == 0) return nullptr;
    }
    NearestPickup = candidate;
    return candidate;
}

// Does for packs and weapons that are both in the slots what AddItem does on arrival. A surplus is
// cut off by Cap, not by whole magazines. The emptied pack leaves its slot, but its object is not
// touched further.
void CHLOGrunt::MergeAmmoIntoWeapons()
{
    if (Items == nullptr) return;
    for (int32_t i = 0; i < kGruntItemSlots; ++i) {
        CHLOInventory* ammo = Items[i];
        CHLOInventory* weapon = ammo != nullptr && ammo->StatType() == STAT_AMMO ? FindWeaponForAmmo(ammo) : nullptr;
        if (weapon == nullptr) continue;
        weapon->quantity = gruntitems::Cap(weapon->quantity + static_cast<uint64_t>(weapon->GetInventoryStat()->roundsPerMagazine) *
                                                                  ammo->GetInventoryStat()->roundsPerPack);
        Items[i] = nullptr;
        ammo->carried = 0;
    }
}

// The other player's soldier in a two-player game, else null.
CHLOGrunt* gruntitems::OtherPlayersSoldier(const CHLOGrunt* asking)
{
    if (g_viewportLayout.twoPlayerActive == 0) return nullptr;
    for (const CLocalPlayer& player : g_localPlayers) {
        CHLOGrunt* soldier = AsGrunt(player.controlledUnit);
        if (soldier != nullptr && soldier != asking) return soldier;
    }
    return nullptr;
}

// The receiver must be alive and closer than 500. FindTakeSource is the counterpart: there the
// other soldier must be dead and have something besides a worn uniform.
CHLOGrunt* CHLOGrunt::FindGiveTarget()
{
    using namespace gruntitems;
    if (!HasGivableItem()) return nullptr;
    // Two players hand things to each other; otherwise to the soldier in view.
    CHLOGrunt* other = g_viewportLayout.twoPlayerActive != 0 ? OtherPlayersSoldier(this) : FindNearestSoldierInView(kHandOverRange);
    if (other == nullptr || other->Life <= 0.0f || DistanceBetween(this, other) >= kHandOverRange) return nullptr;
    return other;
}

CHLOGrunt* CHLOGrunt::FindTakeSource(CHLOGrunt* /*soldier*/)
{
    using namespace gruntitems;
    CHLOGrunt* other = g_viewportLayout.twoPlayerActive != 0 ? OtherPlayersSoldier(this) : FindNearestSoldierInView(kHandOverRange);
    // A living soldier is not searched; goods from the living change hands through FindGiveTarget
    // on the giver's side.
    if (other == nullptr || other == this || other->Life > 0.0f || !other->HasGivableItem()) return nullptr;
    return DistanceBetween(this, other) < kHandOverRange ? other : nullptr;
}

// Looks through the slots, so the key need not be in hand. Empty slots are passed on as null.
int CHLOGrunt::HoldsKeyForVehicle(const CHLOVehicle* vehicle) const
{
    if (vehicle == nullptr || Items == nullptr) return 0;
    for (int32_t i = 0; i < kGruntItemSlots; ++i)
        if (vehicle->IsKeyItemWhenFlagged(Items[i]) != 0) return 1;
    return 0;
}

// Tests just the item in hand, whereas HasItemToUnlock goes through the slots.
int CHLOGrunt::HeldItemFitsDoor(const CHLODoor* door) const
{
    return door != nullptr && CurrentItem != nullptr ? door->KeyFits(CurrentItem) : 0;
}

int CHLOGrunt::HasItemToUnlock(const CHLODoor* door) const
{
    if (door == nullptr || Items == nullptr) return 0;
    for (int32_t i = 0; i < kGruntItemSlots; ++i) {
        // CanUnlockWith needs somewhere to write this; the result is not used here, as either way
        // of unlocking counts.
        int picking = 0;
        if (Items[i] != nullptr && door->CanUnlockWith(Items[i], &picking)) return 1;
    }
    return 0;
}

// Class 1 stands for a soldier without a worn uniform and for a uniform without a record, so a
// region that asks for 1 does not stop them.
int32_t CHLOGrunt::UniformClass() const
{
    const CHLOInventory* worn = GetWornUniform();
    return worn != nullptr && worn->uniform != nullptr ? worn->uniform->uniformClass : 1;
}

// Returns 1 at the first region around the soldier that asks for more than his uniform. A class of
// 2 is stopped by a region that requires 3 but not by one that requires 2; zero or less means no
// demand.
int CHLOGrunt::IsInRestrictedRegion(const _REGION** region) const
{
    if (region != nullptr) *region = nullptr;
    if (g_pRegionManager == nullptr) return 0;
    FVEC3 at;
    GetPosition(&at);
    const int32_t uniform = GetUniformClass(this);
    for (int32_t i = 0; i < g_pRegionManager->GetCount(); ++i) {
        const _REGION* r = g_pRegionManager->GetRegion(i);
        if (r == nullptr || IsPointInRegion(r, at) == 0) continue;
        // Also set for a region that lets the soldier in, so after a result of 0 it may hold the
        // last region he stands in. Callers must go by the return value.
        if (region != nullptr) *region = r;
        const int32_t required = RegionRestriction(r);
        if (required > 0 && required > uniform) return 1;
    }
    return 0;
}

// Builds an object record from the statistics and has the manager create the item at the soldier's
// position. It is not yet in a slot; the caller has to pass it to AddItem.
CHLOInventory* CHLOGrunt::CreateItem(const char* statName, int32_t statType, int32_t count)
{
    if (g_pHLOManager == nullptr || statName == nullptr || statName[0] == '\0') return nullptr;
    const auto* stat = static_cast<const StatHead*>(getStatByName(statName, statType));
    if (stat == nullptr) {
        DebugMessage("Unable to add item %s to Grunt %d", statName, ID);
        return nullptr;
    }
    HLODefLease record;
    record->ID = -1;
    _HLODEF::CopyName(record->StatName, sizeof record->StatName, statName, "stat name");
    record->StatType = stat->type;
    record->Type = stat->type == STAT_WEAPON ? HLOT_WEAPON : HLOT_INVENTORY;
    record->Player = Player;
    GetPosition(&record->Position);
    _HLODEF::CopyName(record->ObjectName, sizeof record->ObjectName, stat->modelName, "model name");
    // A missing model is reported but does not stop the item from being created.
    if (g_pEnvironment == nullptr || g_pEnvironment->FindOrLoadModel(-1, stat->modelName) == nullptr)
        DebugMessage("Unable to find model %s", stat->modelName);
    CHLOInventory* item = AsInventory(g_pHLOManager->CreateHLO(*record));
    if (item == nullptr) return nullptr;
    // A count of zero, or a soldier who is not on the player's side, leaves the quantity that
    // creation gave the item.
    if (count != 0 && IsPlayerSide()) {
        const InventoryStat* inventory = item->GetInventoryStat();
        const uint32_t perUnit = inventory != nullptr ? inventory->roundsPerPack : 0u;
        // The count is in packs: 3 packs of 30 make 90. A negative count gives 0.
        const uint64_t amount = static_cast<uint64_t>(perUnit) * static_cast<uint32_t>(count > 0 ? count : 0);
        // An endless magazine stays endless: times a count and capped it would become 254 rounds
        // that run out (a kit's knife, stone or charge).
        const bool endless = stat->type == STAT_WEAPON && perUnit == kUnlimitedMagazine;
        item->quantity = endless ? kUnlimitedMagazine : gruntitems::Cap(amount);
    }
    return item;
}

// Copies the names and counts, so the record need not outlive the call, and marks the soldier as
// due. CreateCarriedItems makes the objects later. A null record cancels what was pending.
void CHLOGrunt::RememberCarriedItems(const _HLODEF* def)
{
    CarriedItemsDue = def != nullptr ? 1 : 0;
    PendingItems.clear();
    if (def == nullptr) return;
    // Limited both by the size of the record's arrays, here, and by the number of slots, in the
    // loop. A negative count stores nothing.
    const int32_t count = def->ItemCount < kHLOMaxItems ? def->ItemCount : kHLOMaxItems;
    for (int32_t i = 0; i < count && i < kGruntItemSlots; ++i) {
        PendingCarriedItem entry;
        std::snprintf(entry.name, sizeof entry.name, "%s", def->ItemNames[i]);
        entry.statType = def->ItemValues[i];
        entry.count = def->ItemValues2[i];
        PendingItems.push_back(entry);
    }
}

void CHLOGrunt::CreateAllCarriedItems()
{
    if (g_pHLOManager == nullptr) return;
    // The soldiers are collected first because creating their items adds objects to the manager,
    // which must not happen while its lists are being walked.
    std::vector<CHLOGrunt*> soldiers;
    g_pHLOManager->ForEach(-1, [&soldiers](CHLO* hlo) {
        if (CHLOGrunt* soldier = AsGrunt(hlo); soldier != nullptr && soldier->CarriedItemsDue != 0) soldiers.push_back(soldier);
        return 0;
    }, 1);
    for (CHLOGrunt* soldier : soldiers) soldier->CreateCarriedItems();
}

const UniformStat* CHLOGrunt::OwnUniformStat() const
{
    // The uniform the carried items will put on: the first of the record's items, else of the
    // statistics' own items, whose record names a uniform.
    const auto uniformOf = [](const StatHead* stat) -> const UniformStat* {
        if (stat == nullptr || stat->type != STAT_UNIFORM || stat->altModelName[0] == '\0') return nullptr;
        // Upper-cased in a copy, as the shared record must keep its spelling. The cast to unsigned
        // char is needed because toupper is undefined for negative values.
        char upper[sizeof stat->altModelName];
        std::snprintf(upper, sizeof upper, "%s", stat->altModelName);
        for (char* c = upper; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        return FindUniformStat(upper);
    };
    // The order of search has to match CreateCarriedItems, which deals with the record's items
    // before those of the statistics; otherwise the wrong look would be loaded.
    for (const PendingCarriedItem& entry : PendingItems) {
        if (entry.statType != STAT_UNIFORM) continue;
        if (const UniformStat* uniform = uniformOf(FindItemStat(entry.name))) return uniform;
    }
    if (const HumanStat* human = Stat != nullptr && Stat->type == STAT_HUMAN ? static_cast<const HumanStat*>(Stat) : nullptr) {
        for (int32_t i = 0; i < human->itemSlots && i < kStatItemSlots; ++i) {
            if (const UniformStat* uniform = uniformOf(human->startItems[i])) return uniform;
        }
    }
    return nullptr;
}

void CHLOGrunt::DeferredSetUp()
{
    // Once the environment is read: the mesh and hat of the uniform the soldier will put on are
    // loaded with the level's other models, so that wearing it at the level start finds them.
    if (CarriedItemsDue != 0) PrepareUniformStatLook(this, OwnUniformStat());
}

// Runs once for each time items were remembered: fist, the record's items, the statistics' own
// items, and last the choice of what to hold.
void CHLOGrunt::CreateCarriedItems()
{
    if (CarriedItemsDue == 0 || Items == nullptr) return;
    // Cleared before the work, so that a second call does nothing and cannot hand out the items
    // twice.
    CarriedItemsDue = 0;
    if (g_fistStat != nullptr) {
        // Made first, so in an empty inventory it takes slot 0, which is also the last resort when
        // something to hold is chosen below.
        CHLOInventory* fist = CreateItem(g_fistStat->name, STAT_WEAPON, 0);
        if (fist == nullptr || AddItem(fist, this, 1) == nullptr) DebugMessage("Unable to add Fist to Grunt %d", ID);
    }
    CHLOInventory* first = nullptr;
    for (const PendingCarriedItem& entry : PendingItems) {
        CHLOInventory* item = CreateItem(entry.name, entry.statType, entry.count);
        if (item == nullptr) continue;
        bool worn = false;
        // Put on before it is stored. GetWornUniform looks in the slots, so it sees this uniform
        // from the next entry on, and further uniforms are carried unworn.
        if (item->StatType() == STAT_UNIFORM && GetWornUniform() == nullptr) worn = WearUniform(item) != 0;
        if (AddItem(item, this, 1) == nullptr) {
            DebugMessage("Unable to add item %s to Grunt %d", entry.name, ID);
            continue;
        }
        if (first == nullptr && !worn) first = item;
    }
    if (const HumanStat* human = Stat != nullptr && Stat->type == STAT_HUMAN ? static_cast<const HumanStat*>(Stat) : nullptr) {
        for (int32_t i = 0; i < human->itemSlots && i < kStatItemSlots; ++i) {
            const InventoryStat* stat = human->startItems[i];
            if (stat == nullptr || stat->name == nullptr) continue;
            // A uniform from the statistics is a default: it is not even created if the record has
            // already dressed the soldier.
            if (stat->type == STAT_UNIFORM && GetWornUniform() != nullptr) continue;
            CHLOInventory* item = CreateItem(stat->name, stat->type, human->startItemCounts[i]);
            if (item == nullptr) continue;
            if (item->StatType() == STAT_UNIFORM && GetWornUniform() == nullptr) WearUniform(item);
            if (AddItem(item, this, 1) == nullptr) DebugMessage("Unable to add item %s to Grunt %d", stat->name, ID);
        }
    }
    // The record's first item that is not being worn goes into the hand, provided the record's
    // first entry has a name. The test needs PendingItems, so the list is cleared afterwards.
    if (CurrentItem == nullptr && first != nullptr && !PendingItems.empty() && PendingItems[0].name[0] != '\0')
        SelectItem(first, 0);
    PendingItems.clear();
    // Otherwise the lowest slot holding neither a worn uniform nor the fist is chosen, and failing
    // that whatever is in slot 0.
    if (CurrentItem == nullptr) {
        CHLOInventory* choice = nullptr;
        for (int32_t i = 0; i < kGruntItemSlots && choice == nullptr; ++i) {
            CHLOInventory* item = Items[i];
            if (item == nullptr) continue;
            if (item->StatType() == STAT_UNIFORM && item->usedFlag != 0) continue;
            if (CHLOInventory::WeaponClassOf(item) == WEAPON_FIST) continue;
            choice = item;
        }
        if (choice == nullptr) choice = Items[0];
        if (choice != nullptr) SelectItem(choice, 0);
    }
    // The state's animation follows the stance of what is now in hand.
    StartMovementStateAnim(MovementState, 0);
}

int32_t CHLOGrunt::GetCurrentItemType() const
{
    return CurrentItem != nullptr ? CurrentItem->StatType() : -1;
}

int CHLOGrunt::GetBinocularZoom(float* narrowest, float* widest) const
{
    // The binoculars' record keeps the widest view in its pack size and the narrowest in its
    // damage byte.
    const InventoryStat* const stat =
        CurrentItem != nullptr && CurrentItem->StatType() == STAT_BINOCULARS ? CurrentItem->GetInventoryStat() : nullptr;
    // On failure both outputs keep their old values, so the caller must check the result before
    // using them.
    if (stat == nullptr || narrowest == nullptr || widest == nullptr) return 0;
    *narrowest = static_cast<float>(stat->damage);
    *widest = static_cast<float>(stat->roundsPerPack);
    return 1;
}

int CHLOGrunt::IsCurrentItemInUse() const
{
    // An item is in use while its trigger is held (the player's FIRE pulls it).
    return CurrentItem != nullptr && CurrentItem->triggerPressed != 0 ? 1 : 0;
}
