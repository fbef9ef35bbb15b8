// The spawn system's table of spawn points and its save block. Stands in for the level-script
// interface's spawn system until that exists; the block is empty.
#pragma once

class ByteReader;
class ByteWriter;

struct SpawnPointTable {
    int count = 0;
};

// Write and read the spawn block at the cursor; false when the writer ran out of room.
bool SpawnSystemSave(const SpawnPointTable* table, ByteWriter& out);
void SpawnSystemRestore(SpawnPointTable* table, ByteReader& in);

extern SpawnPointTable* g_pSpawnTable;
