/*
 * Allocates the ring's entries once, tolerating exhausted memory, and frees them with the object.
 */
#include "Core/FVEC3History.h"

#include "Core/MemTrack.h"

#include <new>

CFVEC3History::CFVEC3History(int count)
{
    // m_entries stays null here, which the destructor's delete[] accepts.
    if (count <= 0) return;
    MEM_OWNER("Vectors", "CFVEC3History::CFVEC3History");
    m_entries = new (std::nothrow) FVEC3[count];
    if (m_entries) m_count = count;
}

CFVEC3History::~CFVEC3History() { delete[] m_entries; }
