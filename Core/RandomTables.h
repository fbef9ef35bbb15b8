// Two pre-computed tables of 2048 random numbers, filled from the runtime-compatible generator
// so that every run with the same seed draws the same sequence. Each table is read round-robin
// with its own position; every draw advances it, so what one caller sees depends on all draws
// before it. The game-system start-up seeds with 1.
#pragma once

#include "Core/Vector.h"

constexpr int kRandomTableSize = 2048;

// Seeds the program-wide generator, fills the float table (values in [0, 1]) and then the
// integer table (0..32767), and rewinds both positions.
void SeedRandomTables(unsigned int seed);

float RandFloat(float scale);
float RandFloatRange(float low, float high);
// Each component in [-1, 1], x first.
void Vec3Random(FVEC3& out);

int RandInt();
// In [0, n); 0 when n is 0 or less (no draw is taken then).
int RandIntBelow(int n);
// In [low, high], both ends included; low when the range is empty (no draw is taken then).
int RandIntRange(int low, int high);
