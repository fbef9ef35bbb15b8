// The unit and inventory queries the HUD controls make: a unit's held item, health, hold partners,
// the unit tracking it and its pending interaction; an inventory item's statistics and counts.
// Soldiers and items answer for themselves (held item, slots, item records and counts, strangle
// partner, wearing, selecting, dropping); the rest answers neutrally. A test may install its own
// answers through g_hloUnitQueries, which come first.
#pragma once

#include <cstdint>

class CHLO;
class CHLOInventory;

// HLO types the HUD tells apart.
constexpr int32_t kHLOTypeGuardDog = 9;

// Item kinds of the statistics records.
constexpr int32_t kItemKindWeapon = 5;
constexpr int32_t kItemKindPieces = 8;

// What the HUD reads of one inventory item: its statistics record and its own counts.
struct HLOItemInfo {
    int32_t kind = 0;
    int32_t subtype = 0;
    int32_t spriteIndex = -1;
    int32_t roundsPerMagazine = 0;
    int32_t quantity = 0;
    int32_t loadedRounds = 0;
    int32_t reserve = 0;
    int32_t ownValue = 0;
    int32_t thrown = 0;    // CHLOInventory::IsThrownWeapon
    // The statistics record the item was made from (an ItemStat or a WeaponStat; items of one
    // record stack in a list) and the key of the localised name the record gives (its nameHash).
    const void* statistics = nullptr;
    uint32_t nameStringId = 0;
    int32_t inUse = 0;     // a uniform being worn
};

// The inventory slots of a unit.
constexpr int32_t kUnitInventorySlots = 25;

struct HLOUnitHealth {
    uint16_t maxHealth = 0;   // from the unit's statistics
    float health = 0.0f;
    float armour = 0.0f;
};

// What a unit is using: its use target (null for none), its use mode and its use state.
struct HLOUnitUse {
    const CHLO* target = nullptr;
    int32_t mode = 0;
    int32_t state = 0;
};

struct HLOUnitQueries {
    CHLOInventory* (*getCurrentItem)(const CHLO* unit) = nullptr;
    // 0 when the item cannot be read.
    int (*getItemInfo)(const CHLOInventory* item, HLOItemInfo* info) = nullptr;
    // Refills the item's quantity from its statistics.
    void (*initQuantity)(CHLOInventory* item) = nullptr;
    // The sprite of the alternative weapon record; unset, the remembered GRENADE LAUNCH/RIFLE
    // record's interface image (-1 for none).
    int32_t (*alternativeWeaponSprite)() = nullptr;
    int (*getHealth)(const CHLO* unit, HLOUnitHealth* health) = nullptr;
    CHLO* (*getStranglePartner)(const CHLO* unit) = nullptr;
    CHLO* (*getAttackingAnimal)(const CHLO* unit) = nullptr;
    // The unit that is tracking this one, or null.
    CHLO* (*getTrackingUnit)(const CHLO* unit) = nullptr;
    // The item the unit's pending interaction refers to, or null.
    CHLOInventory* (*getPendingInteractionItem)(const CHLO* unit) = nullptr;
    // The unit's heading (the second rotation angle, degrees).
    float (*getHeading)(const CHLO* unit) = nullptr;
    // The unit that hit it last, or null; clearing it also sets the time of the last hit.
    CHLO* (*getLastAttacker)(const CHLO* unit) = nullptr;
    void (*clearLastAttacker)(CHLO* unit, uint32_t nowMs) = nullptr;
    // The item in one of the unit's inventory slots (0 to 24), or null.
    CHLOInventory* (*getInventorySlot)(const CHLO* unit, int32_t slot) = nullptr;
    // What the inventory screen asks of the unit: put on a uniform, take an item in hand, drop one.
    void (*wearUniform)(CHLO* unit, CHLOInventory* uniform) = nullptr;
    void (*selectItem)(CHLO* unit, CHLOInventory* item, int32_t flag) = nullptr;
    void (*dropItem)(CHLO* unit, CHLOInventory* item, int32_t flag) = nullptr;
    // The unit's movement state (0 when unknown).
    int32_t (*getMovementState)(const CHLO* unit) = nullptr;
    // 0 when the unit cannot be read.
    int (*getUse)(const CHLO* unit, HLOUnitUse* use) = nullptr;
};

extern HLOUnitQueries g_hloUnitQueries;

CHLOInventory* HLOUnitGetCurrentItem(const CHLO* unit);
bool HLOInventoryGetItemInfo(const CHLOInventory* item, HLOItemInfo* info);
void HLOInventoryInitQuantity(CHLOInventory* item);
int32_t HLOAlternativeWeaponSprite();
bool HLOUnitGetHealth(const CHLO* unit, HLOUnitHealth* health);
CHLO* HLOUnitGetStranglePartner(const CHLO* unit);
CHLO* HLOUnitGetAttackingAnimal(const CHLO* unit);
CHLO* HLOUnitGetTrackingUnit(const CHLO* unit);
CHLOInventory* HLOUnitGetPendingInteractionItem(const CHLO* unit);
float HLOUnitGetHeading(const CHLO* unit);
CHLO* HLOUnitGetLastAttacker(const CHLO* unit);
void HLOUnitClearLastAttacker(CHLO* unit, uint32_t nowMs);
// Null for a slot outside 0 to 24.
CHLOInventory* HLOUnitGetInventorySlot(const CHLO* unit, int32_t slot);
int32_t HLOUnitGetMovementState(const CHLO* unit);
// False (and no target) when the unit cannot be read.
bool HLOUnitGetUse(const CHLO* unit, HLOUnitUse* use);
// Each is written to the service trace ("objects units") before it runs.
void HLOUnitWearUniform(CHLO* unit, CHLOInventory* uniform);
void HLOUnitSelectItem(CHLO* unit, CHLOInventory* item, int32_t flag);
void HLOUnitDropItem(CHLO* unit, CHLOInventory* item, int32_t flag);
