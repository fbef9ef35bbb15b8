// The row probe: a level module built against the contract header alone that calls any row of
// the script-function table it is handed. Its event 3 (a code the game never sends) names the row
// and carries the arguments (tests/level/RowProbeBlock.h); the probe calls the row through its
// typed prototype and writes the row's answer back into the block. The table tests drive it with
// the recording table and with the game's own.
#include <type_traits>
#include <utility>

#include "player/script/LevelContract.h"
#include "tests/level/RowProbeBlock.h"

namespace {

GameFuncs* g_game = nullptr;

template <typename R, typename... A, size_t... I>
void CallWith(R (*row)(A...), int* block, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        row(RowProbeTake<A>(block + RowProbeOffset<A...>(static_cast<int>(I)))...);
    } else {
        RowProbePut(block + kRowProbeAnswerWord, row(RowProbeTake<A>(block + RowProbeOffset<A...>(static_cast<int>(I)))...));
    }
}

template <typename R, typename... A>
void CallRow(R (*row)(A...), int* block) {
    CallWith(row, block, std::index_sequence_for<A...>{});
}

// A variadic row also gets an int, a float (promoted to double) and a text.
template <typename... A, size_t... I>
void CallVariadicWith(void (*row)(A..., ...), int* block, std::index_sequence<I...>) {
    constexpr int extra = RowProbeOffset<A...>(static_cast<int>(sizeof...(A)));
    row(RowProbeTake<A>(block + RowProbeOffset<A...>(static_cast<int>(I)))..., RowProbeTake<int32_t>(block + extra),
        static_cast<double>(RowProbeTake<float>(block + extra + 1)), RowProbeTake<const char*>(block + extra + 2));
}

template <typename... A>
void CallRow(void (*row)(A..., ...), int* block) {
    CallVariadicWith(row, block, std::index_sequence_for<A...>{});
}

void CallRowNumber(int row, int* block) {
    switch (row) {
#define OW_PROBE_ROW(number, name, ...) \
    case number: CallRow(g_game->name, block); return;
        OW_GAME_FUNC_ROWS(OW_PROBE_ROW)
#undef OW_PROBE_ROW
    default: return;
    }
}

void probeInit() {}
void probeUpdate() {}

int probeOnEvent(int code, int* block) {
    if (code != kRowProbeEvent || !block || !g_game) return 0;
    CallRowNumber(block[kRowProbeRowWord], block);
    return 1;
}

char* probeSave(char* dst) { return dst; }
const char* probeLoad(const char* src) { return src; }
int probeSaveSize() { return 0; }

LevelFuncs g_probeTable = {&probeInit, &probeUpdate, &probeOnEvent, &probeSave, &probeLoad, &probeSaveSize};

}  // namespace

extern "C" LevelFuncs* LevelSetup(GameFuncs* gameFuncs) {
    g_game = gameFuncs;
    g_probeTable.LevelInit();
    return &g_probeTable;
}
