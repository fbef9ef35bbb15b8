/*
 * Compares text by folding A to Z byte by byte, and steps a pseudo-random state shared by
 * LevelRand and LevelSrand.
 */
#include "levels/frame/LevelUtility.h"

namespace {

// The module's own sequence; static data, so every load starts it again from 1.
uint32_t randomState = 1;

int32_t AsciiLower(char c) {
    // Unsigned, so that bytes above 127 sort after ASCII.
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

}  // namespace

int32_t LevelTextCompareNoCase(const char* a, const char* b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (;; ++a, ++b) {
        const int32_t ca = AsciiLower(*a);
        const int32_t cb = AsciiLower(*b);
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

int32_t LevelRand() {
    // Wraps modulo 2^32; from state 1 it gives 2745024, so the first result is 41.
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int32_t>((randomState >> 16) & 0x7FFFu);
}

void LevelSrand(uint32_t seed) { randomState = seed; }
