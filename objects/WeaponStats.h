// The weapon record ("Weaps.txt"): class, ammunition, damage, timing, projectile, zoom, recoil, the
// models, texture and animations a weapon needs and its sound bank; the three weapon records the
// game reaches directly; and the resolution of a weapon's assets.
#pragma once

#include <cstdint>

#include "objects/Stats.h"

constexpr int kWeaponModelSlots = 7;
constexpr int kWeaponAnimSlots = 11;
constexpr int kWeaponFirstAnimNameSize = 38;

// Fire modes: bits of fireModes and a weapon object's current mode.
enum WeaponFireMode : int32_t {
    FIRE_SINGLE = 1,
    FIRE_BURST = 2,
    FIRE_AUTOMATIC = 4,
    FIRE_SINGLE_SECOND = 8,
    FIRE_MODE_16 = 16,
    FIRE_TIMED = 32,
    FIRE_MODE_64 = 64,
    FIRE_MODE_128 = 128,      // a C4 CHARGE set off by the C4 DETONATOR item
    FIRE_LAUNCHER = 256,      // the grenade launcher of a GRENADE LAUNCH/RIFLE
    FIRE_TIMED_SECOND = 512,
};

// A named model of the record and the model resolved from it.
struct WeaponModel {
    char name[kStatLongNameSize] = {};  // empty for none
    CEnvObject* model = nullptr;
};

// An animation of the holder for this weapon: the file name (".prs" appended) and the animation.
// Slot 0 takes names of 37 characters, the others 35.
struct WeaponAnim {
    char name[kWeaponFirstAnimNameSize] = {};  // empty for none
    CAnim* anim = nullptr;
};

struct WeaponStat : InventoryStat {
    int32_t weaponClass = 0;
    uint8_t column9 = 0;
    uint8_t numRoundsPerBurst = 0;
    float column12 = 0.0f;         // milliseconds
    uint8_t numBullets = 0;
    uint8_t numExplosions = 0;
    uint8_t maxMagazines = 0;
    float reloadTime = 0.0f;       // milliseconds
    float explosionRadius = 0.0f;  // world units
    uint8_t explosiveDamage = 0;
    float column19 = 0.0f;         // milliseconds
    uint8_t incenDamage = 0;
    float column21 = 0.0f;
    float projectileSpeed = 0.0f;
    int32_t fireOnMove = 0;        // 0 NO, 1 PARTIAL, 2 YES
    uint8_t column26 = 0;
    uint8_t column27 = 0;
    uint8_t column28 = 0;
    uint8_t surfaceToAir = 0;      // 1, 2 or 3
    int32_t movementModel = 0;
    float column24 = 0.0f;
    float muzzleSize = 0.0f;
    float muzzle2Size = 0.0f;
    float ejectSize = 0.0f;
    float flashSize = 0.0f;
    uint32_t secondNodeHash = 0;
    char impactTextureName[kStatLongNameSize] = {};
    CTexturePage* impactTexture = nullptr;  // the mark a projectile leaves where it hits
    WeaponModel projectileModel;
    WeaponModel modelB;
    WeaponModel modelC;
    WeaponModel muzzleFlashModel;
    WeaponModel modelE;
    WeaponModel ejectModel;  // the spent case thrown out at each shot
    WeaponModel modelG;
    uint8_t column43 = 0;
    float spread = 0.0f;           // degrees
    int32_t fireModes = 0;
    int32_t fuseTime = 0;          // milliseconds
    uint8_t fieldOfView = 0;       // degrees; 0 no zoom
    uint8_t minFOV = 0;
    float recoil = 0.0f;
    uint16_t recoilDirection = 0;  // degrees
    // Slots 0 aim blend, 1 aim, 2 reload, 3 use, 4 kneel aim blend, 5 kneel aim, 6 kneel reload,
    // 7 prone aim blend, 8 prone aim, 9 prone reload, 10 prone use.
    WeaponAnim anims[kWeaponAnimSlots];
    char soundBank[kStatLongNameSize] = {};  // with ".sbk"; empty for none
    float noiseRadius = 0.0f;
    float handlingNoiseRadius = 0.0f;
    float attackRange = 0.0f;
    float trailWidth = 0.0f;
    uint8_t searchlight = 0;

};

// The records of class FIST, GRENADE LAUNCHER and GRENADE LAUNCH/RIFLE the last load remembered
// (the last of each in the file); null when there is none.
extern const WeaponStat* g_fistStat;
extern const WeaponStat* g_grenadeLauncherStat;
extern const WeaponStat* g_grenadeRifleStat;

int loadWeaponStats(const char* text, uint32_t length);

// Resolves every named asset of the record still missing, in this order: the projectile model,
// the impact texture, model slots B and C, the muzzle flash, E, the eject model, G, then the
// animations 1, 0 and 2 to 10. Each failure is reported and left null for the next pass.
void ResolveWeaponAssets(WeaponStat* weapon);

// The holder's animation of a weapon animation kind; kinds 1 and 9 read no slot and give null,
// and an empty slot is reported ("Weapon: required anim (...) missing!") and gives null.
CAnim* GetWeaponAnimation(const WeaponStat* weapon, int32_t kind);
