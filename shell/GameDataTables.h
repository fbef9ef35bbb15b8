// The game's statistics tables: which text files are read, in which order and by which reader,
// and how their text is held while it is parsed. Also the requests that open the save and load
// prompts.
#pragma once

#include <cstdint>

struct GameDataTable {
    const char* fileName;
    const char* reader;
    int32_t argument;  // -1: the reader takes none
};
constexpr int kGameDataTableCount = 23;
extern const GameDataTable kGameDataTables[kGameDataTableCount];

// 1 when every table that exists was read; 0 when a reader failed (reported with the table's
// name). A missing file is skipped; a file larger than the global heap is reported and skipped.
// The heap is back at its mark on every path.
int loadGameDataTables();
// The table whose reader failed in the last load; null after a success.
const char* GetFailedGameDataTable();

// The model a placed unit is drawn with: "<body>_<uniform mesh>", the body prefix of the face the
// record names (else the human's own face) and the mesh of the first UNIFORM item that names a
// known uniform (its slots, then its human's starting items). Null for a unit that is not a known
// human. The text lives in one buffer that the next call overwrites.
struct UnitCreationRecord;
const char* StatModelCallback(const UnitCreationRecord* record);

// Open the save prompt (kind 1, state 1) or the load prompt (kind 2, state 12).
void requestSavePrompt();
void requestLoadPrompt();
