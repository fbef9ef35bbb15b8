/*
 * Holds the counters and time stamps of carried items, answers what kind of item or weapon an
 * object is, and applies the consumables. The type of the stat record steers nearly everything: it
 * decides how the quantity starts, which record a getter returns and which branch UseItem takes.
 * UseItem passes through a row of refusals before it takes a unit and hands the effect to the
 * patient, while a detonator only picks a charge for CHLOWeapon::DetonateCharge. While the refill
 * switch is on, empty items are filled again at the moment they are read, used or saved. Saving
 * and restoring go through the callbacks in KindEntry and depend on five words in a fixed order.
 */
#include "objects/HLOInventory.h"

#include <cctype>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "Core/Vector.h"
#include "media/sound/Sound.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOWeapon.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "shell/Cheat.h"
#include "shell/SaveState.h"
#include "world/EnvInstance.h"

uint32_t CHLOInventory::s_createdCount = 0;

namespace hloinventory {

constexpr uint32_t kUnitDying = 0x4;
constexpr int32_t kInterfaceSoundHeal = 197;

// The casts in AsInventory rest on this test, so a type may be added here only if its objects
// derive from CHLOInventory.
bool IsItemType(int32_t type) { return type == HLOT_INVENTORY || type == HLOT_WEAPON; }

}  // namespace hloinventory

int UnlimitedItemsOn() { return g_cheatFlagC != 0 ? 1 : 0; }

CHLOInventory* AsInventory(CHLO* hlo)
{
    return hlo != nullptr && hloinventory::IsItemType(hlo->Type) ? static_cast<CHLOInventory*>(hlo) : nullptr;
}

const CHLOInventory* AsInventory(const CHLO* hlo)
{
    return hlo != nullptr && hloinventory::IsItemType(hlo->Type) ? static_cast<const CHLOInventory*>(hlo) : nullptr;
}

CHLOWeapon* AsWeapon(CHLO* hlo)
{
    return hlo != nullptr && hlo->Type == HLOT_WEAPON ? static_cast<CHLOWeapon*>(hlo) : nullptr;
}

const CHLOWeapon* AsWeapon(const CHLO* hlo)
{
    return hlo != nullptr && hlo->Type == HLOT_WEAPON ? static_cast<const CHLOWeapon*>(hlo) : nullptr;
}

CHLOInventory::CHLOInventory(const _HLODEF& def, const StatHead* stat) : CHLO(def, stat)
{
    ConstructItem(stat);
}

CHLOInventory::CHLOInventory(int32_t type, const StatHead* stat, int32_t id) : CHLO(type, 0, id)
{
    // The base constructor is not given the stat on this path. It has to be set before
    // ConstructItem, whose warning reads the name through Stat.
    Stat = stat;
    ConstructItem(stat);
}

CHLOInventory* CHLOInventory::MakeBare(const StatHead* stat, int32_t id)
{
    MEM_OWNER("CHLOInventory", "MakeBare");
    // InitQuantity casts to CHLOWeapon on the strength of the stat type alone, so a weapon stat
    // must get a weapon object here too.
    if (stat != nullptr && stat->type == STAT_WEAPON) return CHLOWeapon::MakeBareWeapon(stat, id);
    return new CHLOInventory(HLOT_INVENTORY, stat, id);
}

CHLOInventory::~CHLOInventory() = default;

void CHLOInventory::ConstructItem(const StatHead* stat)
{
    // Delays count from millisecond 1 for an item not yet used: at game time 5000 the elapsed time
    // is 4999.
    lastUseTime = 1;
    // Kits and food start with one pack. Everything else starts at 0 here, and InitQuantity can
    // load a weapon's magazine later.
    quantity = 0;
    if (stat != nullptr && (stat->type == STAT_MEDI_KIT || stat->type == STAT_FOOD))
        quantity = static_cast<const InventoryStat*>(stat)->roundsPerPack;
    triggerPressed = usedFlag = clearedWord = 0;
    uniform = nullptr;
    // Out of sight and out of the way until the object is activated.
    if (Instance != nullptr) {
        Instance->SetVisible(0, 0);
        Instance->SetCollidable(0, 0);
    }
    ++s_createdCount;
    if (stat != nullptr && stat->type == STAT_UNIFORM && stat->altModelName[0] != '\0') {
        // The uniform's type name is matched in upper case on both sides.
        auto* name = const_cast<char*>(stat->altModelName);
        // toupper is defined only for unsigned char values and EOF, hence the cast for characters
        // that would be negative.
        for (char* c = name; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        // A name without a match leaves uniform null; the item is still made and a message is the
        // only sign.
        uniform = FindUniformStat(name);
        if (uniform == nullptr)
            DebugMessage("CHLOInventory : Inventory item %s can't find uniform %s", StatName(), name);
    }
}

const InventoryStat* CHLOInventory::GetInventoryStat() const
{
    // People and machines carry a stat that has no inventory part, so the cast below must not be
    // reached for them.
    if (Stat == nullptr || Stat->type == STAT_HUMAN || Stat->type == STAT_MACHINE) return nullptr;
    return static_cast<const InventoryStat*>(Stat);
}

const ItemStat* CHLOInventory::GetItemStat() const
{
    return Stat != nullptr && Stat->type != STAT_WEAPON ? static_cast<const ItemStat*>(GetInventoryStat()) : nullptr;
}

const WeaponStat* CHLOInventory::GetWeaponStat() const
{
    return Stat != nullptr && Stat->type == STAT_WEAPON ? static_cast<const WeaponStat*>(Stat) : nullptr;
}

int32_t CHLOInventory::StatType() const { return Stat != nullptr ? Stat->type : 0; }

const char* CHLOInventory::StatName() const { return Stat != nullptr && Stat->name != nullptr ? Stat->name : "?"; }

// Both sides are in milliseconds and the comparison is strict: with an unmodified useTime of 3000,
// an elapsed 3000 is still too early and 3001 is enough. Without a stat the wait starts from 0;
// without a holder it stays unmodified.
int CHLOInventory::IsUseTimeOver(const CHLOUnit* holder) const
{
    const InventoryStat* stat = GetInventoryStat();
    const float useTime = stat != nullptr ? stat->useTime : 0.0f;
    const float wait = holder != nullptr ? holder->ApplyExperienceModifier(3, useTime) : useTime;
    return wait < static_cast<float>(GameMilliseconds() - lastUseTime) ? 1 : 0;
}

int CHLOInventory::IsReady(const CHLOUnit* holder) const
{
    // The delay follows the class of what the holder has in hand.
    uint32_t delay = 1000;
    if (holder != nullptr) {
        switch (WeaponClassOf(AsInventory(holder->GetCurrentItem()))) {
        case WEAPON_SNIPER_RIFLE: delay = 2000; break;
        case WEAPON_PISTOL:
        case WEAPON_MACHINE_GUN: delay = 1500; break;
        case WEAPON_FIST: delay = 750; break;
        default: break;
        }
    }
    return delay < GameMilliseconds() - lastUseTime ? 1 : 0;
}

// Returns the state before the call, so 0 tells the caller that the trigger was up until now.
int CHLOInventory::PullTrigger()
{
    const int was = triggerPressed;
    triggerPressed = 1;
    return was;
}

void CHLOInventory::AddQuantity(CHLOInventory* item, uint32_t n)
{
    if (item == nullptr) return;
    // Summed in 64 bits so that a large n cannot wrap round to a small quantity. 250 plus 10 gives
    // 260 and is stored as 254; an item at 255 also drops to 254, even when n is 0.
    const uint64_t sum = static_cast<uint64_t>(item->quantity) + n;
    item->quantity = sum > kItemQuantityCap ? kItemQuantityCap : static_cast<uint32_t>(sum);
}

// Fills only an item at 0, so a partly used magazine or pack keeps its count. Types other than
// weapons, medi kits and food stay at 0.
void CHLOInventory::InitQuantity(CHLOInventory* item)
{
    if (item == nullptr || item->quantity != 0) return;
    if (const WeaponStat* weapon = item->GetWeaponStat()) {
        item->quantity = weapon->roundsPerMagazine;
        if (weapon->weaponClass == WEAPON_GRENADE_LAUNCH_RIFLE && g_grenadeLauncherStat != nullptr)
            static_cast<CHLOWeapon*>(item)->launcherRounds = g_grenadeLauncherStat->roundsPerMagazine;
        return;
    }
    const int32_t type = item->StatType();
    if (type == STAT_MEDI_KIT || type == STAT_FOOD) item->quantity = item->GetInventoryStat()->roundsPerPack;
}

// Not a pure query: with the refill switch on, reading an empty item fills it first.
uint32_t CHLOInventory::GetQuantity(CHLOInventory* item)
{
    if (item == nullptr) return 0;
    if (UnlimitedItemsOn() && item->quantity == 0) InitQuantity(item);
    return item->quantity;
}

int32_t CHLOInventory::WeaponClassOf(const CHLOInventory* item)
{
    const WeaponStat* weapon = item != nullptr ? item->GetWeaponStat() : nullptr;
    return weapon != nullptr ? weapon->weaponClass : -1;
}

int CHLOInventory::IsThrownWeapon(const CHLOInventory* item)
{
    switch (WeaponClassOf(item)) {
    case WEAPON_GRENADE:
    case WEAPON_SMOKE_GRENADE:
    case WEAPON_FLASH_GRENADE:
    case WEAPON_THROWN_PROJECTILE: return 1;
    default: return 0;
    }
}

int CHLOInventory::IsRangedWeapon(const CHLOInventory* item)
{
    const int32_t c = WeaponClassOf(item);
    // Depends on the order of the weapon class values: a class inserted between these two becomes
    // a ranged weapon without further change.
    if (c >= WEAPON_ASSAULT_RIFLE && c <= WEAPON_ANTI_TANK) return 1;
    switch (c) {
    case WEAPON_GRENADE:
    case WEAPON_GRENADE_LAUNCHER:
    case WEAPON_SHOTGUN:
    case WEAPON_GRENADE_LAUNCH_RIFLE: return 1;
    // The stat cannot be null here, since the class was read from it. A thrown projectile that
    // does no damage does not count as ranged.
    case WEAPON_THROWN_PROJECTILE: return item->GetWeaponStat()->damage != 0 ? 1 : 0;
    default: return 0;
    }
}

int CHLOInventory::IsThrownProjectile(const CHLOInventory* item)
{
    return WeaponClassOf(item) == WEAPON_THROWN_PROJECTILE ? 1 : 0;
}

void CHLOInventory::UseItem(CHLOUnit* patient, CHLOUnit* holder, CHLOInventory* item)
{
    using namespace hloinventory;
    if (item == nullptr) return;
    const int32_t type = item->StatType();
    if (type == STAT_MEDI_KIT || type == STAT_FOOD) {
        if (patient == nullptr) return;
        if (UnlimitedItemsOn() && item->quantity == 0) InitQuantity(item);
        if (item->quantity == 0) return;
        const float most = patient->GetStatMaxLife();
        // Written as a negation so that a life that is not a number is refused as well as a full
        // one.
        if (!(patient->Life < most)) return;
        CHLOGrunt* soldier = AsGrunt(patient);
        // Healing already on its way that will fill the life: nothing more is taken.
        if (soldier != nullptr && !soldier->CanTakeMoreHealing()) return;
        if (!item->IsUseTimeOver(holder)) return;
        // The stamp and the unit are taken only after the last refusal, so a refused use costs
        // neither a unit nor a new delay.
        item->lastUseTime = GameMilliseconds();
        item->quantity -= 1;
        // The last unit either brings a new pack, under the refill switch, or takes the item from
        // the holder. The item's stat is read again below, so RemoveItem must leave the object
        // alive.
        if (item->quantity == 0) {
            if (UnlimitedItemsOn()) {
                AddQuantity(item, item->GetInventoryStat()->roundsPerPack);
            } else if (CHLOGrunt* owner = AsGrunt(holder)) {
                owner->RemoveItem(item, 0);
            }
        }
        if (!(patient->Life > 0.0f)) patient->UnitStateFlags |= kUnitDying;
        const float amount = static_cast<float>(item->GetInventoryStat()->damage);
        if (type == STAT_MEDI_KIT) {
            if (soldier != nullptr) {
                // Life is not raised here. The amount joins the soldier's pool, changed by the
                // holder's experience and not the patient's.
                soldier->HealPool += holder != nullptr ? holder->ApplyExperienceModifier(13, amount) : amount;
                soldier->HealTime = GameMilliseconds();
            }
            if (g_pSoundManager != nullptr && g_pSoundManager->interfaceBank != nullptr)
                g_pSoundManager->PlaySound2D(g_pSoundManager->interfaceBank, kInterfaceSoundHeal, 0);
            g_itemEffects.lastInterfaceSound = kInterfaceSoundHeal;
        } else {
            // Food with a damage value of 5 gives 505. The counter is raised for a patient that is
            // no soldier too.
            g_itemEffects.staminaAdded += amount * 101.0f;
            if (soldier != nullptr) soldier->AddStamina(amount * 101.0f);
        }
        return;
    }
    if (type == STAT_C4_DETONATOR) {
        if (holder == nullptr || g_pHLOManager == nullptr) return;
        CHLOWeapon* first = nullptr;
        // One use sets off one charge: the used one in fire mode 128 with the earliest time stamp
        // among all active weapons of the holder's player, whichever soldier laid it. Stamps 9000,
        // 4000 and 7000 pick 4000; on a tie the one nearer the head of the list wins.
        for (CHLO* hlo = g_pHLOManager->GetActiveList(holder->Player, HLOT_WEAPON); hlo != nullptr; hlo = hlo->Next) {
            auto* charge = static_cast<CHLOWeapon*>(hlo);
            if (charge->usedFlag == 0 || charge->fireMode != FIRE_MODE_128) continue;
            if (first == nullptr || charge->lastUseTime < first->lastUseTime) first = charge;
        }
        if (first != nullptr) CHLOWeapon::DetonateCharge(first, holder);
    }
}

void CHLOInventory::AimAtPoint(CHLO* object, const FVEC3& point)
{
    if (object == nullptr) return;
    FVEC3 position;
    object->GetPosition(&position);
    FVEC3 angles;
    AnglesBetweenPoints(point, position, angles);
    object->SetRotation(&angles);
    object->FindGround();
}

// ---- The save section: {quantity, fireMode, the cleared word, carried, usedFlag} ----

namespace hloinventory {

// Names the words in the order SaveItem writes and RestoreItem reads them; a change to one needs
// the same change in the other two. The assertion below checks only the size, 5 times 4 bytes
// making 20.
const HLOSaveField kItemFields[] = {
    {"quantity", 'i'}, {"fireMode", 'x'}, {"cleared", 'i'}, {"carried", 'i'}, {"usedFlag", 'i'},
};
static_assert(sizeof kItemFields / sizeof kItemFields[0] * 4 == kItemSaveSize, "the item part is 5 words");

bool Save(const CHLO* hlo, ByteWriter& out)
{
    // The const is dropped because the refill below changes the item being saved.
    CHLOInventory* item = const_cast<CHLOInventory*>(AsInventory(hlo));
    // An object that is no item still fills its 20 bytes, which keeps whatever follows in the
    // record at its place.
    if (item == nullptr) return out.Zeros(kItemSaveSize) && out.Ok();
    // With the refill cheat on an empty item is saved full.
    if (UnlimitedItemsOn() && item->quantity == 0) CHLOInventory::InitQuantity(item);
    item->SaveItem(out);
    return out.Ok();
}

void Restore(CHLO* hlo, ByteReader& in)
{
    if (CHLOInventory* item = AsInventory(hlo)) item->RestoreItem(in);
}

CHLO* Construct(const _HLODEF& def, const StatHead* stat)
{
    MEM_OWNER("CHLOInventory", "NewHLO_callback");
    return new CHLOInventory(def, stat);
}

}  // namespace hloinventory

void CHLOInventory::SaveItem(ByteWriter& out) const
{
    out.U32(quantity);
    out.I32(fireMode);
    // A constant 0 holds the place of the cleared word, so the two words after it do not shift.
    out.I32(0);
    out.I32(carried);
    out.I32(usedFlag);
}

void CHLOInventory::RestoreItem(ByteReader& in)
{
    // 255 passes unchanged as the unlimited magazine, while 256 and above become 254.
    const uint32_t q = in.U32();
    // A quantity above the unlimited magazine is no quantity the game makes: it is held at the cap.
    quantity = q > kUnlimitedMagazine ? kItemQuantityCap : q;
    fireMode = in.I32();
    // Read and dropped, only to move the reader on to the carried word.
    in.I32();
    clearedWord = 0;
    // Kept in a local and not copied to the carried field. Activate is called only after the last
    // word is read, when the item's own fields are complete.
    const int32_t wasCarried = in.I32();
    usedFlag = in.I32() != 0 ? 1 : 0;
    // A carried item stays out of the world until its soldier takes it back.
    if (wasCarried != 0) Activate(0);
}

HLOKindEntry CHLOInventory::KindEntry()
{
    HLOKindEntry entry;
    entry.className = "CHLOInventory";
    entry.construct = &hloinventory::Construct;
    entry.save = &hloinventory::Save;
    entry.restore = &hloinventory::Restore;
    entry.saveFields = hloinventory::kItemFields;
    entry.saveFieldCount = static_cast<int32_t>(sizeof hloinventory::kItemFields / sizeof hloinventory::kItemFields[0]);
    return entry;
}

ItemEffects g_itemEffects;
