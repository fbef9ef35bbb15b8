// The loaders of the unit tables: base humans and vehicles, propelled by the propulsion table;
// humans, animals and vehicles, which name their base records.
#include <cstring>

#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "objects/StatFormats.h"
#include "objects/StatRows.h"
#include "objects/Stats.h"

namespace statsunits {

// Builds the unit tables in two layers: base records with the shared numbers, then humans and
// vehicles that point to a base record; animals carry their own numbers. Each row is scanned into
// locals, converted to the record's units and widths, and stored. Links are resolved by name while
// loading, so propulsion must be loaded before base vehicles, and base records, names and faces
// before the units that use them. A missing base record or propulsion fails the load, while an
// unknown personal name or face does not.
int16_t Low16(int32_t value) { return static_cast<int16_t>(value); }
// Keeps the low 16 bits without a report: 70000 becomes 4464 and -1 becomes 65535.
uint16_t LowU16(int32_t value) { return static_cast<uint16_t>(value); }
// Subtracts unsigned so that the smallest int32_t wraps instead of overflowing. A 0 in the file
// becomes -1.
int32_t MinusOne(int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) - 1u); }

// The first entry whose hash equals the name's; null for "-1" or none.
const NameEntry* FindNameEntry(const StatTable<NameEntry>& table, const char* name)
{
    if (IsNoneName(name)) return nullptr;
    const uint32_t hash = GetNameHash(name);
    // Compares hashes alone, so two names with the same hash count as one and the earlier row
    // wins.
    for (const NameEntry& entry : table) {
        if (entry.hash == hash) return &entry;
    }
    return nullptr;
}

// Item and weapon slots beyond the 25 a record has become 25.
uint8_t SlotCount(int32_t value, const CStatRows& rows, const char* column)
{
    // The slot count later bounds the search for a free slot in arrays of 25, so it must never
    // pass that size. A value of 30 is reported and becomes 25, and the load goes on.
    if (!AboveLimit(value, kStatItemSlots)) return static_cast<uint8_t>(value);
    DebugMessage("%s line %d: %s %d is more than %d slots; %d are used", rows.File(), rows.Line(), column, value,
                 kStatItemSlots, kStatItemSlots);
    return kStatItemSlots;
}

}  // namespace statsunits

int loadBaseHumanStats(const char* text, uint32_t length)
{
    using namespace statsunits;
    constexpr const char* kOwner = "loadBaseHumanStats";
    CStatRows rows("HStat.txt", text, length);
    if (!StartStatTable(g_baseHumanStats, rows.Count(), kOwner, "loadBaseHumanStats - Out of memory")) return 0;
    while (rows.Next()) {
        BaseHumanStat base;
        // Each local bears the number of its column, and column 1 is the name. The integers are
        // read at full width and narrowed only when they are put in the record.
        int32_t c2 = 0, c3 = 0, c4 = 0, c5 = 0, c6 = 0, c7 = 0, c9 = 0, c14 = 0, c16 = 0, c19 = 0, c20 = 0, c21 = 0,
                c22 = 0;
        float c8 = 0, c10 = 0, c11 = 0, c12 = 0, c13 = 0, c15 = 0, c17 = 0, c18 = 0;
        if (!rows.Scan(statformats::kBaseHuman, base.name, &c2, &c3, &c4, &c5, &c6, &c7, &c8, &c9, &c10, &c11, &c12,
                       &c13, &c14, &c15, &c16, &c17, &c18, &c19, &c20, &c21, &c22))
            continue;
        base.maxLife = LowU16(c2);
        base.column3 = Low16(c3);
        base.column4 = Low16(c4);
        // Columns 6 and 5 are matched by number, so the swapped order in the record does no harm
        // as long as the members are set by name.
        base.column6 = Low16(c6);
        base.column5 = Low16(c5);
        base.viewAngle = LowU16(c7);
        // The file's unit is 100 world units: a range of 40 becomes 4000.
        base.sightRange = c8 * 100.0f;
        base.column9 = Low16(c9);
        base.column10 = c10;
        base.column11 = c11;
        base.column12 = c12;
        base.column13 = c13;
        base.verticalViewAngle = LowU16(c14);
        base.hearing = c15;
        base.column16 = LowU16(c16);
        base.aimError = c17;
        // The file gives seconds, the record keeps milliseconds.
        base.aimErrorTime = SecondsToMs(c18);
        base.notTargetable = FlagOf(c19);
        // The number is taken as unsigned and scaled by 100, so 50 becomes 5000. Strength and
        // recovery below are not scaled and keep only their low 16 bits.
        base.stamina = static_cast<float>(static_cast<uint32_t>(c20)) * 100.0f;
        base.strength = static_cast<float>(LowU16(c21));
        base.recovery = static_cast<float>(LowU16(c22));
        StoreStatRecord(g_baseHumanStats, base, nullptr, kOwner);
    }
    return 1;
}

int loadBaseVehicleStats(const char* text, uint32_t length)
{
    using namespace statsunits;
    constexpr const char* kOwner = "loadBaseVehicleStats";
    CStatRows rows("VStat.txt", text, length);
    if (!StartStatTable(g_baseVehicleStats, rows.Count(), kOwner, "loadBaseVehicleStats - Out of memory")) return 0;
    while (rows.Next()) {
        BaseVehicleStat base;
        char propulsion[kStatLongNameSize] = {};
        int32_t c2 = 0, c3 = 0, c4 = 0, c5 = 0, c6 = 0, c8 = 0, c10 = 0, c11 = 0, c12 = 0, c17 = 0, c18 = 0, c19 = 0,
                c20 = 0;
        // The six camera values are the offset's three coordinates followed by the target's three.
        float c7 = 0, c9 = 0, c14 = 0, c15 = 0, c16 = 0, camera[6] = {}, c27 = 0, c28 = 0, c29 = 0, c30 = 0;
        if (!rows.Scan(statformats::kBaseVehicle, base.name, &c2, &c3, &c4, &c5, &c6, &c7, &c8, &c9, &c10, &c11, &c12,
                       propulsion, &c14, &c15, &c16, &c17, &c18, &c19, &c20, &camera[0], &camera[1], &camera[2],
                       &camera[3], &camera[4], &camera[5], &c27, &c28, &c29, &c30))
            continue;
        base.maxLife = LowU16(c2);
        base.frontArmour = LowU16(c3);
        base.sideArmour = LowU16(c4);
        base.rearArmour = LowU16(c5);
        base.yawArc0 = LowU16(c6);
        base.sightRange = c7 * 100.0f;
        base.yawArc1 = LowU16(c8);
        base.column9 = c9 * 100.0f;
        base.column10 = FlagOf(c10);
        base.column11 = Low16(c11);
        // A vehicle record has eight seat and eight exit nodes, so a larger crew would index past
        // them. A crew of 10 is reported and stored as 8.
        if (AboveLimit(c12, kStatCrewSeats)) {
            DebugMessage("loadBaseVehicleStats: Unhandled crew size for vehicle \t\t\t\tstat %s - limiting to %d",
                         base.name, kStatCrewSeats);
            c12 = kStatCrewSeats;
        }
        base.crewSize = static_cast<uint8_t>(c12);
        // A name of none leaves the pointer null, so users of the record must allow for a vehicle
        // without propulsion. A name that is given but not found fails the load.
        if (!IsNoneName(propulsion)) {
            base.propulsion = FindPropulsionStat(propulsion);
            if (!base.propulsion) {
                DebugMessage("loadBaseVehicleStats: Invalid propulsion name %s", propulsion);
                return 0;
            }
        }
        base.column14 = c14;
        base.maxSpeed = c15;
        base.column16 = c16;
        base.pitchLimits0[0] = Low16(c17);
        base.pitchLimits0[1] = Low16(c18);
        base.pitchLimits1[0] = Low16(c19);
        base.pitchLimits1[1] = Low16(c20);
        for (int i = 0; i < 3; ++i) {
            base.cameraOffset[i] = camera[i] * 100.0f;
            // The target's coordinates start at index 3: for i = 1 the offset takes camera[1] and
            // the target camera[4]. Both are scaled to world units.
            base.cameraTarget[i] = camera[3 + i] * 100.0f;
        }
        base.column27 = c27;
        base.column29 = c29;
        base.column28 = c28;
        base.column30 = c30;
        StoreStatRecord(g_baseVehicleStats, base, nullptr, kOwner);
    }
    return 1;
}

int loadHumanStats(const char* text, uint32_t length)
{
    using namespace statsunits;
    constexpr const char* kOwner = "loadHumanStats";
    CStatRows rows("Units.txt", text, length);
    if (!StartStatTable(g_humanStats, rows.Count(), kOwner, "loadHumanStats - Out of memory")) return 0;
    while (rows.Next()) {
        HumanStat human;
        char name[kStatNameSize] = {};
        char character[kStatWordSize] = {};
        char base[kStatLongNameSize] = {};
        char portrait[kStatWordSize] = {};
        char firstName[kStatLongNameSize] = {};
        char surname[kStatLongNameSize] = {};
        char experience[kStatWordSize] = {};
        char face[kStatNameSize] = {};
        char aiType[kStatWordSize] = {};
        int32_t killValue = 0, itemSlots = 0;
        if (!rows.Scan(statformats::kHuman, name, character, human.modelName, human.altModelName, base, portrait,
                       firstName, surname, &killValue, experience, human.soundBank, &itemSlots, face, aiType,
                       &human.speed))
            continue;
        // The table has no type column for the unit itself; the character word only sets
        // characterType.
        human.type = STAT_HUMAN;
        // A human drawn with the model of its own name says "-1".
        if (IsNoneName(human.modelName)) CopyStatText(human.modelName, sizeof human.modelName, name, nullptr, rows, "modelName");
        if (IsNoneName(human.altModelName)) human.altModelName[0] = 0;
        // The human keeps a pointer to the shared base record, so a change to that record reaches
        // every human that names it.
        human.baseStat = FindBaseHumanStat(base);
        if (!human.baseStat) {
            DebugMessage("loadHumanStats: Invalid base stat %s for Human %s", base, name);
            return 0;
        }
        human.portraitImage = InterfaceImageOf(portrait);
        if (!ExperienceLevelOf(experience, &human.experienceLevel)) return 0;
        human.killValue = Low16(killValue);
        human.itemSlots = SlotCount(itemSlots, rows, "itemSlots");
        human.characterType = getCharacterTypeFromName(character);
        // An unknown name gives null and the human is still stored, so code that shows names has
        // to expect a null entry.
        human.firstName = FindNameEntry(g_firstNames, firstName);
        human.surname = FindNameEntry(g_surnames, surname);
        int32_t faceIndex = -1;
        FindFaceStat(face, &faceIndex);
        // FindFaceStat sets the index to -1 when it finds no face, which cannot index the table,
        // so such a human gets face 0.
        human.face = faceIndex < 0 ? 0 : faceIndex;
        human.unitAIType = getUnitAITypeFromName(aiType);
        // The name is a local buffer, handed over separately because the record needs a copy that
        // outlives the row.
        if (!StoreStatRecord(g_humanStats, human, name, kOwner)) return 0;
    }
    return 1;
}

int loadAnimalStats(const char* text, uint32_t length)
{
    using namespace statsunits;
    constexpr const char* kOwner = "loadAnimalStats";
    CStatRows rows("Animal.txt", text, length);
    if (!StartStatTable(g_animalStats, rows.Count(), kOwner, "loadAnimalStats - Out of memory")) return 0;
    while (rows.Next()) {
        AnimalStat animal;
        char name[kStatNameSize] = {};
        char portrait[kStatWordSize] = {};
        char experience[kStatWordSize] = {};
        // These names also follow the column numbers, but columns 9, 11 and 21 differ in kind from
        // the same numbers in the base human table, so conversions cannot be carried over by
        // number.
        int32_t c4 = 0, c5 = 0, c6 = 0, c7 = 0, c8 = 0, c9 = 0, c11 = 0, c16 = 0, c19 = 0, c20 = 0, c23 = 0, c24 = 0;
        float c10 = 0, c12 = 0, c13 = 0, c14 = 0, c21 = 0, c22 = 0;
        if (!rows.Scan(statformats::kAnimal, name, animal.modelName, animal.altModelName, &c4, &c5, &c6, &c7, &c8, &c9,
                       &c10, &c11, &c12, &c13, &c14, portrait, &c16, experience, animal.soundBank, &c19, &c20, &c21,
                       &c22, &c23, &c24))
            continue;
        animal.type = STAT_ANIMAL;
        // Unlike a human, an animal does not fall back here on its own name for the model; a
        // failure in taking the names fails the load.
        if (!TakeModelNames(animal)) return 0;
        animal.portraitImage = InterfaceImageOf(portrait);
        if (!ExperienceLevelOf(experience, &animal.experienceLevel)) return 0;
        animal.killValue = Low16(c16);
        animal.maxLife = Low16(c4);
        animal.column5 = Low16(c5);
        animal.column6 = Low16(c6);
        animal.column8 = Low16(c8);
        animal.column7 = Low16(c7);
        animal.viewAngle = Low16(c9);
        animal.sightRange = c10 * 100.0f;
        // The vertical angle is read as a float, so its fraction is cut off before the low 16 bits
        // are kept: 45.7 becomes 45.
        animal.verticalViewAngle = Low16(static_cast<int32_t>(IntegerPartBits(c21)));
        // Animals store hearing as a factor, so 150 in the file becomes 1.5, while a base human
        // keeps the percentage as it is. Code that handles both has to scale one of them.
        animal.hearing = static_cast<float>(static_cast<uint32_t>(c19)) * 0.01f;
        animal.conspicuity = static_cast<float>(static_cast<uint32_t>(c20)) * 0.01f;
        animal.column12 = c12;
        animal.column13 = c13;
        animal.column14 = c14;
        animal.column22 = c22 * 100.0f;
        animal.column23 = Low16(c23);
        animal.notTargetable = FlagOf(c24);
        if (!StoreStatRecord(g_animalStats, animal, name, kOwner)) return 0;
    }
    return 1;
}

int loadVehicleStats(const char* text, uint32_t length)
{
    using namespace statsunits;
    constexpr const char* kOwner = "loadVehicleStats";
    CStatRows rows("Vehicle.txt", text, length);
    if (!StartStatTable(g_vehicleStats, rows.Count(), kOwner, "loadVehicleStats - Out of memory")) return 0;
    while (rows.Next()) {
        VehicleStat vehicle;
        char name[kStatNameSize] = {};
        char image[kStatWordSize] = {};
        char base[kStatLongNameSize] = {};
        // One array takes both node lists as the file gives them: entries 0 to 7 are the seats and
        // 8 to 15 the exits.
        char seats[2 * kStatCrewSeats][kStatWordSize] = {};
        int32_t killValue = 0, weaponSlots = 0, c25 = 0, c26 = 0;
        if (!rows.Scan(statformats::kVehicle, name, vehicle.modelName, vehicle.altModelName, image, base, &killValue,
                       seats[0], seats[1], seats[2], seats[3], seats[4], seats[5], seats[6], seats[7], seats[8],
                       seats[9], seats[10], seats[11], seats[12], seats[13], seats[14], seats[15], &weaponSlots,
                       &vehicle.soundRange, &c25, &c26))
            continue;
        vehicle.type = STAT_MACHINE;
        if (!TakeModelNames(vehicle)) return 0;
        vehicle.baseStat = FindBaseVehicleStat(base);
        if (!vehicle.baseStat) {
            DebugMessage("loadVehicleStats: Invalid base stat %s for Vehicle %s", base, name);
            return 0;
        }
        vehicle.interfaceImage = InterfaceImageOf(image);
        vehicle.killValue = Low16(killValue);
        // This is how many slots the later weapon rows may fill; the slots themselves stay null
        // until loadUnitItems runs.
        vehicle.weaponSlots = SlotCount(weaponSlots, rows, "weaponSlots");
        vehicle.column25 = MinusOne(c25);
        vehicle.column26 = MinusOne(c26);
        // Pairs each seat with its exit eight entries further on: seat 2 takes seats[2] and
        // seats[10]. All eight pairs are filled, whatever the crew size in the base record.
        for (int seat = 0; seat < kStatCrewSeats; ++seat) {
            const char* node = seats[seat];
            const char* exit = seats[kStatCrewSeats + seat];
            vehicle.seatNodeHashes[seat] = NodeNameHash(node);
            vehicle.exitNodeHashes[seat] = NodeNameHash(exit);
        }
        if (!StoreStatRecord(g_vehicleStats, vehicle, name, kOwner)) return 0;
    }
    return 1;
}
