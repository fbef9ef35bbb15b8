#include "render/TriObject.h"

CTriObject::~CTriObject() { CleanUp(); }

void CTriObject::CleanUp()
{
    for (Part& part : parts) {
        part.arrays[0] = {};
        part.arrays[1] = {};
        if (part.flags & PART_SUB_PARTS) part.subParts = {};
        if (part.flags & PART_PAIRED_ARRAYS) {
            part.pairedArrays[0] = {};
            part.pairedArrays[1] = {};
        }
    }
    parts = {};
    for (std::vector<std::vector<uint8_t>>& table : tables) table = {};
    if (m_matrixPool != nullptr) m_matrixPool->DeleteArray(&m_matrices, m_matrixCount);
    m_matrices = nullptr;
    m_matrixCount = 0;
    m_matrixPool = nullptr;
    indices = {};
    DeletePhysiqueData();
}

void CTriObject::DeletePhysiqueData() { physique = {}; }

int CTriObject::TakeMatrices(CFastAllocator<_MATRIX>* pool, int count)
{
    if (m_matrixPool != nullptr) m_matrixPool->DeleteArray(&m_matrices, m_matrixCount);
    m_matrices = nullptr;
    m_matrixCount = 0;
    m_matrixPool = nullptr;
    if (pool == nullptr || count < 1) return 0;
    m_matrices = pool->NewArray(count);
    if (m_matrices == nullptr) return 0;
    m_matrixPool = pool;
    m_matrixCount = count;
    return 1;
}
