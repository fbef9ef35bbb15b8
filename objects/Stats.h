// The statistics database: one table of records per kind, read from the comma-separated
// statistics tables at game start-up and again at every level start, freed at every level
// shut-down (statsShutDown). Objects keep pointers to their records, which never move while the
// tables live. The vocabularies of the word columns are in StatNames.h; the weapon record is in
// WeaponStats.h.
#pragma once

#include <cstdint>

#include "objects/StatNames.h"

class CAnim;
class CEnvObject;
class CTexturePage;

constexpr int kStatNameSize = 35;      // 34 characters and the end mark
constexpr int kStatLongNameSize = 36;  // 35 characters and the end mark
constexpr int kStatItemSlots = 25;
constexpr int kStatCrewSeats = 8;
constexpr int kExperienceValues = 17;

// The head of every record that names a kind of object the world can hold.
struct StatHead {
    int32_t type = 0;             // StatType
    char* name = nullptr;         // the record's own copy; its key
    char modelName[kStatNameSize] = {};
    char altModelName[kStatNameSize] = {};  // destroyed or second form; a UNIFORM item's uniform name
    CEnvObject* model = nullptr;  // resolved at the level start
    CEnvObject* altModel = nullptr;
};

struct UniformStat {
    char UniformTypeName[kStatNameSize] = {};  // upper case
    char MeshName[kStatNameSize] = {};
    char TextureName[kStatNameSize] = {};
    int32_t uniformClass = 0;                  // the file's number plus 1
    char HatName[kStatLongNameSize] = {};      // empty for none
};

struct FaceStat {
    char faceName[kStatNameSize] = {};  // prefix of the uniform texture names
    char bodyName[kStatNameSize] = {};  // prefix of the uniform mesh names
};

struct WeaponStat;

// The part an item's record and a weapon's record share, so that inventory code reads the time
// and the rounds of either kind through the same members.
struct InventoryStat : StatHead {
    uint32_t nameHash = 0;        // CalcHashNoCase of the name: the key of its display text
    int16_t interfaceImage = -1;  // -1 none
    uint8_t itemFlag = 0;         // a weapon's column 8 value
    union {
        float useTime = 0.0f;     // milliseconds
        float fireInterval;       // milliseconds between two shots
    };
    float itemValue = 0.0f;       // items only
    uint8_t damage = 0;           // the effect amount; healing for MEDI KIT and FOOD
    uint8_t carryPose[2] = {};    // items only
    union {
        uint8_t roundsPerPack = 0;  // given by one pick-up
        uint8_t roundsPerMagazine;  // 255: unlimited
    };
    uint32_t holdNodeHash = 0;    // GetNameHash of the upper-cased node name
};

struct ItemStat : InventoryStat {
    const WeaponStat* ammoForWeapon = nullptr;
};

struct PropulsionStat {
    char name[kStatLongNameSize] = {};
    int32_t kind = 0;  // propulsion kind
    char soundBank[kStatLongNameSize] = {};
};

// Named by the file's columns where the record gives a value no name; note that the record keeps
// columns 5 and 6 in swapped order.
struct BaseHumanStat {
    char name[kStatLongNameSize] = {};
    uint16_t maxLife = 0;
    int16_t column3 = 0;
    int16_t column4 = 0;
    int16_t column6 = 0;
    int16_t column5 = 0;
    uint16_t viewAngle = 0;           // degrees
    float sightRange = 0.0f;          // world units
    int16_t column9 = 0;
    float column10 = 0.0f;
    float column11 = 0.0f;
    float column12 = 0.0f;
    float column13 = 0.0f;
    uint16_t verticalViewAngle = 0;   // degrees
    float hearing = 0.0f;             // percent
    uint16_t column16 = 0;
    float aimError = 0.0f;
    int32_t aimErrorTime = 0;         // milliseconds
    int32_t notTargetable = 0;
    float stamina = 0.0f;
    float strength = 0.0f;
    float recovery = 0.0f;
};

// The record keeps columns 28 and 29 in swapped order.
struct BaseVehicleStat {
    char name[kStatLongNameSize] = {};
    uint16_t maxLife = 0;
    uint16_t frontArmour = 0;
    uint16_t sideArmour = 0;
    uint16_t rearArmour = 0;
    uint16_t yawArc0 = 0;
    float sightRange = 0.0f;
    uint16_t yawArc1 = 0;
    float column9 = 0.0f;
    uint8_t column10 = 0;
    int16_t column11 = 0;
    uint8_t crewSize = 0;  // at most 8
    const PropulsionStat* propulsion = nullptr;
    float column14 = 0.0f;
    float maxSpeed = 0.0f;
    float column16 = 0.0f;
    int16_t pitchLimits0[2] = {};
    int16_t pitchLimits1[2] = {};
    float cameraOffset[3] = {};
    float cameraTarget[3] = {};
    float column27 = 0.0f;
    float column29 = 0.0f;
    float column28 = 0.0f;
    float column30 = 0.0f;
};

struct NameEntry {
    char text[kStatLongNameSize] = {};
    uint32_t hash = 0;  // GetNameHash of the text
};

struct HumanStat : StatHead {
    const NameEntry* firstName = nullptr;
    const NameEntry* surname = nullptr;
    const BaseHumanStat* baseStat = nullptr;
    int32_t characterType = 0;
    int16_t killValue = 0;
    int32_t experienceLevel = 0;
    int16_t portraitImage = -1;
    int32_t skills = 0;                    // skill bits
    uint8_t skillLevels[kSkillLevelSlots] = {};
    uint8_t itemSlots = 0;                 // how many of startItems may be filled
    const InventoryStat* startItems[kStatItemSlots] = {};  // an ItemStat or a WeaponStat
    int32_t startItemCounts[kStatItemSlots] = {};
    char soundBank[kStatLongNameSize] = {};
    int32_t face = 0;                      // index into the face table
    int32_t unitAIType = -1;               // row of UnitAITypes
    float speed = 0.0f;                    // percent
};

struct AnimalStat : StatHead {
    int16_t killValue = 0;
    int32_t experienceLevel = 0;
    int16_t portraitImage = -1;
    int16_t maxLife = 0;
    int16_t column5 = 0;
    int16_t column6 = 0;
    int16_t column8 = 0;
    int16_t column7 = 0;
    int16_t viewAngle = 0;
    float sightRange = 0.0f;
    int16_t verticalViewAngle = 0;
    float hearing = 0.0f;      // the factor itself
    float conspicuity = 0.0f;  // the factor itself
    float column12 = 0.0f;
    float column13 = 0.0f;
    float column14 = 0.0f;
    float column22 = 0.0f;
    int16_t column23 = 0;
    int32_t notTargetable = 0;
    char soundBank[kStatLongNameSize] = {};
};

struct VehicleStat : StatHead {
    const BaseVehicleStat* baseStat = nullptr;
    int16_t interfaceImage = -1;
    int16_t killValue = 0;
    float soundRange = 0.0f;
    uint8_t weaponSlots = 0;  // how many of weapons may be filled
    const WeaponStat* weapons[kStatItemSlots] = {};
    int32_t weaponCounts[kStatItemSlots] = {};
    uint32_t seatNodeHashes[kStatCrewSeats] = {};
    uint32_t exitNodeHashes[kStatCrewSeats] = {};
    int32_t column25 = 0;  // the file's number minus 1
    int32_t column26 = 0;
};

struct ObjectStat {
    char name[kStatLongNameSize] = {};
    uint16_t life = 0;
    int16_t column3 = 0;
    float blastRadius = 0.0f;  // none when 0
    uint16_t blastDamage = 0;
};

struct StructureStat : StatHead {
    const ObjectStat* objectStat = nullptr;
    int16_t column5 = 0;
};

struct FeatureStat : StatHead {
    const ObjectStat* objectStat = nullptr;
    int16_t killValue = 0;
    int32_t featureType = 0;
    uint8_t column7 = 0;
};

struct DoorStat : StatHead {
    float OpenOffset[3] = {};
    float OpenRotationDelta[3] = {};  // degrees
    int32_t InitialDoorFlags = 0;
    int32_t OpenTime = 0;             // milliseconds
    float pivotOffset[3] = {};
    char soundBank[kStatLongNameSize] = {};  // with ".sbk"; empty for none
    int32_t column16 = 0;
};

struct TargetStat : StatHead {
    float moveOffset[3] = {};
    float turnOffset[3] = {};  // degrees
    int32_t column10 = 0;
    int32_t moveTime = 0;      // milliseconds
    float vectorC[3] = {};
};

// One table: its records in file order and how many were stored.
template <class Record>
struct StatTable {
    Record* records = nullptr;  // allocated once by its loader; null while not loaded
    int32_t count = 0;
    const Record* begin() const { return records; }
    const Record* end() const { return records + count; }
};

extern StatTable<UniformStat> g_uniformStats;
extern StatTable<FaceStat> g_faceStats;
extern StatTable<WeaponStat> g_weaponStats;
extern StatTable<ItemStat> g_itemStats;
extern StatTable<PropulsionStat> g_propulsionStats;
extern StatTable<BaseHumanStat> g_baseHumanStats;
extern StatTable<BaseVehicleStat> g_baseVehicleStats;
extern StatTable<NameEntry> g_firstNames;
extern StatTable<NameEntry> g_surnames;
extern StatTable<int16_t> g_interfaceIDs;
extern StatTable<HumanStat> g_humanStats;
extern StatTable<AnimalStat> g_animalStats;
extern StatTable<VehicleStat> g_vehicleStats;
extern StatTable<ObjectStat> g_objectStats;
extern StatTable<StructureStat> g_structureStats;
extern StatTable<FeatureStat> g_featureStats;
extern StatTable<DoorStat> g_doorStats;
extern StatTable<TargetStat> g_targetStats;
// Per experience level: [0] the threshold, [1] to [16] the multipliers of modifier kinds 1 to 16.
extern float g_experienceTable[kExperienceLevelCount][kExperienceValues];

// The loaders: each takes one table's whole text (length bytes; it need not end in a 0) and
// gives 1 when it was taken in, 0 when the table fails the load. A row that stops before its last
// column is reported with the file and line and not stored.
int loadUniformStats(const char* text, uint32_t length);
int loadFaceStats(const char* text, uint32_t length);
int loadInventoryStats(const char* text, uint32_t length);
int loadPropulsionStats(const char* text, uint32_t length);
int loadBaseHumanStats(const char* text, uint32_t length);
int loadBaseVehicleStats(const char* text, uint32_t length);
int loadFirstNames(const char* text, uint32_t length);
int loadSurnames(const char* text, uint32_t length);
int loadInterfaceIDs(const char* text, uint32_t length);
int loadHumanStats(const char* text, uint32_t length);
int loadAnimalStats(const char* text, uint32_t length);
int loadVehicleStats(const char* text, uint32_t length);
int loadObjectStats(const char* text, uint32_t length);
int loadStructureStats(const char* text, uint32_t length);
int loadFeatureStats(const char* text, uint32_t length);
int loadDoorStats(const char* text, uint32_t length);
int loadTargetStats(const char* text, uint32_t length);
// humans 1: "UnitWpns.txt" into the humans' start items; 0: "VehWpns.txt" into the vehicles' weapons.
int loadUnitItems(const char* text, uint32_t length, int32_t humans);
int loadHumanSkills(const char* text, uint32_t length);
int loadExperienceModifiers(const char* text, uint32_t length);

// One loader by its name (as the game data table list names them), with the list's argument;
// an unknown name is reported and fails.
int RunStatReader(const char* reader, const char* text, uint32_t length, int32_t argument);
// The row format of each table's loader, by file name (the switch table's is the world's);
// null for a file no loader here reads.
const char* StatRowFormat(const char* fileName);

// Frees every table and name copy and forgets the remembered weapons. 0 when nothing was loaded
// (no base human table), else 1.
int statsShutDown();
// The same under the name the shell's level shut-down calls.
int FreeStatTables();

// The record of a stat type whose name equals the text exactly (the first of two), or null: type 1
// humans, 2 vehicles, 3 structures, 4 features, 5 weapons, 15 doors, 19 the world's switch kinds
// (a SwitchStats), 21 targets, 23 animals; 13 and 28 nothing; every other type from 6 to 31 the
// item table, whatever the item's own type; anything else nothing.
const void* getStatByName(const char* name, int32_t type);
// Look-ups by table: the first record whose name equals the text exactly, or null.
const HumanStat* FindHumanStat(const char* name);
const VehicleStat* FindVehicleStat(const char* name);
const StructureStat* FindStructureStat(const char* name);
const FeatureStat* FindFeatureStat(const char* name);
const WeaponStat* FindWeaponStat(const char* name);
const ItemStat* FindItemStat(const char* name, int32_t* index = nullptr);
const DoorStat* FindDoorStat(const char* name);
const TargetStat* FindTargetStat(const char* name);
const AnimalStat* FindAnimalStat(const char* name);
const ObjectStat* FindObjectStat(const char* name);
const BaseHumanStat* FindBaseHumanStat(const char* name);
const BaseVehicleStat* FindBaseVehicleStat(const char* name);
const PropulsionStat* FindPropulsionStat(const char* name);
const UniformStat* FindUniformStat(const char* name);
// The first face of that name and its index (-1 when none).
const FaceStat* FindFaceStat(const char* name, int32_t* index = nullptr);

// The model resolution: each record's model and second model that are named and not yet found
// (a UNIFORM item's second name is a uniform, never a model), through the environment's loaded
// objects, else loaded; a failure is reported ("Unable to find model %s") and tried again at the
// next pass. ResolveStatModels does one record; LoadStatModels every record of every table, with
// the weapons' assets.
void ResolveStatModels(StatHead* stat);
void LoadStatModels();

// Where records find their models, textures and animations: the environment (its loaded objects,
// else loaded), the world texture manager and the animation manager, unless a tool or test
// installs its own. Null puts back the game's own.
struct StatAssetSource {
    CEnvObject* (*findModel)(const char* name) = nullptr;
    CTexturePage* (*addTexture)(const char* name) = nullptr;
    CAnim* (*addAnimation)(const char* name) = nullptr;
};
void SetStatAssetSource(const StatAssetSource* source);
const StatAssetSource& StatAssets();
