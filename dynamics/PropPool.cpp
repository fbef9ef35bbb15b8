#include "dynamics/PropPool.h"

#include "Core/ByteStream.h"

CPropPool* g_pPropPool = nullptr;

bool CPropPool::Save(ByteWriter& out) const { return out.Ok(); }

void CPropPool::Restore(ByteReader& /*in*/) {}
