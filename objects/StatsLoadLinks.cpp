// The tables that add to records of other tables: the starting items of humans and the weapons of
// vehicles, the humans' skills, and the experience table.
#include <cstring>

#include "Core/DebugMessage.h"
#include "objects/StatFormats.h"
#include "objects/StatRows.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"

// Adds to human and vehicle records that are already loaded, and fills the experience table. None
// of the loaders here creates a record: each row names its target, which is looked up and changed
// in place, so the human, vehicle, weapon and item tables must be filled first. An unknown name or
// word ends the load with 0, and the rows applied before it stay in effect. The experience loader
// depends on no other table.
int loadUnitItems(const char* text, uint32_t length, int32_t humans)
{
    CStatRows rows(humans ? "UnitWpns.txt" : "VehWpns.txt", text, length);
    while (rows.Next()) {
        char unitName[kStatNameSize] = {};
        char itemName[kStatNameSize] = {};
        char typeWord[kStatWordSize] = {};
        int32_t count = 0;
        if (!rows.Scan(statformats::kUnitItem, unitName, itemName, typeWord, &count)) continue;
        const int32_t type = getStatTypeFromName(typeWord);
        if (type == STAT_UNLISTED) {
            DebugMessage("loadUnitItems:Invalid unit type");
            return 0;
        }
        HumanStat* human = nullptr;
        VehicleStat* vehicle = nullptr;
        if (humans) {
            // The look-up returns a const pointer, but the tables themselves are not const, so
            // writing through the cast is allowed.
            human = const_cast<HumanStat*>(FindHumanStat(unitName));
            if (!human) {
                DebugMessage("loadUnitItems:Invalid Human Stat %s", unitName);
                return 0;
            }
        } else {
            vehicle = const_cast<VehicleStat*>(FindVehicleStat(unitName));
            if (!vehicle) {
                DebugMessage("loadUnitItems:Invalid Vehicle Stat %s", unitName);
                return 0;
            }
        }
        // The row's type word only chooses the table to search: the weapon table for a weapon, the
        // item table for any other listed type. It is not compared with the type in the item's own
        // record.
        const WeaponStat* weapon = type == STAT_WEAPON ? FindWeaponStat(itemName) : nullptr;
        const InventoryStat* item = weapon ? static_cast<const InventoryStat*>(weapon) : FindItemStat(itemName);
        if (type == STAT_WEAPON ? !weapon : !item) {
            DebugMessage("loadUnitItems:Invalid Item Stat %s", itemName);
            return 0;
        }
        // A vehicle's slot holds a weapon record: an item row that calls itself a weapon is none.
        if (vehicle && !weapon) {
            DebugMessage("loadUnitItems:Trying to assign non-weapon to vehicle %s", itemName);
            return 0;
        }
        const int32_t slots = human ? human->itemSlots : vehicle->weaponSlots;
        // Takes the first empty slot, so rows fill the slots in file order. With two slots, the
        // first two rows take 0 and 1, and a third row finds slot equal to 2 and fails the load.
        // The count was capped at 25 when the unit was loaded, which keeps the index inside the
        // arrays.
        int32_t slot = 0;
        while (slot < slots && (human ? human->startItems[slot] != nullptr : vehicle->weapons[slot] != nullptr)) ++slot;
        if (slot == slots) {
            DebugMessage("loadUnitItems:Trying to allocate too many Items for Human %s", unitName);
            return 0;
        }
        if (human) {
            // An item listed twice takes two slots; the counts are not added together.
            human->startItems[slot] = item;
            human->startItemCounts[slot] = count;
        } else {
            vehicle->weapons[slot] = weapon;
            vehicle->weaponCounts[slot] = count;
        }
    }
    return 1;
}

int loadHumanSkills(const char* text, uint32_t length)
{
    CStatRows rows("HSkills.txt", text, length);
    while (rows.Next()) {
        char humanName[kStatNameSize] = {};
        char skillWord[kStatWordSize] = {};
        int32_t level = 0;
        if (!rows.Scan(statformats::kHumanSkill, humanName, skillWord, &level)) continue;
        HumanStat* human = const_cast<HumanStat*>(FindHumanStat(humanName));
        if (!human) {
            DebugMessage("loadHumanSkills:Invalid Human Stat %s", humanName);
            return 0;
        }
        const int32_t skill = getSkillFromName(skillWord);
        if (skill == kSkillUnlisted) {
            DebugMessage("loadHumanSkills:Invalid Skill %s", skillWord);
            return 0;
        }
        // Skills gather over several rows, one bit field per human. The bit is set before the
        // level is checked, so a row with a bad level still gives the skill, at level 0.
        human->skills |= skill;
        if (AboveLimit(level, 4)) {
            DebugMessage("loadHumanSkills:Invalid Skill level for %s", humanName);
            level = 0;
        }
        // A skill given twice for one human keeps the level of its last row.
        human->skillLevels[getSkillLevelSlot(skill)] = static_cast<uint8_t>(level);
    }
    return 1;
}

int loadExperienceModifiers(const char* text, uint32_t length)
{
    CStatRows rows("ExMods.txt", text, length);
    // The table is a fixed array, so it is cleared here instead of being allocated. A level
    // without a row keeps 0 as its threshold and for its multipliers.
    std::memset(g_experienceTable, 0, sizeof g_experienceTable);
    while (rows.Next()) {
        char levelWord[kStatWordSize] = {};
        int32_t threshold = 0;
        float m[kExperienceValues - 1] = {};
        if (!rows.Scan(statformats::kExperience, levelWord, &threshold, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6],
                       &m[7], &m[8], &m[9], &m[10], &m[11], &m[12], &m[13], &m[14], &m[15]))
            continue;
        const int32_t level = getExperienceLevelFromName(levelWord);
        // The count itself stands for an unknown word; it must be caught here because it would
        // index one row past the end.
        if (level == kExperienceLevelCount) {
            DebugMessage("loadExperienceModifiers:Invalid Experience Level %s", levelWord);
            return 0;
        }
        // A level given twice keeps its last row.
        float* row = g_experienceTable[level];
        row[0] = static_cast<float>(static_cast<uint32_t>(threshold));
        // Entry 0 is the threshold, so m[0] goes to entry 1 and m[15] to entry 16, which makes a
        // modifier's kind its index in the row.
        std::memcpy(row + 1, m, sizeof m);
    }
    return 1;
}
