/*
 * Turns the weapon table's text into WeaponStat records and later ties the names in them to loaded
 * assets. loadWeaponStats drops the old table, then takes each row through Scan for the raw
 * columns, Convert for limits and units, StoreStatRecord, and Remember for three special classes.
 * The remembered pointers lead into g_weaponStats, so they live only as long as that table.
 * Loading fills in names alone: ResolveWeaponAssets must run afterwards before GetWeaponAnimation
 * has anything to return.
 */
#include "objects/WeaponStats.h"

#include <cstring>

#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "objects/StatFormats.h"
#include "objects/StatRows.h"

// These three point at records inside g_weaponStats and own nothing. They are null until a row of
// their class is loaded and again after FreeWeaponStats.
const WeaponStat* g_fistStat = nullptr;
const WeaponStat* g_grenadeLauncherStat = nullptr;
const WeaponStat* g_grenadeRifleStat = nullptr;

namespace weaponstats {

constexpr const char* kOwner = "loadWeaponStats";

// The columns of one row as scanned, before the checks and conversions.
struct WeaponRow {
    char name[kStatNameSize] = {};
    char image[kStatWordSize] = {};
    char weaponClass[kStatWordSize] = {};
    char holdNode[kStatWordSize] = {};
    char secondNode[kStatWordSize] = {};
    char fireOnMove[kStatWordSize] = {};
    char movementModel[kStatWordSize] = {};
    char impactTexture[kStatLongNameSize] = {};
    char models[kWeaponModelSlots][kStatLongNameSize] = {};  // columns 31 and 33 to 38
    char anims[kWeaponAnimSlots][kWeaponFirstAnimNameSize] = {};
    char soundBank[kStatLongNameSize] = {};
    // The number in a field's name is its column counted from 1: name is column 1 and secondNode
    // column 7, so c8 comes next. The gaps are columns with names of their own, such as
    // fireOnMove, which is column 25.
    int32_t c8 = 0, c9 = 0, c11 = 0, c13 = 0, c14 = 0, c15 = 0, c18 = 0, c20 = 0, c22 = 0, c26 = 0, c27 = 0, c28 = 0,
            c29 = 0, c39 = 0, c40 = 0, c41 = 0, c42 = 0, c43 = 0, c64 = 0, c65 = 0, c66 = 0, c71 = 0, c73 = 0;
    int32_t modes[7] = {};  // columns 45 to 51
    float c10 = 0, c12 = 0, c16 = 0, c17 = 0, c19 = 0, c21 = 0, c23 = 0, c24 = 0, c44 = 0, c52 = 0, c67 = 0, c69 = 0,
          c70 = 0, c72 = 0, c74 = 0;
};

// The fire mode bits columns 45 to 51 switch on.
constexpr int32_t kModeColumnBits[7] = {FIRE_BURST, FIRE_AUTOMATIC, FIRE_SINGLE_SECOND, FIRE_TIMED | FIRE_TIMED_SECOND,
                                        FIRE_MODE_16, FIRE_MODE_64, FIRE_MODE_128};

// Convert starts these classes without FIRE_SINGLE, so their fire modes come from the mode columns
// alone.
bool IsExplosiveClass(int32_t weaponClass)
{
    return weaponClass == WEAPON_C4_CHARGE || weaponClass == WEAPON_GRENADE || weaponClass == WEAPON_SMOKE_GRENADE ||
           weaponClass == WEAPON_FLASH_GRENADE;
}

// A byte column with its limit check; false (reported) when it is above 255 read unsigned.
bool ByteColumn(int32_t value, uint8_t* out, const char* what, const char* name)
{
    // Negative values fail too, since -1 read unsigned is 4294967295. That is why Convert handles
    // the -1 of roundsPerMagazine before calling here.
    if (AboveLimit(value, 255)) {
        DebugMessage("loadWeaponStats: %s is outside of limits for weapon %s", what, name);
        return false;
    }
    *out = static_cast<uint8_t>(value);
    return true;
}

// A size column (0 to 65535, kept times 0.01); false (reported) when larger.
bool SizeColumn(int32_t value, float* out, const char* what, const char* name)
{
    // A column of 250 passes and is kept as 2.5.
    if (AboveLimit(value, 65535)) {
        DebugMessage("loadWeaponStats: %s is greater than 65535 for weapon %s", what, name);
        return false;
    }
    *out = static_cast<float>(value) * 0.01f;
    return true;
}

// The arguments stand in column order and must match the kWeapon format in number and type. The
// two model names go straight into the record, which is why TakeModelNames later needs only that.
// The impact texture is column 32 and so sits between models 0 and 1.
bool Scan(CStatRows& rows, WeaponRow& r, WeaponStat& w)
{
    auto& a = r.anims;
    auto& m = r.models;
    return rows.Scan(statformats::kWeapon, r.name, w.modelName, w.altModelName, r.image, r.weaponClass, r.holdNode,
                     r.secondNode, &r.c8, &r.c9, &r.c10, &r.c11, &r.c12, &r.c13, &r.c14, &r.c15, &r.c16, &r.c17,
                     &r.c18, &r.c19, &r.c20, &r.c21, &r.c22, &r.c23, &r.c24, r.fireOnMove, &r.c26, &r.c27, &r.c28,
                     &r.c29, r.movementModel, m[0], r.impactTexture, m[1], m[2], m[3], m[4], m[5], m[6], &r.c39,
                     &r.c40, &r.c41, &r.c42, &r.c43, &r.c44, &r.modes[0], &r.modes[1], &r.modes[2], &r.modes[3],
                     &r.modes[4], &r.modes[5], &r.modes[6], &r.c52, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                     a[8], a[9], a[10], &r.c64, &r.c65, &r.c66, &r.c67, r.soundBank, &r.c69, &r.c70, &r.c71, &r.c72,
                     &r.c73, &r.c74);
}

// Lets loops reach the separately named model members by number. Slot 0 is column 31 and slots 1
// to 6 are columns 33 to 38, so the muzzle flash in slot 3 is column 35. The slot must lie between
// 0 and kWeaponModelSlots - 1.
WeaponModel* ModelSlot(WeaponStat& w, int slot)
{
    WeaponModel* const slots[kWeaponModelSlots] = {&w.projectileModel, &w.modelB,     &w.modelC, &w.muzzleFlashModel,
                                                   &w.modelE,          &w.ejectModel, &w.modelG};
    return slots[slot];
}

// The checks and conversions of one row, in the order the game makes them; false ends the load.
bool Convert(const CStatRows& rows, WeaponRow& r, WeaponStat& w)
{
    const char* name = r.name;
    w.type = STAT_WEAPON;
    w.nameHash = CalcHashNoCase(name);
    if (!TakeModelNames(w)) return false;
    w.holdNodeHash = NodeNameHash(r.holdNode);
    w.secondNodeHash = NodeNameHash(r.secondNode);
    w.interfaceImage = InterfaceImageOf(r.image);
    w.weaponClass = getWeaponClassFromName(r.weaponClass);
    if (w.weaponClass == WEAPON_UNLISTED) {
        DebugMessage("loadWeaponStats:Invalid weapon class for weapon %s", name);
        return false;
    }
    w.itemFlag = FlagOf(r.c8);
    w.column9 = FlagOf(r.c9);
    w.fireInterval = SecondsToMsUnsigned(r.c10);
    w.column19 = SecondsToMsUnsigned(r.c19);
    w.column12 = SecondsToMsUnsigned(r.c12);
    w.reloadTime = SecondsToMsUnsigned(r.c16);

    // From here on, a value over its limit ends the load of the whole table and not just of this
    // row.
    if (!ByteColumn(r.c11, &w.numRoundsPerBurst, "numRoundsPerBurst", name)) return false;
    if (!ByteColumn(r.c13, &w.numExplosions, "numExplosions", name)) return false;
    if (!ByteColumn(r.c14, &w.maxMagazines, "maximum magazines", name)) return false;
    // The -1 has to be caught before ByteColumn, which would refuse it. A 255 typed in the table
    // passes the check and ends up as the same value.
    if (r.c15 == -1) {
        w.roundsPerMagazine = 255;  // unlimited
    } else if (!ByteColumn(r.c15, &w.roundsPerMagazine, "roundsPerMagazine", name)) {
        return false;
    }
    // Distance columns are multiplied by 100 here and below, so 7.5 is kept as 750.
    w.explosionRadius = r.c17 * 100.0f;
    if (!ByteColumn(r.c18, &w.explosiveDamage, "explosiveDamage", name)) return false;
    if (!ByteColumn(r.c20, &w.incenDamage, "incenDamage", name)) return false;
    w.column21 = r.c21 * 100.0f;
    if (!ByteColumn(r.c22, &w.damage, "damage", name)) return false;
    w.projectileSpeed = r.c23 * 100.0f;
    w.column24 = r.c24 * 100.0f;

    w.fireOnMove = getFireOnMoveFromName(r.fireOnMove);
    if (w.fireOnMove == kFireOnMoveUnlisted) {
        DebugMessage("loadWeaponStats: Invalid fire on move flag for weapon %s", name);
        return false;
    }
    w.column26 = FlagOf(r.c26);
    w.column27 = FlagOf(r.c27);
    w.column28 = FlagOf(r.c28);
    if (AboveLimit(r.c29, 255)) {
        DebugMessage("loadWeaponStats: Surface to Air is outside of limits for weapon %s", name);
        return false;
    }
    // Sorts the column into three steps: 0 gives 1, 1 to 50 give 2, and 51 to 255 give 3. Negative
    // values were already refused by the unsigned limit check above.
    w.surfaceToAir = r.c29 == 0 ? 1 : r.c29 <= 50 ? 2 : 3;
    w.movementModel = getMovementModelFromName(r.movementModel);
    if (w.movementModel == kMovementModelUnlisted) {
        DebugMessage("loadWeaponStats:Invalid movement model for weapon %s", name);
        return false;
    }
    w.column43 = FlagOf(r.c43);
    w.spread = r.c44;

    w.fireModes = IsExplosiveClass(w.weaponClass) ? 0 : FIRE_SINGLE;
    for (int i = 0; i < 7; ++i) {
        // Columns only add bits, and any nonzero value counts as on. Column 48 (i = 3) switches on
        // FIRE_TIMED and FIRE_TIMED_SECOND together.
        if (r.modes[i] != 0) w.fireModes |= kModeColumnBits[i];
    }
    if (w.weaponClass == WEAPON_GRENADE_LAUNCH_RIFLE) w.fireModes |= FIRE_LAUNCHER;
    w.fuseTime = SecondsToMs(r.c52);
    // Has to follow the mode loop, which is what sets FIRE_TIMED. A timed weapon without a fuse
    // time is reported but kept, with 10000 as its time.
    if ((w.fireModes & FIRE_TIMED) && w.fuseTime == 0) {
        DebugMessage("loadWeaponStats:Timer value not set for Timed weapon %s", name);
        w.fuseTime = 10000;
    }

    w.fieldOfView = static_cast<uint8_t>(r.c64);
    w.minFOV = static_cast<uint8_t>(r.c66);
    if (w.fieldOfView > 60) {
        DebugMessage("loadWeaponStats:fieldOfView is > %f for weapon %s", 60.0, name);
        w.fieldOfView = 60;
    }
    // A field of view of 0 skips the minFOV checks, so minFOV then stays as read.
    if (w.fieldOfView != 0) {
        if (w.minFOV == 0) {
            DebugMessage("loadWeaponStats:minFOV is < %f for weapon %s", 1.0, name);
            w.minFOV = 1;
        } else if (w.minFOV > 60) {
            DebugMessage("loadWeaponStats:minFOV is > %f for weapon %s", 60.0, name);
            w.minFOV = 60;
        }
        // Compares the values after both were capped: 90 with a minimum of 70 has become 60 and
        // 60, which passes. A field of 20 with a minimum of 30 fails, and both are replaced,
        // giving 1 to 60 rather than 1 to 20.
        if (w.minFOV > w.fieldOfView) {
            DebugMessage("loadWeaponStats:minFOV is greather than fieldOfView for weapon %s", name);
            w.minFOV = 1;
            w.fieldOfView = 60;
        }
    }

    if (!ByteColumn(r.c65, &w.numBullets, "numBullets", name)) return false;
    w.recoil = r.c67;
    if (AboveLimit(r.c71, 65535)) {
        DebugMessage("loadWeaponStats: recoilDirection is outside of limits for weapon %s", name);
        return false;
    }
    // The cast loses nothing, because anything above 65535 was refused just before.
    w.recoilDirection = static_cast<uint16_t>(r.c71);
    w.noiseRadius = r.c69 * 100.0f;
    w.handlingNoiseRadius = r.c70 * 100.0f;
    w.attackRange = r.c72 * 100.0f;
    w.trailWidth = r.c74 * 100.0f;
    w.searchlight = static_cast<uint8_t>(r.c73);

    for (int slot = 0; slot < kWeaponModelSlots; ++slot) {
        // A none name is skipped and leaves the slot's name as it was. ResolveWeaponAssets looks
        // up only slots whose name is not empty.
        if (!IsNoneName(r.models[slot])) std::memcpy(ModelSlot(w, slot)->name, r.models[slot], kStatLongNameSize);
    }
    if (!IsNoneName(r.impactTexture)) std::memcpy(w.impactTextureName, r.impactTexture, kStatLongNameSize);

    if (!SizeColumn(r.c39, &w.muzzleSize, "muzzleSize", name)) return false;
    if (!SizeColumn(r.c40, &w.muzzle2Size, "muzzle2Size", name)) return false;
    if (!SizeColumn(r.c41, &w.ejectSize, "ejectSize", name)) return false;
    if (!SizeColumn(r.c42, &w.flashSize, "flashSize", name)) return false;

    for (int slot = 0; slot < kWeaponAnimSlots; ++slot) {
        if (IsNoneName(r.anims[slot])) continue;
        // Slot 0's name may be two characters longer than the others'.
        const size_t size = slot == 0 ? kWeaponFirstAnimNameSize : kStatLongNameSize;
        CopyStatText(w.anims[slot].name, size, r.anims[slot], ".prs", rows, "animation");
    }
    if (!IsNoneName(r.soundBank)) CopyStatText(w.soundBank, sizeof w.soundBank, r.soundBank, ".sbk", rows, "soundBank");
    return true;
}

// A second record of a remembered class is reported; the last one loaded is remembered.
void Remember(const WeaponStat* weapon)
{
    if (weapon->weaponClass == WEAPON_GRENADE_LAUNCHER) {
        if (g_grenadeLauncherStat) DebugMessage("More than one grenade launcher has been loaded!");
        g_grenadeLauncherStat = weapon;
    } else if (weapon->weaponClass == WEAPON_GRENADE_LAUNCH_RIFLE) {
        if (g_grenadeRifleStat) DebugMessage("More than one grenadeLauncher/rifle has been loaded!");
        g_grenadeRifleStat = weapon;
    } else if (weapon->weaponClass == WEAPON_FIST) {
        if (g_fistStat) DebugMessage("More than one fist has been loaded!");
        g_fistStat = weapon;
    }
}

// Links an animation kind to its slot in WeaponStat's anims and to the message for when nothing is
// loaded there. The two numberings differ: kind 2 (use) reads slot 3 and kind 3 (reload) reads
// slot 2. A slot of -1 means the kind has no animation, and so no message either.
struct AnimKind {
    int32_t slot;
    const char* missing;
};
// By animation kind; kinds 1 and 9 read no slot.
constexpr AnimKind kAnimKinds[] = {
    {1, "Weapon: required anim (aim) missing!"},
    {-1, nullptr},
    {3, "Weapon: required anim (use) missing!"},
    {2, "Weapon: required anim (reload) missing!"},
    {7, "Weapon: required anim (prone aim blend) missing!"},
    {8, "Weapon: required anim (prone aim) missing!"},
    {10, "Weapon: required anim (prone use) missing!"},
    {9, "Weapon: required anim (prone reload) missing!"},
    {0, "Weapon: required anim (aim blend) missing!"},
    {-1, nullptr},
    {4, "Weapon: required anim (kneel aim blend) missing!"},
    {5, "Weapon: required anim (kneel aim) missing!"},
    {6, "Weapon: required anim (kneel reload) missing!"},
};

}  // namespace weaponstats

// The remembered pointers are cleared together with the table, as they would otherwise lead into
// freed records. Any other WeaponStat pointer taken from the table ends here too.
void FreeWeaponStats()
{
    FreeStatTable(g_weaponStats, "statsShutDown");
    g_fistStat = g_grenadeLauncherStat = g_grenadeRifleStat = nullptr;
}

// Returns 1 when the whole table is loaded and 0 otherwise. After a refused row, the records
// stored before it stay in the table until the next load or FreeWeaponStats.
int loadWeaponStats(const char* text, uint32_t length)
{
    using namespace weaponstats;
    CStatRows rows("Weaps.txt", text, length);
    // The old table goes before the new one is started, so a failed load does not bring the
    // earlier weapons back.
    FreeWeaponStats();
    if (!StartStatTable(g_weaponStats, rows.Count(), kOwner)) return 0;
    while (rows.Next()) {
        // Declared inside the loop so that each row starts from zeros and empty strings, with
        // nothing carried over from the row before.
        WeaponRow row;
        WeaponStat weapon;
        // A row that does not scan is passed over, while one that scans but fails its conversion
        // ends the load.
        if (!Scan(rows, row, weapon)) continue;
        if (!Convert(rows, row, weapon)) return 0;
        if (!StoreStatRecord(g_weaponStats, weapon, row.name, kOwner)) return 0;
        // Has to come after the store, and takes the address of the table's copy: the local weapon
        // is gone at the end of this pass.
        Remember(&g_weaponStats.records[g_weaponStats.count - 1]);
    }
    // Checked only after the last row, because the launcher's row may stand below the rifle's in
    // the text.
    if (g_grenadeRifleStat && !g_grenadeLauncherStat) {
        DebugMessage("GRENADE/RIFLE stat does not have a GRENADE_LAUNCHER \t\t\t\tstat associated with it!");
        return 0;
    }
    if (!g_fistStat) {
        DebugMessage("FIST stat has not been loaded");
        return 0;
    }
    return 1;
}

// May be called again for the same weapon: whatever is already found is left alone, and only named
// assets still missing are asked for.
void ResolveWeaponAssets(WeaponStat* weapon)
{
    using namespace weaponstats;
    if (!weapon) return;
    const StatAssetSource& assets = StatAssets();
    auto model = [&](WeaponModel& slot) {
        if (!slot.name[0] || slot.model) return;
        // A source without this function counts as not finding the model, so the slot stays null
        // and the name is reported.
        slot.model = assets.findModel ? assets.findModel(slot.name) : nullptr;
        if (!slot.model) DebugMessage("Unable to find model %s", slot.name);
    };
    auto anim = [&](WeaponAnim& slot) {
        if (!slot.name[0] || slot.anim) return;
        slot.anim = assets.addAnimation ? assets.addAnimation(slot.name) : nullptr;
        if (!slot.anim) DebugMessage("Weapon %s: unable to load animation %s", weapon->name, slot.name);
    };
    model(weapon->projectileModel);
    if (weapon->impactTextureName[0] && !weapon->impactTexture) {
        weapon->impactTexture = assets.addTexture ? assets.addTexture(weapon->impactTextureName) : nullptr;
        if (!weapon->impactTexture) DebugMessage("Weapon %s: unable to load texture %s", weapon->name, weapon->impactTextureName);
    }
    // Slot 0 was done before the texture, so the requests follow the table's columns: 31, 32, then
    // 33 to 38.
    for (int slot = 1; slot < kWeaponModelSlots; ++slot) model(*ModelSlot(*weapon, slot));
    // Slot 1 is requested before slot 0, and the rest follow in order from 2.
    anim(weapon->anims[1]);
    anim(weapon->anims[0]);
    for (int slot = 2; slot < kWeaponAnimSlots; ++slot) anim(weapon->anims[slot]);
}

// Gives null quietly for a null weapon, a kind outside 0 to 12, or a kind that has no slot. A slot
// with nothing loaded also gives null but is reported, on every call, so callers must be ready for
// null in either case.
CAnim* GetWeaponAnimation(const WeaponStat* weapon, int32_t kind)
{
    using namespace weaponstats;
    if (!weapon || kind < 0 || kind >= static_cast<int32_t>(sizeof kAnimKinds / sizeof kAnimKinds[0])) return nullptr;
    const AnimKind& entry = kAnimKinds[kind];
    if (entry.slot < 0) return nullptr;
    CAnim* anim = weapon->anims[entry.slot].anim;
    if (!anim) DebugMessage("%s", entry.missing);
    return anim;
}
