/*
 * Answers questions about units and items, and passes on a few commands to them, through a table
 * of replaceable hooks. A call that takes a unit or item checks it for null first; then an
 * installed hook takes over completely, and otherwise the object's own fields or methods are used.
 * Objects of the wrong kind give a neutral result such as null, 0 or false, or the command does
 * nothing. A few queries have no built-in answer and stay neutral until their hook is set.
 */
#include "objects/HLOUnitQueries.h"

#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOWeapon.h"
#include "objects/Stats.h"
#include "objects/Uniforms.h"
#include "Core/EventLog.h"
#include "objects/Unit.h"

#include "Core/ServiceTrace.h"
#include "objects/WeaponStats.h"

// Shared by every function below; an empty member selects the built-in behaviour, where there is
// one.
HLOUnitQueries g_hloUnitQueries;

CHLOInventory* HLOUnitGetCurrentItem(const CHLO* unit) {
    if (!unit) return nullptr;
    if (g_hloUnitQueries.getCurrentItem) return g_hloUnitQueries.getCurrentItem(unit);
    const CHLOGrunt* soldier = AsGrunt(unit);
    return soldier != nullptr ? soldier->CurrentItem : nullptr;
}

// On the built-in path, false means the item has no inventory record, and info is then left as the
// caller passed it.
bool HLOInventoryGetItemInfo(const CHLOInventory* item, HLOItemInfo* info) {
    if (!item || !info) return false;
    if (g_hloUnitQueries.getItemInfo) return g_hloUnitQueries.getItemInfo(item, info) != 0;
    // The item's own record and counts.
    const InventoryStat* stat = item->GetInventoryStat();
    if (stat == nullptr) return false;
    *info = HLOItemInfo{};
    info->kind = stat->type;
    const WeaponStat* weapon = item->GetWeaponStat();
    info->subtype = weapon != nullptr ? weapon->weaponClass : 0;
    info->spriteIndex = stat->interfaceImage;
    info->roundsPerMagazine = stat->roundsPerMagazine;
    info->quantity = static_cast<int32_t>(item->quantity);
    if (const CHLOWeapon* w = AsWeapon(item)) {
        const int32_t r = stat->roundsPerMagazine;
        const int32_t shots = static_cast<int32_t>(w->shotsFired);
        // Rounds left in the magazine: with 30 per magazine, 12 shots leave 18, and 35 shots give
        // 0 instead of a negative count. A magazine size of 255 skips the subtraction and is
        // passed on as 255.
        info->loadedRounds = r == 255 ? 255 : (shots < r ? r - shots : 0);
        // The magazine can't show more than the item holds: 18 loaded with a quantity of 10
        // becomes 10. The cap applies to the 255 case too, so a quantity of 40 gives 40.
        if (info->loadedRounds > info->quantity) info->loadedRounds = info->quantity;
        info->reserve = static_cast<int32_t>(w->looseRounds);
        info->ownValue = w->fireMode;
    }
    info->thrown = CHLOInventory::IsThrownWeapon(item);
    info->statistics = stat;
    info->nameStringId = stat->nameHash;
    // Set only for a uniform whose used flag is on; other item types report 0 whatever their flag
    // says.
    info->inUse = item->StatType() == STAT_UNIFORM && item->usedFlag != 0 ? 1 : 0;
    return true;
}

void HLOInventoryInitQuantity(CHLOInventory* item) {
    if (!item) return;
    if (g_hloUnitQueries.initQuantity) g_hloUnitQueries.initQuantity(item);
    else CHLOInventory::InitQuantity(item);
}

// Gives -1 when neither a hook nor the grenade rifle's record is there to supply a sprite.
int32_t HLOAlternativeWeaponSprite() {
    if (g_hloUnitQueries.alternativeWeaponSprite) return g_hloUnitQueries.alternativeWeaponSprite();
    return g_grenadeRifleStat ? g_grenadeRifleStat->interfaceImage : -1;
}

// A unit's own answers where no test installed its own.
bool HLOUnitGetHealth(const CHLO* unit, HLOUnitHealth* health) {
    if (!unit || !health) return false;
    if (g_hloUnitQueries.getHealth) return g_hloUnitQueries.getHealth(unit, health) != 0;
    if (!unit->IsUnit()) return false;
    const auto* u = static_cast<const CHLOUnit*>(unit);
    const float most = u->GetStatMaxLife();
    // Clamped before the cast, because converting a float outside the 16-bit range is undefined:
    // 70000 becomes 65535, -5 becomes 0, and 99.9 is cut to 99. Current life is copied unclamped.
    health->maxHealth = static_cast<uint16_t>(most > 65535.0f ? 65535.0f : (most < 0.0f ? 0.0f : most));
    health->health = u->Life;
    health->armour = static_cast<float>(u->BodyArmour);
    return true;
}

// Works from either side of a strangling: a soldier with a victim gets the victim, otherwise
// whoever is strangling him, which may be null.
CHLO* HLOUnitGetStranglePartner(const CHLO* unit) {
    if (!unit) return nullptr;
    if (g_hloUnitQueries.getStranglePartner) return g_hloUnitQueries.getStranglePartner(unit);
    const CHLOGrunt* soldier = AsGrunt(unit);
    if (soldier == nullptr) return nullptr;
    return soldier->StrangleVictim != nullptr ? static_cast<CHLO*>(soldier->StrangleVictim) : soldier->Strangler;
}

// Has no built-in answer: null until a hook is installed, as with the two queries that follow.
CHLO* HLOUnitGetAttackingAnimal(const CHLO* unit) {
    return unit && g_hloUnitQueries.getAttackingAnimal ? g_hloUnitQueries.getAttackingAnimal(unit) : nullptr;
}

CHLO* HLOUnitGetTrackingUnit(const CHLO* unit) {
    return unit && g_hloUnitQueries.getTrackingUnit ? g_hloUnitQueries.getTrackingUnit(unit) : nullptr;
}

CHLOInventory* HLOUnitGetPendingInteractionItem(const CHLO* unit) {
    return unit && g_hloUnitQueries.getPendingInteractionItem ? g_hloUnitQueries.getPendingInteractionItem(unit)
                                                              : nullptr;
}

// The heading is the y component of the object's rotation; objects that aren't units give 0.
float HLOUnitGetHeading(const CHLO* unit) {
    if (!unit) return 0.0f;
    if (g_hloUnitQueries.getHeading) return g_hloUnitQueries.getHeading(unit);
    if (!unit->IsUnit()) return 0.0f;
    FVEC3 rotation;
    unit->GetRotation(&rotation);
    return rotation.y;
}

CHLO* HLOUnitGetLastAttacker(const CHLO* unit) {
    if (!unit) return nullptr;
    if (g_hloUnitQueries.getLastAttacker) return g_hloUnitQueries.getLastAttacker(unit);
    return unit->IsUnit() ? static_cast<const CHLOUnit*>(unit)->LastAttacker : nullptr;
}

// Also stamps the last damage time with nowMs, so code reading that time sees the moment of
// clearing, not of the last hit.
void HLOUnitClearLastAttacker(CHLO* unit, uint32_t nowMs) {
    if (!unit) return;
    if (g_hloUnitQueries.clearLastAttacker) {
        g_hloUnitQueries.clearLastAttacker(unit, nowMs);
    } else if (unit->IsUnit()) {
        auto* u = static_cast<CHLOUnit*>(unit);
        u->LastAttacker = nullptr;
        u->LastDamageTime = nowMs;
    }
}

CHLOInventory* HLOUnitGetInventorySlot(const CHLO* unit, int32_t slot) {
    // The range is tested before the hook runs, so a hook is never asked for a slot outside 0 to
    // kUnitInventorySlots - 1.
    if (!unit || slot < 0 || slot >= kUnitInventorySlots) return nullptr;
    if (g_hloUnitQueries.getInventorySlot) return g_hloUnitQueries.getInventorySlot(unit, slot);
    const CHLOGrunt* soldier = AsGrunt(unit);
    return soldier != nullptr && soldier->Items != nullptr ? soldier->Items[slot] : nullptr;
}

void HLOUnitWearUniform(CHLO* unit, CHLOInventory* uniform) {
    if (!unit) return;
    if (g_hloUnitQueries.wearUniform) {
        g_hloUnitQueries.wearUniform(unit, uniform);
    } else if (CHLOGrunt* soldier = AsGrunt(unit)) {
        // The player's change of clothes from the inventory goes to the event log, with the look it
        // gave him, so a recording shows it.
        g_lastUniformLook = "skin kept, model kept, hat kept";
        // WearUniform must stay the first operand: it makes the change for every soldier, while
        // the second test only limits the log line to locally controlled ones. The look text is
        // reset beforehand so that the line can't repeat an earlier change.
        if (soldier->WearUniform(uniform) != 0 && soldier->IsLocallyControlled() != 0)
            EventLogLine("item", "%d wears %s: %s", static_cast<int>(soldier->ID), uniform->StatName(),
                         g_lastUniformLook.c_str());
    }
}

// A null item is passed on to the hook or soldier, unlike dropping, which ignores one.
void HLOUnitSelectItem(CHLO* unit, CHLOInventory* item, int32_t flag) {
    if (!unit) return;
    if (g_hloUnitQueries.selectItem) g_hloUnitQueries.selectItem(unit, item, flag);
    else if (CHLOGrunt* soldier = AsGrunt(unit)) soldier->SelectItem(item, flag);
}

void HLOUnitDropItem(CHLO* unit, CHLOInventory* item, int32_t flag) {
    if (!unit || !item) return;
    if (g_hloUnitQueries.dropItem) g_hloUnitQueries.dropItem(unit, item, flag);
    else if (CHLOGrunt* soldier = AsGrunt(unit)) soldier->DropItem(item, soldier, flag);
}

// The answer is reset before the unit is checked, so a missing unit or hook returns false with
// default values rather than the caller's old ones.
bool HLOUnitGetUse(const CHLO* unit, HLOUnitUse* use) {
    if (!use) return false;
    *use = HLOUnitUse{};
    if (!unit || !g_hloUnitQueries.getUse) return false;
    return g_hloUnitQueries.getUse(unit, use) != 0;
}

// A result of 0 can also mean no unit or an object that isn't a soldier, not just a soldier whose
// state is 0.
int32_t HLOUnitGetMovementState(const CHLO* unit) {
    // An installed answer (a test's) comes first; otherwise a soldier answers for itself.
    if (unit == nullptr) return 0;
    if (g_hloUnitQueries.getMovementState) return g_hloUnitQueries.getMovementState(unit);
    const CHLOGrunt* soldier = AsGrunt(unit);
    return soldier != nullptr ? soldier->MovementState : 0;
}

