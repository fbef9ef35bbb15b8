// Scratch matrices for the length of one calculation, so that per-frame code never allocates.
// Sixteen aligned matrices are shared by all callers; each CTempMatrix holds one until it goes
// out of scope. A seventeenth concurrent request is reported and served from the heap, so that
// deep call chains cannot overwrite memory beyond the stack.
#pragma once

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

// Scratch matrices held right now (heap overflows included).
int TempMatrixInUse();
// Heap overflows since the start (tests and the memory report).
int TempMatrixOverflowCount();
