/*
 * Answers the HUD's questions about units and items by narrowing a plain CHLO pointer to a unit or
 * a soldier and reading the fields directly. Reads that need only unit data go through AsUnit,
 * while those that need an inventory, a strangle hold or a movement state go through AsGrunt. When
 * the narrowing fails, a read returns null, zero or false, and an action does nothing. The few
 * calls that change something pass the HUD's choice on to the soldier or item, or reset the
 * attacker record.
 */
#include "objects/HUDUnitReads.h"

#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOWeapon.h"
#include "objects/Stats.h"
#include "objects/Uniforms.h"
#include "Core/EventLog.h"
#include "objects/Unit.h"
#include "objects/WeaponStats.h"

namespace hudunitreads {

// The static_cast is valid only because IsUnit is asked first.
const CHLOUnit* AsUnit(const CHLO* hlo) { return hlo != nullptr && hlo->IsUnit() ? static_cast<const CHLOUnit*>(hlo) : nullptr; }

}  // namespace hudunitreads

CHLOInventory* HLOUnitGetCurrentItem(const CHLO* unit) {
    const CHLOGrunt* soldier = AsGrunt(unit);
    return soldier != nullptr ? soldier->CurrentItem : nullptr;
}

bool HLOInventoryGetItemInfo(const CHLOInventory* item, HLOItemInfo* info) {
    if (!item || !info) return false;
    // The item's own record and counts.
    const InventoryStat* stat = item->GetInventoryStat();
    // Up to here *info is untouched; from the next line on it starts from its defaults, so fields
    // not set below keep those.
    if (stat == nullptr) return false;
    *info = HLOItemInfo{};
    info->kind = stat->type;
    const WeaponStat* weapon = item->GetWeaponStat();
    info->subtype = weapon != nullptr ? weapon->weaponClass : 0;
    info->spriteIndex = stat->interfaceImage;
    info->roundsPerMagazine = stat->roundsPerMagazine;
    info->quantity = static_cast<int32_t>(item->quantity);
    // Only weapon objects fill these counts; for other items loadedRounds, reserve and ownValue
    // stay 0.
    if (const CHLOWeapon* w = AsWeapon(item)) {
        const int32_t r = stat->roundsPerMagazine;
        const int32_t shots = static_cast<int32_t>(w->shotsFired);
        // Loaded rounds are derived from the shots fired: a magazine of 30 with 12 fired gives 18,
        // and 30 or more fired gives 0 rather than a negative count. A magazine size of 255 skips
        // the subtraction.
        info->loadedRounds = r == 255 ? 255 : (shots < r ? r - shots : 0);
        // The magazine cannot show more than the item holds: 18 computed with a quantity of 10
        // gives 10. This also caps the 255 case.
        if (info->loadedRounds > info->quantity) info->loadedRounds = info->quantity;
        info->reserve = static_cast<int32_t>(w->looseRounds);
        info->ownValue = w->fireMode;
    }
    info->thrown = CHLOInventory::IsThrownWeapon(item);
    info->statistics = stat;
    info->nameStringId = stat->nameHash;
    info->inUse = item->StatType() == STAT_UNIFORM && item->usedFlag != 0 ? 1 : 0;
    return true;
}

void HLOInventoryInitQuantity(CHLOInventory* item) {
    if (item != nullptr) CHLOInventory::InitQuantity(item);
}

int32_t HLOAlternativeWeaponSprite() { return g_grenadeRifleStat ? g_grenadeRifleStat->interfaceImage : -1; }

bool HLOUnitGetHealth(const CHLO* unit, HLOUnitHealth* health) {
    const CHLOUnit* u = hudunitreads::AsUnit(unit);
    if (u == nullptr || !health) return false;
    const float most = u->GetStatMaxLife();
    // Clamped before the cast, because converting a float outside the range of uint16_t is
    // undefined: 70000 becomes 65535 and -5 becomes 0.
    health->maxHealth = static_cast<uint16_t>(most > 65535.0f ? 65535.0f : (most < 0.0f ? 0.0f : most));
    health->health = u->Life;
    health->armour = static_cast<float>(u->BodyArmour);
    return true;
}

CHLO* HLOUnitGetStranglePartner(const CHLO* unit) {
    const CHLOGrunt* soldier = AsGrunt(unit);
    if (soldier == nullptr) return nullptr;
    // The victim is looked at first, so Strangler is returned only when this soldier holds nobody;
    // it may itself be null.
    return soldier->StrangleVictim != nullptr ? static_cast<CHLO*>(soldier->StrangleVictim) : soldier->Strangler;
}

// A dog that has seized the unit holds it until it is called off or the unit dies.
CHLO* HLOUnitGetAttackingAnimal(const CHLO* unit) {
    const CHLOUnit* u = hudunitreads::AsUnit(unit);
    // A holder of another type is not reported, even though SeizedBy is set.
    if (u == nullptr || u->SeizedBy == nullptr || u->SeizedBy->Type != HLOT_ANIMAL) return nullptr;
    return u->SeizedBy;
}

CHLO* HLOUnitGetTrackingUnit(const CHLO* unit) {
    const CHLOUnit* u = hudunitreads::AsUnit(unit);
    return u != nullptr ? u->TrackedBy : nullptr;
}

CHLOInventory* HLOUnitGetPendingInteractionItem(const CHLO* unit) {
    const CHLOUnit* u = hudunitreads::AsUnit(unit);
    return u != nullptr ? u->InteractionItem : nullptr;
}

float HLOUnitGetHeading(const CHLO* unit) {
    if (hudunitreads::AsUnit(unit) == nullptr) return 0.0f;
    FVEC3 rotation;
    unit->GetRotation(&rotation);
    return rotation.y;
}

CHLO* HLOUnitGetLastAttacker(const CHLO* unit) {
    const CHLOUnit* u = hudunitreads::AsUnit(unit);
    return u != nullptr ? u->LastAttacker : nullptr;
}

void HLOUnitClearLastAttacker(CHLO* unit, uint32_t nowMs) {
    if (unit == nullptr || !unit->IsUnit()) return;
    auto* u = static_cast<CHLOUnit*>(unit);
    u->LastAttacker = nullptr;
    // The damage time is moved to the moment of clearing, so it no longer marks a hit.
    u->LastDamageTime = nowMs;
}

CHLOInventory* HLOUnitGetInventorySlot(const CHLO* unit, int32_t slot) {
    // Tested before the array is indexed; slot 24 is the last one accepted.
    if (slot < 0 || slot >= kUnitInventorySlots) return nullptr;
    const CHLOGrunt* soldier = AsGrunt(unit);
    return soldier != nullptr && soldier->Items != nullptr ? soldier->Items[slot] : nullptr;
}

void HLOUnitWearUniform(CHLO* unit, CHLOInventory* uniform) {
    if (CHLOGrunt* soldier = AsGrunt(unit)) {
        // The player's change of clothes from the inventory goes to the event log, with the look it
        // gave him, so a recording shows it.
        g_lastUniformLook = "skin kept, model kept, hat kept";
        // The text set above replaces what an earlier change left, so this entry cannot show an
        // old look. WearUniform runs for any soldier, and the other conditions decide only whether
        // it is logged.
        if (soldier->WearUniform(uniform) != 0 && soldier->IsLocallyControlled() != 0)
            EventLogLine("item", "%d wears %s: %s", static_cast<int>(soldier->ID), uniform->StatName(),
                         g_lastUniformLook.c_str());
    }
}

void HLOUnitSelectItem(CHLO* unit, CHLOInventory* item, int32_t flag) {
    if (CHLOGrunt* soldier = AsGrunt(unit)) soldier->SelectItem(item, flag);
}

void HLOUnitDropItem(CHLO* unit, CHLOInventory* item, int32_t flag) {
    if (item == nullptr) return;
    if (CHLOGrunt* soldier = AsGrunt(unit)) soldier->DropItem(item, soldier, flag);
}

bool HLOUnitGetUse(const CHLO* unit, HLOUnitUse* use) {
    if (!use) return false;
    *use = HLOUnitUse{};
    const CHLOUnit* u = hudunitreads::AsUnit(unit);
    // The defaults were already written, so a caller that ignores false sees no target.
    if (u == nullptr) return false;
    use->target = u->UseTarget;
    use->mode = u->UseMode;
    use->state = u->UseState;
    return true;
}

int32_t HLOUnitGetMovementState(const CHLO* unit) {
    const CHLOGrunt* soldier = AsGrunt(unit);
    // 0 is also the answer for anything that is not a soldier, so it does not prove that a soldier
    // was read.
    return soldier != nullptr ? soldier->MovementState : 0;
}
