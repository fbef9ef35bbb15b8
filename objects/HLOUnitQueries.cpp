#include "objects/HLOUnitQueries.h"

#include "objects/HLOGrunt.h"
#include "objects/Unit.h"

#include "Core/ServiceTrace.h"
#include "objects/WeaponStats.h"

HLOUnitQueries g_hloUnitQueries;

CHLOInventoryItem* HLOUnitGetCurrentItem(const CHLO* unit) {
    return unit && g_hloUnitQueries.getCurrentItem ? g_hloUnitQueries.getCurrentItem(unit) : nullptr;
}

bool HLOInventoryGetItemInfo(const CHLOInventoryItem* item, HLOItemInfo* info) {
    if (!item || !info || !g_hloUnitQueries.getItemInfo) return false;
    return g_hloUnitQueries.getItemInfo(item, info) != 0;
}

void HLOInventoryInitQuantity(CHLOInventoryItem* item) {
    if (item && g_hloUnitQueries.initQuantity) g_hloUnitQueries.initQuantity(item);
}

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
    health->maxHealth = static_cast<uint16_t>(most > 65535.0f ? 65535.0f : (most < 0.0f ? 0.0f : most));
    health->health = u->Life;
    health->armour = static_cast<float>(u->BodyArmour);
    return true;
}

CHLO* HLOUnitGetStranglePartner(const CHLO* unit) {
    return unit && g_hloUnitQueries.getStranglePartner ? g_hloUnitQueries.getStranglePartner(unit) : nullptr;
}

CHLO* HLOUnitGetAttackingAnimal(const CHLO* unit) {
    return unit && g_hloUnitQueries.getAttackingAnimal ? g_hloUnitQueries.getAttackingAnimal(unit) : nullptr;
}

CHLO* HLOUnitGetTrackingUnit(const CHLO* unit) {
    return unit && g_hloUnitQueries.getTrackingUnit ? g_hloUnitQueries.getTrackingUnit(unit) : nullptr;
}

CHLOInventoryItem* HLOUnitGetPendingInteractionItem(const CHLO* unit) {
    return unit && g_hloUnitQueries.getPendingInteractionItem ? g_hloUnitQueries.getPendingInteractionItem(unit)
                                                              : nullptr;
}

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

CHLOInventoryItem* HLOUnitGetInventorySlot(const CHLO* unit, int32_t slot) {
    if (!unit || slot < 0 || slot >= kUnitInventorySlots || !g_hloUnitQueries.getInventorySlot) return nullptr;
    return g_hloUnitQueries.getInventorySlot(unit, slot);
}

void HLOUnitWearUniform(CHLO* unit, CHLOInventoryItem* uniform) {
    TraceStandInCall("objects units", "CHLOGrunt::WearUniform");
    if (unit && g_hloUnitQueries.wearUniform) g_hloUnitQueries.wearUniform(unit, uniform);
}

void HLOUnitSelectItem(CHLO* unit, CHLOInventoryItem* item, int32_t flag) {
    TraceStandInCall("objects units", "CHLOGrunt::SelectItem %s", item ? "item" : "none");
    if (unit && g_hloUnitQueries.selectItem) g_hloUnitQueries.selectItem(unit, item, flag);
}

void HLOUnitDropItem(CHLO* unit, CHLOInventoryItem* item, int32_t flag) {
    TraceStandInCall("objects units", "CHLOGrunt::DropItem");
    if (unit && item && g_hloUnitQueries.dropItem) g_hloUnitQueries.dropItem(unit, item, flag);
}

bool HLOUnitGetUse(const CHLO* unit, HLOUnitUse* use) {
    if (!use) return false;
    *use = HLOUnitUse{};
    if (!unit || !g_hloUnitQueries.getUse) return false;
    return g_hloUnitQueries.getUse(unit, use) != 0;
}

int32_t HLOUnitGetMovementState(const CHLO* unit) {
    // An installed answer (a test's) comes first; otherwise a soldier answers for itself.
    if (unit == nullptr) return 0;
    if (g_hloUnitQueries.getMovementState) return g_hloUnitQueries.getMovementState(unit);
    const CHLOGrunt* soldier = AsGrunt(unit);
    return soldier != nullptr ? soldier->MovementState : 0;
}

