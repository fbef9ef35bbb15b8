// The statistics vocabularies: each converter's words and numbers, exact matching (case, blanks
// and the end mark count), the unlisted values and their reports, the two converters that ignore
// case, the unit AI types' behaviour lists and the interface picture numbers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "FileTestSupport.h"
#include "objects/StatNames.h"

namespace statnamestest {

// Checks the converters that turn the words of the statistics tables into numbers, and the
// behaviour lists of the unit AI types. A table of cases pairs a word with its number and, where
// one is due, its report. Later tests go through whole vocabularies from GetStatVocabulary, whose
// entries end at a null word, and feed the words back to the converter.
struct Case {
    const char* converter;
    // Holds plain functions and lambdas alike, so converters with different return types can share
    // one table.
    std::function<int32_t(const char*)> convert;
    const char* word;
    int32_t number;
    const char* report;  // the report an unlisted word gives; null for none
};

TEST(StatNamesTest, EachConverterGivesTheNumbersOfItsWords)
{
    const auto stat = getStatTypeFromName;
    const auto weapon = getWeaponClassFromName;
    const auto movement = getMovementModelFromName;
    const auto fire = getFireOnMoveFromName;
    const auto propulsion = getPropulsionTypeFromName;
    const auto feature = getFeatureTypeFromName;
    const auto experience = getExperienceLevelFromName;
    const auto skill = getSkillFromName;
    const auto character = getCharacterTypeFromName;
    // This converter and the carried-item one ignore case, but blanks still count: "guard" gives
    // 0, while "Guard " with a trailing blank gives -1.
    const auto ai = getUnitAITypeFromName;
    // The cast lets a word without a picture be compared with -1 in the same signed column as the
    // other results.
    const auto image = [](const char* word) { return static_cast<int32_t>(getInterfaceIDFromName(word)); };
    // Several items may share a number, as meat_hook and WRENCH_LEGAL share 10.
    const auto carried = [](const char* word) { return static_cast<int32_t>(getCarryPoseFromName(word)); };
    // Unlisted words are not answered alike. Stat type, weapon class, movement model, propulsion,
    // feature type, experience level and character type give one more than the highest number in
    // their rows, as "Fist" gives 16 after 15. Fire on move, unit AI type and interface image give
    // -1; skill and carried item give 0. Of all these, movement model, feature type, character
    // type and interface image also report the word.
    const Case cases[] = {
        {"stat type", stat, "HUMAN", 1, nullptr},
        {"stat type", stat, "MEDI KIT", 8, nullptr},
        {"stat type", stat, "AMMO", 14, nullptr},
        {"stat type", stat, "LIGHT", 25, nullptr},
        {"stat type", stat, "LOCKPICK", 27, nullptr},
        {"stat type", stat, "BIGOBJECT", 29, nullptr},
        {"stat type", stat, "BIGPARCEL", 31, nullptr},
        {"stat type", stat, "WEAPON", 5, nullptr},
        {"stat type", stat, "WEAPON ", 32, nullptr},
        {"stat type", stat, "weapon", 32, nullptr},
        {"stat type", stat, "", 32, nullptr},
        {"weapon class", weapon, "ASSAULT RIFLE", 0, nullptr},
        {"weapon class", weapon, "SUB-MACHINE GUN", 1, nullptr},
        {"weapon class", weapon, "ANTI TANK", 5, nullptr},
        {"weapon class", weapon, "GRENADE LAUNCHER", 8, nullptr},
        {"weapon class", weapon, "SHOTGUN", 10, nullptr},
        {"weapon class", weapon, "SMOKE GRENADE", 11, nullptr},
        {"weapon class", weapon, "GRENADE LAUNCH/RIFLE", 12, nullptr},
        {"weapon class", weapon, "FIST", 14, nullptr},
        {"weapon class", weapon, "THROWN PROJECTILE", 15, nullptr},
        {"weapon class", weapon, "Fist", 16, nullptr},
        {"movement model", movement, "DIRECT", 0, nullptr},
        {"movement model", movement, "HOMING-INDIRECT", 3, nullptr},
        {"movement model", movement, "SWEEP", 5, nullptr},
        {"movement model", movement, "LOB", 6, "Invalid movement model - LOB"},
        {"fire on move", fire, "NO", 0, nullptr},
        {"fire on move", fire, "PARTIAL", 1, nullptr},
        {"fire on move", fire, "YES", 2, nullptr},
        {"fire on move", fire, "yes", -1, nullptr},
        // In the order the vehicles test the propulsion names.
        {"propulsion", propulsion, "Wheels", 0, nullptr},
        {"propulsion", propulsion, "Truck", 13, nullptr},
        {"propulsion", propulsion, "Tracks", 1, nullptr},
        {"propulsion", propulsion, "Infantry", 2, nullptr},
        {"propulsion", propulsion, "Ski", 4, nullptr},
        {"propulsion", propulsion, "Halftracks", 6, nullptr},
        {"propulsion", propulsion, "Airplane", 5, nullptr},
        {"propulsion", propulsion, "Amphibious", 3, nullptr},
        {"propulsion", propulsion, "Goat", 7, nullptr},
        {"propulsion", propulsion, "Chinook", 8, nullptr},
        {"propulsion", propulsion, "Apache", 9, nullptr},
        {"propulsion", propulsion, "None", 10, nullptr},
        {"propulsion", propulsion, "Bike", 11, nullptr},
        {"propulsion", propulsion, "Train", 12, nullptr},
        {"propulsion", propulsion, "DrivablePlane", 14, nullptr},
        {"propulsion", propulsion, "Trolly", 15, nullptr},
        {"propulsion", propulsion, "Searchlight", 16, nullptr},
        {"propulsion", propulsion, "AAGun", 17, nullptr},
        {"propulsion", propulsion, "wheels", 18, nullptr},
        {"feature type", feature, "FURNITURE", 0, nullptr},
        {"feature type", feature, "LIGHT", 3, nullptr},
        {"feature type", feature, "BARBED WIRE", 4, nullptr},
        {"feature type", feature, "BIRD", 8, nullptr},
        {"feature type", feature, "CRITTER_RAT", 14, nullptr},
        {"feature type", feature, "ROCK", 15, "Unknown Feature Type"},
        {"experience level", experience, "Rookie", 0, nullptr},
        {"experience level", experience, "Veteran", 4, nullptr},
        {"experience level", experience, "Guard", 7, nullptr},
        {"experience level", experience, "Skill Four", 14, nullptr},
        {"experience level", experience, "guard", 15, nullptr},
        {"skill", skill, "LOCKPICK", 1, nullptr},
        {"skill", skill, "PICKPOCKET", 2, nullptr},
        {"skill", skill, "REPAIR", 4, nullptr},
        {"skill", skill, "GERMANSPEAKING", 8, nullptr},
        {"skill", skill, "SWIMMING", 0, nullptr},
        {"character type", character, "SOLDIER", 0, nullptr},
        {"character type", character, "GOAT HERDER", 1, nullptr},
        {"character type", character, "EMIR", 3, nullptr},
        {"character type", character, "Soldier", 4, "Unknown Character Type"},
        {"unit AI type", ai, "guard", 0, nullptr},
        {"unit AI type", ai, "WATCHTOWER GUARD", 3, nullptr},
        {"unit AI type", ai, "Biker", 12, nullptr},
        {"unit AI type", ai, "Guard ", -1, nullptr},
        {"interface image", image, "IMAGE_INV_IDCARD", 47, nullptr},
        {"interface image", image, "IMAGE_PHOTO01_VARNEK", 16, nullptr},
        {"interface image", image, "IMAGE_INV_ARMINIUS_MODEL_10", 16, nullptr},
        {"interface image", image, "IMAGE_INV_WRENCH", 107, nullptr},
        {"interface image", image, "IMAGE_INV_STENGUN", 90, nullptr},
        {"interface image", image, "image_inv_idcard", -1, "Warning - unable to find interface ID image_inv_idcard"},
        {"carried item", carried, "meat_hook", 10, nullptr},
        {"carried item", carried, "WRENCH_LEGAL", 10, nullptr},
        {"carried item", carried, "petrol_can_full", 11, nullptr},
        {"carried item", carried, "Trowel", 9, nullptr},
        {"carried item", carried, "steel", 15, nullptr},
        {"carried item", carried, "Starter_Handle", 16, nullptr},
        {"carried item", carried, "Rifle", 0, nullptr},
    };
    for (const Case& c : cases) {
        // Made anew for each word, so that a report cannot be credited to a later one and the
        // check for no reports covers this word alone.
        filetest::ReportCatcher reports;
        EXPECT_EQ(c.convert(c.word), c.number) << c.converter << " \"" << c.word << "\"";
        if (c.report) {
            EXPECT_TRUE(reports.Contains(c.report)) << c.converter << " \"" << c.word << "\"";
        } else {
            EXPECT_TRUE(reports.lines.empty()) << c.converter << " \"" << c.word << "\"";
        }
    }
}

TEST(StatNamesTest, NoWordGivesTheStatTypesWithoutOne)
{
    for (const StatWord* entry = GetStatVocabulary("stattypes"); entry->word; ++entry) {
        // Stat numbers 13, 19 and 28 are gaps in the vocabulary: no word leads to them.
        EXPECT_NE(entry->number, 13) << entry->word;
        EXPECT_NE(entry->number, 19) << entry->word;
        EXPECT_NE(entry->number, 28) << entry->word;
        // The converter gives one number for a word, so a word listed twice with different numbers
        // would fail here.
        EXPECT_EQ(getStatTypeFromName(entry->word), entry->number) << entry->word;
    }
}

TEST(StatNamesTest, SkillsKeepTheirLevelInTheSlotOfTheirBit)
{
    const struct {
        const char* word;
        int32_t slot;
    } skills[] = {{"LOCKPICK", 0}, {"PICKPOCKET", 1}, {"REPAIR", 2}, {"GERMANSPEAKING", 3}};
    // A skill's number is a single bit and its slot is that bit's position: 1, 2, 4 and 8 give
    // slots 0 to 3, so REPAIR, which is 4, has slot 2.
    for (const auto& s : skills) EXPECT_EQ(getSkillLevelSlot(getSkillFromName(s.word)), s.slot) << s.word;
    // 0 is also what the converter gives for an unlisted skill; it has no bit set and therefore no
    // slot.
    EXPECT_EQ(getSkillLevelSlot(0), -1);
    // 3 has the bits of LOCKPICK and PICKPOCKET together, so it names no single slot.
    EXPECT_EQ(getSkillLevelSlot(3), -1);
}

TEST(StatNamesTest, TheInterfacePicturesSharingSeventeenAllGiveIt)
{
    // Many names lead to the same picture, so the number cannot be turned back into one name. A
    // further name given 17 has to be added here as well, or the count at the end no longer
    // agrees.
    const char* const sharing[] = {
        "IMAGE_PHOTO02_BRODWYN", "IMAGE_PHOTO05_PELLAM", "IMAGE_INV_BINO", "IMAGE_INV_KIT", "IMAGE_INV_PHOTO",
        "IMAGE_INV_AMMOWELRODMK1", "IMAGE_INV_SYRINGE", "IMAGE_INV_DOCTORSUNIFORM", "IMAGE_INV_BROKENCROWBAR",
        "IMAGE_INV_CROWBAR", "IMAGE_INV_MICROPHONE", "IMAGE_INV_LIBERATORPISTOL", "IMAGE_INV_PRIESTSUNIFORM",
        "IMAGE_INV_OFFICEFILES", "IMAGE_INV_TORCH", "IMAGE_INV_MANUSCRIPT", "IMAGE_INV_PATIENTUNIFORM",
        "IMAGE_INV_UNUSED", "IMAGE_INV_TRANSMITTER", "IMAGE_INV_GEN_TRUCK", "IMAGE_INV_GEN_BIKE",
        "IMAGE_INV_GEN_CAR", "IMAGE_INV_GERMAN_AA_GUN", "IMAGE_INV_MG42_NEST", "IMAGE_INV_PLANE",
        "IMAGE_INV_BOMBER_GUN_EMPLACEMENT", "IMAGE_INV_TROLLEY"};
    for (const char* name : sharing) EXPECT_EQ(getInterfaceIDFromName(name), 17) << name;
    int listed = 0;
    for (const StatWord* entry = GetStatVocabulary("interfaceids"); entry->word; ++entry) {
        EXPECT_EQ(getInterfaceIDFromName(entry->word), entry->number) << entry->word;
        // The loop above shows that the listed names give 17; this count shows that the vocabulary
        // has no others.
        listed += entry->number == 17 ? 1 : 0;
    }
    EXPECT_EQ(listed, static_cast<int>(sizeof sharing / sizeof sharing[0])) << "every name sharing 17 is listed above";
}

TEST(StatNamesTest, EveryUnitAITypeEndsItsBehavioursWithTheEndMark)
{
    const struct {
        const char* name;
        int32_t count;  // behaviours before the end mark
    } rows[] = {{"Guard", 18},          {"Officer", 17},           {"Chase Guard", 18},        {"Watchtower Guard", 11},
                {"Ferret", 21},         {"Soldier", 12},           {"Civilian Bystander", 4},  {"Civilian Dialogue", 3},
                {"Civilian Nazi", 7},   {"Dog", 5},                {"Suspicious Officer", 17}, {"Pellam", 5},
                {"Biker", 11}};
    // One index runs through both arrays, so rows needs an entry for each of the kUnitAITypeCount
    // types, in the order of UnitAITypes.
    for (int32_t row = 0; row < kUnitAITypeCount; ++row) {
        const UnitAIType& type = UnitAITypes[row];
        EXPECT_STREQ(type.name, rows[row].name);
        // Guard has 18 behaviours at indices 0 to 17, so index 18 must hold the end mark. A list
        // that grew fails here, and one that shrank fails in the loop below, where the mark would
        // turn up too early.
        EXPECT_EQ(type.behaviours[rows[row].count].type, kUnitAIBehaviourEnd) << type.name;
        for (int32_t i = 0; i < rows[row].count; ++i) {
            // The end mark is larger than the behaviour numbers, so one comparison rules out both
            // the mark and numbers beyond it.
            EXPECT_LT(type.behaviours[i].type, kUnitAIBehaviourEnd) << type.name << " " << i;
            // Only the ferret gives two behaviours priorities of their own.
            const bool own = row == 4 && (i == 4 || i == 5);
            // For the ferret, 29 + (i - 4) gives 29 at index 4 and 30 at index 5; elsewhere the
            // priority is -1.
            EXPECT_EQ(type.behaviours[i].priority, own ? 29 + (i - 4) : -1) << type.name << " " << i;
        }
    }
    // Row 4 is the ferret, and these are its two behaviours with priorities 29 and 30.
    EXPECT_EQ(UnitAITypes[4].behaviours[4].type, 7);
    EXPECT_EQ(UnitAITypes[4].behaviours[5].type, 8);
    // Row 9 is the dog, whose five behaviours end at index 4.
    EXPECT_EQ(UnitAITypes[9].behaviours[4].type, 34) << "the dog's last behaviour";
}

}  // namespace statnamestest
