// The weapon object (HLO type 6): an inventory object with a magazine. Between a trigger pull and
// the launch of a shot it keeps the magazine, the burst, the fire mode and the timings, fires
// single shots, bursts and automatic fire as projectiles, throws grenades, reloads, and sets off
// placed C4 charges. What a projectile does when it hits is ShotHit's (ShotHit.h).
#pragma once

#include <cstdint>

#include "objects/HLOInventory.h"

struct _PROJECTILEINFO;

// What the weapons read of local player 0's view until the player issue answers it: the
// first-person view, the zoom state, the mouse aim offset and the aim point (x 99900: none).
struct WeaponPlayerView {
    int32_t firstPerson = 0;
    int32_t zoomState = 0;
    float mouseAimOffset = 0.0f;
    FVEC3 aimPoint{99900.0f, 0.0f, 0.0f};
};
extern WeaponPlayerView g_weaponPlayerView;
constexpr float kNoAimPoint = 99900.0f;

// The launch flags and the scoped speed factor of a weapon class, before the per-shot bits.
struct ShotLaunch {
    uint32_t flags = 0;
    float scopedFactor = 1.0f;
    bool explosive = false;
};
ShotLaunch ShotLaunchForClass(int32_t weaponClass, int32_t damage, bool playerZoomed);

class CHLOWeapon : public CHLOInventory {
public:
    CHLOWeapon(const _HLODEF& def, const StatHead* stat);
    ~CHLOWeapon() override;

    int IsUseTimeOver(const CHLOUnit* holder) const override;  // 17: IsFireIntervalOver
    int PullTrigger() override;                                // 19

    int IsFireIntervalOver(const CHLOUnit* holder) const { return IsUseTimeOver(holder); }
    static int IsBurstDone(const CHLOWeapon* weapon);
    static void TriggerUpdate(int triggerHeld, CHLOWeapon* weapon, CHLO* holder, CHLO* target);
    static int Fire(CHLO* holder, CHLOWeapon* weapon, const FVEC3* position, int instantHit, CHLO* target);
    // The number of projectiles launched.
    static int SpawnShot(CHLO* holder, CHLOWeapon* weapon, const FVEC3* position, int instantHit, CHLO* target);
    static int Throw(CHLOWeapon* weapon, CHLO* thrower);
    static void Reload(CHLOWeapon* weapon);
    static int CanReload(const CHLOWeapon* weapon);
    static void AddRounds(CHLOWeapon* weapon, uint32_t n);
    static void GetFirePosition(const CHLOWeapon* weapon, const CHLO* holder, FVEC3* out);
    // A muzzle's yellow point light of the range at the point, for this frame (the lights give
    // their dynamic slots back each frame); 0 when every slot is taken.
    static int AddMuzzleLight(const FVEC3& at, float range);
    static void DetonateCharge(CHLOWeapon* charge, CHLO* holder);
    // The first fire mode of a weapon record (the detonation byte of a C4 charge's record given).
    static int32_t InitialFireMode(const WeaponStat* weapon, int32_t detonation);
    int32_t RoundsPerMagazine() const;

    static HLOKindEntry KindEntry();
    static CHLOWeapon* MakeBareWeapon(const StatHead* stat, int32_t id);
    void SaveWeapon(ByteWriter& out) const;
    void RestoreWeapon(ByteReader& in);
    // Every weapon object ever made.
    static uint32_t s_weaponCount;

    // ---- Fields, under their table names ----
    uint32_t launcherRounds = 0;
    uint32_t shotsFired = 0;
    uint32_t burstRemaining = 0;
    uint32_t looseRounds = 0;
    uint32_t shotCounter = 0;
    uint8_t spareByte = 0;
    // The level light the level start bound to this weapon's muzzle (-1 none).
    int32_t muzzleLightSlot = -1;

private:
    CHLOWeapon(const StatHead* stat, int32_t id);
    void ConstructWeapon(int32_t detonation);
};
