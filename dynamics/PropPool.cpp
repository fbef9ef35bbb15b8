#include "dynamics/PropPool.h"

#include "Core/ByteStream.h"
#include "Core/MemTrack.h"

CPropPool* g_pPropPool = nullptr;

bool CPropPool::Save(ByteWriter& out) const { return out.Ok(); }

void CPropPool::Restore(ByteReader& /*in*/) {}

int CPropPool::DetachPieces(CEnvInstance* instance, CEnvObject* debris, int32_t count, int32_t priority, int blast,
                            float speedScale, int smoking) {
    MEM_OWNER("PropPool", "CPropPool::DetachPieces");
    m_detachRequests.push_back(DetachRequest{instance, debris, count, priority, blast, speedScale, smoking});
    return static_cast<int>(m_detachRequests.size());
}
