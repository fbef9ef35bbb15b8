#include "player/SpawnSystem.h"

#include "Core/ByteStream.h"

SpawnPointTable* g_pSpawnTable = nullptr;

bool SpawnSystemSave(const SpawnPointTable* /*table*/, ByteWriter& out) { return out.Ok(); }

void SpawnSystemRestore(SpawnPointTable* /*table*/, ByteReader& /*in*/) {}
