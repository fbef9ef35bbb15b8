// What a module would otherwise take from the C runtime: an ASCII case-insensitive compare (for
// cut-scene names), small float helpers, and the runtime's pseudo-random sequence.
#pragma once

#include <cstdint>

// 0 when the two texts are equal without regard to ASCII case; a null text equals only null.
int32_t LevelTextCompareNoCase(const char* a, const char* b);
inline bool LevelTextEqualNoCase(const char* a, const char* b) { return LevelTextCompareNoCase(a, b) == 0; }

inline float LevelAbs(float value) { return value < 0.0f ? -value : value; }
inline float LevelMin(float a, float b) { return a < b ? a : b; }
inline float LevelMax(float a, float b) { return a > b ? a : b; }
inline float LevelClamp(float value, float lo, float hi) { return LevelMin(LevelMax(value, lo), hi); }

// The C runtime's rand and srand: the same arithmetic (multiplier 214013, increment 2531011,
// result bits 16 to 30, 0..32767), seeded 1 whenever the module is loaded.
constexpr int32_t kLevelRandMax = 32767;
int32_t LevelRand();
void LevelSrand(uint32_t seed);
