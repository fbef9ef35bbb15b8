// The item rows: a level gives, takes, selects, wears and drops the items soldiers carry, fires a
// unit's held weapon, tunes a weapon record for a scene, tops up ammunition and carries one item's
// state from one character to another. Each row finds its objects through the HLO manager on
// every call; a scripted drop is the soldier's own drop, so the level is asked for its permit and
// told of the drop as when a player drops an item.
#include "player/script/ItemRows.h"

#include <strings.h>

#include <cmath>
#include <string>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Locale.h"
#include "media/sound/Sound.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/script/ScriptHandles.h"
#include "player/script/ScriptLevelState.h"
#include "player/script/UnitRowHelpers.h"
#include "shell/GameSystem.h"
#include "shell/screens/GuiSetup.h"

namespace itemrows {

using unitrows::Grunt;
using unitrows::Object;

// Skill flags a level may hand a soldier (the special objects 129 to 131).
constexpr int32_t kFirstSkillObject = 129;
constexpr int32_t kLastSkillObject = 131;
constexpr int32_t kMostSlot = kGruntItemSlots - 1;

CHLOInventory* Item(int32_t id) { return AsInventory(Object(id)); }

// The carried item with that id, or null.
CHLOInventory* Carried(const CHLOGrunt* soldier, int32_t id) {
    return soldier != nullptr ? soldier->FindItemById(id) : nullptr;
}

// Names are compared with the item's statistics name without regard to case; an item without a
// record has no name.
bool NameMatches(const CHLOInventory* item, const char* name) {
    if (item == nullptr || name == nullptr) return false;
    const char* own = item->StatName();
    return own != nullptr && strcasecmp(own, name) == 0;
}

CHLOInventory* FirstNamed(const CHLOGrunt& soldier, const char* name) {
    if (soldier.Items == nullptr) return nullptr;
    for (int32_t i = 0; i < kGruntItemSlots; ++i)
        if (NameMatches(soldier.Items[i], name)) return soldier.Items[i];
    return nullptr;
}

// The scripted drop: the soldier's own drop of the item, which asks the level for its permit
// (event 44), launches the item and tells the level (event 4). The fist is never dropped: the
// level is still asked, and a permitted "drop" of it answers 1 with nothing dropped.
int32_t Drop(CHLOGrunt& soldier, CHLOInventory* item) {
    if (item == nullptr) return 0;
    if (CHLOInventory::WeaponClassOf(item) == WEAPON_FIST) {
        LevelEventBlock query(EvDropQuery::code);
        query[EvDropQuery::unit] = soldier.ID;
        query[EvDropQuery::item] = item->ID;
        query[EvDropQuery::answer] = 0;
        query.Send();
        return query[EvDropQuery::answer] == 0 && LevelIsRunning() ? 0 : 1;
    }
    return soldier.DropItem(item, &soldier, 0);
}

// The weapon record a scene tunes: a vehicle's mount (when it holds a weapon), or a soldier's held
// weapon. The records are shared, so every weapon of the record changes.
WeaponStat* TunedWeaponRecord(int32_t id, int32_t index) {
    CHLO* object = Object(id);
    const CHLOInventory* weapon = nullptr;
    if (CHLOVehicle* vehicle = unitrows::AsVehicle(object)) {
        weapon = AsInventory(vehicle->GetWeapon(index));
    } else if (CHLOGrunt* soldier = AsGrunt(object)) {
        weapon = soldier->CurrentItem;
    }
    const WeaponStat* record = weapon != nullptr ? weapon->GetWeaponStat() : nullptr;
    return const_cast<WeaponStat*>(record);
}

// The unit's held weapon fires once at the point (or along its aim without one).
int32_t FireHeldWeapon(CHLOUnit& unit, const FVEC3* at) {
    CHLOWeapon* weapon = AsWeapon(unit.GetCurrentItem());
    if (weapon == nullptr) return 0;
    return CHLOWeapon::Fire(&unit, weapon, at, 0, nullptr);
}

// Turns the unit to face the point (pitch and yaw), puts it back on the ground instance under it
// and fires once.
int32_t FireAt(int32_t id, const FVEC3& point) {
    CHLOUnit* unit = unitrows::Unit(id);
    if (unit == nullptr) return 0;
    FVEC3 here;
    unit->GetPosition(&here);
    const FVEC3 d = Vec3Sub(point, here);
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    FVEC3 rotation;
    unit->GetRotation(&rotation);
    rotation.y = std::atan2(d.x, d.z) * 57.29578f;
    if (rotation.y < 0.0f) rotation.y += 360.0f;
    rotation.x = -std::atan2(d.y, flat) * 57.29578f;
    unit->SetRotation(&rotation);
    FVEC3 ground;
    if (CEnvInstance* under = unit->FindGroundAt(here, &ground)) unit->SetParentInstance(under);
    return FireHeldWeapon(*unit, &point);
}

}  // namespace itemrows

namespace {

using namespace itemrows;

// The special objects 129 to 131 mark the soldier's skills as used, and may raise one.
void UnitSetCarriedObject(int32_t unit, int32_t flags, int32_t advance) {
    CHLOGrunt* soldier = Grunt(unit);
    if (flags < kFirstSkillObject || flags > kLastSkillObject || soldier == nullptr) return;
    soldier->AddSkillFlags(static_cast<uint32_t>(flags), advance);
}

int32_t GruntUseItemByKey(int32_t unit, int32_t item) {
    CHLOGrunt* soldier = Grunt(unit);
    CHLOInventory* carried = Carried(soldier, item);
    if (carried == nullptr) return 0;
    soldier->WearUniform(carried);
    return 1;
}

int32_t GruntWearsItem(int32_t unit, int32_t item) {
    const CHLOGrunt* soldier = Grunt(unit);
    const CHLOInventory* worn = soldier != nullptr ? soldier->GetWornUniform() : nullptr;
    return worn != nullptr && worn->ID == item ? 1 : 0;
}

int32_t GruntGetUniformValue(int32_t unit) {
    const CHLOGrunt* soldier = Grunt(unit);
    return soldier != nullptr ? soldier->UniformClass() : 1;
}

int32_t UnitGetCurrentItemKey(int32_t unit) {
    const CHLOUnit* u = unitrows::Unit(unit);
    const CHLO* held = u != nullptr ? u->GetCurrentItem() : nullptr;
    return held != nullptr ? held->ID : -1;
}

void GruntSelectItemByName(int32_t unit, const char* name) {
    CHLOGrunt* soldier = Grunt(unit);
    if (soldier == nullptr || soldier->Items == nullptr || name == nullptr) return;
    for (int32_t i = 0; i < kGruntItemSlots; ++i)
        if (NameMatches(soldier->Items[i], name)) soldier->SelectItem(soldier->Items[i], 0);
}

int32_t GruntTakeItem(int32_t unit, const char* name) {
    CHLOGrunt* soldier = Grunt(unit);
    if (soldier == nullptr || name == nullptr) return 0;
    CHLOInventory* item = FirstNamed(*soldier, name);
    if (item == nullptr) {
        DebugMessage("GruntTakeItem : Grunt hasn't got item %s", name);
        return 1;
    }
    soldier->RemoveItem(item, 0);
    return 1;
}

int32_t GruntDropItem(int32_t unit, const char* name) {
    CHLOGrunt* soldier = Grunt(unit);
    if (soldier == nullptr || name == nullptr) return 0;
    CHLOInventory* item = FirstNamed(*soldier, name);
    if (item == nullptr) {
        DebugMessage("GruntDropItem : Grunt hasn't got item %s", name);
        return 1;
    }
    return Drop(*soldier, item);
}

int32_t GruntDropItemByKey(int32_t unit, int32_t item) {
    CHLOGrunt* soldier = Grunt(unit);
    CHLOInventory* carried = Carried(soldier, item);
    return carried != nullptr ? Drop(*soldier, carried) : 0;
}

int32_t GruntDropCurrentItem(int32_t unit) {
    CHLOGrunt* soldier = Grunt(unit);
    if (soldier == nullptr || soldier->CurrentItem == nullptr || soldier->SlotOf(soldier->CurrentItem) < 0) return 0;
    return Drop(*soldier, soldier->CurrentItem);
}

// The current-item record without the selection's model change: the held item becomes the
// carried item, its weapon record follows.
OwHLO* GruntSetCurrentItem(int32_t unit, int32_t item) {
    CHLOGrunt* soldier = Grunt(unit);
    CHLOInventory* carried = Carried(soldier, item);
    if (carried == nullptr) return nullptr;
    soldier->CurrentItem = carried;
    soldier->HeldWeapon = carried->GetWeaponStat();
    return ToScript(carried);
}

void GruntPutAwayItem(int32_t unit) {
    CHLOGrunt* soldier = Grunt(unit);
    if (soldier == nullptr || soldier->CurrentItem == nullptr) return;
    soldier->AimTime = GameMilliseconds();
    // The item goes back (the hand is empty, the fist held): the selection starts the stance's
    // upper-body state unless the movement state is a whole-body one.
    soldier->SelectItem(nullptr, 0);
}

void GruntResetItemState(int32_t unit) {
    CHLOGrunt* soldier = Grunt(unit);
    CHLOInventory* held = soldier != nullptr ? soldier->CurrentItem : nullptr;
    if (held == nullptr) return;
    held->triggerPressed = 0;
    held->usedFlag = 0;
}

int32_t GruntGiveItem(int32_t unit, int32_t item) {
    CHLOGrunt* soldier = Grunt(unit);
    CHLOInventory* given = Item(item);
    if (soldier == nullptr || given == nullptr) return 0;
    return soldier->AddItem(given, soldier, 1) != nullptr ? 1 : 0;
}

int32_t RemoveById(int32_t unit, int32_t item, int drop) {
    CHLOGrunt* soldier = Grunt(unit);
    CHLOInventory* carried = Carried(soldier, item);
    if (carried == nullptr) return 0;
    soldier->RemoveItem(carried, drop);
    return 1;
}
int32_t GruntRemoveItemById(int32_t unit, int32_t item) { return RemoveById(unit, item, 0); }
int32_t GruntRemoveItemByIdFlag(int32_t unit, int32_t item) { return RemoveById(unit, item, 1); }

int32_t GruntHasItem(int32_t unit, int32_t item) { return Carried(Grunt(unit), item) != nullptr ? 1 : 0; }

int32_t GruntIsHolding(int32_t unit, int32_t item) {
    const CHLOGrunt* soldier = Grunt(unit);
    return soldier != nullptr && soldier->CurrentItem != nullptr && soldier->CurrentItem->ID == item ? 1 : 0;
}

int32_t GruntSelectItemByKey(int32_t unit, int32_t item) {
    CHLOGrunt* soldier = Grunt(unit);
    CHLOInventory* carried = Carried(soldier, item);
    if (carried == nullptr) return 0;
    soldier->SelectItem(carried, 0);
    return 1;
}

int32_t GruntSelectItemAt(int32_t unit, int32_t slot) {
    CHLOGrunt* soldier = Grunt(unit);
    if (soldier == nullptr || soldier->Items == nullptr || slot < 0 || slot > kMostSlot) return 0;
    CHLOInventory* item = soldier->Items[slot];
    if (item == nullptr) return 0;
    soldier->SelectItem(item, 0);
    return 1;
}

int32_t UnitFireWeapon(int32_t unit) {
    CHLOUnit* u = unitrows::Unit(unit);
    return u != nullptr ? FireHeldWeapon(*u, nullptr) : 0;
}

int32_t UnitFireAtPosition(int32_t unit, const float* position) {
    FVEC3 point;
    if (!unitrows::ReadVector(position, &point)) return 0;
    return FireAt(unit, point);
}

int32_t UnitFireAtUnit(int32_t unit, int32_t target) {
    CHLO* aim = Object(target);
    if (aim == nullptr || unitrows::Unit(unit) == nullptr) return 0;
    FVEC3 point;
    aim->GetPosition(&point);
    return FireAt(unit, point);
}

// Clips are counted in the record's magazine size; the total stops at the scripted cap (254), and
// an unlimited magazine stays unlimited.
OwHLO* ItemAddClips(int32_t item, int32_t clips) {
    CHLOInventory* target = Item(item);
    if (target == nullptr) return nullptr;
    const InventoryStat* stat = target->GetInventoryStat();
    if (stat == nullptr || target->quantity == kUnlimitedMagazine) return ToScript(target);
    const int64_t sum = static_cast<int64_t>(target->quantity) + static_cast<int64_t>(clips) * stat->roundsPerMagazine;
    target->quantity = static_cast<uint32_t>(sum < 0 ? 0 : (sum > kItemQuantityCap ? kItemQuantityCap : sum));
    return ToScript(target);
}

uint32_t SecondCount(const CHLOInventory* item) {
    const CHLOWeapon* weapon = AsWeapon(item);
    return weapon != nullptr ? weapon->launcherRounds : 0;
}

int32_t MissionRememberItem(int32_t unit, int32_t item) {
    auto& remembered = g_scriptLevelState.rememberedItem;
    remembered = {};
    const CHLOGrunt* soldier = Grunt(unit);
    CHLOInventory* carried = Carried(soldier, item);
    if (carried == nullptr) return 0;
    if (UnlimitedItemsOn() && carried->quantity == 0) CHLOInventory::InitQuantity(carried);
    remembered.quantity = carried->quantity;
    remembered.secondCount = SecondCount(carried);
    remembered.set = 1;
    return 1;
}

int32_t MissionGiveRememberedItem(int32_t unit, int32_t item) {
    const auto& remembered = g_scriptLevelState.rememberedItem;
    CHLOGrunt* soldier = Grunt(unit);
    CHLOInventory* given = Item(item);
    if (remembered.set == 0 || soldier == nullptr || given == nullptr) return 0;
    given->quantity = remembered.quantity;
    if (CHLOWeapon* weapon = AsWeapon(given)) weapon->launcherRounds = remembered.secondCount;
    soldier->AddItem(given, soldier, 1);
    return 1;
}

// The first active soldier of local player 0's side (side 0 before the player has a unit).
CHLOGrunt* FirstPlayerSoldier() {
    if (g_pHLOManager == nullptr) return nullptr;
    const CHLO* own = g_localPlayers[0].controlledUnit;
    const int side = own != nullptr && own->Player < kHLOPlayers ? own->Player : 0;
    for (CHLO* o = g_pHLOManager->GetActiveList(side, HLOT_SOLDIER); o != nullptr; o = o->Next)
        if (CHLOGrunt* soldier = AsGrunt(o)) return soldier;
    return nullptr;
}

// The player's soldier receives the item; the given-item sound plays and the message names it.
int32_t PlayerGiveItem(int32_t item) {
    CHLO* object = Object(item);
    CHLOInventory* given = AsInventory(object);
    if (given == nullptr) return object != nullptr ? object->Type : 0;
    CHLOGrunt* soldier = FirstPlayerSoldier();
    if (soldier == nullptr) return 0;
    soldier->AddItem(given, soldier, 1);
    if (g_pSoundManager != nullptr && g_pSoundManager->interfaceBank != nullptr)
        g_pSoundManager->PlaySound2D(g_pSoundManager->interfaceBank, kGivenItemSound, 0);
    g_itemEffects.lastInterfaceSound = kGivenItemSound;
    const InventoryStat* stat = given->GetInventoryStat();
    const bool named = g_pLocale != nullptr && stat != nullptr && g_pLocale->HasString(stat->nameHash);
    const char16_t* name = named ? g_pLocale->GetString(stat->nameHash) : nullptr;
    const char16_t* intro = g_pLocale != nullptr ? g_pLocale->GetString(kGivenItemText) : nullptr;
    std::u16string line = intro != nullptr ? intro : u"";
    line += name != nullptr ? name : kUnnamedItemText;
    AddScreenMessage(line.c_str());
    return 1;
}

// The byte field a scene tunes is the shot's damage, the 32-bit one whether the weapon fires on the
// move (0 no, 1 partly, 2 yes).
void WeaponSetValueA(int32_t hlo, int32_t index, int32_t value) {
    if (WeaponStat* record = TunedWeaponRecord(hlo, index)) record->damage = static_cast<uint8_t>(value);
}
void WeaponSetValueB(int32_t hlo, int32_t index, int32_t value) {
    if (WeaponStat* record = TunedWeaponRecord(hlo, index)) record->fireOnMove = value;
}

}  // namespace

void FillItemRows(GameFuncs& t) {
    t.UnitSetCarriedObject = &UnitSetCarriedObject;
    t.GruntUseItemByKey = &GruntUseItemByKey;
    t.GruntWearsItem = &GruntWearsItem;
    t.GruntGetUniformValue = &GruntGetUniformValue;
    t.UnitGetCurrentItemKey = &UnitGetCurrentItemKey;
    t.GruntSelectItemByName = &GruntSelectItemByName;
    t.GruntTakeItem = &GruntTakeItem;
    t.GruntDropItem = &GruntDropItem;
    t.GruntDropItemByKey = &GruntDropItemByKey;
    t.GruntDropCurrentItem = &GruntDropCurrentItem;
    t.GruntSetCurrentItem = &GruntSetCurrentItem;
    t.GruntPutAwayItem = &GruntPutAwayItem;
    t.GruntResetItemState = &GruntResetItemState;
    t.GruntGiveItem = &GruntGiveItem;
    t.GruntRemoveItemById = &GruntRemoveItemById;
    t.GruntRemoveItemByIdFlag = &GruntRemoveItemByIdFlag;
    t.GruntHasItem = &GruntHasItem;
    t.GruntIsHolding = &GruntIsHolding;
    t.GruntSelectItemByKey = &GruntSelectItemByKey;
    t.GruntSelectItemAt = &GruntSelectItemAt;
    t.UnitFireWeapon = &UnitFireWeapon;
    t.UnitFireAtPosition = &UnitFireAtPosition;
    t.UnitFireAtUnit = &UnitFireAtUnit;
    t.ItemAddClips = &ItemAddClips;
    t.MissionRememberItem = &MissionRememberItem;
    t.MissionGiveRememberedItem = &MissionGiveRememberedItem;
    t.PlayerGiveItem = &PlayerGiveItem;
    t.WeaponSetValueA = &WeaponSetValueA;
    t.WeaponSetValueB = &WeaponSetValueB;
}
