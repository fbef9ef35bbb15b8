// The object factory: turns a creation record into the object of its HLO type through the stat
// record it names, and the table by HLO type of the kinds that are built. Each kind registers
// its constructor, the writer and reader of its save section (exactly the record size the save
// chain gives its type, less the common part) and its optional per-type callbacks. A record of a
// type whose kind is not registered yet is made as a plain CHLO, reported once per type and load.
#pragma once

#include <cstdint>

#include "objects/HLOManager.h"

class ByteReader;
class ByteWriter;
class CHLO;
struct _HLODEF;
struct StatHead;

// One field of a kind's save section, for tools that print saves: its name and its form ('f' a
// float, 'i' a signed word, 'x' a word in hexadecimal).
struct HLOSaveField {
    const char* name;
    char format;
};

struct HLOKindEntry {
    const char* className = nullptr;
    CHLO* (*construct)(const _HLODEF& def, const StatHead* stat) = nullptr;
    // The kind's save section: written field by field; the reader never reads past it.
    bool (*save)(const CHLO* hlo, ByteWriter& out) = nullptr;
    void (*restore)(CHLO* hlo, ByteReader& in) = nullptr;
    CHLOManager::TypeCallback install = nullptr;
    CHLOManager::TypeCallback preUpdate = nullptr;
    // The save section's fields in order (4 bytes each); null for a kind that writes nothing.
    const HLOSaveField* saveFields = nullptr;
    int32_t saveFieldCount = 0;
};

// A plain CHLO for a type with no class registered (reported once per type and load).
CHLO* MakePlainHLO(const _HLODEF& def, const StatHead* stat);
// Registers (or replaces) the kind of an HLO type 0..15.
void RegisterHLOKind(int32_t type, const HLOKindEntry& entry);
// Null for a type with no registered kind.
const HLOKindEntry* GetHLOKind(int32_t type);
// Registers every kind that is built (features, buildings, targets). Later kinds add theirs here.
void RegisterGameHLOKinds();
// Kinds a tool or a test adds after the game's at every registration (the object tool's unit of
// the base kind); null for none.
void SetExtraHLOKinds(void (*registerKinds)());

// The factory: the stat record of the record's name and stat type, the record's Type from it, the
// object of that type's kind (a plain CHLO when the kind is not built), its model attachments.
// Null with a report for an unknown stat, a refused record or a missing model.
CHLO* NewHLO_callback(_HLODEF* def);
// The HLO type of a stat record (its stat type and, for features, its feature type).
void setHLOTypeFromStat(_HLODEF* def, const StatHead* stat);
void DeleteHLO_callback(CHLO* hlo);
// Installs the factory and the per-object save writer in the manager.
void registerHLOCallbacks();
// Installs every registered kind's per-type callbacks (game start and level start).
void InstallHLOTypeCallbacks();
// The level-start model resolution over every object: the models of each object's stat record.
void ResolveLevelStatModels();
// Lets the once-per-load reports (plain objects) be made again.
void ResetHLOFactoryReports();
