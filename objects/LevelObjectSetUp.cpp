#include "objects/LevelObjectSetUp.h"

#include <cstdio>
#include <vector>

#include "objects/HLODef.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOWeapon.h"
#include "objects/Stats.h"
#include "objects/Unit.h"
#include "objects/WeaponStats.h"
#include "world/EnvInstance.h"

namespace levelobjectsetup {
// Every muzzle light points down the barrel of a weapon held level (degrees).
constexpr FVEC3 kMuzzleDirection{0.0f, 0.0f, 0.0f};

void CopyName(char* field, const char* name)
{
    std::snprintf(field, kUnitNameSize, "%s", name);
}

// The active objects of one type, players 0 to 3, gathered first: a set-up may make objects.
std::vector<CHLO*> ActiveOfType(int32_t type)
{
    std::vector<CHLO*> found;
    if (g_pHLOManager == nullptr) return found;
    for (int player = 0; player < kHLOPlayers; ++player) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, type); hlo != nullptr; hlo = hlo->Next)
            found.push_back(hlo);
    }
    return found;
}
}  // namespace levelobjectsetup

bool UnitRecordFromHLODef(const _HLODEF* record, UnitCreationRecord* unit)
{
    using levelobjectsetup::CopyName;
    if (record == nullptr || unit == nullptr || record->StatName[0] == '\0') return false;
    *unit = UnitCreationRecord{};
    CopyName(unit->statName, record->StatName);
    unit->statType = record->StatType;
    const int32_t count = record->ItemCount < 0 ? 0 : record->ItemCount;
    for (int32_t i = 0; i < count && i < kUnitItemSlots && i < kHLOMaxItems; ++i) CopyName(unit->items[i], record->ItemNames[i]);
    return true;
}

void RunDeferredSetUps()
{
    // The preparation stands in for the one a soldier's construction makes, so a soldier placed
    // inactive prepares too: the level start puts his uniform on with everyone else's, and the
    // hat is only looked up then (a level whose soldiers all wait inactive found no hat).
    std::vector<CHLO*> soldiers = levelobjectsetup::ActiveOfType(HLOT_SOLDIER);
    if (g_pHLOManager != nullptr) {
        for (int player = 0; player < kHLOPlayers; ++player) {
            for (CHLO* hlo = g_pHLOManager->GetInactiveList(player, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next)
                soldiers.push_back(hlo);
        }
    }
    for (CHLO* hlo : soldiers) {
        if (CHLOGrunt* soldier = AsGrunt(hlo); soldier != nullptr && soldier->CarriedItemsDue != 0) soldier->DeferredSetUp();
    }
}

void BindHLOModelReferences()
{
    for (CHLO* hlo : levelobjectsetup::ActiveOfType(HLOT_DOOR)) {
        auto* door = static_cast<CHLODoor*>(hlo);
        door->ReferencedChild = nullptr;
        if (door->ModelReference < 0 || door->Instance == nullptr) continue;
        for (CEnvInstance* child = door->Instance->GetRoot()->firstChild; child != nullptr; child = child->nextSibling) {
            if (static_cast<int32_t>(child->renderInfo.effectIndex) == door->ModelReference) {
                door->ReferencedChild = child;
                break;
            }
        }
    }
}

bool FindMuzzleLightWeapon(CEnvInstance* instance, MuzzleLightWeapon* out)
{
    const CHLOUnit* unit = instance != nullptr && instance->owner != nullptr && instance->owner->IsUnit()
                               ? static_cast<const CHLOUnit*>(instance->owner)
                               : nullptr;
    if (unit == nullptr || !unit->IsAlive() || unit->Stat == nullptr) return false;
    CHLO* held = unit->GetCurrentItem();
    if (held == nullptr || held->Type != HLOT_WEAPON) return false;
    auto* weapon = static_cast<CHLOWeapon*>(held);
    const WeaponStat* stat = weapon->GetWeaponStat();
    if (stat == nullptr || stat->muzzleFlashModel.name[0] == '\0') return false;
    if (out != nullptr) {
        out->weapon = weapon;
        out->direction = levelobjectsetup::kMuzzleDirection;
        // The demo's weapon models carry no muzzle node: no fire matrix is known.
        out->fireMatrix = nullptr;
    }
    return true;
}

void KeepMuzzleLight(CHLOInventory* weapon, int slot)
{
    if (weapon != nullptr && weapon->Type == HLOT_WEAPON) static_cast<CHLOWeapon*>(weapon)->muzzleLightSlot = slot;
}
