/*
 * Turns a line-based text description of unit, weapon and vehicle statistics into comma-separated
 * table files, one per described table. A fixed list of table specifications, built once and
 * shared, drives both halves: parsing checks table and column names against it, and writing takes
 * column order and value kinds from it. ReadFile loads the text and Read fills a Description whose
 * tables point back at their specifications. WriteTables then renders each table through
 * TableText, which resolves each cell with Value. Value kinds and missing columns are checked only
 * at writing, so a successful Read doesn't yet mean the tables can be written. Failures return
 * false and leave a message in the error string.
 */
#include "StatsDescription.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace statsdesc {

namespace {

// Column lists in file order, from the tables' row formats.
std::vector<Column> Weapons()
{
    // Position in this list is position in the written row, so inserting, removing or swapping an
    // entry shifts the cells after it. Placeholder names carry their one-based position: column8
    // is the eighth entry. The names are also the keywords a description must use, so renaming one
    // makes descriptions that use the old name fail in Read.
    return {
        {"name", TEXT},               {"modelName", TEXT},          {"altModelName", TEXT},
        {"interfaceImage", TEXT},     {"weaponClass", TEXT},        {"holdNode", TEXT},
        {"secondNode", TEXT},         {"column8", INTEGER},         {"column9", INTEGER},
        {"fireInterval", NUMBER},     {"numRoundsPerBurst", INTEGER}, {"column12", NUMBER},
        {"numExplosions", INTEGER},   {"maxMagazines", INTEGER},    {"roundsPerMagazine", INTEGER},
        {"reloadTime", NUMBER},       {"explosionRadius", NUMBER},  {"explosiveDamage", INTEGER},
        {"column19", NUMBER},         {"incenDamage", INTEGER},     {"column21", NUMBER},
        {"damage", INTEGER},          {"projectileSpeed", NUMBER},  {"column24", NUMBER},
        {"fireOnMove", TEXT},         {"column26", INTEGER},        {"column27", INTEGER},
        {"column28", INTEGER},        {"surfaceToAir", INTEGER},    {"movementModel", TEXT},
        {"projectileModel", TEXT},    {"impactTexture", TEXT},      {"modelB", TEXT},
        {"modelC", TEXT},             {"muzzleFlashModel", TEXT},   {"modelE", TEXT},
        {"ejectModel", TEXT},         {"modelG", TEXT},             {"muzzleSize", INTEGER},
        {"muzzle2Size", INTEGER},     {"ejectSize", INTEGER},       {"flashSize", INTEGER},
        {"column43", INTEGER},        {"spread", NUMBER},           {"fireMode2", INTEGER},
        {"fireMode4", INTEGER},       {"fireMode8", INTEGER},       {"fireMode32", INTEGER},
        {"fireMode16", INTEGER},      {"fireMode64", INTEGER},      {"fireMode128", INTEGER},
        {"fuseTime", NUMBER},         {"aimBlendAnim", TEXT},       {"aimAnim", TEXT},
        {"reloadAnim", TEXT},         {"useAnim", TEXT},            {"kneelAimBlendAnim", TEXT},
        {"kneelAimAnim", TEXT},       {"kneelReloadAnim", TEXT},    {"proneAimBlendAnim", TEXT},
        {"proneAimAnim", TEXT},       {"proneReloadAnim", TEXT},    {"proneUseAnim", TEXT},
        {"fieldOfView", INTEGER},     {"numBullets", INTEGER},      {"minFOV", INTEGER},
        {"recoil", NUMBER},           {"soundBank", TEXT},          {"noiseRadius", NUMBER},
        {"handlingNoiseRadius", NUMBER}, {"recoilDirection", INTEGER}, {"attackRange", NUMBER},
        {"searchlight", INTEGER},     {"trailWidth", NUMBER},
    };
}

std::vector<Column> BaseVehicles()
{
    return {
        {"name", TEXT},          {"maxLife", INTEGER},     {"frontArmour", INTEGER},  {"sideArmour", INTEGER},
        {"rearArmour", INTEGER}, {"yawArc0", INTEGER},     {"sightRange", NUMBER},    {"yawArc1", INTEGER},
        {"column9", NUMBER},     {"column10", INTEGER},    {"column11", INTEGER},     {"crewSize", INTEGER},
        {"propulsion", TEXT},    {"column14", NUMBER},     {"maxSpeed", NUMBER},      {"column16", NUMBER},
        {"pitchLimits0[0]", INTEGER}, {"pitchLimits0[1]", INTEGER}, {"pitchLimits1[0]", INTEGER},
        {"pitchLimits1[1]", INTEGER}, {"cameraOffset[0]", NUMBER}, {"cameraOffset[1]", NUMBER},
        {"cameraOffset[2]", NUMBER},  {"cameraTarget[0]", NUMBER}, {"cameraTarget[1]", NUMBER},
        {"cameraTarget[2]", NUMBER},  {"column27", NUMBER},  {"column28", NUMBER},    {"column29", NUMBER},
        {"column30", NUMBER},
    };
}

std::vector<Column> Vehicles()
{
    // The row is assembled in three parts: 6 leading columns, 16 node columns, then 4 trailing
    // ones, 26 in total. That is why the last two placeholders are column25 and column26.
    std::vector<Column> columns = {{"name", TEXT},           {"modelName", TEXT}, {"altModelName", TEXT},
                                   {"interfaceImage", TEXT}, {"baseStat", TEXT},  {"killValue", INTEGER}};
    // Brackets and index are part of the column name. A description has to spell out seatNode[0]
    // in full, because Read compares whole words and doesn't interpret indexes.
    static const char* const kSeats[] = {"seatNode[0]", "seatNode[1]", "seatNode[2]", "seatNode[3]",
                                         "seatNode[4]", "seatNode[5]", "seatNode[6]", "seatNode[7]",
                                         "exitNode[0]", "exitNode[1]", "exitNode[2]", "exitNode[3]",
                                         "exitNode[4]", "exitNode[5]", "exitNode[6]", "exitNode[7]"};
    for (const char* seat : kSeats) columns.push_back({seat, TEXT});
    columns.insert(columns.end(),
                   {{"weaponSlots", INTEGER}, {"soundRange", NUMBER}, {"column25", INTEGER}, {"column26", INTEGER}});
    return columns;
}

std::vector<Column> Experience()
{
    std::vector<Column> columns = {{"level", TEXT}, {"threshold", INTEGER}};
    // These indexes start at 1, unlike the seat and exit nodes, which start at 0. After the two
    // leading columns, modifier[1] is the third cell of a row and modifier[16] the eighteenth.
    static const char* const kModifiers[] = {"modifier[1]",  "modifier[2]",  "modifier[3]",  "modifier[4]",
                                             "modifier[5]",  "modifier[6]",  "modifier[7]",  "modifier[8]",
                                             "modifier[9]",  "modifier[10]", "modifier[11]", "modifier[12]",
                                             "modifier[13]", "modifier[14]", "modifier[15]", "modifier[16]"};
    for (const char* modifier : kModifiers) columns.push_back({modifier, NUMBER});
    return columns;
}

std::vector<TableSpec> MakeTables()
{
    // Two layouts are each used by a pair of tables: this one by fNames.txt and sNames.txt, the
    // next by UnitWpns.txt and VehWpns.txt. Changing either alters both of its files.
    const std::vector<Column> names = {{"text", TEXT}, {"number", INTEGER}};
    const std::vector<Column> unitItems = {{"unit", TEXT}, {"item", TEXT}, {"type", TEXT}, {"count", INTEGER}};
    // The file name is both the word that follows "table" in a description and the name of the
    // output file. Faces.txt alone sets the trailing flag, which lets its last column contain
    // commas. Order here doesn't affect output, since WriteTables follows the description's order.
    return {
        {"Uniform.txt",
         {{"UniformTypeName", TEXT}, {"MeshName", TEXT}, {"TextureName", TEXT}, {"HatName", TEXT},
          {"uniformClass", INTEGER}}},
        {"Faces.txt", {{"faceName", TEXT}, {"bodyName", TEXT}}, true},
        {"Weaps.txt", Weapons()},
        {"Inven.txt",
         {{"name", TEXT}, {"type", TEXT}, {"modelName", TEXT}, {"altModelName", TEXT}, {"interfaceImage", TEXT},
          {"holdNode", TEXT}, {"ammoForWeapon", TEXT}, {"roundsPerPack", INTEGER}, {"damage", INTEGER},
          {"useTime", NUMBER}, {"itemFlag", INTEGER}, {"itemValue", NUMBER}}},
        {"Props.txt", {{"name", TEXT}, {"kind", TEXT}, {"soundBank", TEXT}, {"column4", INTEGER}}},
        {"HStat.txt",
         {{"name", TEXT},          {"maxLife", INTEGER},          {"column3", INTEGER},    {"column4", INTEGER},
          {"column5", INTEGER},    {"column6", INTEGER},          {"viewAngle", INTEGER},  {"sightRange", NUMBER},
          {"column9", INTEGER},    {"column10", NUMBER},          {"column11", NUMBER},    {"column12", NUMBER},
          {"column13", NUMBER},    {"verticalViewAngle", INTEGER}, {"hearing", NUMBER},    {"column16", INTEGER},
          {"aimError", NUMBER},    {"aimErrorTime", NUMBER},      {"notTargetable", INTEGER}, {"stamina", INTEGER},
          {"strength", INTEGER},   {"recovery", INTEGER}}},
        {"VStat.txt", BaseVehicles()},
        {"fNames.txt", names},
        {"sNames.txt", names},
        {"intIDs.txt", {{"name", TEXT}, {"number", INTEGER}}},
        {"Units.txt",
         {{"name", TEXT}, {"characterType", TEXT}, {"modelName", TEXT}, {"altModelName", TEXT}, {"baseStat", TEXT},
          {"portraitImage", TEXT}, {"firstName", TEXT}, {"surname", TEXT}, {"killValue", INTEGER},
          {"experienceLevel", TEXT}, {"soundBank", TEXT}, {"itemSlots", INTEGER}, {"face", TEXT},
          {"unitAIType", TEXT}, {"speed", NUMBER}}},
        {"Animal.txt",
         {{"name", TEXT},          {"modelName", TEXT},         {"altModelName", TEXT},    {"maxLife", INTEGER},
          {"column5", INTEGER},    {"column6", INTEGER},        {"column7", INTEGER},      {"column8", INTEGER},
          {"viewAngle", INTEGER},  {"sightRange", NUMBER},      {"column11", INTEGER},     {"column12", NUMBER},
          {"column13", NUMBER},    {"column14", NUMBER},        {"portraitImage", TEXT},   {"killValue", INTEGER},
          {"experienceLevel", TEXT}, {"soundBank", TEXT},       {"hearing", INTEGER},      {"conspicuity", INTEGER},
          {"verticalViewAngle", NUMBER}, {"column22", NUMBER},  {"column23", INTEGER},     {"notTargetable", INTEGER}}},
        {"Vehicle.txt", Vehicles()},
        {"featStat.txt",
         {{"name", TEXT}, {"life", INTEGER}, {"column3", INTEGER}, {"blastRadius", NUMBER}, {"blastDamage", INTEGER}}},
        {"Structs.txt",
         {{"name", TEXT}, {"modelName", TEXT}, {"altModelName", TEXT}, {"objectStat", TEXT}, {"column5", INTEGER}}},
        {"Feats.txt",
         {{"name", TEXT}, {"modelName", TEXT}, {"altModelName", TEXT}, {"objectStat", TEXT}, {"featureType", TEXT},
          {"killValue", INTEGER}, {"column7", INTEGER}}},
        {"Doors.txt",
         {{"name", TEXT}, {"modelName", TEXT}, {"altModelName", TEXT}, {"soundBank", TEXT},
          {"OpenOffset[0]", NUMBER}, {"OpenOffset[1]", NUMBER}, {"OpenOffset[2]", NUMBER},
          {"OpenRotationDelta[0]", NUMBER}, {"OpenRotationDelta[1]", NUMBER}, {"OpenRotationDelta[2]", NUMBER},
          {"InitialDoorFlags", INTEGER}, {"OpenTime", INTEGER}, {"pivotOffset[0]", NUMBER},
          {"pivotOffset[1]", NUMBER}, {"pivotOffset[2]", NUMBER}, {"column16", INTEGER}}},
        {"Targets.txt",
         {{"name", TEXT}, {"modelName", TEXT}, {"altModelName", TEXT}, {"moveOffset[0]", NUMBER},
          {"moveOffset[1]", NUMBER}, {"moveOffset[2]", NUMBER}, {"turnOffset[0]", NUMBER}, {"turnOffset[1]", NUMBER},
          {"turnOffset[2]", NUMBER}, {"column10", INTEGER}, {"moveTime", INTEGER}, {"vectorC[0]", NUMBER},
          {"vectorC[1]", NUMBER}, {"vectorC[2]", NUMBER}}},
        {"UnitWpns.txt", unitItems},
        {"HSkills.txt", {{"human", TEXT}, {"skill", TEXT}, {"level", INTEGER}}},
        {"VehWpns.txt", unitItems},
        {"ExMods.txt", Experience()},
    };
}

// Strips the carriage return along with blanks and tabs, so descriptions with Windows line endings
// parse the same as others. Inner blanks survive: "  a b \r" gives first = 2 and last = 4, hence
// "a b". Text made up only of these characters becomes empty.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool IsInteger(const std::string& value)
{
    // An empty value reads the terminating null here, leaves i at 0 and is rejected by the next
    // line. A lone sign gives i = 1, equal to the size, and is rejected there too.
    size_t i = value[0] == '-' || value[0] == '+' ? 1 : 0;
    if (i == value.size()) return false;
    for (; i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9') return false;
    }
    // strtoll sets errno on overflow but doesn't clear it on success, so a leftover error would
    // otherwise reject a good value. The range test then narrows the result to 32 bits: 2147483647
    // passes, 2147483648 doesn't.
    errno = 0;
    const long long number = std::strtoll(value.c_str(), nullptr, 10);
    return errno == 0 && number >= INT32_MIN && number <= INT32_MAX;
}

bool IsNumber(const std::string& value)
{
    // strtod also accepts "inf", "nan" and hexadecimal such as "0x10". Limiting the characters
    // first keeps those out while still allowing exponents such as 1.5e3.
    for (const char c : value) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    }
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // The end pointer must reach the end of the text, which rejects "1-2", where parsing stops
    // after the 1. Empty text needs its own test because there end equals the start and the size
    // is 0. The bounds keep magnitudes just under the largest single-precision float, so 1e39 is
    // refused.
    return !value.empty() && end == value.c_str() + value.size() && number < 3.4e38 && number > -3.4e38;
}

}  // namespace

// The list is built on the first call and lives until the program exits. Pointers to its elements
// therefore stay valid, which Table::spec depends on, and comparing such pointers is enough to
// tell whether two tables are the same.
const std::vector<TableSpec>& Tables()
{
    static const std::vector<TableSpec> tables = MakeTables();
    return tables;
}

// Matching is exact, including case and extension: "Weaps.txt" is found, "weaps.txt" gives null.
const TableSpec* FindTable(const std::string& file)
{
    for (const TableSpec& spec : Tables()) {
        if (file == spec.file) return &spec;
    }
    return nullptr;
}

// Parses line by line with two cursors: the current table, and the value map that column lines go
// into. The first problem ends parsing, and the output then still holds whatever was read before
// it.
bool Read(const std::string& text, Description* out, std::string* error)
{
    out->tables.clear();
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    Table* table = nullptr;
    // Points into the current table's defaults or its newest record. Null means no such section
    // has been opened since the last table line, so a column line is refused.
    std::map<std::string, std::string>* values = nullptr;
    // Captures the line counter by reference, so a message names the line being parsed at the time
    // of the call. Returning false lets callers report and leave in a single statement.
    auto fail = [&](const std::string& message) {
        *error = "line " + std::to_string(number) + ": " + message;
        return false;
    };
    while (std::getline(in, raw)) {
        ++number;
        const std::string line = Trim(raw);
        // A # starts a comment only as the first visible character; later in a line it belongs to
        // the value.
        if (line.empty() || line[0] == '#') continue;
        // Only the first blank or tab separates keyword from value, so values may contain blanks:
        // "name Big Gun" gives the word "name" and the rest "Big Gun". Without a blank, the whole
        // line is the word and the rest is empty.
        const size_t blank = line.find_first_of(" \t");
        const std::string word = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : Trim(line.substr(blank));
        if (word == "table") {
            const TableSpec* spec = FindTable(rest);
            if (!spec) return fail("\"" + rest + "\" is no statistics table");
            for (const Table& other : out->tables) {
                if (other.spec == spec) return fail(rest + " is described twice (line " + std::to_string(other.line) + ")");
            }
            // Adding a table may move the existing ones in memory, so the cursor is taken again
            // from the back. Clearing the value cursor stops column lines from landing in the
            // previous table.
            out->tables.push_back(Table{spec, number, {}, {}});
            table = &out->tables.back();
            values = nullptr;
        } else if (!table) {
            return fail("\"" + word + "\" comes before the first table");
        } else if (word == "defaults" || word == "record") {
            if (!rest.empty()) return fail("\"" + rest + "\" follows " + word);
            if (word == "defaults") {
                // A repeated defaults line reopens the same map, so a column given in both
                // sections counts as a duplicate. Defaults may also follow records and still apply
                // to them, because they are looked up only when rows are written.
                values = &table->defaults;
            } else {
                // The record keeps its line number for later error messages. Its map is fetched
                // after the insertion, since growing the vector can move earlier records.
                table->records.push_back(Record{number, {}});
                values = &table->records.back().values;
            }
        } else if (!values) {
            return fail("\"" + word + "\" comes before the table's first record");
        } else {
            bool known = false;
            for (const Column& column : table->spec->columns) known = known || word == column.name;
            if (!known) return fail(std::string(table->spec->file) + " has no column \"" + word + "\"");
            if (rest.empty()) return fail(word + " has no value");
            // Duplicates are checked within one map only, so a record may give a column that the
            // defaults also give; that is how it overrides them.
            if (values->count(word)) return fail(word + " is given twice");
            (*values)[word] = rest;
        }
    }
    return true;
}

bool ReadFile(const std::string& path, Description* out, std::string* error)
{
    // Binary mode leaves line endings untouched; Trim removes the carriage returns later. An empty
    // file parses successfully into no tables.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!Read(text.str(), out, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

// The record's own entry wins over the table's defaults. When neither has the column, the result
// is false and the output string is left unchanged.
bool Value(const Table& table, const Record& record, const std::string& column, std::string* value)
{
    auto own = record.values.find(column);
    if (own != record.values.end()) {
        *value = own->second;
        return true;
    }
    auto fallback = table.defaults.find(column);
    if (fallback == table.defaults.end()) return false;
    *value = fallback->second;
    return true;
}

// Builds one row per record, with cells in specification order whatever order the description
// used. A table without records yields empty text and succeeds. On failure the text may hold the
// rows and cells finished so far.
bool TableText(const Table& table, std::string* text, std::string* error)
{
    text->clear();
    const std::vector<Column>& columns = table.spec->columns;
    for (const Record& record : table.records) {
        auto fail = [&](const std::string& message) {
            *error = std::string(table.spec->file) + " record at line " + std::to_string(record.line) + ": " + message;
            return false;
        };
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column& column = columns[i];
            std::string value;
            if (!Value(table, record, column.name, &value)) return fail("no " + std::string(column.name));
            // True only for the final column of a table that allows it. In Faces.txt a bodyName of
            // "B,C" after faceName "A" is written as A,B,C; in other tables a comma in a value is
            // an error.
            const bool runsToLineEnd = table.spec->lastTextTakesCommas && i + 1 == columns.size();
            if (column.kind == INTEGER && !IsInteger(value)) return fail(std::string(column.name) + " is no integer: " + value);
            if (column.kind == NUMBER && !IsNumber(value)) return fail(std::string(column.name) + " is no number: " + value);
            // Values are written without quoting or escaping, so a separator inside one would
            // shift the cells after it. The apostrophe is refused even in a column that may
            // contain commas.
            if (value.find('\'') != std::string::npos || (!runsToLineEnd && value.find(',') != std::string::npos))
                return fail(std::string(column.name) + " holds a character that ends a column: " + value);
            if (i) *text += ',';
            *text += value;
        }
        *text += "\r\n";
    }
    return true;
}

// Writes tables in description order and stops at the first failure, leaving files already written
// in place. Tables absent from the description are not touched.
bool WriteTables(const Description& description, const std::string& folder, std::string* error)
{
    std::error_code code;
    // The result code isn't examined here; if the folder is unusable, opening the file fails and
    // the stream check below reports it.
    std::filesystem::create_directories(folder, code);
    for (const Table& table : description.tables) {
        std::string text;
        // Rendering comes before the file is opened, so a table with a bad value doesn't truncate
        // an existing file of that name.
        if (!TableText(table, &text, error)) return false;
        const std::string path = folder + "/" + table.spec->file;
        // Binary mode keeps the row ending exactly as TableText produced it; text mode on Windows
        // would add a second carriage return.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text;
        // Flushing pushes buffered data out while the error can still be reported, as the
        // destructor would drop it. A failed open is caught here too, because the stream stays in
        // its failed state.
        if (!file.flush()) {
            *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace statsdesc
