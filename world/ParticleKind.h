// The built-in particle kinds: one row per kind, read by CParticle::InitFromKind, and the kinds'
// names as a {value, name} table for cut-scene events and script data.
#pragma once

#include <cstdint>

#include "Core/TextScan.h"

enum : uint32_t {
    PT_AFTERBURNER = 0,
    PT_LENSFLARE,
    PT_FLASH,
    PT_FLASH_RED,
    PT_EXPLOSION,
    PT_FLAME_EXPLOSION,
    PT_ALPHA_SMOKE,
    PT_BLOOD_CLOUD,
    PT_GUN_SMOKE,
    PT_DUST_SWIRL,
    PT_LANDING_DUST,
    PT_FLAME,
    PT_SCALEABLE_FLAME,
    PT_SURFACECHUNK,
    PT_SPENTCARTRIDGE,
    PT_MUZZLEFLASH,
    PT_GRENADE,
    PT_GIB,
    PT_ADDITIVE_ALPHASMOKE,
    PT_LEAF,
    PT_FIRE_MOTE,
    PT_FEATHER,
    PT_SPLASH,
    PT_WATER_SPRAY,
    PT_FRAGMENT,
    PT_LIGHT_DEBRIS,
    PT_HEAVY_DEBRIS,
    PT_KIND_COUNT
};

struct _PARTICLEKIND {
    int32_t drawKind;  // 0 sprite, 1 model
    int32_t firstSprite;
    int32_t lastSprite;
    float size;
    float growthRate;
    float endSize;
    float red, green, blue, alpha;
    float fadeFactor;
    int32_t renderMode;
    uint32_t lifetime;  // ms; 0 = untimed
    uint32_t flags;
};

// Writable: the level script may recolour the dust swirl for every later one.
extern _PARTICLEKIND g_particleKinds[PT_KIND_COUNT];
// The kinds' names, ending with {-1, nullptr}.
extern const KeywordEntry g_particleKindNames[PT_KIND_COUNT + 1];

// Four 0..1 channels as an ARGB word: each channel truncated from value x 255, low 8 bits kept.
uint32_t PackParticleColour(float red, float green, float blue, float alpha);
