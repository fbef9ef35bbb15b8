// What the world asks of game objects and cameras: an owner's id and its flag bits (0x1 enabled,
// 0x2 turned). The objects and camera subsystems install the real answers. Until they do, the
// defaults answer as if no owner existed and report once per load which owners are missing
// ("no game objects", "no camera manager"), so the defaults are never taken for real answers.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CEnvInstance;
class CHLO;
struct NoiseEvent;

constexpr uint32_t OWNER_ENABLED = 0x1;
constexpr uint32_t OWNER_TURNED = 0x2;

class CWorldLinks {
public:
    virtual ~CWorldLinks() = default;

    // The owner's identifier; -1 without game objects.
    virtual int32_t GetOwnerId(const CHLO* owner);
    // The owner's flag word (OWNER_ENABLED, OWNER_TURNED); 0 without game objects.
    virtual uint32_t GetOwnerFlags(const CHLO* owner);
    // The game object with the identifier; null without game objects.
    virtual CHLO* GetHLO(int32_t id);
    // 1 when the viewport's camera shows night vision; 0 without a camera manager.
    virtual int IsNightVision(int viewport);

    // ---- Ground and hearing: ladder owners and noise listeners ----
    // The game object's model instance; null without game objects.
    virtual CEnvInstance* GetModelInstance(const CHLO* object);
    // 1 when the listener takes this noise; 0 without game objects.
    virtual int AcceptsNoise(CHLO* listener, const NoiseEvent& noise);
    // The listener's reach factor (1.0 unless its class says otherwise).
    virtual float GetHearingFactor(CHLO* listener);
    // Hands the noise to the listener.
    virtual void HearNoise(CHLO* listener, const NoiseEvent& noise);

    // What blasts ask of units and cameras.
    // The number of the last blast that hit the unit (-1 when none), and its update.
    virtual int32_t GetLastBlast(const CHLO* unit);
    virtual void SetLastBlast(CHLO* unit, int32_t number);
    // The unit's own hit operation: direction (unit vector or zero), damage and cause.
    virtual void Hit(CHLO* unit, const FVEC3& direction, float damage, CHLO* source);
    // The camera manager's shake of every camera near a live blast (position, final radius, flags);
    // nothing (reported once) without a camera manager.
    virtual void ShakeFromBlast(const FVEC3& position, float radius, uint32_t blastFlags);

    // What emitters ask of the cameras: the positions of the viewports' active cameras (the camera
    // manager's), at most `most` of them; the number written. Without a camera manager, the
    // environment's viewport copies.
    virtual int GetCameraPositions(FVEC3* positions, int most);

    // What projectiles ask of game objects: a followed target's position (false, out untouched,
    // without game objects) and an object's side byte (0 without game objects).
    virtual bool GetObjectPosition(const CHLO* object, FVEC3& out);
    virtual int32_t GetSide(const CHLO* object);
};

// The installed links, or the defaults; never null.
CWorldLinks& WorldLinks();
void SetWorldLinks(CWorldLinks* links);
// Lets the defaults report again (a new load).
void ResetWorldLinksReports();
