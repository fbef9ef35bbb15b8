// The inventory object (HLO type 5): anything a soldier can carry (keys, papers, medi kits, food,
// uniforms, ammunition, and through CHLOWeapon every weapon). The same object lies in the level
// as an active object with its own instance, or sits in a soldier's item slots, inactive and
// hidden. It keeps the quantity (rounds, uses), the use time stamp, the fire mode and the
// trigger and used flags; it uses the consumables (medi kit, food, detonator).
#pragma once

#include <cstdint>

#include "objects/HLO.h"

struct HLOKindEntry;
class ByteReader;
class ByteWriter;
struct InventoryStat;
struct ItemStat;
struct UniformStat;
struct WeaponStat;
class CHLOUnit;
class CHLOWeapon;

// Every addition to a quantity stops here; 255 is the unlimited magazine.
constexpr uint32_t kItemQuantityCap = 254;
constexpr uint32_t kUnlimitedMagazine = 255;
// Bytes of the item part of the save record, and of the weapon part.
constexpr int kItemSaveSize = 20;
constexpr int kWeaponSaveSize = 36;

class CHLOInventory : public CHLO {
public:
    CHLOInventory(const _HLODEF& def, const StatHead* stat);
    ~CHLOInventory() override;

    // ---- The three operations an inventory object adds ----
    virtual int IsUseTimeOver(const CHLOUnit* holder) const;  // 17 (the weapon's fire interval)
    virtual int IsReady(const CHLOUnit* holder) const;        // 18
    virtual int PullTrigger();                                // 19

    // ---- Quantities ----
    static void AddQuantity(CHLOInventory* item, uint32_t n);
    static void InitQuantity(CHLOInventory* item);
    static uint32_t GetQuantity(CHLOInventory* item);

    // ---- Kind tests ----
    static int IsThrownWeapon(const CHLOInventory* item);
    static int IsRangedWeapon(const CHLOInventory* item);
    static int IsThrownProjectile(const CHLOInventory* item);
    // The weapon class of a weapon item; -1 for anything else (and null).
    static int32_t WeaponClassOf(const CHLOInventory* item);

    // ---- Use ----
    static void UseItem(CHLOUnit* patient, CHLOUnit* holder, CHLOInventory* item);
    static void AimAtPoint(CHLO* object, const FVEC3& point);

    // The records: the shared inventory part, the item record (null for a weapon), the weapon
    // record (null for an item); null without a stat.
    const InventoryStat* GetInventoryStat() const;
    const ItemStat* GetItemStat() const;
    const WeaponStat* GetWeaponStat() const;
    int32_t StatType() const;
    const char* StatName() const;

    static HLOKindEntry KindEntry();
    void SaveItem(ByteWriter& out) const;
    void RestoreItem(ByteReader& in);
    // An item without model (tests and tools): the record given, the id given.
    static CHLOInventory* MakeBare(const StatHead* stat, int32_t id);
    // Every inventory object ever made (never counted down).
    static uint32_t s_createdCount;

    // ---- Fields, under their table names ----
    uint32_t quantity = 0;
    uint32_t lastUseTime = 1;
    int32_t fireMode = 0;
    int32_t clearedWord = 0;
    int32_t triggerPressed = 0;
    int32_t usedFlag = 0;
    const UniformStat* uniform = nullptr;
    // 1 while a soldier's slot holds the item (the save's fourth word).
    int32_t carried = 0;

protected:
    // A bare object of the given HLO type (tests and tools).
    CHLOInventory(int32_t type, const StatHead* stat, int32_t id);

private:
    void ConstructItem(const StatHead* stat);
};

// The inventory object of an object (types 5 and 6), or null.
CHLOInventory* AsInventory(CHLO* hlo);
const CHLOInventory* AsInventory(const CHLO* hlo);
// The weapon object of an object (type 6), or null.
CHLOWeapon* AsWeapon(CHLO* hlo);
const CHLOWeapon* AsWeapon(const CHLO* hlo);

// The game-wide switch that refills empty items and magazines (cheat flag C).
int UnlimitedItemsOn();

// What the items and weapons did that no other part of the game keeps (tools and tests read it):
// the last interface sound, the stamina food gave while the soldier's stamina is pending, the
// empty clicks, shots fired and charges set off.
struct ItemEffects {
    int32_t lastInterfaceSound = -1;
    float staminaAdded = 0.0f;
    int32_t emptyClicks = 0;
    int32_t shotsFired = 0;
    int32_t shotsMissed = 0;  // shots whose hit found no object
    int32_t chargesDetonated = 0;
    int32_t lastDetonatedId = -1;
    int32_t muzzleFlashes = 0;
    int32_t muzzleLights = 0;
    int32_t casesEjected = 0;
    int32_t modelsCarried = 0;  // shots and throws that carry their model in flight
};
extern ItemEffects g_itemEffects;

class CProjectile;
struct _HITINFO;
// The two hooks of a dropped item's flight: a hit, and each frame of the flight (the item is put
// where the flight is).
int32_t DroppedItemHit_callback(CProjectile* projectile, _HITINFO* hit);
void DroppedItemLanded_callback(CProjectile* projectile);
// Gives the two hooks their places in the save table, so a flight saved in the air keeps them.
void InstallDroppedItemHooks();
// Whether a level runs (level events are answered).
bool LevelIsRunning();
