/*
 * Translates between the words used in the statistics data and the numbers the program works with.
 * Each vocabulary is a table ended by a null word, searched from the top: Exact serves most of the
 * getters, while unit AI types and carried items are compared without regard to case.
 * GetStatVocabulary finds a table by its kind name, and StatWordOf goes back from number to word.
 * A word that is not found gives a fallback value chosen by the getter, so callers must know which
 * one theirs uses.
 */
#include "objects/StatNames.h"

#include <cstring>

#include "Core/DebugMessage.h"

namespace {

// The numbers skip 13, 19 and 28, so a row's position is not its number and the table has to be
// searched, not indexed. The closing row's 0 is never matched, because the loops stop on the null
// word before they look at the number.
const StatWord kStatTypes[] = {
    {1, "HUMAN"},          {2, "MACHINE"},
    {3, "BUILDING"},       {4, "FEATURE"},
    {5, "WEAPON"},         {6, "UNIFORM"},
    {7, "PHRASE BOOK"},    {8, "MEDI KIT"},
    {9, "C4 DETONATOR"},   {10, "RADIO"},
    {11, "BODY ARMOUR"},   {12, "HEAD ARMOUR"},
    {14, "AMMO"},          {15, "DOOR"},
    {16, "BINOCULARS"},    {17, "NIGHT VISION GOGGLES"},
    {18, "LASER DESIGNATOR"}, {20, "KEY"},
    {21, "TARGET"},        {22, "MISCELLANEOUS"},
    {23, "ANIMAL"},        {24, "BRIBE"},
    {25, "LIGHT"},         {26, "ID PAPERS"},
    {27, "LOCKPICK"},      {29, "BIGOBJECT"},
    {30, "FOOD"},          {31, "BIGPARCEL"},
    {0, nullptr},
};

// The numbers also index kStanceByClass in objects/StanceAnims.cpp, so a class added or renumbered
// here needs its stance there. 0 is a real class, which is why the null word and not the number
// marks the end.
const StatWord kWeaponClasses[] = {
    {0, "ASSAULT RIFLE"}, {1, "SUB-MACHINE GUN"}, {2, "SNIPER RIFLE"},     {3, "PISTOL"},
    {4, "MACHINE GUN"},   {5, "ANTI TANK"},       {6, "C4 CHARGE"},        {7, "GRENADE"},
    {8, "GRENADE LAUNCHER"}, {9, "COMBAT KNIFE"}, {10, "SHOTGUN"},         {11, "SMOKE GRENADE"},
    {12, "GRENADE LAUNCH/RIFLE"}, {13, "FLASH GRENADE"}, {14, "FIST"},     {15, "THROWN PROJECTILE"},
    {0, nullptr},
};

// Hyphens count in the comparison: "HOMING-DIRECT" gives 2, while "HOMING DIRECT" is unlisted.
const StatWord kMovementModels[] = {
    {0, "DIRECT"}, {1, "INDIRECT"}, {2, "HOMING-DIRECT"}, {3, "HOMING-INDIRECT"}, {4, "ERRATIC-DIRECT"}, {5, "SWEEP"},
    {0, nullptr},
};

const StatWord kFireOnMove[] = {{0, "NO"}, {1, "PARTIAL"}, {2, "YES"}, {0, nullptr}};

// Capitals count here as well: "Wheels" gives 0 but "wheels" is unlisted.
const StatWord kPropulsionKinds[] = {
    {0, "Wheels"},     {1, "Tracks"},  {2, "Infantry"}, {3, "Amphibious"},     {4, "Ski"},      {5, "Airplane"},
    {6, "Halftracks"}, {7, "Goat"},    {8, "Chinook"},  {9, "Apache"},         {10, "None"},    {11, "Bike"},
    {12, "Train"},     {13, "Truck"},  {14, "DrivablePlane"}, {15, "Trolly"},  {16, "Searchlight"}, {17, "AAGun"},
    {0, nullptr},
};

const StatWord kFeatureTypes[] = {
    {0, "FURNITURE"},       {1, "WALL"},           {2, "FENCE"},          {3, "LIGHT"},
    {4, "BARBED WIRE"},     {5, "COMBUSTIBLE"},    {6, "TREE"},           {7, "CRATE"},
    {8, "BIRD"},            {9, "CRITTER_RABBIT"}, {10, "CRITTER_CHICKEN"}, {11, "CRITTER_GOAT"},
    {12, "CRITTER_SHEEP"},  {13, "CRITTER_HORSE"}, {14, "CRITTER_RAT"},
    {0, nullptr},
};

const StatWord kExperienceLevels[] = {
    {0, "Rookie"},  {1, "Green"},       {2, "Trained"},    {3, "Regular"},     {4, "Veteran"},
    {5, "Expert"},  {6, "Professional"}, {7, "Guard"},      {8, "Crack"},       {9, "Elite"},
    {10, "Specialist"}, {11, "Skill One"}, {12, "Skill Two"}, {13, "Skill Three"}, {14, "Skill Four"},
    {0, nullptr},
};

// Each number is a single bit, so several skills can share one word. A new skill needs an unused
// power of two, and getSkillLevelSlot must be able to reach it.
const StatWord kSkills[] = {{1, "LOCKPICK"}, {2, "PICKPOCKET"}, {4, "REPAIR"}, {8, "GERMANSPEAKING"}, {0, nullptr}};

const StatWord kCharacterTypes[] = {{0, "SOLDIER"}, {1, "GOAT HERDER"}, {2, "CIVILIAN"}, {3, "EMIR"}, {0, nullptr}};

// Several words share a number, 17 above all. Word to number is still unambiguous, but StatWordOf
// answers with the first row that holds the number, so moving rows can change which word comes
// back.
const StatWord kInterfaceIDs[] = {
    {16, "IMAGE_PHOTO01_VARNEK"},
    {17, "IMAGE_PHOTO02_BRODWYN"},
    {18, "IMAGE_PHOTO03_KESSARY"},
    {19, "IMAGE_PHOTO04_TALLOWIN"},
    {17, "IMAGE_PHOTO05_PELLAM"},
    {17, "IMAGE_INV_BINO"},
    {31, "IMAGE_INV_EMPTY"},
    {47, "IMAGE_INV_IDCARD"},
    {71, "IMAGE_INV_INKPAPER"},
    {50, "IMAGE_INV_KEYS"},
    {51, "IMAGE_INV_KEYTRUCK"},
    {17, "IMAGE_INV_KIT"},
    {17, "IMAGE_INV_PHOTO"},
    {87, "IMAGE_INV_STAMP"},
    {43, "IMAGE_INV_GERMANUNIFORM"},
    {75, "IMAGE_INV_POWCLOTHES"},
    {55, "IMAGE_INV_LUGER_PARABELLUM_P08"},
    {59, "IMAGE_INV_MAUSERKARABINER98K"},
    {62, "IMAGE_INV_MG42"},
    {67, "IMAGE_INV_PANZERFAUST30"},
    {89, "IMAGE_INV_STEN_MKII"},
    {16, "IMAGE_INV_ARMINIUS_MODEL_10"},
    {99, "IMAGE_INV_WEBLEY_MK5_REVOLVER"},
    {58, "IMAGE_INV_MAS_M1E_1936"},
    {35, "IMAGE_INV_FIRSTAIDKIT"},
    {104, "IMAGE_INV_WORKMANS_UNIFORM"},
    {29, "IMAGE_INV_DOSSIER"},
    {33, "IMAGE_INV_EXPLOSIVES"},
    {49, "IMAGE_INV_KEY"},
    {54, "IMAGE_INV_LOCKPICK"},
    {23, "IMAGE_INV_CHOCOLATE"},
    {52, "IMAGE_INV_LIGHTER"},
    {27, "IMAGE_INV_CODEBOOK"},
    {100, "IMAGE_INV_WELRODMK1"},
    {17, "IMAGE_INV_AMMOWELRODMK1"},
    {17, "IMAGE_INV_SYRINGE"},
    {17, "IMAGE_INV_DOCTORSUNIFORM"},
    {107, "IMAGE_INV_WRENCH"},
    {24, "IMAGE_INV_CITYPASS"},
    {74, "IMAGE_INV_POCKETKNIFE"},
    {40, "IMAGE_INV_GATEPASS"},
    {17, "IMAGE_INV_BROKENCROWBAR"},
    {17, "IMAGE_INV_CROWBAR"},
    {105, "IMAGE_INV_WORKPASS"},
    {97, "IMAGE_INV_UNSTAMPEDWORKPASS"},
    {76, "IMAGE_INV_REDCROSSPARCELS"},
    {84, "IMAGE_INV_SPECIALPARCEL"},
    {17, "IMAGE_INV_MICROPHONE"},
    {25, "IMAGE_INV_CIVILIANCLOTHES"},
    {17, "IMAGE_INV_LIBERATORPISTOL"},
    {53, "IMAGE_INV_LIST"},
    {41, "IMAGE_INV_GERMANHANDGRENADE"},
    {102, "IMAGE_INV_WIRECUTTERS"},
    {82, "IMAGE_INV_SKETCHPADPENCIL"},
    {94, "IMAGE_INV_TRAINTICKETS"},
    {95, "IMAGE_INV_TRAINTICKETSSTAMPED"},
    {17, "IMAGE_INV_PRIESTSUNIFORM"},
    {60, "IMAGE_INV_MEAT"},
    {36, "IMAGE_INV_FOODPARCEL"},
    {86, "IMAGE_INV_SSSOLDIERUNIFORM"},
    {17, "IMAGE_INV_OFFICEFILES"},
    {85, "IMAGE_INV_SPECIALPASS"},
    {88, "IMAGE_INV_STARTERHANDLE"},
    {38, "IMAGE_INV_FUELNOZZLE"},
    {44, "IMAGE_INV_GROUNDCREWUNIFORM"},
    {17, "IMAGE_INV_TORCH"},
    {17, "IMAGE_INV_MANUSCRIPT"},
    {17, "IMAGE_INV_PATIENTUNIFORM"},
    {17, "IMAGE_INV_UNUSED"},
    {17, "IMAGE_INV_TRANSMITTER"},
    {79, "IMAGE_INV_ROPE"},
    {93, "IMAGE_INV_TIMETABLE"},
    {103, "IMAGE_INV_WOOD"},
    {66, "IMAGE_INV_ORIGINALPASS"},
    {37, "IMAGE_INV_FORGEDPASS"},
    {80, "IMAGE_INV_SHOVEL"},
    {57, "IMAGE_INV_MAPDEPOT"},
    {61, "IMAGE_INV_MEATHOOK"},
    {39, "IMAGE_INV_FULLJERRYCAN"},
    {32, "IMAGE_INV_EMPTYJERRYCAN"},
    {56, "IMAGE_INV_MAP"},
    {46, "IMAGE_INV_HACKSAWBLADE"},
    {98, "IMAGE_INV_VALVEHANDLE"},
    {68, "IMAGE_INV_PANZERFAUST_BOX"},
    {101, "IMAGE_INV_WIRECOIL"},
    {18, "IMAGE_INV_BLUE_SUIT"},
    {73, "IMAGE_INV_PISTOLAMMO"},
    {77, "IMAGE_INV_RIFLE_AMMO"},
    {28, "IMAGE_INV_DETONATOR"},
    {22, "IMAGE_INV_CHANGE"},
    {83, "IMAGE_INV_SMG_AMMO"},
    {17, "IMAGE_INV_GEN_TRUCK"},
    {17, "IMAGE_INV_GEN_BIKE"},
    {17, "IMAGE_INV_GEN_CAR"},
    {92, "IMAGE_INV_STRANGLE"},
    {96, "IMAGE_INV_TROWEL"},
    {69, "IMAGE_INV_PAPERS"},
    {17, "IMAGE_INV_GERMAN_AA_GUN"},
    {17, "IMAGE_INV_MG42_NEST"},
    {17, "IMAGE_INV_PLANE"},
    {17, "IMAGE_INV_BOMBER_GUN_EMPLACEMENT"},
    {30, "IMAGE_INV_DRIVE_HANNOMAG"},
    {45, "IMAGE_INV_GUN_HANNOMAG"},
    {34, "IMAGE_INV_FIRE_EXTINGUISHER"},
    {70, "IMAGE_INV_PARACHUTE"},
    {21, "IMAGE_INV_CAMERA"},
    {64, "IMAGE_INV_MILKBOTTLE"},
    {65, "IMAGE_INV_MP40"},
    {17, "IMAGE_INV_TROLLEY"},
    {42, "IMAGE_INV_GERMANMONEY"},
    {90, "IMAGE_INV_STENGUN"},
    {0, nullptr},
};

// The number is the carry pose, shared by items held alike: "spanner" and "Wrench" both give 10.
// Names are compared whole, so "petrol_can_full" needs a row of its own beside "petrol_can".
const StatWord kCarriedItems[] = {
    {10, "Meat_Hook"}, {10, "spanner"}, {10, "Wrench"},  {10, "Wrench_legal"}, {11, "petrol_can"},
    {11, "petrol_can_full"}, {9, "valve_handle"}, {9, "trowel"}, {15, "Steel"}, {16, "Starter_Handle"},
    {0, nullptr},
};

// Repeats the names and row order of UnitAITypes for GetStatVocabulary. getUnitAITypeFromName does
// not read it, so a type added to one table must be added to the other at the same place.
const StatWord kUnitAITypeNames[] = {
    {0, "Guard"},  {1, "Officer"}, {2, "Chase Guard"}, {3, "Watchtower Guard"}, {4, "Ferret"},
    {5, "Soldier"}, {6, "Civilian Bystander"}, {7, "Civilian Dialogue"}, {8, "Civilian Nazi"}, {9, "Dog"},
    {10, "Suspicious Officer"}, {11, "Pellam"}, {12, "Biker"},
    {0, nullptr},
};

// Folds only A to Z, independent of the locale; other bytes must be equal. The difference test
// comes before the end test, so words of unequal length stop at the shorter one's zero: "Dog"
// against "dogs" fails at the fourth character.
bool SameIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// The number of the word that equals the text byte for byte; unlisted when none does.
int32_t Exact(const StatWord* table, const char* word, int32_t unlisted)
{
    // A null word counts as unlisted, which lets the getters pass their argument on without a test
    // of their own.
    if (!word) return unlisted;
    for (; table->word; ++table) {
        if (std::strcmp(table->word, word) == 0) return table->number;
    }
    return unlisted;
}

// Behaviour lists: a priority other than the behaviour's own is written as {type, priority}.
#define B(type) {type, -1}
// Rows differ in length, so this entry marks where a list stops; a behaviour written after it
// would lie past the mark.
#define END {kUnitAIBehaviourEnd, -1}

}  // namespace

// A row's position is the type's number, since getUnitAITypeFromName returns the row index: Guard
// is 0, Biker 12. Inserting a row in the middle renumbers the types after it. In the Ferret row
// {7, 29} gives behaviour 7 priority 29, where B(7) would leave it its own.
const UnitAIType UnitAITypes[kUnitAITypeCount] = {
    {"Guard", {B(0), B(5), B(3), B(4), B(7), B(9), B(23), B(11), B(16), B(14), B(17), B(28), B(20), B(21), B(22), B(18),
               B(30), B(31), END}},
    {"Officer", {B(0), B(5), B(3), B(4), B(7), B(9), B(11), B(16), B(14), B(17), B(28), B(20), B(21), B(22), B(24),
                 B(30), B(31), END}},
    {"Chase Guard", {B(0), B(5), B(3), B(4), B(7), B(9), B(23), B(16), B(14), B(17), B(28), B(20), B(21), B(22),
                     B(18), B(30), B(31), B(12), END}},
    {"Watchtower Guard", {B(1), B(10), B(5), B(16), B(17), B(28), B(20), B(21), B(19), B(22), B(31), END}},
    {"Ferret", {B(0), B(5), B(3), B(4), {7, 29}, {8, 30}, B(9), B(14), B(15), B(11), B(16), B(17), B(23), B(20),
                B(21), B(22), B(19), B(18), B(27), B(30), B(31), END}},
    {"Soldier", {B(0), B(5), B(3), B(4), B(7), B(9), B(12), B(16), B(14), B(17), B(31), B(32), END}},
    {"Civilian Bystander", {B(0), B(5), B(2), B(17), END}},
    {"Civilian Dialogue", {B(0), B(5), B(17), END}},
    {"Civilian Nazi", {B(0), B(5), B(7), B(16), B(17), B(20), B(21), END}},
    {"Dog", {B(0), B(5), B(7), B(9), B(34), END}},
    {"Suspicious Officer", {B(0), B(5), B(3), B(4), B(7), B(9), B(11), B(16), B(14), B(17), B(28), B(20), B(21),
                            B(22), B(25), B(30), B(31), END}},
    {"Pellam", {B(1), B(5), B(17), B(2), B(6), END}},
    {"Biker", {B(0), B(5), B(3), B(4), B(7), B(16), B(20), B(21), B(29), B(31), B(33), END}},
};

#undef B
#undef END

// Runs parallel to the tables array in GetStatVocabulary: the position of a name here picks the
// table there. Add or move entries in both together, and keep the closing null, which ends the
// search.
const char* const kStatVocabularyKinds[] = {
    "stattypes", "weaponclasses", "movementmodels", "fireonmove", "propulsion", "featuretypes", "experience",
    "skills", "charactertypes", "interfaceids", "unitaitypes", "carried", nullptr,
};

const StatWord* GetStatVocabulary(const char* kind)
{
    static const StatWord* const tables[] = {
        kStatTypes, kWeaponClasses, kMovementModels, kFireOnMove, kPropulsionKinds, kFeatureTypes, kExperienceLevels,
        kSkills, kCharacterTypes, kInterfaceIDs, kUnitAITypeNames, kCarriedItems,
    };
    // A null or unknown kind gives null, which StatWordOf accepts, so the two calls can be chained
    // without a test between them.
    if (!kind) return nullptr;
    for (size_t i = 0; kStatVocabularyKinds[i]; ++i) {
        if (std::strcmp(kStatVocabularyKinds[i], kind) == 0) return tables[i];
    }
    return nullptr;
}

// The first row with the number wins: 10 in the carried items gives "Meat_Hook", though three more
// rows hold 10. Null means that no row has the number.
const char* StatWordOf(const StatWord* vocabulary, int32_t number)
{
    if (!vocabulary) return nullptr;
    for (; vocabulary->word; ++vocabulary) {
        if (vocabulary->number == number) return vocabulary->word;
    }
    return nullptr;
}

int32_t getStatTypeFromName(const char* word) { return Exact(kStatTypes, word, STAT_UNLISTED); }

int32_t getWeaponClassFromName(const char* word) { return Exact(kWeaponClasses, word, WEAPON_UNLISTED); }

int32_t getMovementModelFromName(const char* word)
{
    const int32_t model = Exact(kMovementModels, word, kMovementModelUnlisted);
    // A null word is replaced by an empty string because formatting null with %s is undefined. The
    // unlisted value is still returned after the message, so the caller has to handle it.
    if (model == kMovementModelUnlisted) DebugMessage("Invalid movement model - %s", word ? word : "");
    return model;
}

int32_t getFireOnMoveFromName(const char* word) { return Exact(kFireOnMove, word, kFireOnMoveUnlisted); }

int32_t getPropulsionTypeFromName(const char* word) { return Exact(kPropulsionKinds, word, kPropulsionUnlisted); }

int32_t getFeatureTypeFromName(const char* word)
{
    const int32_t type = Exact(kFeatureTypes, word, kFeatureTypeUnlisted);
    if (type == kFeatureTypeUnlisted) DebugMessage("Unknown Feature Type");
    return type;
}

// An unlisted word answers kExperienceLevelCount and not a negative number, so a test for below
// zero does not catch it.
int32_t getExperienceLevelFromName(const char* word) { return Exact(kExperienceLevels, word, kExperienceLevelCount); }

int32_t getSkillFromName(const char* word) { return Exact(kSkills, word, kSkillUnlisted); }

// Turns a skill's bit into its position: 1 is 1 << 0, so slot 0, and 2 gives slot 1. Zero or a
// combination such as 3 equals no single bit and gives -1.
int32_t getSkillLevelSlot(int32_t skill)
{
    for (int32_t slot = 0; slot < kSkillLevelSlots; ++slot) {
        if (skill == (1 << slot)) return slot;
    }
    return -1;
}

int32_t getCharacterTypeFromName(const char* word)
{
    const int32_t type = Exact(kCharacterTypes, word, kCharacterTypeUnlisted);
    if (type == kCharacterTypeUnlisted) DebugMessage("Unknown Character Type");
    return type;
}

int16_t getInterfaceIDFromName(const char* word)
{
    // -1 can stand for unlisted because no listed number is negative. The largest is 107, so the
    // narrowing to 16 bits below loses nothing, and -1 survives it too.
    const int32_t id = Exact(kInterfaceIDs, word, -1);
    if (id < 0) DebugMessage("Warning - unable to find interface ID %s", word ? word : "");
    return static_cast<int16_t>(id);
}

// Searches UnitAITypes itself and returns the row, ignoring case: "ferret" gives 4. Row 0 is a
// valid type, so callers must test for a negative result and not for zero.
int32_t getUnitAITypeFromName(const char* word)
{
    if (!word) return -1;
    for (int32_t row = 0; row < kUnitAITypeCount; ++row) {
        if (SameIgnoringCase(UnitAITypes[row].name, word)) return row;
    }
    return -1;
}

// 0 means no listed item, and cannot be mistaken for a pose because the listed numbers start at 9.
// They all fit the byte returned.
uint8_t getCarryPoseFromName(const char* name)
{
    if (!name) return 0;
    for (const StatWord* item = kCarriedItems; item->word; ++item) {
        if (SameIgnoringCase(item->word, name)) return static_cast<uint8_t>(item->number);
    }
    return 0;
}
