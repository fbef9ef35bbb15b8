// What the game state (save files, the mission, the timer pool) needs of subsystems that plug
// into it from outside the shell: the sound manager, the sky and the environment, the objects
// and their manager, the camera and cut-scene managers, the option values, the difficulty
// record, the HUD and the sprite sheets. Each subsystem answers through the one installed
// CGameLinks; until one is installed the defaults below stand for an empty world (no objects,
// no instances, blocks that write nothing), so the game state runs on its own.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class ByteReader;
class ByteWriter;
class CEnvInstance;
class CHLO;
class CRegion;
class CSpriteRender;
struct HLOCommonState;

// Save blocks owned by the environment, particle, projectile, emitter, cut-scene and camera code,
// the units' script orders and the vehicles' turrets and burning (whose counts are the room left
// in the save buffer, in bytes).
enum ForeignSaveBlock : int32_t {
    FSB_TRAILS = 0,
    FSB_PARTICLES,
    FSB_PROJECTILES,
    FSB_EMITTERS,
    FSB_MOVIES,
    FSB_CAMERAS,
    FSB_UNIT_ORDERS,
    FSB_VEHICLE_TURRETS,
};

// The option values that a save file carries.
struct MouseOptions {
    float horizontalSensitivity = 100.0f;
    float verticalSensitivity = 100.0f;
    int32_t invert = 0;
    int32_t acceleration = 0;
};

// One entry of the environment's damageable list.
struct DamageableInfo {
    CEnvInstance* instance = nullptr;
    uint32_t instanceId = 0;
    bool hasOwner = false;
    uint32_t flags = 0;      // instance flags
    float health = 0.0f;     // first word of its damage record
};

class CGameLinks {
public:
    using HLOVisitor = bool (*)(CHLO* hlo, void* user);

    virtual ~CGameLinks() = default;

    // ---- Sound manager ----
    // These answer from the one sound manager (none: volumes 1.0, every environment sound off,
    // and the setters do nothing).
    virtual float GetSoundVolume() const;
    virtual float GetMusicVolume() const;
    virtual void SetVolumes(float sound, float music);
    // Environment sounds 0 to 49.
    virtual int IsEnvSoundOn(int index) const;
    virtual void EnableEnvSound(int index, int on);
    // 1 suspends the sound output, 0 releases it.
    virtual void SetSoundSuspended(int suspended);

    // ---- Sky ----
    virtual float GetTimeOfDay() const { return 0.0f; }
    virtual float GetTimeRate() const { return 0.0f; }
    virtual void SetTimeOfDay(float /*hours*/) {}
    virtual void SetTimeRate(float /*rate*/) {}

    // ---- Game options and the difficulty record ----
    virtual MouseOptions GetMouseOptions() const { return MouseOptions{}; }
    virtual void SetMouseOptions(const MouseOptions& /*options*/) {}
    // The current difficulty level (the record's second word, 1 when it is created).
    virtual int32_t GetDifficulty() const;
    virtual void SetDifficulty(int32_t level);

    // ---- In-game screen and player view ----
    // The on-screen timer (the HUD countdown): false when it is not running.
    virtual bool GetOnScreenTimer(uint32_t& durationMs, uint32_t& startMs) const;
    // Sets the timer back; one whose time has run out is cleared by the screen.
    virtual void SetOnScreenTimer(uint32_t durationMs, uint32_t startMs);
    // The mission's state becomes its outcome (1 failed, 2 complete) and that state's screen shows.
    virtual void ShowMissionEndScreen();
    // The player view's flag that an outcome is about to be shown; clearing also clears its
    // second outcome flag.
    virtual void SetOutcomeViewFlag() {}
    virtual void ClearOutcomeViewFlags() {}

    // ---- Objects ----
    // Null for -1 and unknown ids.
    virtual CHLO* GetHLO(int32_t /*id*/) const { return nullptr; }
    virtual int32_t GetHLOId(const CHLO* /*hlo*/) const { return -1; }
    virtual int32_t GetHLOType(const CHLO* /*hlo*/) const { return -1; }
    virtual bool IsHLOActive(const CHLO* /*hlo*/) const { return false; }
    virtual float GetHLOLife(const CHLO* /*hlo*/) const { return 0.0f; }
    virtual FVEC3 GetHLOPosition(const CHLO* /*hlo*/) const { return FVEC3{}; }
    // The HLOs of one type in the active and inactive lists of all players whose instance lacks
    // the not-saved flag 0x20000.
    virtual int32_t CountHLOs(int32_t /*type*/) const { return 0; }
    // Visits those HLOs in the save walk's order (players 0 to 3, active list before inactive);
    // stops with false as soon as the visitor returns false.
    virtual bool ForEachSavedHLO(int32_t /*type*/, HLOVisitor /*visit*/, void* /*user*/) { return true; }
    // The first active soldier (type 1) of a player, or null.
    virtual CHLO* FirstActiveSoldier(int32_t /*player*/) const { return nullptr; }
    // The common part of an HLO's save record, read and set back.
    virtual void GetHLOCommonState(const CHLO* /*hlo*/, HLOCommonState& /*state*/) const {}
    virtual void RestoreHLOCommonState(CHLO* /*hlo*/, const HLOCommonState& /*state*/) {}
    // The kind's sections behind the common part (unit, soldier, brain, animation, vehicle ...),
    // exactly the record size of the type less the common 100 bytes.
    virtual bool SaveHLOKind(const CHLO* /*hlo*/, int32_t /*type*/, ByteWriter& /*out*/) { return true; }
    virtual void RestoreHLOKind(CHLO* /*hlo*/, int32_t /*type*/, ByteReader& /*in*/) {}
    // A local player's unit after a restore: its instance collidable and enabled, and that of
    // the vehicle it rides.
    virtual void EnableRestoredPlayerUnit(CHLO* /*unit*/) {}
    // Every active vehicle of the four players.
    virtual bool ForEachActiveVehicle(HLOVisitor /*visit*/, void* /*user*/) { return true; }
    virtual uint32_t GetVehicleDestructionTime(const CHLO* /*vehicle*/) const { return 0; }
    // Starts the vehicle's 45-second (which 0) or 30-second (which 1) wreck effect for a time.
    virtual void StartWreckEffect(CHLO* /*vehicle*/, int /*which*/, float /*seconds*/) {}

    // ---- Units the option toggles reach ----
    // Every unit of the four side lists forgets its current target and its three remembered ones.
    virtual void ClearSideUnitTargets() {}
    // Asks a unit to take an action; 1 when it accepts.
    virtual int RequestUnitAction(CHLO* /*unit*/, int32_t /*action*/) { return 0; }

    // ---- World environment ----
    // These answer from the current environment (none: no instances).
    virtual uint32_t GetInstanceId(const CEnvInstance* instance) const;
    virtual CEnvInstance* FindInstanceById(uint32_t id) const;
    virtual int32_t GetDamageableCount() const;
    virtual bool GetDamageable(int32_t index, DamageableInfo& info) const;
    virtual void SetInstanceHealth(CEnvInstance* instance, float health);
    // Breaks an instance again: disabled, detached, its light off.
    virtual void BreakInstance(CEnvInstance* instance);
    // A waypoint's position and second vector; false for an unknown waypoint.
    virtual bool GetWaypointPosition(int32_t /*key*/, FVEC3& /*position*/) const { return false; }
    virtual bool GetWaypointDirection(int32_t /*key*/, FVEC3& /*direction*/) const { return false; }

    // ---- Blocks of the save chain owned by other subsystems ----
    // The movie block is the cut-scene manager's (none: nothing written); the trail, particle
    // and emitter blocks their managers'; the others write nothing until their owners answer.
    virtual bool SaveBlock(ForeignSaveBlock block, ByteWriter& out, uint32_t count);
    virtual void RestoreBlock(ForeignSaveBlock block, ByteReader& in, uint32_t count);

    // ---- Sprite sheets ----
    virtual CSpriteRender* LoadSpriteSheet(const char* /*fileName*/) { return nullptr; }
    virtual void FreeSpriteSheet(CSpriteRender* /*sheet*/) {}
};

// The installed links, or the defaults when none is installed.
CGameLinks& GameLinks();
// Installs links that outlive their use; null goes back to the defaults.
void SetGameLinks(CGameLinks* links);
