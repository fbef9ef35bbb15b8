/*
 * Hands out random numbers from a float and an integer table, each read in a circle. Before
 * SeedRandomTables runs, both hold zeros, so each draw reads 0.
 */
#include "Core/RandomTables.h"

#include "Core/CrtRandom.h"

namespace {

float g_randomFloats[kRandomTableSize] = {};
int g_randomInts[kRandomTableSize] = {};
int g_floatPosition = 0;
int g_intPosition = 0;

float NextFloat()
{
    float value = g_randomFloats[g_floatPosition];
    // The mask wraps correctly only because the size is a power of two: 2048 & 2047 is 0.
    g_floatPosition = (g_floatPosition + 1) & (kRandomTableSize - 1);
    return value;
}

int NextInt()
{
    int value = g_randomInts[g_intPosition];
    g_intPosition = (g_intPosition + 1) & (kRandomTableSize - 1);
    return value;
}

}  // namespace

void SeedRandomTables(unsigned int seed)
{
    CrtSrand(seed);
    // Filling the integers first would change both sequences for a given seed.
    for (float& value : g_randomFloats) value = static_cast<float>(CrtRand()) * (1.0f / 32767.0f);
    for (int& value : g_randomInts) value = CrtRand();
    g_floatPosition = 0;
    g_intPosition = 0;
}

float RandFloat(float scale) { return NextFloat() * scale; }

float RandFloatRange(float low, float high) { return low + NextFloat() * (high - low); }

void Vec3Random(FVEC3& out)
{
    out.x = RandFloatRange(-1.0f, 1.0f);
    out.y = RandFloatRange(-1.0f, 1.0f);
    out.z = RandFloatRange(-1.0f, 1.0f);
}

int RandInt() { return NextInt(); }

int RandIntBelow(int n)
{
    // A modulus of 0 would fault; negative bounds have no meaningful answer either.
    if (n <= 0) return 0;
    return NextInt() % n;
}

int RandIntRange(int low, int high)
{
    // Widened first, since high - low + 1 can overflow an int. For -2 to 2 the span is 5, and a
    // draw of 7 gives -2 + 2 = 0.
    long long span = static_cast<long long>(high) - low + 1;
    if (span <= 0) return low;
    return static_cast<int>(low + NextInt() % span);
}
