/*
 * Supplies the fixed data from which particles are made, and the packing of four colour channels
 * into one word. The ring's AddParticle uses a kind number directly as a row index, so the unnamed
 * rows must stand in the same order as the PT_ values. The name table carries its value in each
 * entry and is closed by the {-1, nullptr} entry, which is why it is one longer than the kinds. A
 * new kind therefore needs an enum value, a row at that position and a name entry.
 */
#include "world/ParticleKind.h"

// clang-format off
_PARTICLEKIND g_particleKinds[PT_KIND_COUNT] = {
    {0, 71, 71, 125.0f, -150.0f, 60.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 4, 400, 0x20000},
    {0, 71, 71, 50.0f, 0.0f, 0.0f, 0.9f, 0.9f, 0.9f, 0.2f, 0.0f, 4, 0, 0x0},
    {0, 71, 71, 1000.0f, 0.0f, 0.0f, 0.1f, 0.1f, 0.1f, 0.2f, 0.0f, 4, 0, 0x0},
    {0, 71, 71, 1000.0f, 0.0f, 0.0f, 0.1f, 0.1f, 0.1f, 0.2f, 0.0f, 4, 0, 0x0},
    {0, 34, 49, 600.0f, 1.40625f, 1500.0f, 1.0f, 1.0f, 1.0f, 0.8f, 2.0f, 3, 640, 0x28109},
    {0, 36, 41, 50.0f, 150.0f, 400.0f, 0.6f, 0.6f, 0.3f, 0.1f, 0.0f, 4, 0, 0x20108},
    {0, 6, 25, 75.0f, 75.0f, 200.0f, 0.7f, 0.7f, 0.7f, 0.3f, 1.0f, 3, 2000, 0x28918},
    {0, 6, 25, 200.0f, 500.0f, 600.0f, 0.5f, 0.0f, 0.0f, 0.15f, 1.0f, 3, 1000, 0x28B18},
    {0, 6, 25, 75.0f, 75.0f, 200.0f, 0.5f, 0.5f, 0.5f, 0.3f, 1.0f, 3, 1000, 0x28918},
    {0, 33, 33, 40.0f, 40.0f, 100.0f, 0.5f, 0.5f, 0.5f, 0.1f, 1.0f, 3, 1500, 0x28B00},
    {0, 33, 33, 60.0f, 100.0f, 200.0f, 0.1f, 0.1f, 0.1f, 0.15f, 1.0f, 3, 1000, 0x28B00},
    {0, 51, 70, 300.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 4.0f, 3, 5000, 0xC018},
    {0, 51, 70, 300.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 4.0f, 3, 5000, 0x10C019},
    {0, 0, 0, 50.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 4.0f, 3, 660, 0xCB20},
    {1, 0, 0, 100.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 4.0f, 2, 0, 0x8801},
    {1, 0, 0, 100.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 4, 0, 0x801},
    {1, 0, 0, 100.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1, 0, 0x1},
    {1, 0, 0, 100.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 2.0f, 2, 0, 0x8801},
    {0, 6, 25, 75.0f, 75.0f, 200.0f, 0.7f, 0.7f, 0.7f, 0.3f, 1.0f, 12, 2000, 0x528119},
    {0, 72, 75, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 3, 10000, 0x4CB20},
    {0, 107, 108, 20.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 4.0f, 3, 10000, 0x4CB20},
    {0, 50, 50, 50.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 4.0f, 3, 10000, 0x4CB20},
    {0, 90, 90, 10.0f, 90.0f, 280.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 12, 3000, 0x402CB00},
    {0, 6, 25, 75.0f, 75.0f, 200.0f, 8.0f, 8.0f, 1.0f, 1.0f, 4.0f, 3, 4000, 0x2EB02},
    {1, 0, 0, 100.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 4.0f, 2, 0, 0x801},
    {0, 33, 33, 40.0f, 40.0f, 100.0f, 0.8f, 0.6f, 0.4f, 0.3f, 1.0f, 3, 1500, 0x428900},
    {0, 33, 33, 40.0f, 40.0f, 100.0f, 0.8f, 0.6f, 0.4f, 0.3f, 1.0f, 3, 1500, 0x428900},
};
// clang-format on

const KeywordEntry g_particleKindNames[PT_KIND_COUNT + 1] = {
    {PT_AFTERBURNER, "PT_AFTERBURNER"},
    {PT_LENSFLARE, "PT_LENSFLARE"},
    {PT_FLASH, "PT_FLASH"},
    {PT_FLASH_RED, "PT_FLASH_RED"},
    {PT_EXPLOSION, "PT_EXPLOSION"},
    {PT_FLAME_EXPLOSION, "PT_FLAME_EXPLOSION"},
    {PT_ALPHA_SMOKE, "PT_ALPHA_SMOKE"},
    {PT_BLOOD_CLOUD, "PT_BLOOD_CLOUD"},
    {PT_GUN_SMOKE, "PT_GUN_SMOKE"},
    {PT_DUST_SWIRL, "PT_DUST_SWIRL"},
    {PT_LANDING_DUST, "PT_LANDING_DUST"},
    {PT_FLAME, "PT_FLAME"},
    {PT_SCALEABLE_FLAME, "PT_SCALEABLE_FLAME"},
    {PT_SURFACECHUNK, "PT_SURFACECHUNK"},
    {PT_SPENTCARTRIDGE, "PT_SPENTCARTRIDGE"},
    {PT_MUZZLEFLASH, "PT_MUZZLEFLASH"},
    {PT_GRENADE, "PT_GRENADE"},
    {PT_GIB, "PT_GIB"},
    {PT_ADDITIVE_ALPHASMOKE, "PT_ADDITIVE_ALPHASMOKE"},
    {PT_LEAF, "PT_LEAF"},
    {PT_FIRE_MOTE, "PT_FIRE_MOTE"},
    {PT_FEATHER, "PT_FEATHER"},
    {PT_SPLASH, "PT_SPLASH"},
    {PT_WATER_SPRAY, "PT_WATER_SPRAY"},
    {PT_FRAGMENT, "PT_FRAGMENT"},
    {PT_LIGHT_DEBRIS, "PT_LIGHT_DEBRIS"},
    {PT_HEAVY_DEBRIS, "PT_HEAVY_DEBRIS"},
    {-1, nullptr},
};

// Scales each channel by 255 and drops the fraction, so 0.5 becomes 127.5 and then 127. Nothing is
// clamped: a value outside 0 to 1 wraps instead of saturating. A channel of 8.0, for example,
// gives 2040, whose low byte is 248. Callers that need full brightness for larger values must
// limit them first.
uint32_t PackParticleColour(float red, float green, float blue, float alpha)
{
    // Truncation through a signed int keeps only the low byte, as stored colours expect.
    const auto channel = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFFu; };
    // The order from the top byte down is alpha, red, green, blue, so red 1, green 0.5, blue 0 and
    // alpha 1 pack to 0xFFFF7F00. The channels are unsigned, so shifting a full alpha into the top
    // bit is well defined.
    return channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}
