// The C runtime's rand/srand as the game's original runtime computed them. Random tables, level
// scripts and effects depend on the exact sequence, so the host runtime's rand is never used.
#pragma once

#include <cstdint>

constexpr int CRT_RAND_MAX = 32767;

// An independent generator, for code that keeps its own sequence (each level module draws from
// its own, starting from the runtime's default seed of 1 whenever it is loaded).
class CCrtRandom {
public:
    constexpr CCrtRandom() = default;
    constexpr explicit CCrtRandom(uint32_t seed) : m_state(seed) {}

    void Seed(uint32_t seed) { m_state = seed; }
    // The next value in 0..CRT_RAND_MAX.
    int Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFFu);
    }
    uint32_t State() const { return m_state; }

private:
    uint32_t m_state = 1;
};

// The program-wide sequence, used where the game calls the runtime's srand and rand. It starts
// from seed 1, like the runtime. Main thread only, as in the game.
void CrtSrand(uint32_t seed);
int CrtRand();
