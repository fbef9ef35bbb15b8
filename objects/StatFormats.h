// The row formats of the statistics tables, as the game has always scanned them (the tabs and
// blanks inside skip white space between columns).
#pragma once

namespace statformats {

// In scanf terms each text column runs up to a comma or an apostrophe, since both stand in the
// excluded set. It needs at least one character, so an empty column ends the scan there and the
// returned count falls short.
inline constexpr const char* kUniform = "%[^','],%[^','],%[^','],%[^','],%d";
// The second column stops only at an apostrophe or carriage return, so it keeps any commas in the
// rest of the row.
inline constexpr const char* kFace = "%[^','],%[^'\r'],";
inline constexpr const char* kWeapon =
    "%[^','],%[^','],%[^','],%[^','],\t\t\t%[^','],%[^','],%[^','],%d,%d,%f,%d,%f,%d,%d,%d,%f,%f,%d,%f,%d,"
    "\t\t\t%f,%d,%f,%f,%[^','],%d,%d,%d,%d,%[^','],%[^','],%[^','],%[^','],"
    "\t\t\t%[^','],%[^','],%[^','],%[^','],%[^','],%d,%d,%d,%d,%d,%f,"
    "\t\t\t%d,%d,%d,%d,%d,%d,%d,%f,%[^','],%[^','],%[^','],%[^','],%[^','],%[^','],%[^','],%[^','],%[^','],%[^','],"
    "\t\t\t%[^','],%d,%d,%d,%f,%[^','],%f,%f,%d,%f,%d,%f";
inline constexpr const char* kInventory =
    "%[^','],%[^','],%[^','],%[^','], \t\t\t%[^','],%[^','],%[^','],%d,%d,%f,%d,%f";
// The star reads the last number without storing it: a full row returns 3 and takes three
// arguments.
inline constexpr const char* kPropulsion = "%[^','],%[^','],%[^','],%*d";
inline constexpr const char* kBaseHuman = "%[^','],%d,%d,%d,%d,%d,%d,%f,%d,%f,%f,%f,%f,%d,%f,%d,%f,%f,%d,%d,%d,%d";
inline constexpr const char* kBaseVehicle =
    "%[^','],%d,%d,%d,%d,%d,%f,%d,%f,%d,\t\t\t%d,%d,%[^','],%f,%f,%f,%d,%d,%d,%d,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f";
inline constexpr const char* kName = "%[^','],%*d";
inline constexpr const char* kHuman =
    "%[^','],%[^','],%[^','],%[^','],%[^','],\t\t\t%[^','],%[^','],%[^','],%d,%[^','],%[^','],%d,%[^','],%[^','],%f";
// The blank before a text column matters, because %[ does not skip white space itself and would
// keep the leading blank in the text.
inline constexpr const char* kAnimal =
    "%[^','],%[^','],%[^','],%d,%d,%d,%d, \t\t\t%d, %d, %f, %d, %f, %f, %f, %[^','], %d, %[^','], %[^','], %d, %d, "
    "%f, %f, %d, %d";
inline constexpr const char* kVehicle =
    "%[^','],%[^','],%[^','],%[^','],%[^','],%d,\t\t\t%[^','],%[^','],%[^','],%[^','],%[^','],%[^','],%[^','],"
    "%[^','],\t\t\t%[^','],%[^','],%[^','],%[^','],%[^','],%[^','],%[^','],%[^','],%d,%f,%d,%d";
inline constexpr const char* kObject = "%[^','],%d,%d,%f,%d";
inline constexpr const char* kStructure = "%[^','],%[^','],%[^','],%[^','],%d";
inline constexpr const char* kFeature = "%[^','],%[^','],%[^','],%[^','],%[^','],%d,%d";
inline constexpr const char* kDoor = "%[^','],%[^','],%[^','],%[^','],%f,%f,%f,%f,%f,%f,%d,%d,%f,%f,%f,%d";
// Matches kDoor's layout less one text column and the closing integer, so the two argument lists
// are not interchangeable.
inline constexpr const char* kTarget = "%[^','],%[^','],%[^','],%f,%f,%f,%f,%f,%f,%d,%d,%f,%f,%f";
inline constexpr const char* kUnitItem = "%[^','],%[^','],%[^','],%d";
inline constexpr const char* kHumanSkill = "%[^','],%[^','],%d";
inline constexpr const char* kExperience =
    "%[^','],%d,%f,%f,%f,%f,%f,%f,%f,%f,\t\t\t%f,%f,%f,%f,%f,%f,%f,%f";

}  // namespace statformats
