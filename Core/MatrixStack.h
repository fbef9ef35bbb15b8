// Scratch matrices for the length of one calculation, so that per-frame code never allocates.
// Sixteen aligned matrices are shared by all callers; each CTempMatrix holds one until it goes
// out of scope. A seventeenth concurrent request is reported and served from the heap, so that
// deep call chains cannot overwrite memory beyond the stack.
#pragma once

#include <bit>
#include <cstdint>

#include "Core/Matrix.h"

constexpr int kTempMatrixCount = 16;

class CTempMatrix {
public:
    CTempMatrix();
    ~CTempMatrix();
    CTempMatrix(const CTempMatrix&) = delete;
    CTempMatrix& operator=(const CTempMatrix&) = delete;

    _MATRIX* Get() const { return m_matrix; }
    _MATRIX* operator->() const { return m_matrix; }
    _MATRIX& operator*() const { return *m_matrix; }

private:
    _MATRIX* m_matrix = nullptr;
    int m_slot = -1;  // -1 when the matrix came from the heap
};

namespace temp_matrix {
extern uint32_t g_usedSlots;  // one bit per slot in use
extern int g_heapInUse;
extern int g_overflows;
}  // namespace temp_matrix
// Scratch matrices held right now (heap overflows included); for tests.
inline int TempMatrixInUse() { return std::popcount(temp_matrix::g_usedSlots) + temp_matrix::g_heapInUse; }
// Heap overflows since the start; for tests.
inline int TempMatrixOverflowCount() { return temp_matrix::g_overflows; }
