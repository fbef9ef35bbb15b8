/*
 * Turns the row list into compile-time tables of rows and aliases, and answers lookups by number,
 * name or alias from them. Argument kinds are worked out at run time: the first
 * GameRowArgumentKinds call has ReadKinds split each stored prototype and KindOf match type and
 * name, and the result stays in a static table. Rows are reached by index, so the list must keep
 * row order, which static assertions enforce at compile time. The pointers handed out refer to
 * static data and are not the caller's to free.
 */
#include "player/script/GameFuncRows.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace rowlist {

// The tokens the list uses for special failure values and guards.
constexpr RowFail kOut{RowFail::RF_OUT};
constexpr RowFail kZeroVector{RowFail::RF_ZERO_VECTOR};
// The list's guard column is passed on as a bare token, so these short names must be declared
// before the list is expanded below.
constexpr RowGuard G = RG_GUARDED;
constexpr RowGuard U = RG_UNGUARDED;
constexpr RowGuard N = RG_NO_ID;

// The # operator stores the tokens as text, so the prototype must stand in its own parentheses for
// its commas to stay inside one macro argument. RowFail(fail) accepts either a number or one of
// the special constants above.
#define OW_GAME_ROW_INFO(row, name, result, parameters, fail, guard, family, owner, mark) \
    GameRowInfo{row, #name, #result, #parameters, RowFail(fail), guard, #family, owner, mark},
constexpr GameRowInfo kRows[] = {OW_GAME_FUNC_ROWS(OW_GAME_ROW_INFO)};
#undef OW_GAME_ROW_INFO

// The row number comes from the member's place in the struct: with 8-byte pointers, a member at
// offset 24 is row 3. This holds only while GameFuncs contains nothing but pointers.
#define OW_GAME_ROW_ALIAS(alias, name) \
    GameRowAlias{#alias, static_cast<int32_t>(offsetof(GameFuncs, name) / sizeof(void*))},
constexpr GameRowAlias kAliases[] = {OW_GAME_FUNC_ALIASES(OW_GAME_ROW_ALIAS)};
#undef OW_GAME_ROW_ALIAS

// GameRow and the kinds table index by position, so a swapped or skipped row must fail the build
// here rather than answer for its neighbour.
constexpr bool RowsInOrder() {
    for (int32_t i = 0; i < kGameFuncsRows; ++i) {
        if (kRows[i].row != i) return false;
    }
    return true;
}
static_assert(sizeof kRows / sizeof kRows[0] == kGameFuncsRows);
static_assert(RowsInOrder(), "the row list is in row order without gaps");

}  // namespace rowlist

const GameRowInfo& GameRow(int32_t row) {
    return rowlist::kRows[row >= 0 && row < kGameFuncsRows ? row : 0];
}

// Names are searched before aliases, so a row's own name wins over an equal alias.
int32_t FindGameRow(const char* name) {
    if (!name) return -1;
    for (const GameRowInfo& info : rowlist::kRows) {
        if (std::strcmp(info.name, name) == 0) return info.row;
    }
    for (const GameRowAlias& alias : rowlist::kAliases) {
        if (std::strcmp(alias.alias, name) == 0) return alias.row;
    }
    return -1;
}

const GameRowAlias* GameRowAliases(int32_t* count) {
    if (count) *count = static_cast<int32_t>(sizeof rowlist::kAliases / sizeof rowlist::kAliases[0]);
    return rowlist::kAliases;
}

const char* GameRowGuardName(RowGuard guard) {
    switch (guard) {
    case RG_GUARDED: return "guarded";
    case RG_UNGUARDED: return "unguarded";
    default: return "no id";
    }
}

namespace rowlist {

struct NamedKind {
    const char* name;
    RowArgKind kind;
};
// Argument names and the kind of id they carry (integer arguments, and texts naming files, slots).
constexpr NamedKind kIdNames[] = {
    {"unit", RAK_UNIT},       {"unitA", RAK_UNIT},         {"unitB", RAK_UNIT},        {"observer", RAK_UNIT},
    {"target", RAK_UNIT},     {"other", RAK_UNIT},         {"leader", RAK_UNIT},       {"holder", RAK_UNIT},
    {"checker", RAK_UNIT},    {"enemy", RAK_UNIT},         {"item", RAK_ITEM},         {"vehicle", RAK_VEHICLE},
    {"hlo", RAK_OBJECT},      {"object", RAK_OBJECT},      {"feature", RAK_OBJECT},    {"door", RAK_DOOR},
    {"waypoint", RAK_WAYPOINT}, {"next", RAK_WAYPOINT},    {"region", RAK_REGION},     {"regionA", RAK_REGION},
    {"regionB", RAK_REGION},  {"secondRegion", RAK_REGION}, {"seat", RAK_SEAT},        {"light", RAK_LIGHT},
    {"emitter", RAK_EMITTER}, {"sound", RAK_ENV_SOUND},    {"camera", RAK_CAMERA},     {"textId", RAK_TEXT_HASH},
    {"nameId", RAK_TEXT_HASH}, {"stringId", RAK_TEXT_HASH}, {"speechId", RAK_SOUND},   {"soundEvent", RAK_SOUND},
    {"sampleId", RAK_SOUND},  {"soundId", RAK_SOUND},      {"bank", RAK_BANK},         {"fileName", RAK_FILE},
    {"slotName", RAK_SLOT},
};

// Rows whose argument names say less than the argument: (row, argument, kind).
struct KindOverride {
    int32_t row;
    int32_t argument;
    RowArgKind kind;
};
constexpr KindOverride kKindOverrides[] = {
    {149, 1, RAK_NONE},  // a value the exit-region row keeps, not an object
    {482, 2, RAK_NONE},  // a vehicle's seat index
    {505, 2, RAK_NONE},
    {596, 1, RAK_NONE},  // one of the eight on-screen text items
    {604, 0, RAK_NONE},
};

// The type and name point into the whole prototype and are not terminated, hence the lengths and
// prefix compares. The first matching name decides: if its type does not fit, the answer is
// RAK_NONE and no later name is tried.
RowArgKind KindOf(const GameRowInfo& info, const char* type, size_t typeLength, const char* name, size_t nameLength) {
    const bool text = typeLength >= 11 && std::strncmp(type, "const char*", 11) == 0;
    const bool bank = std::strncmp(type, "OwSoundBank*", 12) == 0;
    const bool integer = std::strncmp(type, "int32_t", 7) == 0 || std::strncmp(type, "uint32_t", 8) == 0;
    // The integer test looks only at the prefix, so "uint32_t*" passes it too; this flag tells the
    // pointer from the plain number.
    const bool emitter = std::strncmp(type, "uint32_t*", 9) == 0;
    if (text && nameLength == 4 && std::strncmp(name, "name", 4) == 0 && std::strcmp(info.family, "movie") == 0) {
        return RAK_MOVIE;
    }
    for (const NamedKind& named : kIdNames) {
        if (std::strlen(named.name) != nameLength || std::strncmp(named.name, name, nameLength) != 0) continue;
        if (named.kind == RAK_BANK) return bank ? RAK_BANK : RAK_NONE;
        if (named.kind == RAK_FILE || named.kind == RAK_SLOT) return text ? named.kind : RAK_NONE;
        if (named.kind == RAK_EMITTER) return (integer || emitter) ? RAK_EMITTER : RAK_NONE;
        if (!integer || emitter) return RAK_NONE;
        // Spawn points are named by the waypoints they stand on.
        if (named.kind == RAK_WAYPOINT && std::strcmp(info.family, "spawnpoint") == 0) return RAK_SPAWN_POINT;
        return named.kind;
    }
    return RAK_NONE;
}

struct RowKinds {
    int8_t count = 0;
    RowArgKind kinds[kRowArgsMost] = {};
};

// Reads "(int32_t unit, const float* position, ...)" argument by argument: the type is everything
// before the last word, the name the last word.
RowKinds ReadKinds(const GameRowInfo& info) {
    RowKinds out;
    const char* p = info.parameters;
    if (*p == '(') ++p;
    while (*p && *p != ')' && out.count < kRowArgsMost) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p && *p != ',' && *p != ')') ++p;
        const char* end = p;
        while (end > start && end[-1] == ' ') --end;
        // Walks back from the end over letters, digits and underscores. For "int32_t unit" it
        // stops after the space, giving the name "unit" and a type length of 8, the space
        // included.
        const char* name = end;
        while (name > start && (std::isalnum(static_cast<unsigned char>(name[-1])) || name[-1] == '_')) --name;
        if (end > start && std::strncmp(start, "...", 3) != 0) {
            const size_t typeLength = static_cast<size_t>(name - start);
            out.kinds[out.count++] = KindOf(info, start, typeLength, name, static_cast<size_t>(end - name));
        }
        if (*p == ',') ++p;
    }
    for (const KindOverride& o : kKindOverrides) {
        if (o.row == info.row && o.argument < out.count) out.kinds[o.argument] = o.kind;
    }
    return out;
}

}  // namespace rowlist

const char* RowArgKindName(RowArgKind kind) {
    // Indexed by the enum value, so the order must follow RowArgKind exactly.
    static const char* const kNames[] = {"",      "unit",  "item",        "vehicle", "object", "door",
                                         "waypoint", "region", "seat",     "spawn point", "light", "emitter",
                                         "environment sound", "camera", "text", "sound", "bank", "movie",
                                         "slot",  "file"};
    const int32_t index = static_cast<int32_t>(kind);
    return index >= 0 && index < static_cast<int32_t>(sizeof kNames / sizeof kNames[0]) ? kNames[index] : "";
}

int32_t GameRowArgumentKinds(int32_t row, RowArgKind* kinds, int32_t most) {
    static const std::vector<rowlist::RowKinds> table = [] {
        std::vector<rowlist::RowKinds> rows;
        rows.reserve(kGameFuncsRows);
        for (const GameRowInfo& info : rowlist::kRows) rows.push_back(rowlist::ReadKinds(info));
        return rows;
    }();
    if (row < 0 || row >= kGameFuncsRows) return 0;
    const rowlist::RowKinds& entry = table[static_cast<size_t>(row)];
    // Only the copy is limited by most; the full count is returned. With 4 arguments and most 2,
    // two kinds are written and the answer is 4. A null kinds asks for the count alone.
    const int32_t count = entry.count < most ? entry.count : most;
    for (int32_t i = 0; i < count && kinds; ++i) kinds[i] = entry.kinds[i];
    return entry.count;
}
