// What the renderer needs to look at the world: projection, view, world and billboard matrices,
// the field of view, near and far distances, the viewport size and the view volume. The camera
// manager poses it every frame; everybody else asks it what is visible and where it lands.
#pragma once

#include <cstdint>

#include "Core/Matrix.h"
#include "Core/Vector.h"
#include "platform/gfx/GfxTypes.h"

// Degrees to radians as the camera, the frustum and the lights convert them (five digits, not
// the exact factor: projections and light cones keep the values they were tuned with).
constexpr float kRenderDegreesToRadians = 0.0174533f;
#include "render/Frustum.h"

class CRenderCamera {
public:
    CRenderCamera();

    void MakeCurrent();
    // The current render camera (null before one is made current).
    static CRenderCamera* GetCurrent();
    static void ClearCurrent();

    // 1, or 0 (matrix kept) when near and far are closer than 0.01 or the angle is too small.
    // A negative near or far keeps the value shared by all cameras.
    int SetProjection(float fovDegrees, float nearDistance, float farDistance);
    void SetReferenceFov(float degrees) { referenceFov = degrees; }
    float GetReferenceFov() const { return referenceFov; }
    void SetFarDistance(float distance);
    float GetFarDistance() const { return farDistance; }
    float GetFov() const { return fovDegrees; }
    float GetFovRadians() const { return fovRadians; }
    float GetHalfFovRadians() const { return halfFovRadians; }
    CFrustum* GetFrustum() { return &frustum; }
    const CFrustum* GetFrustum() const { return &frustum; }
    const _MATRIX* GetViewMatrix() const { return &view; }
    const _MATRIX* GetWorldMatrix() const { return &world; }
    const _MATRIX* GetProjectionMatrix() const { return &projection; }
    const _MATRIX* GetBillboardMatrix() const { return &billboard; }

    void SetView(const FVEC3& eye, const FVEC3& viewAngles);
    void SetWorldFromPose(const FVEC3& pose, const FVEC3& poseAngles);
    void ResetWorldMatrix();
    void SetBillboardMatrix(const FVEC3& point);

    // Through the device's setters rather than straight to the graphics device, so that the
    // device's kept matrices (and their products) stay true. The game applies each matrix where
    // it changes; the tools and tests pose a camera in one call.
    void ApplyMatrices() {
        ApplyProjectionMatrix();
        ApplyViewMatrix();
        ApplyWorldMatrix();
    }
    void ApplyProjectionMatrix();
    void ApplyViewMatrix();
    void ApplyWorldMatrix();
    void ApplyBillboardMatrix();
    void UpdateFrustum();

    int IsPointVisible(const FVEC3& point) const;
    int IsBehind(const FVEC3& point) const;
    int IsInFront(const FVEC3& point) const;
    // Each point to {sx, sy, sz, rhw}, sx and sy from 0 to 2 across the viewport.
    void ProjectPoints(const FVEC3* points, int count, FVEC4* out) const;
    // Pixels of the camera's viewport; the reciprocal w when asked.
    void ProjectToScreen(const FVEC3& point, FVEC3& out, float* rhw = nullptr) const;

    // The device viewport record the camera draws into (null: the device's current one).
    void SetViewport(const plat::Viewport* record) { viewport = record; }
    const plat::Viewport* GetViewport() const;

    // The near and far values of the last projection, shared by all cameras.
    static float SharedNear();

    FVEC3 position;
    FVEC3 angles;
    _MATRIX projection;
    _MATRIX view;
    _MATRIX world;
    _MATRIX billboard;
    FVEC3 forward;
    FVEC3 up;
    FVEC3 right;
    float referenceFov = 70.0f;
    float fovDegrees = 0.0f;
    float fovRadians = 0.0f;
    float halfFovRadians = 0.0f;
    float cosHalfFov = 1.0f;
    float nearDistance = 8.0f;
    float farDistance = 10000.0f;
    float farDistanceCopy = 10000.0f;
    float farDistanceSquared = 100000000.0f;
    float viewportWidth = 640.0f;
    float viewportHeight = 480.0f;
    CFrustum frustum;

private:
    void ViewProjection(_MATRIX& out) const;

    const plat::Viewport* viewport = nullptr;
};
