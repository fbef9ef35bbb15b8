/*
 * Keeps the lists of animation slots that belong to each numbered set and works out which motion
 * file each slot plays. On the first lookup GetTables turns the static name lists into tables:
 * FileOf gives each slot a file, either from the exceptions in kNamedFiles or by recasing the
 * slot's name. AnimSetOfRow and AnimSetOfSlot then search those tables and return pointers into
 * them, which stay valid for the rest of the program. BindAnimSet takes such a set and passes its
 * pairs of slot and file to BindAnimToSlot.
 */
#include "player/AnimSets.h"

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "player/AnimSlots.h"

namespace animsets {

// The hand-written form of a set, before its files are known. GetTables reads these records once
// and makes an AnimSet from each; the lookups work on the result, not on this.
struct SetSource {
    // The number AnimSetOfRow looks for. It is written out by hand and is not the position in
    // kSources: row 7 stands at index 0.
    int32_t row;
    const char* name;
    const char* const* slots;
    // The length has to travel with the list, because slots is a bare pointer and the lists have
    // no null entry at the end to stop at.
    int32_t count;
};

// Row 7.
const char* const kStandardSet[] = {
    "STANDING_PATROL_STANCE_WITH_PISTOL", "STANDING_STANCE_WITH_PISTOL", "STANDING_WALK_WITH_PISTOL",
    "STANDING_RUN_WITH_PISTOL", "STANDING_TURN_LEFT_WITH_PISTOL", "STANDING_TURN_RIGHT_WITH_PISTOL",
    "STANDING_TURN_180_WITH_PISTOL", "STANDING_WALK_BACKWARDS_WITH_PISTOL", "STANDING_STRAFE_LEFT_WITH_PISTOL",
    "STANDING_STRAFE_LEFT_FORWARDS_WITH_PISTOL", "STANDING_STRAFE_RIGHT_WITH_PISTOL",
    "STANDING_STRAFE_RIGHT_FORWARDS_WITH_PISTOL", "KNEELING_STRAFE_LEFT_WITH_PISTOL",
    "KNEELING_STRAFE_RIGHT_WITH_PISTOL", "KNEELING_STANCE_WITH_PISTOL", "KNEELING_TURN_LEFT_WITH_PISTOL",
    "KNEELING_TURN_RIGHT_WITH_PISTOL", "KNEELING_WALK_WITH_PISTOL", "KNEELING_WALK_BACKWARDS_WITH_PISTOL",
    "CRAWLING_STANCE_WITH_PISTOL", "CRAWLING_TURN_LEFT_WITH_PISTOL", "CRAWLING_TURN_RIGHT_WITH_PISTOL",
    "CRAWLING_FORWARDS_WITH_PISTOL", "CRAWLING_BACKWARDS_WITH_PISTOL", "CRAWLING_STRAFE_LEFT_WITH_PISTOL",
    "CRAWLING_STRAFE_RIGHT_WITH_PISTOL", "GUARD_PATROL_WITH_PISTOL", "STANDING_FAST_STRAFE_LEFT_WITH_PISTOL",
    "STANDING_FAST_STRAFE_RIGHT_WITH_PISTOL", "PISTOL_WHIP", "STANDING_JOG_BACKWARDS_WITH_PISTOL",
    "STANDING_WALK_STRAFE_RIGHT_FORWARDS_WITH_PISTOL", "STANDING_WALK_STRAFE_LEFT_FORWARDS_WITH_PISTOL",
    "STANDING_STEALTHY_STANCE_WITH_PISTOL", "STANDING_STEALTHY_WALK_WITH_PISTOL",
    "STANDING_STEALTHY_RUN_WITH_PISTOL", "STANDING_STEALTHY_WALK_BACKWARDS_WITH_PISTOL",
    "STANDING_STEALTHY_JOG_BACKWARDS_WITH_PISTOL", "STANDING_STEALTHY_STRAFE_NW_WITH_PISTOL",
    "STANDING_STEALTHY_STRAFE_NE_WITH_PISTOL", "STANDING_STEALTHY_TURN_LEFT_WITH_PISTOL",
    "STANDING_STEALTHY_TURN_RIGHT_WITH_PISTOL", "STANDING_STEALTHY_STRAFE_W_WITH_PISTOL",
    "STANDING_STEALTHY_STRAFE_E_WITH_PISTOL", "PICKUP_OBJECT_STANDING", "PICKUP_OBJECT_KNEELING",
    "PICKUP_OBJECT_CRAWLING", "PRONE_TRANSITION", "STANDING_OFFICER_WALK", "STANDING_OFFICER_WALK_BACKWARDS",
    "STANDING_OFFICER_WALK_STRAFE_RIGHT_FORWARDS", "STANDING_OFFICER_WALK_STRAFE_LEFT_FORWARDS",
    "LINK_OFFICER_WALK", "FALLING_MID_AIR", "FALLING_LAND", "FALLING_LAND_INJURED", "FALLING_LAND_DIE",
    "STANDING_FLINCH", "LOOK_BACK", "LOOK_LEFT", "LOOK_RIGHT", "LOOK_OVER", "LOOK_LEFT_PRONE",
    "LOOK_RIGHT_PRONE", "LOOK_OVER_PRONE", "PUSH_DOOR", "STANDING_STEALTHY_IDLE", "GET_PUNCHED",
    "UPRIGHT_PUNCH_UNARMED", "DISTRACTION_PUNCH_LOW", "HIT_OUT_WITH_SPANNER", "DISTRACTION_PUNCH_HIGH",
    "KNEELING_STUNNED", "RUNNING_PUNCH", "STRANGLED_DRAGBACK", "STRANGLING_DRAGBACK", "CHOP_BACK_OF_NECK",
    "PRONE_DEATH", "STANDING_KNOCKED_DOWN_BACK", "STANDING_KNOCKED_DOWN_FORWARD", "STANDING_KNOCKED_DOWN_LEFT",
    "STANDING_KNOCKED_DOWN_RIGHT", "SHOTGUN_DEATH_BACK", "SHOTGUN_DEATH_FORWARD", "SHOTGUN_DEATH_LEFT",
    "SHOTGUN_DEATH_RIGHT", "MG_INJURED_BACK", "MG_INJURED_FORWARD", "MG_INJURED_LEFT", "MG_INJURED_RIGHT",
    "MG_DEATH_BACK", "MG_DEATH_FORWARD", "MG_DEATH_LEFT", "MG_DEATH_RIGHT", "UPRIGHT_AIM_PISTOL_STATIC",
    "KNEELING_RELOAD_PISTOL", "UPRIGHT_JUMP_ONTO_1M", "CLIMB_BOX", "SALUTE", "AIM_COIN", "STRANGLING_PART_A",
    "STRANGLING_PART_B", "STRANGLING_PART_C", "STRANGLING_PART_D", "STRANGLING_LETGO", "STRANGLING_BREAK_AWAY",
    "STRANGLED_PART_A", "STRANGLED_PART_B", "STRANGLED_PART_C", "STRANGLED_PART_D", "STRANGLED_LETGO",
    "STRANGLED_BREAK_AWAY", "STRANGLED_FREE", "KICK_HOLDING_PISTOL", "KICK_HOLDING_RIFLE",
    "CLIMB_LADDER_TOP_STATIC", "RUN_HIT_WITH_SPANNER", "STRANGLEE_DRAG_TURN_LEFT", "STRANGLEE_DRAG_TURN_RIGHT",
    "STRANGLOR_DRAG_TURN_LEFT", "STRANGLOR_DRAG_TURN_RIGHT", "KNEELING_GROANING", "KNEELING_KICKED",
    "GET_PUNCHED_LEFT", "KNEELING_RECOVERED",
};
// Row 8.
const char* const kPistolAimSet[] = {
    "UPRIGHT_AIM_PISTOL_STATIC", "KNEELING_RELOAD_PISTOL",
};
// Row 9.
const char* const kRifleSet[] = {
    "KNEELING_STRAFE_LEFT_WITH_RIFLE", "KNEELING_STRAFE_RIGHT_WITH_RIFLE", "STANDING_RUN_WITH_RIFLE",
    "STANDING_TURN_LEFT_WITH_RIFLE", "STANDING_TURN_RIGHT_WITH_RIFLE", "STANDING_TURN_180_WITH_RIFLE",
    "STANDING_WALK_BACKWARDS_WITH_RIFLE", "STANDING_STRAFE_LEFT_WITH_RIFLE",
    "STANDING_STRAFE_LEFT_FORWARDS_WITH_RIFLE", "STANDING_STRAFE_RIGHT_WITH_RIFLE",
    "STANDING_STRAFE_RIGHT_FORWARDS_WITH_RIFLE", "KNEELING_STANCE_WITH_RIFLE", "KNEELING_TURN_LEFT_WITH_RIFLE",
    "KNEELING_TURN_RIGHT_WITH_RIFLE", "KNEELING_WALK_WITH_RIFLE", "KNEELING_WALK_BACKWARDS_WITH_RIFLE",
    "CRAWLING_STANCE_WITH_RIFLE", "CRAWLING_TURN_LEFT_WITH_RIFLE", "CRAWLING_TURN_RIGHT_WITH_RIFLE",
    "CRAWLING_FORWARDS_WITH_RIFLE", "CRAWLING_BACKWARDS_WITH_RIFLE", "CRAWLING_STRAFE_LEFT_WITH_RIFLE",
    "CRAWLING_STRAFE_RIGHT_WITH_RIFLE",
};
// Row 10.
const char* const kRifleStealthSet[] = {
    "STANDING_FAST_STRAFE_LEFT_WITH_RIFLE", "STANDING_FAST_STRAFE_RIGHT_WITH_RIFLE", "KNEELING_AIM_RIFLE",
    "KNEELING_AIM_RIFLE_STATIC", "STANDING_JOG_BACKWARDS_WITH_RIFLE", "RIFLE_BUTT_TO_HEAD",
    "STANDING_WALK_STRAFE_RIGHT_FORWARDS_WITH_RIFLE", "STANDING_WALK_STRAFE_LEFT_FORWARDS_WITH_RIFLE",
    "STANDING_STEALTHY_WALK_WITH_RIFLE", "STANDING_STEALTHY_RUN_WITH_RIFLE",
    "STANDING_STEALTHY_WALK_BACKWARDS_WITH_RIFLE", "STANDING_STEALTHY_JOG_BACKWARDS_WITH_RIFLE",
    "UPRIGHT_AIM_RIFLE_STATIC", "STANDING_STEALTHY_STRAFE_W_WITH_RIFLE",
    "STANDING_STEALTHY_STRAFE_E_WITH_RIFLE", "KNEELING_RELOAD_RIFLE",
};
// Row 11.
const char* const kLawSet[] = {
    "STANDING_PATROL_STANCE_WITH_LAW", "GUARD_PATROL_WITH_LAW", "KNEELING_DISCARD_LAW", "CRAWLING_DISCARD_LAW",
    "KNEELING_AIM_LAW", "KNEELING_AIM_LAW_STATIC", "UPRIGHT_AIM_LAW_STATIC",
};
// Row 12.
const char* const kGrenadeSet[] = {
    "UPRIGHT_AIM_GRENADE", "KNEELING_AIM_GRENADE",
};
// Row 13.
const char* const kSmgSet[] = {
    "AIM_SMG_SHOULDERED", "AIM_BLEND_SMG_SHOULDERED", "KNEELING_AIM_SMG", "STANDING_STANCE_WITH_SMG",
    "UPRIGHT_AIM_SMG_STATIC", "KNEELING_RELOAD_SMG", "UPRIGHT_AIM_STEN",
};
// Row 14.
const char* const kBikeSet[] = {
    "BIKE_TURN", "BIKE_JUMP", "BIKE_IDLE", "BIKE_THROWN", "BIKE_BACKUP", "BIKE_KICK_LEFT", "BIKE_KICK_RIGHT",
    "BIKE_TURN_DUCKED", "BIKE_THROWN_GETUP_FRONT", "BIKE_THROWN_GETUP_BACK", "BIKE_IDLE01", "BIKE_TURN_BACK_UP",
};
// Row 15.
const char* const kPickpocketSet[] = {
    "CROUCH_PICKPOCKET_START", "CROUCH_PICKPOCKET_MID", "CROUCH_PICKPOCKET_END",
};
// Row 16.
const char* const kDogSet[] = {
    "DOG_STANDING", "DOG_BARKING", "DOG_WALK", "DOG_RUN", "DOG_DYING", "DOG_IDLE", "DOG_BITE", "DOG_GROWL",
    "DOG_SNIFF", "DOG_SNIFF_AIR", "DOG_WHINE", "SAVAGED_BY_DOGGIE",
};
// Row 17.
const char* const kRabbitSet[] = {
    "RABBIT_STANDING_STILL", "RABBIT_WALKING", "RABBIT_RUNNING", "RABBIT_IDLE_1", "RABBIT_IDLE_2",
    "RABBIT_IDLE_3", "RABBIT_DIE",
};
// Row 18.
const char* const kChickenSet[] = {
    "CHICKEN_STANDING_STILL", "CHICKEN_WALKING", "CHICKEN_RUNNING", "CHICKEN_IDLE_1", "CHICKEN_IDLE_2",
    "CHICKEN_IDLE_3", "CHICKEN_DIE",
};
// Row 19.
const char* const kGoatSet[] = {
    "GOAT_STANDING_STILL", "GOAT_WALKING", "GOAT_RUNNING", "GOAT_IDLE_1", "GOAT_IDLE_2", "GOAT_IDLE_3",
    "GOAT_DIE",
};
// Row 20.
const char* const kSheepSet[] = {
    "SHEEP_STANDING_STILL", "SHEEP_WALKING", "SHEEP_RUNNING", "SHEEP_IDLE_1", "SHEEP_IDLE_2", "SHEEP_IDLE_3",
    "SHEEP_DIE",
};
// Row 21.
const char* const kHorseSet[] = {
    "HORSE_STANDING_STILL", "HORSE_WALKING", "HORSE_RUNNING", "HORSE_IDLE_1", "HORSE_IDLE_2", "HORSE_IDLE_3",
    "HORSE_DIE",
};
// Row 22.
const char* const kRatSet[] = {
    "RAT_STANDING_STILL", "RAT_WALKING", "RAT_RUNNING", "RAT_IDLE_1", "RAT_IDLE_2", "RAT_IDLE_3", "RAT_DIE",
};
// Row 23.
const char* const kShowPassSet[] = {
    "SHOW_ME_YOUR_PASS", "SHOW_PASS",
};
// Row 24.
const char* const kPushPullSet[] = {
    "UPRIGHT_PUSH", "UPRIGHT_PULL", "UPRIGHT_PUSH_IDLE",
};
// Row 25.
const char* const kWireCuttersSet[] = {
    "CROUCH_WIRECUTTERS_START", "CROUCH_WIRECUTTERS_MID", "CROUCH_WIRECUTTERS_END",
};
// Row 26.
const char* const kLadderSet[] = {
    "MOUNT_LADDER_BOTTOM", "MOUNT_LADDER_TOP", "STATIONARY_ON_LADDER", "CLIMB_LADDER_UP", "CLIMB_LADDER_DOWN",
    "DISMOUNT_LADDER_BOTTOM", "DISMOUNT_LADDER_TOP",
};
// Row 27.
const char* const kTowerFallSet[] = {
    "FALL_FROM_TOWER_FORWARD", "FALL_FROM_TOWER_BACKWARD", "FALL_FROM_TOWER_LEFT", "FALL_FROM_TOWER_RIGHT",
    "AIM_SEARCHLIGHT",
};
// Row 28.
const char* const kBarterSet[] = {
    "BARTER01", "BARTER02", "BARTER04", "BARTER05", "BARTER07", "BARTER11", "BARTER12", "BARTER_YES",
    "BARTER_NO", "BARTER_OK",
};
// Row 29.
const char* const kDistractionFightSet[] = {
    "DISTRACTION_JIGGLE", "DISTRACTION_JIGGLE_HEADCOVER", "DISTRACTION_DODGE_LEFT",
};
// Row 30.
const char* const kLockpickSet[] = {
    "CROUCH_LOCKPICK_START", "CROUCH_LOCKPICK_MID", "CROUCH_LOCKPICK_END",
};
// Row 31.
const char* const kVehicleSet[] = {
    "DRIVE_VEHICLE", "STAND_IN_VEHICLE", "AIM_VEHICLE_GUN", "STEER_VEHICLE", "PASSENGER_IN_VEHICLE",
    "POP_DOWN_VEHICLE", "AIM_TANK_GUN", "GETINCAR", "VAULT_OUTOF_HANOMAG", "GETINTRUCK", "JUMP_FROM_TRUCK_BACK",
    "GET_IN_HANOMAG", "GET_OUT_OF_HANOMAG", "GETINKUBELWAGEN",
};
// Row 32.
const char* const kSleepingSet[] = {
    "UPRIGHT_SLEEPING_SLEEP", "UPRIGHT_SLEEPING_WAKE_STARTLED",
};
// Row 33.
const char* const kSittingSet[] = {
    "SIT", "STAND", "SIT_SLEEPING", "SIT_FORWARD", "SIT_FORWARD_TALKING", "SIT_NOD_YES", "SIT_NOD_NO",
    "SIT_LOOK_LEFT", "SIT_LOOK_RIGHT", "SIT_COWER", "SIT_COUGH",
};
// Row 34.
const char* const kAAGunSet[] = {
    "GET_IN_AA_GUN", "AIM_AA_GUN",
};
// Row 35.
const char* const kIdleSet[] = {
    "IDLE_SCRATCH_BUM", "IDLE_DRAG_ON_CIGARETTE", "IDLE_WIPE_BROW", "IDLE_SNEEZE",
    "IDLE_LEAN_AND_LOOK_STANDING", "IDLE_STANDING_RUB_NOSE", "IDLE_LOOK_ABOUT_STANDING", "BARTER00", "BARTER03",
    "BARTER06", "BARTER08", "BARTER09", "BARTER10", "RIFLE_IDLE_GUARD_SCRATCH", "RIFLE_IDLE_GUARD_SMOKING",
};

// One record for each list above, rows 7 to 35 without a gap. The counts come from std::size, so a
// name added to a list is picked up with no change here, while a new list needs its own record.
// The order matters to AnimSetOfSlot, which returns the first set that has the slot. A new row
// must also lie between kFirstAnimSetRow and kLastAnimSetRow, or AnimSetOfRow will turn it away
// before searching.
const SetSource kSources[] = {
    {7, "AnimLoadStandardSet", kStandardSet, static_cast<int32_t>(std::size(kStandardSet))},
    {8, "AnimLoadPistolAimSet", kPistolAimSet, static_cast<int32_t>(std::size(kPistolAimSet))},
    {9, "AnimLoadRifleSet", kRifleSet, static_cast<int32_t>(std::size(kRifleSet))},
    {10, "AnimLoadRifleStealthSet", kRifleStealthSet, static_cast<int32_t>(std::size(kRifleStealthSet))},
    {11, "AnimLoadLawSet", kLawSet, static_cast<int32_t>(std::size(kLawSet))},
    {12, "AnimLoadGrenadeSet", kGrenadeSet, static_cast<int32_t>(std::size(kGrenadeSet))},
    {13, "AnimLoadSmgSet", kSmgSet, static_cast<int32_t>(std::size(kSmgSet))},
    {14, "AnimLoadBikeSet", kBikeSet, static_cast<int32_t>(std::size(kBikeSet))},
    {15, "AnimLoadPickpocketSet", kPickpocketSet, static_cast<int32_t>(std::size(kPickpocketSet))},
    {16, "AnimLoadDogSet", kDogSet, static_cast<int32_t>(std::size(kDogSet))},
    {17, "AnimLoadRabbitSet", kRabbitSet, static_cast<int32_t>(std::size(kRabbitSet))},
    {18, "AnimLoadChickenSet", kChickenSet, static_cast<int32_t>(std::size(kChickenSet))},
    {19, "AnimLoadGoatSet", kGoatSet, static_cast<int32_t>(std::size(kGoatSet))},
    {20, "AnimLoadSheepSet", kSheepSet, static_cast<int32_t>(std::size(kSheepSet))},
    {21, "AnimLoadHorseSet", kHorseSet, static_cast<int32_t>(std::size(kHorseSet))},
    {22, "AnimLoadRatSet", kRatSet, static_cast<int32_t>(std::size(kRatSet))},
    {23, "AnimLoadShowPassSet", kShowPassSet, static_cast<int32_t>(std::size(kShowPassSet))},
    {24, "AnimLoadPushPullSet", kPushPullSet, static_cast<int32_t>(std::size(kPushPullSet))},
    {25, "AnimLoadWireCuttersSet", kWireCuttersSet, static_cast<int32_t>(std::size(kWireCuttersSet))},
    {26, "AnimLoadLadderSet", kLadderSet, static_cast<int32_t>(std::size(kLadderSet))},
    {27, "AnimLoadTowerFallSet", kTowerFallSet, static_cast<int32_t>(std::size(kTowerFallSet))},
    {28, "AnimLoadBarterSet", kBarterSet, static_cast<int32_t>(std::size(kBarterSet))},
    {29, "AnimLoadDistractionFightSet", kDistractionFightSet, static_cast<int32_t>(std::size(kDistractionFightSet))},
    {30, "AnimLoadLockpickSet", kLockpickSet, static_cast<int32_t>(std::size(kLockpickSet))},
    {31, "AnimLoadVehicleSet", kVehicleSet, static_cast<int32_t>(std::size(kVehicleSet))},
    {32, "AnimLoadSleepingSet", kSleepingSet, static_cast<int32_t>(std::size(kSleepingSet))},
    {33, "AnimLoadSittingSet", kSittingSet, static_cast<int32_t>(std::size(kSittingSet))},
    {34, "AnimLoadAAGunSet", kAAGunSet, static_cast<int32_t>(std::size(kAAGunSet))},
    {35, "AnimLoadIdleSet", kIdleSet, static_cast<int32_t>(std::size(kIdleSet))},
};

// The files the game's animation set shares between slots or names other than after the slot;
// every other slot of a set binds the file named after it.
struct NamedFile {
    // Must match the spelling in the set's list exactly, case included. An entry that matches no
    // slot raises no error: the slot just gets the file named after it.
    const char* slotName;
    const char* fileName;
};
// Exceptions are keyed by slot name alone, so a slot listed in two sets gets the same file in
// both. Some entries differ from the derived name only in case: UPRIGHT_JUMP_ONTO_1M would come
// out as "Upright_Jump_Onto_1m.prs", with a small m, because the digit already counts as the first
// character of the word. On a file system that tells case apart, that is another file.
const NamedFile kNamedFiles[] = {
    // One knocked-down motion serves every fall of the standard set.
    {"STANDING_KNOCKED_DOWN_BACK", "hunched_knocked_down_forward_with_gun.prs"},
    {"STANDING_KNOCKED_DOWN_FORWARD", "hunched_knocked_down_forward_with_gun.prs"},
    {"STANDING_KNOCKED_DOWN_LEFT", "hunched_knocked_down_forward_with_gun.prs"},
    {"STANDING_KNOCKED_DOWN_RIGHT", "hunched_knocked_down_forward_with_gun.prs"},
    {"SHOTGUN_DEATH_BACK", "hunched_knocked_down_forward_with_gun.prs"},
    {"SHOTGUN_DEATH_FORWARD", "hunched_knocked_down_forward_with_gun.prs"},
    {"SHOTGUN_DEATH_LEFT", "hunched_knocked_down_forward_with_gun.prs"},
    {"SHOTGUN_DEATH_RIGHT", "hunched_knocked_down_forward_with_gun.prs"},
    {"MG_INJURED_BACK", "hunched_knocked_down_forward_with_gun.prs"},
    {"MG_INJURED_FORWARD", "hunched_knocked_down_forward_with_gun.prs"},
    {"MG_INJURED_LEFT", "hunched_knocked_down_forward_with_gun.prs"},
    {"MG_INJURED_RIGHT", "hunched_knocked_down_forward_with_gun.prs"},
    {"MG_DEATH_BACK", "hunched_knocked_down_forward_with_gun.prs"},
    {"MG_DEATH_FORWARD", "hunched_knocked_down_forward_with_gun.prs"},
    {"MG_DEATH_LEFT", "hunched_knocked_down_forward_with_gun.prs"},
    {"MG_DEATH_RIGHT", "hunched_knocked_down_forward_with_gun.prs"},
    {"UPRIGHT_JUMP_ONTO_1M", "Upright_Jump_Onto_1M.prs"},
    {"CLIMB_BOX", "Upright_Jump_Onto_1M.prs"},
    // The pistol's turns on the spot and lying down are the rifle's.
    {"STANDING_TURN_180_WITH_PISTOL", "upright_turn180_with_rifle.prs"},
    {"CRAWLING_TURN_LEFT_WITH_PISTOL", "prone_turn_left_with_rifle.prs"},
    {"CRAWLING_TURN_RIGHT_WITH_PISTOL", "prone_turn_right_with_rifle.prs"},
    {"GUARD_PATROL_WITH_PISTOL", "Standing_Walk_With_Pistol.prs"},
    // A soldier carrying the anti-tank weapon patrols as a rifleman.
    {"STANDING_PATROL_STANCE_WITH_LAW", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_LAW", "upright_walk_with_rifle.prs"},
    {"RIFLE_IDLE_GUARD_SCRATCH", "Guard_Scratch.prs"},
    {"RIFLE_IDLE_GUARD_SMOKING", "Guard_Scratch.prs"},
    {"AIM_SMG_SHOULDERED", "upright_aim_smg_high.prs"},
    {"AIM_BLEND_SMG_SHOULDERED", "upright_aim_smg_high.prs"},
    {"SIT", "Sat_Down.prs"},
    {"DOG_BARKING", "DogBark.prs"},
    // The animals walk and run on one motion; three of them die on an idle one.
    {"RAT_RUNNING", "Rat_Walking.prs"},
    {"HORSE_RUNNING", "Horse_Walking.prs"},
    {"GOAT_RUNNING", "Goat_Walking.prs"},
    {"RAT_DIE", "Rat_Idle_1.prs"},
    {"CHICKEN_DIE", "Chicken_Idle_1.prs"},
    {"RABBIT_DIE", "Rabbit_Idle_1.prs"},
    // The sheep play the goat's motions.
    {"SHEEP_STANDING_STILL", "Goat_Standing_Still.prs"},
    {"SHEEP_WALKING", "Goat_Walking.prs"},
    {"SHEEP_RUNNING", "Goat_Walking.prs"},
    {"SHEEP_IDLE_1", "Goat_Idle_1.prs"},
    {"SHEEP_IDLE_2", "Goat_Idle_2.prs"},
    {"SHEEP_IDLE_3", "Goat_Idle_3.prs"},
    {"SHEEP_DIE", "Goat_Die.prs"},
};

// "STANDING_WALK_WITH_PISTOL" -> "Standing_Walk_With_Pistol.prs": each word capitalised.
std::string FileNamedAfter(const char* slotName) {
    std::string file;
    // Starts true so that the first letter is treated like one after an underscore.
    bool wordStart = true;
    for (const char* p = slotName; *p != 0; ++p) {
        // toupper and tolower are undefined for negative values other than EOF, and plain char may
        // be signed, hence the step through unsigned char.
        const unsigned char c = static_cast<unsigned char>(*p);
        file += static_cast<char>(wordStart ? std::toupper(c) : std::tolower(c));
        // Only an underscore opens a new word; digits do not. BIKE_IDLE01 gives "Bike_Idle01.prs",
        // and GETINCAR, having no underscore, gives "Getincar.prs".
        wordStart = *p == '_';
    }
    return file + ".prs";
}

// The exceptions come first and the derived name is the fallback: DOG_BARKING is found in
// kNamedFiles and gives "DogBark.prs", while DOG_WALK is not and becomes "Dog_Walk.prs". The scan
// is linear, but GetTables calls it just once for each listed slot and keeps the answer.
std::string FileOf(const char* slotName) {
    for (const NamedFile& named : kNamedFiles)
        if (std::strcmp(named.slotName, slotName) == 0) return named.fileName;
    return FileNamedAfter(slotName);
}

// The sets with their files, made once: the file names live as long as the program.
struct Tables {
    // Owns the text of the file names. The bindings hold bare pointers to it, so neither the
    // vector nor its strings may change once the bindings are made.
    std::vector<std::string> files;
    // The bindings of all sets in one run, set after set in the order of kSources. Each set is a
    // stretch of this vector, given by a start pointer and a count.
    std::vector<AnimSetBinding> bindings;
    // One entry for each record of kSources, at the same index; the array's size follows that
    // table by itself.
    AnimSet sets[std::size(kSources)];
};

// Builds the tables on the first call and returns the same object from then on. The language
// guarantees that a local static is initialised once, even if several threads arrive together, so
// no lock or start-up call is needed.
const Tables& GetTables() {
    static const Tables tables = [] {
        Tables t;
        size_t total = 0;
        // Counts the slots of all sets. A slot that two sets share is counted twice, and rightly
        // so, because it gets a file string and a binding in each of them.
        for (const SetSource& source : kSources) total += static_cast<size_t>(source.count);
        // Sized up front: the bindings point into both vectors.
        t.files.reserve(total);
        // This reservation is essential: each set stores a pointer into bindings while the sets
        // after it are still being added. If the vector had to grow, the pointers of the earlier
        // sets would be left hanging.
        t.bindings.reserve(total);
        // First pass: one file string per slot, set by set. It is finished before any c_str() is
        // taken, so no string moves after a binding points to it.
        for (const SetSource& source : kSources)
            for (int32_t i = 0; i < source.count; ++i) t.files.push_back(FileOf(source.slots[i]));
        // Second pass, in the same order as the first, so files[next] is the file of the slot at
        // hand. next runs on across the sets and is not reset, which keeps it equal to the number
        // of bindings made so far. Changing the order of one pass means changing the other.
        size_t next = 0;
        for (size_t s = 0; s < std::size(kSources); ++s) {
            const SetSource& source = kSources[s];
            // Where this set's stretch begins. Row 8 starts right behind the last binding of row
            // 7, and as it has two slots, row 9 starts two places further on.
            const size_t first = next;
            for (int32_t i = 0; i < source.count; ++i, ++next)
                t.bindings.push_back(AnimSetBinding{source.slots[i], t.files[next].c_str()});
            // The set gets a pointer and a count, not a copy, so it is usable only as long as this
            // bindings buffer exists.
            t.sets[s] = AnimSet{source.row, source.name, t.bindings.data() + first, source.count};
        }
        // Returning the local keeps the pointers right: it is either built in place or moved, and
        // a moved vector hands over its buffer. Even short file names, which a string may store
        // inside itself, stay where they are, since the string objects are not moved one by one. A
        // copy of Tables would not do, because its sets and bindings would still point into the
        // old one.
        return t;
    }();
    return tables;
}

}  // namespace animsets

// Returns a pointer into the shared tables, which the caller must not free and may keep. Null
// means there is no set for the row.
const AnimSet* AnimSetOfRow(int32_t row) {
    // Turns away rows outside the range before the tables are touched, so such a call does not
    // cause them to be built.
    if (row < kFirstAnimSetRow || row > kLastAnimSetRow) return nullptr;
    // Searches by the stored row number instead of computing an index, so the order of kSources
    // does not matter for this lookup. Row 9, for instance, is found at index 2.
    for (const AnimSet& set : animsets::GetTables().sets)
        if (set.row == row) return &set;
    return nullptr;
}

// Finds the set that a slot belongs to and, if fileName is given, the file the slot plays. The
// tables know slots by name only, so the number is first turned into a name. A slot named
// DOG_BARKING yields the set of row 16 and "DogBark.prs".
const AnimSet* AnimSetOfSlot(int32_t slot, const char** fileName) {
    const char* name = AnimSlotName(slot);
    // A slot number without a name skips the search and ends like a name that is in none of the
    // sets.
    if (name != nullptr) {
        // The first match in the order of kSources wins. Both slots of row 8,
        // UPRIGHT_AIM_PISTOL_STATIC and KNEELING_RELOAD_PISTOL, are also listed in row 7, so they
        // are reported as row 7's. The file is the same either way, because FileOf looks only at
        // the name.
        for (const AnimSet& set : animsets::GetTables().sets)
            for (int32_t i = 0; i < set.count; ++i)
                if (std::strcmp(set.bindings[i].slotName, name) == 0) {
                    if (fileName != nullptr) *fileName = set.bindings[i].fileName;
                    return &set;
                }
    }
    // The output is cleared on failure too, so the caller does not go on with a file name left
    // from an earlier call.
    if (fileName != nullptr) *fileName = nullptr;
    return nullptr;
}

// Hands each pair of the set to BindAnimToSlot and returns the sum of its results. A null set
// gives 0, so the result of AnimSetOfRow can be passed straight in even when the row has no set.
int32_t BindAnimSet(const AnimSet* set) {
    if (set == nullptr) return 0;
    int32_t bound = 0;
    // Goes through the set in list order and does not stop early, whatever a single call returns.
    // The strings passed are those of the shared tables and the static lists, so they stay valid
    // for the rest of the program.
    for (int32_t i = 0; i < set->count; ++i)
        bound += BindAnimToSlot(set->bindings[i].slotName, set->bindings[i].fileName);
    return bound;
}
