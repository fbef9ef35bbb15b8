// What the scene renderer asks of the world environment, the camera manager and the front end:
// the sky's time of day, the environment's flag words, instance lookups and draws, sight rays,
// the height map, viewports and the effect sprites. The world installs its answers when it
// exists; until then (and in tests) a neutral world answers: noon, no instances, clear rays.
#pragma once

#include <cstdint>

#include "Core/Matrix.h"
#include "Core/Vector.h"

class CEnvInstance;
class CFrustum;
class CRenderCamera;
class CSpriteRender;

class CSceneWorld {
public:
    virtual ~CSceneWorld() = default;

    // The sky: time of day in hours (0-24), and night outside 6.0 to 18.0.
    virtual float GetTimeOfDay() const { return 12.0f; }
    virtual int IsNight() const
    {
        const float h = GetTimeOfDay();
        return (h >= 6.0f && h <= 18.0f) ? 0 : 1;
    }
    // The environment's flags word (bit 0 fixed green night vision, bit 3 dust motes) and its
    // render flags (0x80 scene lighting).
    virtual uint32_t GetFlags() const { return 0; }
    virtual uint32_t GetRenderFlags() const { return 0x81; }

    // Instances by name; their live world matrix.
    virtual CEnvInstance* FindInstance(const char* /*name*/) { return nullptr; }
    virtual const _MATRIX* GetInstanceMatrix(CEnvInstance* /*instance*/) { return nullptr; }
    // Render-frame counter minus the instance's stamp: 0 within the pass that drew it.
    virtual int FramesSinceRendered(CEnvInstance* /*instance*/) { return 0; }
    // Sets up the instance's lights for a draw; the first-slot flag of the ranking.
    virtual int SetupInstanceLights(CEnvInstance* /*instance*/) { return 0; }
    // Draws an instance (view volume or null, draw-mode value).
    virtual void DrawInstance(CEnvInstance* /*instance*/, const CFrustum* /*volume*/, int /*mode*/) {}
    // The flags word of the instance camera 0 follows (0 when none).
    virtual uint32_t GetCameraTargetFlags() const { return 0; }
    // The position of the active camera of a viewport.
    virtual FVEC3 GetViewportCameraPosition(int /*viewport*/) const { return FVEC3{}; }

    // 1 when the line from start to end is clear.
    virtual int CastRay(const FVEC3& /*start*/, const FVEC3& /*end*/) { return 1; }
    // Where the segment first passes below the terrain, else the end.
    virtual FVEC3 IntersectHeightMap(const FVEC3& /*start*/, const FVEC3& end) { return end; }

    // Index of the camera among the viewport cameras (0 when none of them).
    virtual int GetViewportIndex(const CRenderCamera* /*camera*/) const { return 0; }
    // 1 when the point lies in the view volume of any active viewport's camera.
    virtual int IsPointInAnyViewport(const FVEC3& /*point*/) const { return 1; }
    // The environment's effect sprite sheet (flares, ribbons, motes); null when none.
    virtual CSpriteRender* GetEffectSprites() const { return nullptr; }
    // The front end's game-mode value (3 while playing).
    virtual int GetGameMode() const { return 3; }
    // The viewport being drawn.
    virtual int GetCurrentViewportIndex() const { return 0; }
};

// The installed world, or the neutral one; never null.
CSceneWorld* GetSceneWorld();
// Null restores the neutral world.
void SetSceneWorld(CSceneWorld* world);
