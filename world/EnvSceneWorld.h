// The environment's answers to the scene renderer (CSceneWorld): its flag words, instance lookups
// and matrices, frames since an instance was drawn, viewport indices, view tests and the effect
// sprites. Installed by the engine root while an environment exists.
#pragma once

#include "render/SceneWorld.h"

class CEnvironment;

class CEnvSceneWorld : public CSceneWorld {
public:
    explicit CEnvSceneWorld(CEnvironment* environment) : m_environment(environment) {}

    uint32_t GetFlags() const override;
    uint32_t GetRenderFlags() const override;
    CEnvInstance* FindInstance(const char* name) override;
    const _MATRIX* GetInstanceMatrix(CEnvInstance* instance) override;
    int FramesSinceRendered(CEnvInstance* instance) override;
    int GetViewportIndex(const CRenderCamera* camera) const override;
    int IsPointInAnyViewport(const FVEC3& point) const override;
    CSpriteRender* GetEffectSprites() const override;
    // The environment's cast with query flags 2 (no glass), no start zone and no outputs.
    int CastRay(const FVEC3& start, const FVEC3& end) override;
    // The height map's segment test; the end without a height map.
    FVEC3 IntersectHeightMap(const FVEC3& start, const FVEC3& end) override;
    // The late renderer's draws: the instance's own draw without a frustum (mode 2 when wholly
    // inside); the lights of an instance drawn by the scene code.
    void DrawInstance(CEnvInstance* instance, const CFrustum* volume, int mode) override;
    int SetupInstanceLights(CEnvInstance* instance) override;
    int GetCurrentViewportIndex() const override;
    // The camera questions, answered by the camera manager while one exists: the flag word of the
    // instance camera 0 follows and the position of a viewport's active camera.
    uint32_t GetCameraTargetFlags() const override;
    FVEC3 GetViewportCameraPosition(int viewport) const override;

private:
    CEnvironment* m_environment;
};

// Installs the answers of the environment (null: the neutral world again).
void InstallEnvironmentSceneWorld(CEnvironment* environment);
