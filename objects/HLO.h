// The game object (HLO): the common base of every active thing in a level (units, features,
// buildings, birds, items, weapons, doors, targets, critters). It ties the object to the world (its
// own environment instance hung under a ground instance, with lights copied from a light source),
// gives it an identity (type, identifier, player, script-name hash, stat record) and a place in the
// HLO manager's lists, and declares the 17 virtual operations through which the manager, the AI
// scheduler, the noise system and the physics talk to every kind alike. Pointers are for memory
// only: saves, projectiles, level events and scripts name objects by identifier.
#pragma once

#include <cstdint>
#include <string>

#include "Core/Angles.h"
#include "Core/Vector.h"

class CEnvInstance;
class CEnvObject;
class CSoundBank;
struct _HLODEF;
struct AnimEvent;
struct NoiseEvent;
struct StatHead;

// HLO types: the column of the manager's tables.
enum HLOType : int32_t {
    HLOT_VEHICLE = 0,
    HLOT_SOLDIER = 1,
    HLOT_FEATURE = 2,
    HLOT_BUILDING = 3,
    HLOT_BIRD = 4,
    HLOT_INVENTORY = 5,
    HLOT_WEAPON = 6,
    HLOT_DOOR = 7,
    HLOT_TARGET = 8,
    HLOT_ANIMAL = 9,
    HLOT_CRITTER_RABBIT = 10,
    HLOT_CRITTER_CHICKEN = 11,
    HLOT_CRITTER_GOAT = 12,
    HLOT_CRITTER_SHEEP = 13,
    HLOT_CRITTER_HORSE = 14,
    HLOT_CRITTER_RAT = 15,
};
constexpr int kHLOTypes = 16;
constexpr int kHLOPlayers = 4;

// The name of a type's kind ("vehicle", "feature", ...); "unknown" outside 0..15.
const char* HLOTypeName(int32_t type);

// Flags bits the base and the manager use; the other bits belong to the kinds.
constexpr uint32_t HLOF_ACTIVE = 0x1;        // in the active table, updated every frame
constexpr uint32_t HLOF_TURNED = 0x2;        // rotations through the instance's turned variant
constexpr uint32_t HLOF_MOVED = 0x40;        // moved during the last update
constexpr uint32_t HLOF_FALLING = 0x400;     // a building between its two destruction steps
constexpr uint32_t HLOF_STAYHIDDEN = 0x800;  // activation does not show the instance
constexpr uint32_t HLOF_WIDEPIECES = 0x2000; // thrown pieces take the wider collision mask
constexpr uint32_t HLOF_NOLOOKUP = 0x4000;   // left out of the identifier look-up array

// Flags2 bits.
constexpr uint8_t HLOF2_COPYLIGHTS = 0x1;
constexpr uint8_t HLOF2_DAMAGEABLE = 0x2;

// The side byte of the local player (255 until a level sets it: every object is the other side).
extern uint8_t g_localSide;

class CHLO {
public:
    CHLO(const _HLODEF& def, const StatHead* stat);
    CHLO(const CHLO&) = delete;
    CHLO& operator=(const CHLO&) = delete;

    // ---- The 17 virtual operations, in slot order ----
    virtual ~CHLO();                                                            // 0
    virtual void Process() {}                                                   // 1
    virtual void Activate(int on);                                              // 2
    virtual int IsUnit() const { return 0; }                                    // 3
    virtual int IsHuman() const { return 0; }                                   // 4
    // A hit or impact: the blasts and the world pass the direction of the blow.
    virtual void Hit(const FVEC3* point, float amount, CHLO* attacker);         // 5
    virtual int DefaultQuery(int32_t a, int32_t b, int32_t c, int32_t d);        // 6
    virtual void SliceUpdate() {}                                               // 7
    virtual void OnAnimEvent(AnimEvent* event);                                 // 8
    virtual int ActsAsObstacle() const { return 1; }                            // 9
    virtual void SetPosition(const FVEC3* position, int exact);                 // 10
    virtual int IsPlayerSide() const { return Player == g_localSide ? 1 : 0; }  // 11
    virtual int IsOtherSide() const { return Player != g_localSide ? 1 : 0; }   // 12
    virtual int AcceptsNoise(const NoiseEvent* noise);                          // 13
    virtual float GetHearingFactor() const { return 1.0f; }                     // 14
    virtual void TakeNoise(const NoiseEvent* noise);                            // 15
    virtual void MarkShapeChanged() {}                                          // 16

    // ---- Placement ----
    void GetPosition(FVEC3* out) const;
    void GetRotation(FVEC3* out) const;
    void SetRotation(const FVEC3* degrees);
    void AttachToInstance(CEnvInstance* parent);
    void SetParentInstance(CEnvInstance* parent);
    void SetLightSource(CEnvInstance* source);
    void CopyLights();
    void DetachFromParent();
    void FindGround();
    // Moves to the ground under the current place when its chain changed; with a non-zero
    // maximum, a ground that far or farther changes nothing.
    void RefreshGround(float maxDistance);
    int IsOutsideLevel() const;
    // The ground under a point (a downward ray through the whole world height, the own instance
    // left out): its instance, or null; the hit point goes to point when given.
    CEnvInstance* FindGroundAt(const FVEC3& at, FVEC3* point) { return CastGroundRay(at, point); }
    // 1 when a ray between the two points hits the world (the own instance, and the other
    // object's when given, left out).
    int IsLineBlocked(const FVEC3& from, const FVEC3& to, CHLO* other = nullptr);
    int HasMoved() const;
    void SetPlayer(int player);
    int HasBeenDrawn() const;
    int FramesSinceDrawn() const;
    uint32_t GetLastDrawTime() const;
    // Throws up to count pieces of the own instance off as props (debris from the instance's
    // damage record, else the pool's default), with the collision mask the Flags choose.
    int DetachPieces(int32_t count, int blast, float speed, int smoking);
    // The identifier; -1 for a null object.
    static int32_t IdOf(const CHLO* hlo) { return hlo != nullptr ? hlo->ID : -1; }

    // ---- Fields, under their table names ----
    int32_t Type = 0;
    int32_t ID = -1;
    uint32_t Flags = 0;
    uint8_t Player = 0;
    int8_t Priority = 0;
    CHLO* Next = nullptr;
    CEnvInstance* ParentInstance = nullptr;
    CEnvInstance* LightSource = nullptr;
    const StatHead* Stat = nullptr;
    uint32_t StatNameHash = 0;
    uint32_t ScriptNameHash = 0;
    CEnvInstance* Instance = nullptr;
    FVEC3 LastPosition;
    CSoundBank* SoundBank = nullptr;
    uint32_t ActivationTime = 0;
    uint32_t Timer = 0;
    uint32_t SoundKey = 0;
    float MoveRadius = 0.0f;
    uint8_t Flags2 = 0;
    // The number of the last blast that hit the object (-1 none).
    int32_t LastBlast = -1;
    // Carried in a soldier's arms: the flag and the carrier.
    int32_t Carried = 0;
    CHLO* Carrier = nullptr;
    // The script name the hash was made from (empty for objects made without one).
    std::string ScriptName;

protected:
    // An object without a model of its own and without a stat record (tests and tools build
    // objects with it; the factory never makes one).
    CHLO(int32_t type, uint8_t player, int32_t id);
    // Creates the own instance of the record's model (or env object) with the record's name and
    // this object's identifier; null with the "Failed to open..." box when the model is missing.
    CEnvInstance* CreateOwnInstance(const char* modelName, CEnvObject* object, int32_t kind, const FVEC3* scale,
                                    const FVEC3& position, const FVEC3& rotation);

private:
    // The downward ray at (x, z) keeping the surface nearest the height; the hit instance or null.
    CEnvInstance* CastGroundRay(const FVEC3& at, FVEC3* worldPoint);
    void HangOnGround(CEnvInstance* ground);
    // GetRotation's arc tangents for the facing last read: the object's facing is read several
    // times a frame (its own step, its AI, others' scans), mostly unchanged in between.
    mutable CDirectionAngles m_facing;
};

