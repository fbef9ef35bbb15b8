// The game's reading of the row list in the contract header: for every row of GameFuncs its name,
// prototype, failure value, guard, family, building issue and mark, and the other names some rows
// go by. The recording table, owlevel and the tests read the rows from here.
#pragma once

#include <cstdint>

#include "player/script/LevelContract.h"

// What a row answers when it finds nothing to act on.
struct RowFail {
    enum Kind : int32_t {
        RF_VALUE,        // the number
        RF_OUT,          // the row zeroes its first argument (a vector) and answers it
        RF_ZERO_VECTOR,  // a vector of three zeros
    };
    Kind kind;
    double value;
    constexpr RowFail(double number) : kind(RF_VALUE), value(number) {}
    constexpr explicit RowFail(Kind special) : kind(special), value(0.0) {}
};

enum RowGuard : int32_t {
    RG_GUARDED,    // does nothing for an id that names nothing of its kind
    RG_UNGUARDED,  // needs an existing object of its kind
    RG_NO_ID,      // takes no object id
};

struct GameRowInfo {
    int32_t row;
    const char* name;
    const char* result;      // the result type as written in the list
    const char* parameters;  // "(int32_t unit, float range)"
    RowFail fail;
    RowGuard guard;
    const char* family;
    int32_t owner;           // the issue that builds the row
    const char* mark;        // empty when nothing reads the row differently
};

struct GameRowAlias {
    const char* alias;
    int32_t row;
};

// Row 0..697; any other number gives row 0's entry.
const GameRowInfo& GameRow(int32_t row);
// The row of a name or an alias (exact, case-sensitive); -1 for none.
int32_t FindGameRow(const char* name);
// Every alias in list order.
const GameRowAlias* GameRowAliases(int32_t* count);
// "guarded", "unguarded" or "no id".
const char* GameRowGuardName(RowGuard guard);

// What an argument names, so that tools, the level tests and the event log can say which id of the
// level's data a call was given. The kinds follow from the argument names in the list (unit,
// waypoint, textId, speechId, fileName, ...), with the few rows whose names mislead set apart.
enum RowArgKind : int32_t {
    RAK_NONE = 0,
    RAK_UNIT,
    RAK_ITEM,
    RAK_VEHICLE,
    RAK_OBJECT,
    RAK_DOOR,
    RAK_WAYPOINT,
    RAK_REGION,
    RAK_SEAT,
    RAK_SPAWN_POINT,
    RAK_LIGHT,
    RAK_EMITTER,
    RAK_ENV_SOUND,
    RAK_CAMERA,
    RAK_TEXT_HASH,
    RAK_SOUND,
    RAK_BANK,
    RAK_MOVIE,
    RAK_SLOT,
    RAK_FILE,
};
constexpr int32_t kRowArgsMost = 12;
// "unit", "item", "vehicle", "object", "door", "waypoint", "region", "seat", "spawn point", "light",
// "emitter", "environment sound", "camera", "text", "sound", "bank", "movie", "slot", "file"; "" for
// none.
const char* RowArgKindName(RowArgKind kind);
// The kind of each argument of the row in order (at most kRowArgsMost; the further arguments of a
// variadic row have none). The number of arguments listed.
int32_t GameRowArgumentKinds(int32_t row, RowArgKind* kinds, int32_t most);
