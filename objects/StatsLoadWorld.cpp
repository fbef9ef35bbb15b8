// The loaders of the world objects' tables: object stats, and the structures, features, doors and
// targets made with them.
#include <cstring>

#include "Core/DebugMessage.h"
#include "objects/StatFormats.h"
#include "objects/StatRows.h"
#include "objects/Stats.h"

// Reads the text of the world objects' tables into the global stat tables, one record per row. The
// loaders share one path: start the table at the counted size, scan each row into a fresh record
// and some locals, convert the columns and store the record. Object stats have to be loaded before
// structures and features, which look up their object record by name and give up when it isn't
// found. A row that doesn't scan is skipped, while a return of 0 ends the load without taking back
// the rows already stored.
int loadObjectStats(const char* text, uint32_t length)
{
    constexpr const char* kOwner = "loadObjectStats";
    CStatRows rows("featStat.txt", text, length);
    if (!StartStatTable(g_objectStats, rows.Count(), kOwner, "loadObjectStats - Out of memory")) return 0;
    while (rows.Next()) {
        ObjectStat object;
        // Whole-number columns are scanned into 32-bit locals and narrowed afterwards. The casts
        // keep the low 16 bits without a report, so a life of 70000 would be stored as 4464.
        int32_t life = 0, column3 = 0, blastDamage = 0;
        float blastRadius = 0.0f;
        if (!rows.Scan(statformats::kObject, object.name, &life, &column3, &blastRadius, &blastDamage)) continue;
        object.life = static_cast<uint16_t>(life);
        object.column3 = static_cast<int16_t>(column3);
        // The table's radius is multiplied by 100 here, so 2.5 in the text becomes 250 in the
        // record.
        object.blastRadius = blastRadius * 100.0f;
        object.blastDamage = static_cast<uint16_t>(blastDamage);
        // The name was scanned into the record itself, so no separate name is passed.
        StoreStatRecord(g_objectStats, object, nullptr, kOwner);
    }
    return 1;
}

int loadStructureStats(const char* text, uint32_t length)
{
    constexpr const char* kOwner = "loadStructureStats";
    CStatRows rows("Structs.txt", text, length);
    if (!StartStatTable(g_structureStats, rows.Count(), kOwner, "Structure Stats - Out of memory")) return 0;
    while (rows.Next()) {
        StructureStat structure;
        char name[kStatNameSize] = {};
        char object[kStatLongNameSize] = {};
        int32_t column5 = 0;
        if (!rows.Scan(statformats::kStructure, name, structure.modelName, structure.altModelName, object, &column5))
            continue;
        structure.type = STAT_BUILDING;
        // The link is resolved while loading, so a stored structure always has an object record.
        structure.objectStat = FindObjectStat(object);
        // An unknown object name ends the whole load, not just this row.
        if (!structure.objectStat) {
            DebugMessage("Invalid Object Stat %s for Structure %s", object, name);
            return 0;
        }
        if (!TakeModelNames(structure)) return 0;
        structure.column5 = static_cast<int16_t>(column5);
        if (!StoreStatRecord(g_structureStats, structure, name, kOwner)) return 0;
    }
    return 1;
}

int loadFeatureStats(const char* text, uint32_t length)
{
    constexpr const char* kOwner = "loadFeatureStats";
    CStatRows rows("Feats.txt", text, length);
    if (!StartStatTable(g_featureStats, rows.Count(), kOwner, "Feature Stats - Out of memory")) return 0;
    // Overlong names are reported by this loader itself, through the four calls after the scan.
    rows.SetOwnLengthReports(true);
    while (rows.Next()) {
        FeatureStat feature;
        char name[kStatNameSize] = {};
        char object[kStatLongNameSize] = {};
        char typeWord[kStatWordSize] = {};
        int32_t killValue = 0, column7 = 0;
        if (!rows.Scan(statformats::kFeature, name, feature.modelName, feature.altModelName, object, typeWord,
                       &killValue, &column7))
            continue;
        // The field number is the column's place in the row counted from 0 and has to follow the
        // order of the scan's arguments. The field's length is passed as well, because a name held
        // in a bounded buffer can't show how long its text was.
        ReportLongStatName("FeatureName", name, rows.FieldLength(0));
        ReportLongStatName("ModelName", feature.modelName, rows.FieldLength(1));
        ReportLongStatName("DestroyedModelName", feature.altModelName, rows.FieldLength(2));
        ReportLongStatName("StatName", object, rows.FieldLength(3));
        feature.type = STAT_FEATURE;
        feature.objectStat = FindObjectStat(object);
        if (!feature.objectStat) {
            DebugMessage("Invalid Object Stat %s for Feature %s", object, name);
            return 0;
        }
        feature.featureType = getFeatureTypeFromName(typeWord);
        // A type word that isn't in the list stops the load, as an unknown object name does.
        if (feature.featureType == kFeatureTypeUnlisted) {
            DebugMessage("Invalid Feature type for record %s", object);
            return 0;
        }
        if (!TakeModelNames(feature)) return 0;
        feature.killValue = static_cast<int16_t>(killValue);
        // This column is narrowed to 8 bits: 300 would be kept as 44.
        feature.column7 = static_cast<uint8_t>(column7);
        if (!StoreStatRecord(g_featureStats, feature, name, kOwner)) return 0;
    }
    return 1;
}

int loadDoorStats(const char* text, uint32_t length)
{
    constexpr const char* kOwner = "loadDoorStats";
    CStatRows rows("Doors.txt", text, length);
    if (!StartStatTable(g_doorStats, rows.Count(), kOwner, "Door Stats - Out of memory")) return 0;
    while (rows.Next()) {
        DoorStat door;
        char name[kStatNameSize] = {};
        char soundBank[kStatLongNameSize] = {};
        // The pivot is scanned into locals because it still has to be scaled; the opening offsets
        // and rotations go straight into the record as written.
        float pivot[3] = {};
        int32_t column16 = 0;
        if (!rows.Scan(statformats::kDoor, name, door.modelName, door.altModelName, soundBank, &door.OpenOffset[0],
                       &door.OpenOffset[1], &door.OpenOffset[2], &door.OpenRotationDelta[0], &door.OpenRotationDelta[1],
                       &door.OpenRotationDelta[2], &door.InitialDoorFlags, &door.OpenTime, &pivot[0], &pivot[1],
                       &pivot[2], &column16))
            continue;
        door.type = STAT_DOOR;
        // A pivot of 0.5 in the text becomes 50 in the record.
        for (int i = 0; i < 3; ++i) door.pivotOffset[i] = pivot[i] * 100.0f;
        door.column16 = FlagOf(column16);
        if (!TakeModelNames(door)) return 0;
        // A bank column that holds the "none" name leaves the record's field at its initial value.
        // Other names are copied within the field's size.
        if (!IsNoneName(soundBank)) CopyStatText(door.soundBank, sizeof door.soundBank, soundBank, ".sbk", rows, "soundBank");
        if (!StoreStatRecord(g_doorStats, door, name, kOwner)) return 0;
    }
    return 1;
}

int loadTargetStats(const char* text, uint32_t length)
{
    constexpr const char* kOwner = "loadTargetStats";
    CStatRows rows("Targets.txt", text, length);
    if (!StartStatTable(g_targetStats, rows.Count(), kOwner, "Target Stats - Out of memory")) return 0;
    while (rows.Next()) {
        TargetStat target;
        char name[kStatNameSize] = {};
        // Offsets and the move time are taken unscaled. CHLOTarget adds the offsets directly to
        // its placed position and rotation and compares the time with game-clock milliseconds, so
        // the table has to use those units.
        if (!rows.Scan(statformats::kTarget, name, target.modelName, target.altModelName, &target.moveOffset[0],
                       &target.moveOffset[1], &target.moveOffset[2], &target.turnOffset[0], &target.turnOffset[1],
                       &target.turnOffset[2], &target.column10, &target.moveTime, &target.vectorC[0],
                       &target.vectorC[1], &target.vectorC[2]))
            continue;
        // CHLOTarget::GetTargetStat checks this tag before it casts, so a record without it would
        // be ignored.
        target.type = STAT_TARGET;
        if (!TakeModelNames(target)) return 0;
        if (!StoreStatRecord(g_targetStats, target, name, kOwner)) return 0;
    }
    return 1;
}
