// A ring of recent positions. The owner (the player camera) writes and walks the ring itself;
// this class only owns the storage and the three counters it uses.
#pragma once

#include "Core/Vector.h"

class CFVEC3History {
public:
    explicit CFVEC3History(int count);
    ~CFVEC3History();
    CFVEC3History(const CFVEC3History&) = delete;
    CFVEC3History& operator=(const CFVEC3History&) = delete;

    int m_count = 0;     // entries in the ring (0 when it could not be allocated)
    int m_position = 0;  // next entry the owner writes
    int m_filled = 0;    // entries written so far, up to the count
    FVEC3* m_entries = nullptr;
};
