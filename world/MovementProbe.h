// The movement-collision state every unit, animal and critter embeds. Each step the unit fills in
// where it wants to go (facing, speed, steering, animation-driven motion, velocity impulses) and
// calls Move: the probe sweeps its spheres through the world with collide-and-slide, tracks its
// zone, finds the ground below, applies gravity, and reports landings (result 1 and the landing
// callback with the height fallen) and wall contacts (result 2). A plain object: nothing copies
// or saves it as raw bytes.
#pragma once

#include <cstdint>

#include "Core/FBSPTree.h"
#include "Core/Plane.h"
#include "Core/Vector.h"
#include "world/HitInfo.h"

class CEnvInstance;
class CEnvObject;
class CEnvironment;
struct _SURFACEPROP;

// Probe flags.
constexpr uint32_t PROBEF_GRAVITY = 0x1;        // falls, lands and measures its height above ground
constexpr uint32_t PROBEF_MODEMASK = 0x3;       // collision mode (bit 0x1 is the gravity switch)
constexpr uint32_t PROBEF_STARTEDOFFGROUND = 0x4;
constexpr uint32_t PROBEF_FORGETTRIANGLE = 0x8;
constexpr uint32_t PROBEF_MODECHANGED = 0x20;   // the next move does not rest
constexpr uint32_t PROBEF_PROBEALWAYS = 0x40;   // probe the ground on every move
constexpr uint32_t PROBEF_GROUNDKEPT = 0x80;    // ground found and kept (without 0x40)
constexpr uint32_t PROBEF_SLIDE = 0x100;        // collide and slide; else move freely
constexpr uint32_t PROBEF_MOVED = 0x400;
constexpr uint32_t PROBEF_VELOCITYSET = 0x800;
constexpr uint32_t PROBEF_LAUNCHED = 0x1000;    // the next move uses the fall direction and speed
constexpr uint32_t kProbeInitialFlags = 0x761;

// Move results.
constexpr int PROBE_MOVED = 0;
constexpr int PROBE_LANDED = 1;
constexpr int PROBE_SLID = 2;

// Stores 0 in the first word of a record (the probe clears its contact count with it).
inline void ClearFirstWord(void* record) { *static_cast<uint32_t*>(record) = 0; }

class CMovementProbe {
public:
    static constexpr int kMaxSpheres = 4;
    static constexpr int kMaxContacts = 4;
    // Called on a landing with the caller's argument and the height fallen.
    using LandingCallback = void (*)(void* argument, float fallHeight);

    struct Sphere {
        FVEC3 offset{};
        float radius = 0.0f;
    };
    // Surfaces touched by the last move (the count first: cleared with ClearFirstWord).
    struct Contacts {
        int32_t count = 0;
        int32_t surfaces[kMaxContacts] = {};
        FVEC3 normals[kMaxContacts] = {};
        CEnvInstance* instances[kMaxContacts] = {};
    };

    CMovementProbe();

    void SetSphere(int index, const FVEC3& offset, float radius);
    void SetGravity(float value) { gravity = value; }
    // Stores the low two bits; a change sets PROBEF_MODECHANGED.
    void SetCollisionMode(uint32_t mode);
    void SetQueryFlags(uint32_t flags) { queryFlags = flags | 0x80; }
    // All three parts while the vertical velocity is 0, else only x and z; sets
    // PROBEF_VELOCITYSET.
    void SetVelocity(const FVEC3& value);
    void ClearVelocity() { velocity = FVEC3{}; }
    // Landing time = the game clock's milliseconds now.
    void StampTime();
    int IsOnGround() const;
    // The surface record of the most recent contact while on the ground, else null.
    _SURFACEPROP* GetGroundSurface() const;

    // Sweeps the sphere from its offset to the new offset (the own instance hidden meanwhile);
    // the hit flag. Posture changes use it to test for room.
    int SweepSphere(CEnvInstance* own, int index, const FVEC3& newOffset);
    // One step (see the file comment); the fit ratio of a slide is written when asked for.
    int Move(CEnvInstance* own, LandingCallback callback, void* argument, uint32_t collisionMask, float* fitRatio);

    // The length of time one move covers: the game clock's frame time times its time scale.
    // The frame time already carries the scale, so a scale other than 1 counts twice; kept so,
    // in this one place.
    static float StepTime();

    // ---- Fields, filled by the unit where the comments say so ----
    int32_t sphereCount = 1;
    Sphere spheres[kMaxSpheres];
    FVEC3 position{};
    FVEC3 steering{};          // added to the facing (set by the unit before each move)
    FVEC3 motionDirection{};   // animation-driven motion (set before each move)
    float motionWeight = 0.0f;
    FVEC3 motionOffset{};
    float motionSpare = 0.0f;  // not read
    FVEC3 facing{};
    float speed = 0.0f;        // sign ignored
    float minimumSpeed = 0.0f;
    float stepLength = 0.0f;
    CEnvInstance* zone = nullptr;  // set by the unit when placed, then tracked by every move
    CEnvInstance* groundInstance = nullptr;
    CEnvObject* groundObject = nullptr;
    FBSPPolygon groundTriangle;
    FPLANE groundPlane;
    Contacts contacts;
    FVEC3 fallDirection{};
    float fallSpeed = 0.0f;
    float verticalSpeed = 0.0f;    // 0 on the ground, negative while falling
    float landingTime = -1.0f;
    int32_t onGround = 0;
    float heightAboveGround = 0.0f;
    float fallStartHeight = 0.0f;
    float fallHeight = 0.0f;
    FVEC3 pendingOffset{};         // added to the next walking step (the ground snap)
    float gravity = 0.0f;          // units pass 9.81
    int32_t activity = 1;
    _SURFACEPROP* groundSurface = nullptr;
    FVEC3 lastDisplacement{};
    FVEC3 lastMovement{};
    FVEC3 velocity{};              // knock-backs and leaps; y is an upward impulse
    uint32_t flags = kProbeInitialFlags;
    uint32_t queryFlags = 0;

private:
    // The ground below the point: its height and surface id (-1 without ground).
    void ProbeGround(CEnvironment& environment, const FVEC3& point, float newHeight, float& groundHeight,
                     int32_t& surfaceId);
    int TestGroundTriangle(const FVEC3& point, float& groundHeight) const;
    void PushContact(int32_t surface, CEnvInstance* instance, const FVEC3& normal);
    void Land(float groundTime);
};
