/*
 * Gives back the memory of a triangle object; the destructor and explicit clean-ups share the one
 * routine, which may run repeatedly because it leaves the object empty.
 */
#include "render/TriObject.h"

namespace {

// Gives a vector's memory back (assigning an empty list may keep the capacity).
template <typename T>
void TriObjectFree(std::vector<T>& array)
{
    // The temporary takes over the old storage and frees it when the statement ends.
    std::vector<T>().swap(array);
}

}  // namespace

CTriObject::~CTriObject() { CleanUp(); }

void CTriObject::CleanUp()
{
    for (Part& part : parts) {
        TriObjectFree(part.arrays[0]);
        TriObjectFree(part.arrays[1]);
        if (part.flags & PART_SUB_PARTS) TriObjectFree(part.subParts);
        if (part.flags & PART_PAIRED_ARRAYS) {
            TriObjectFree(part.pairedArrays[0]);
            TriObjectFree(part.pairedArrays[1]);
        }
    }
    TriObjectFree(parts);
    for (std::vector<std::vector<uint8_t>>& table : tables) TriObjectFree(table);
    // The pool needs the count, so this comes before the reset.
    if (m_matrixPool != nullptr) m_matrixPool->DeleteArray(&m_matrices, m_matrixCount);
    m_matrices = nullptr;
    m_matrixCount = 0;
    m_matrixPool = nullptr;
    TriObjectFree(indices);
    DeletePhysiqueData();
}

void CTriObject::DeletePhysiqueData() { TriObjectFree(physique); }
