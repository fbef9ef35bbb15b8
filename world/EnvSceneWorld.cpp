/*
 * Passes the scene renderer's questions on to the environment, to a single instance or to the
 * camera manager. The plain lookups forward one call through m_environment, a bare pointer, so the
 * environment has to outlive this object. Methods that take an instance accept null and answer
 * null or 0, or draw nothing. InstallEnvironmentSceneWorld owns the one installed object and hands
 * it to SetSceneWorld, after which calls arrive through the CSceneWorld interface.
 */
#include "world/EnvSceneWorld.h"

#include "Core/MemTrack.h"
#include "media/camera/CameraManager.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HeightMap.h"

#include <memory>

namespace envsceneworld {

std::unique_ptr<CEnvSceneWorld> s_installed;

}  // namespace envsceneworld

uint32_t CEnvSceneWorld::GetFlags() const { return m_environment->GetFlags(); }

uint32_t CEnvSceneWorld::GetRenderFlags() const { return m_environment->GetRenderFlags(); }

CEnvInstance* CEnvSceneWorld::FindInstance(const char* name) { return m_environment->FindInstance(name); }

const _MATRIX* CEnvSceneWorld::GetInstanceMatrix(CEnvInstance* instance) {
    return instance != nullptr ? &instance->worldMatrix : nullptr;
}

int CEnvSceneWorld::FramesSinceRendered(CEnvInstance* instance) {
    return instance != nullptr ? instance->FramesSinceRendered() : 0;
}

int CEnvSceneWorld::GetViewportIndex(const CRenderCamera* camera) const { return m_environment->GetViewportIndex(camera); }

int CEnvSceneWorld::IsPointInAnyViewport(const FVEC3& point) const { return m_environment->IsPointInAnyViewport(point); }

CSpriteRender* CEnvSceneWorld::GetEffectSprites() const { return m_environment->GetEffectSpriteSheet(); }

int CEnvSceneWorld::CastRay(const FVEC3& start, const FVEC3& end) {
    return m_environment->CastRay(nullptr, start, end, QUERYF_NOGLASS, nullptr, nullptr, nullptr);
}

FVEC3 CEnvSceneWorld::IntersectHeightMap(const FVEC3& start, const FVEC3& end) {
    const CHeightMap* map = m_environment->GetHeightMap();
    if (map == nullptr) return end;
    FVEC3 out;
    map->IntersectSegment(out, start, end);
    return out;
}

void CEnvSceneWorld::DrawInstance(CEnvInstance* instance, const CFrustum* /*volume*/, int mode) {
    if (instance != nullptr) instance->Render(nullptr, mode);
}

int CEnvSceneWorld::SetupInstanceLights(CEnvInstance* instance) {
    return instance != nullptr ? instance->SetupLights() : 0;
}

int CEnvSceneWorld::GetCurrentViewportIndex() const { return m_environment->GetCurrentViewport(); }

uint32_t CEnvSceneWorld::GetCameraTargetFlags() const {
    // The count is tested before camera 0 is asked for, so a manager without cameras answers 0,
    // the same as a camera that follows nothing.
    if (g_pCameraManager == nullptr || g_pCameraManager->GetCameraCount() == 0) return 0;
    const CEnvInstance* target = g_pCameraManager->GetCameraTargetObject(0);
    return target != nullptr ? target->flags : 0;
}

FVEC3 CEnvSceneWorld::GetViewportCameraPosition(int viewport) const {
    if (g_pCameraManager == nullptr) return FVEC3{};
    const int32_t camera = g_pCameraManager->GetActiveCamera(viewport);
    // A negative index stands for no active camera and gives the zero vector, which a caller
    // cannot tell from a camera at the origin.
    return camera >= 0 ? g_pCameraManager->GetCameraPosition(camera) : FVEC3{};
}

void InstallEnvironmentSceneWorld(CEnvironment* environment) {
    // Unregisters first, because reset() below destroys the object that the renderer may still
    // point to. Installing again therefore replaces the old object, and a null environment stops
    // after the removal.
    SetSceneWorld(nullptr);
    MEM_OWNER("EnvSceneWorld", "InstallEnvironmentSceneWorld");
    envsceneworld::s_installed.reset();
    if (environment == nullptr) return;
    MEM_OWNER("EnvSceneWorld", "InstallEnvironmentSceneWorld");
    envsceneworld::s_installed = std::make_unique<CEnvSceneWorld>(environment);
    SetSceneWorld(envsceneworld::s_installed.get());
}
