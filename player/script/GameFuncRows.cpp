#include "player/script/GameFuncRows.h"

#include <cstring>

namespace rowlist {

// The tokens the list uses for special failure values and guards.
constexpr RowFail kOut{RowFail::RF_OUT};
constexpr RowFail kZeroVector{RowFail::RF_ZERO_VECTOR};
constexpr RowGuard G = RG_GUARDED;
constexpr RowGuard U = RG_UNGUARDED;
constexpr RowGuard N = RG_NO_ID;

#define OW_GAME_ROW_INFO(row, name, result, parameters, fail, guard, family, owner, mark) \
    GameRowInfo{row, #name, #result, #parameters, RowFail(fail), guard, #family, owner, mark},
constexpr GameRowInfo kRows[] = {OW_GAME_FUNC_ROWS(OW_GAME_ROW_INFO)};
#undef OW_GAME_ROW_INFO

#define OW_GAME_ROW_ALIAS(alias, name) \
    GameRowAlias{#alias, static_cast<int32_t>(offsetof(GameFuncs, name) / sizeof(void*))},
constexpr GameRowAlias kAliases[] = {OW_GAME_FUNC_ALIASES(OW_GAME_ROW_ALIAS)};
#undef OW_GAME_ROW_ALIAS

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
