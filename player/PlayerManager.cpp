#include "player/PlayerManager.h"

#include "Core/ByteStream.h"

bool CPlayerManager::Save(ByteWriter& out) { return out.Ok(); }

void CPlayerManager::Restore(ByteReader& /*in*/) {}
