// The model data of a triangle object kept by a scene: its parts (each with two arrays, and one
// or two further arrays as its flags say), three tables of arrays, a block of matrices taken from
// a matrix pool, an index block and the per-vertex physique data. Everything is owned; CleanUp
// gives it all back and leaves an empty object.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/FastAllocator.h"
#include "Core/Matrix.h"

class CTriObject {
public:
    // Part flags.
    enum : uint32_t {
        PART_PAIRED_ARRAYS = 0x01,  // the part has two further arrays
        PART_SUB_PARTS = 0x80,      // the part has an array of sub-parts
    };
    struct Part {
        uint32_t flags = 0;
        std::vector<uint8_t> arrays[2];
        std::vector<uint8_t> subParts;         // with PART_SUB_PARTS
        std::vector<uint8_t> pairedArrays[2];  // with PART_PAIRED_ARRAYS
    };
    static constexpr int kTableCount = 3;

    CTriObject() = default;
    ~CTriObject();
    CTriObject(const CTriObject&) = delete;
    CTriObject& operator=(const CTriObject&) = delete;

    // Frees the parts' arrays and the part table, the three tables of arrays, the index block and
    // the physique data, and returns the matrix block to its pool. All counts become 0.
    void CleanUp();
    // Frees the per-vertex physique arrays and their table.
    void DeletePhysiqueData();

    // Takes count matrices from the pool for this object (the previous block goes back first);
    // 0 when the pool gives none.
    // Gives back the held block and takes count matrices from the pool; 1, or 0 with none held.
    int TakeMatrices(CFastAllocator<_MATRIX>* pool, int count) {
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

    std::vector<Part> parts;
    std::vector<std::vector<uint8_t>> tables[kTableCount];
    std::vector<uint16_t> indices;
    std::vector<std::vector<uint8_t>> physique;  // one array a vertex

    _MATRIX* GetMatrices() const { return m_matrices; }
    int GetMatrixCount() const { return m_matrixCount; }

private:
    CFastAllocator<_MATRIX>* m_matrixPool = nullptr;
    _MATRIX* m_matrices = nullptr;
    int m_matrixCount = 0;
};
