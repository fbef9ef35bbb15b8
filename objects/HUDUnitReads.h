// What the HUD controls read of the controlled unit and its items, asked of the objects
// themselves: a unit's held item, health, hold partners (the soldier it strangles or is strangled
// by, the dog that savages it), the unit tracking it, its pending interaction and its use; an
// inventory item's statistics and counts. The HUD holds plain HLO pointers, so each read checks
// the kind first and answers none for anything else.
#pragma once

#include <cstdint>

#include "objects/HLO.h"

class CHLOInventory;

// HLO types the HUD tells apart.
constexpr int32_t kHLOTypeGuardDog = HLOT_ANIMAL;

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
void HLOUnitWearUniform(CHLO* unit, CHLOInventory* uniform);
void HLOUnitSelectItem(CHLO* unit, CHLOInventory* item, int32_t flag);
void HLOUnitDropItem(CHLO* unit, CHLOInventory* item, int32_t flag);
