// The loaders of the uniform, face, item, propulsion, name and interface picture tables.
#include <cstring>

#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "objects/StatFormats.h"
#include "objects/StatRows.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"

namespace statsitems {

// Fills the uniform, face, item, propulsion, name and interface picture tables from their text.
// The loaders share one path: CStatRows walks the rows, StartStatTable prepares the global table
// for the row count, and a row that scans whole is converted in a local record and stored. A row
// that does not scan is skipped, while an unlisted type, an out-of-range number or an unknown
// weapon ends the item or propulsion load with 0. The item loader resolves ammunition through
// FindWeaponStat, so the weapon table has to be filled before it runs.
int LoadNames(StatTable<NameEntry>& table, const char* file, const char* text, uint32_t length, const char* owner,
              const char* memoryReport)
{
    CStatRows rows(file, text, length);
    if (!StartStatTable(table, rows.Count(), owner, memoryReport)) return 0;
    while (rows.Next()) {
        NameEntry entry;
        if (!rows.Scan(statformats::kName, entry.text)) continue;
        // The human loader finds a name by comparing this hash, not the text, so both sides have
        // to use GetNameHash.
        entry.hash = GetNameHash(entry.text);
        StoreStatRecord(table, entry, nullptr, owner);
    }
    return 1;
}

}  // namespace statsitems

int loadUniformStats(const char* text, uint32_t length)
{
    constexpr const char* kOwner = "loadUniformStats";
    CStatRows rows("Uniform.txt", text, length);
    // The table gets its size from the row count before the first row is read. Skipped rows only
    // leave room unused, and no record has to move later.
    if (!StartStatTable(g_uniformStats, rows.Count(), kOwner, "Uniform Stats - Out of memory")) return 0;
    rows.SetOwnLengthReports(true);
    while (rows.Next()) {
        UniformStat uniform;
        int32_t number = 0;
        // The arguments follow the order of the file's columns, not that of the struct: the hat
        // comes before the number here.
        if (!rows.Scan(statformats::kUniform, uniform.UniformTypeName, uniform.MeshName, uniform.TextureName,
                       uniform.HatName, &number))
            continue;
        ReportLongStatName("UniformTypeName", uniform.UniformTypeName, rows.FieldLength(0));
        ReportLongStatName("MeshName", uniform.MeshName, rows.FieldLength(1));
        ReportLongStatName("TextureName", uniform.TextureName, rows.FieldLength(2));
        ReportLongStatName("HatName", uniform.HatName, rows.FieldLength(3));
        // FindUniformStat compares exactly, so a caller has to pass the type name in upper case
        // too.
        UpperCaseInPlace(uniform.UniformTypeName);
        if (IsNoneName(uniform.HatName)) uniform.HatName[0] = 0;
        // The sum is done unsigned so that the largest number wraps instead of overflowing a
        // signed int. A 0 in the file is stored as 1.
        uniform.uniformClass = static_cast<int32_t>(static_cast<uint32_t>(number) + 1u);
        StoreStatRecord(g_uniformStats, uniform, nullptr, kOwner);
    }
    return 1;
}

int loadFaceStats(const char* text, uint32_t length)
{
    constexpr const char* kOwner = "loadFaceStats";
    CStatRows rows("Faces.txt", text, length);
    if (!StartStatTable(g_faceStats, rows.Count(), kOwner, "Face Stats - Out of memory")) return 0;
    while (rows.Next()) {
        FaceStat face;
        // Humans keep a face as its index in this table, so the order of the stored rows matters;
        // a skipped row takes no index.
        if (rows.Scan(statformats::kFace, face.faceName, face.bodyName)) StoreStatRecord(g_faceStats, face, nullptr, kOwner);
    }
    return 1;
}

int loadInventoryStats(const char* text, uint32_t length)
{
    constexpr const char* kOwner = "loadInventoryStats";
    CStatRows rows("Inven.txt", text, length);
    if (!StartStatTable(g_itemStats, rows.Count(), kOwner)) return 0;
    while (rows.Next()) {
        ItemStat item;
        char name[kStatNameSize] = {};
        char typeWord[kStatWordSize] = {};
        char image[kStatWordSize] = {};
        char node[kStatWordSize] = {};
        char ammo[kStatNameSize] = {};
        int32_t rounds = 0, damage = 0, flag = 0;
        float useSeconds = 0.0f, value = 0.0f;
        if (!rows.Scan(statformats::kInventory, name, typeWord, item.modelName, item.altModelName, image, node, ammo,
                       &rounds, &damage, &useSeconds, &flag, &value))
            continue;
        // The hash ignores case, but FindItemStat still needs the exact spelling of the name.
        item.nameHash = CalcHashNoCase(name);
        item.type = getStatTypeFromName(typeWord);
        if (item.type == STAT_UNLISTED) {
            DebugMessage("Invalid item type for record %s", name);
            return 0;
        }
        // The pose comes from the item's name, not its type word, and both entries start out the
        // same.
        item.carryPose[0] = item.carryPose[1] = getCarryPoseFromName(name);
        item.interfaceImage = InterfaceImageOf(image);
        item.itemFlag = FlagOf(flag);
        item.holdNodeHash = NodeNameHash(node);
        // The limit is checked on the full int32_t, before the cast to uint8_t: 256 would
        // otherwise be stored as 0.
        if (AboveLimit(rounds, 255)) {
            DebugMessage("loadInventoryStats: roundsPerPack is outside of limits for item %s", name);
            return 0;
        }
        item.roundsPerPack = static_cast<uint8_t>(rounds);
        if (!IsNoneName(ammo)) {
            // The item keeps a pointer into the weapon table, so that table must stay loaded as
            // long as the item is used.
            item.ammoForWeapon = FindWeaponStat(ammo);
            if (!item.ammoForWeapon) {
                DebugMessage("loadInventoryStats: Unable to find weapon for ammo item %s", name);
                return 0;
            }
        }
        if (AboveLimit(damage, 255)) {
            DebugMessage("loadInventoryStats: damage is outside of limits for item %s", name);
            return 0;
        }
        item.damage = static_cast<uint8_t>(damage);
        item.itemValue = value;
        // The file gives seconds and the record keeps milliseconds: 2.5 becomes 2500.
        item.useTime = SecondsToMsUnsigned(useSeconds);
        if (!TakeModelNames(item)) return 0;
        // Binoculars reuse two byte fields as zoom limits: roundsPerPack is the widest angle and
        // damage the narrowest. Bad values are reported and replaced, not failed: a widest angle
        // of 0 or 75 becomes 60, and a narrowest of 0 becomes 1. A pair in the wrong order is only
        // reported.
        if (item.type == STAT_BINOCULARS) {
            // The widest and narrowest zoom, in degrees.
            if (item.roundsPerPack < 1 || item.roundsPerPack > 60) {
                DebugMessage("loadInventoryStats:invalid maxFOV(roundsPerPack) %d for item %s", item.roundsPerPack, name);
                item.roundsPerPack = 60;
            }
            if (item.damage < 1) {
                DebugMessage("loadInventoryStats:invalid minFOV(damage) %d for item %s", item.damage, name);
                item.damage = 1;
            }
            if (item.damage > item.roundsPerPack) {
                DebugMessage("loadInventoryStats:minFOV(damage) is greater \t\t\t\t\tthan maxFOV (roundsPerPack) for item %s",
                             name);
            }
        }
        // The record holds its name by pointer and this buffer ends with the row, so the store is
        // given the text to make the record's own copy. A failed store fails the load.
        if (!StoreStatRecord(g_itemStats, item, name, kOwner)) return 0;
    }
    return 1;
}

int loadPropulsionStats(const char* text, uint32_t length)
{
    constexpr const char* kOwner = "loadPropulsionStats";
    CStatRows rows("Props.txt", text, length);
    if (!StartStatTable(g_propulsionStats, rows.Count(), kOwner)) return 0;
    while (rows.Next()) {
        PropulsionStat propulsion;
        char kind[kStatWordSize] = {};
        if (!rows.Scan(statformats::kPropulsion, propulsion.name, kind, propulsion.soundBank)) continue;
        propulsion.kind = getPropulsionTypeFromName(kind);
        // An unlisted kind fails the whole table, not just its row; rows stored before it are not
        // taken back here.
        if (propulsion.kind == kPropulsionUnlisted) {
            DebugMessage("loadPropulsionStats: Invalid Prop type for %s", propulsion.name);
            return 0;
        }
        StoreStatRecord(g_propulsionStats, propulsion, nullptr, kOwner);
    }
    return 1;
}

int loadFirstNames(const char* text, uint32_t length)
{
    using namespace statsitems;
    return LoadNames(g_firstNames, "fNames.txt", text, length, "loadFirstNames", "loadFirstNames - Out of memory");
}

int loadSurnames(const char* text, uint32_t length)
{
    using namespace statsitems;
    return LoadNames(g_surnames, "sNames.txt", text, length, "loadSurnames", "loadSurames - Out of memory");
}

int loadInterfaceIDs(const char* text, uint32_t length)
{
    constexpr const char* kOwner = "loadInterfaceIDs";
    CStatRows rows("intIDs.txt", text, length);
    if (!StartStatTable(g_interfaceIDs, rows.Count(), kOwner, "loadInterfaceIDs - Out of memory")) return 0;
    while (rows.Next()) {
        char name[kStatWordSize] = {};
        if (!rows.Scan(statformats::kName, name)) continue;
        // Only the number is kept, in row order; the word itself is dropped.
        int16_t id = getInterfaceIDFromName(name);
        StoreStatRecord(g_interfaceIDs, id, nullptr, kOwner);
    }
    return 1;
}
