// The vocabularies of the statistics tables: the words their columns use and the numbers the
// records store for them. The numbers are compared throughout the game, so they are data.
//
// Every converter compares the whole word exactly, case included, and trims nothing; an unlisted
// word gives the table's unlisted value (some also report it). Only the unit AI type names and
// the special carried items ignore case.
#pragma once

#include <cstdint>

// Stat types: the kind of a statistics record.
enum StatType : int32_t {
    STAT_HUMAN = 1,
    STAT_MACHINE = 2,
    STAT_BUILDING = 3,
    STAT_FEATURE = 4,
    STAT_WEAPON = 5,
    STAT_UNIFORM = 6,
    STAT_PHRASE_BOOK = 7,
    STAT_MEDI_KIT = 8,
    STAT_C4_DETONATOR = 9,
    STAT_RADIO = 10,
    STAT_BODY_ARMOUR = 11,
    STAT_HEAD_ARMOUR = 12,
    STAT_AMMO = 14,
    STAT_DOOR = 15,
    STAT_BINOCULARS = 16,
    STAT_NIGHT_VISION_GOGGLES = 17,
    STAT_LASER_DESIGNATOR = 18,
    STAT_SWITCH = 19,  // the world's switch kinds; no word
    STAT_KEY = 20,
    STAT_TARGET = 21,
    STAT_MISCELLANEOUS = 22,
    STAT_ANIMAL = 23,
    STAT_BRIBE = 24,
    STAT_LIGHT = 25,
    STAT_ID_PAPERS = 26,
    STAT_LOCKPICK = 27,
    STAT_BIGOBJECT = 29,
    STAT_FOOD = 30,
    STAT_BIGPARCEL = 31,
    STAT_UNLISTED = 32,
};

enum WeaponClass : int32_t {
    WEAPON_ASSAULT_RIFLE = 0,
    WEAPON_SUB_MACHINE_GUN = 1,
    WEAPON_SNIPER_RIFLE = 2,
    WEAPON_PISTOL = 3,
    WEAPON_MACHINE_GUN = 4,
    WEAPON_ANTI_TANK = 5,
    WEAPON_C4_CHARGE = 6,
    WEAPON_GRENADE = 7,
    WEAPON_GRENADE_LAUNCHER = 8,
    WEAPON_COMBAT_KNIFE = 9,
    WEAPON_SHOTGUN = 10,
    WEAPON_SMOKE_GRENADE = 11,
    WEAPON_GRENADE_LAUNCH_RIFLE = 12,
    WEAPON_FLASH_GRENADE = 13,
    WEAPON_FIST = 14,
    WEAPON_THROWN_PROJECTILE = 15,
    WEAPON_UNLISTED = 16,
};

constexpr int32_t kMovementModelUnlisted = 6;
constexpr int32_t kFireOnMoveUnlisted = -1;  // not a number the records keep: the loader fails
constexpr int32_t kPropulsionUnlisted = 18;
constexpr int32_t kFeatureTypeUnlisted = 15;
constexpr int32_t kExperienceLevelCount = 15;  // the unlisted value, and the experience table's rows
constexpr int32_t kSkillUnlisted = 0;
constexpr int32_t kCharacterTypeUnlisted = 4;
constexpr int32_t kSkillLevelSlots = 4;

int32_t getStatTypeFromName(const char* word);
int32_t getWeaponClassFromName(const char* word);
// Reports an unlisted word ("Invalid movement model - ").
int32_t getMovementModelFromName(const char* word);
// "NO" 0, "PARTIAL" 1, "YES" 2, else kFireOnMoveUnlisted.
int32_t getFireOnMoveFromName(const char* word);
int32_t getPropulsionTypeFromName(const char* word);
// Reports an unlisted word ("Unknown Feature Type").
int32_t getFeatureTypeFromName(const char* word);
int32_t getExperienceLevelFromName(const char* word);
// The skill's bit: 1, 2, 4 or 8; 0 when unlisted.
int32_t getSkillFromName(const char* word);
// The level slot of a skill bit (0 to 3); -1 for anything that is not one skill bit.
int32_t getSkillLevelSlot(int32_t skill);
// Reports an unlisted word ("Unknown Character Type").
int32_t getCharacterTypeFromName(const char* word);
// The interface picture's number; -1 (reported) when unlisted.
int16_t getInterfaceIDFromName(const char* word);
// The row of UnitAITypes whose name equals the word without regard to case, or -1.
int32_t getUnitAITypeFromName(const char* word);
// The carry pose of an item by its name (the special carried items, case ignored), else 0.
uint8_t getCarryPoseFromName(const char* name);

// One row of a vocabulary, for tools and reports.
struct StatWord {
    int32_t number;
    const char* word;
};
// The vocabularies by kind ("stattypes", "weaponclasses", "movementmodels", "fireonmove",
// "propulsion", "featuretypes", "experience", "skills", "charactertypes", "interfaceids",
// "carriedItems"); the rows end with a null word. Null for an unknown kind.
const StatWord* GetStatVocabulary(const char* kind);
// The kinds GetStatVocabulary knows, ended by null.
extern const char* const kStatVocabularyKinds[];
// The word of a number in a vocabulary; null when it has none.
const char* StatWordOf(const StatWord* vocabulary, int32_t number);

// The AI director's unit types: a name and its behaviours as (behaviour type, priority) pairs,
// ended by the behaviour type kUnitAIBehaviourEnd; a priority of -1 is the behaviour's own.
constexpr int32_t kUnitAITypeCount = 13;
constexpr int32_t kUnitAIBehaviourEnd = 35;
constexpr int32_t kUnitAIMaxBehaviours = 32;
struct UnitAIBehaviour {
    int32_t type;
    int32_t priority;
};
struct UnitAIType {
    const char* name;
    UnitAIBehaviour behaviours[kUnitAIMaxBehaviours + 1];
};
extern const UnitAIType UnitAITypes[kUnitAITypeCount];
