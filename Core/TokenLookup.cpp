/*
 * Keeps an owned array of hash-keyed triples and finds them by binary search. Adding only appends
 * and clears the sorted flag; the next search sorts, and later ones reuse that order. Sorting
 * moves triples, so an index or pointer taken earlier may name another triple after an add
 * followed by a search.
 */
#include "Core/TokenLookup.h"

#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"

#include <algorithm>
#include <new>

CTokenLookup::~CTokenLookup()
{
    Destroy();
}

int CTokenLookup::Create(uint32_t capacity)
{
    Destroy();
    MEM_OWNER("TokenLookup", "CTokenLookup::Create");
    // Capacity 0 still allocates one triple, so null means only a failed allocation; m_capacity
    // stays 0 and Add refuses everything.
    m_triples = new (std::nothrow) Triple[capacity == 0 ? 1 : capacity]();
    if (!m_triples) return 0;
    m_capacity = capacity;
    m_count = 0;
    m_sorted = false;
    return 1;
}

void CTokenLookup::Destroy()
{
    if (m_triples) {
        MEM_OWNER("TokenLookup", "CTokenLookup::Destroy");
        delete[] m_triples;
    }
    m_triples = nullptr;
    m_capacity = 0;
    m_count = 0;
    m_sorted = false;
}

int CTokenLookup::Add(int32_t value, uint32_t key, int32_t extra)
{
    if (m_count >= m_capacity) {
        DebugMessage("Token table full (%u entries); key 0x%08X not added", m_capacity, key);
        return 0;
    }
    m_triples[m_count++] = Triple{key, value, extra};
    m_sorted = false;
    return 1;
}

CTokenLookup::Triple* CTokenLookup::GetEntry(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_count) return nullptr;
    return &m_triples[index];
}

void CTokenLookup::Sort()
{
    if (m_count > 1) {
        std::sort(m_triples, m_triples + m_count,
                  [](const Triple& a, const Triple& b) { return a.key < b.key; });
    }
    m_sorted = true;
}

int32_t CTokenLookup::Find(uint32_t key)
{
    if (!m_sorted) Sort();
    if (m_count == 0) return -1;

    // The probing order decides which of several equal keys is found, so it follows the
    // original search step by step.
    uint32_t lower = 0;
    uint32_t upper = m_count - 1;
    if (m_triples[lower].key == key) return static_cast<int32_t>(lower);
    for (;;) {
        if (m_triples[upper].key == key) return static_cast<int32_t>(upper);
        // Both ends have been probed by now, so at most lower + 1 is left. Beyond this width
        // middle lies strictly between the ends, so the range shrinks each round.
        if (upper - lower <= 2) {
            // The original also probed lower + 1 on a table of one triple, past its end.
            if (lower + 1 <= upper && m_triples[lower + 1].key == key) return static_cast<int32_t>(lower + 1);
            return -1;
        }
        uint32_t middle = lower + (upper - lower) / 2;
        // With keys 10, 20, 20, 20, 30 a search for 20 misses at 0 and 4, then returns 2 although
        // 1 matches too.
        if (m_triples[middle].key == key) return static_cast<int32_t>(middle);
        if (key < m_triples[middle].key) {
            upper = middle;
        } else {
            lower = middle;
            if (m_triples[lower].key == key) return static_cast<int32_t>(lower);
        }
    }
}

int32_t CTokenLookup::FindName(const char* name)
{
    // Finds only triples whose key was made with the same CalcHashNoCase; a null name is searched
    // as an empty one.
    return Find(CalcHashNoCase(name ? name : ""));
}
