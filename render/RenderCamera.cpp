/*
 * Builds a camera's projection, view, world and billboard matrices, hands them to the render
 * device and works out where world points land on screen. SetProjection and SetView fill the
 * matrices and axes, UpdateFrustum then rebuilds the view volume from them, and the projecting
 * methods multiply view by projection afresh on each call. The setters neither rebuild the volume
 * nor send a matrix to the device, so UpdateFrustum and the Apply methods have to follow them.
 */
#include "render/RenderCamera.h"

#include <cmath>

#include "Core/MatrixMaths.h"
#include "Core/MatrixStack.h"
#include "render/RenderDevice.h"

namespace {

CRenderCamera* g_currentCamera = nullptr;
// The first camera's construction sets 8 and 10000; every projection may change them.
float g_sharedNear = 8.0f;
float g_sharedFar = 10000.0f;

}  // namespace

CRenderCamera::CRenderCamera()
{
    viewportWidth = 640.0f;
    viewportHeight = 480.0f;
    nearDistance = 8.0f;
    farDistance = 10000.0f;
    // Every construction writes 8 and 10000 into the shared range, so a later projection that
    // passes negative distances picks these up, whichever camera it belongs to.
    SetProjection(70.0f, 8.0f, 10000.0f);
    referenceFov = 70.0f;
    SetFarDistance(10000.0f);
    SetWorldFromPose(FVEC3{}, FVEC3{});
    SetView(FVEC3{}, FVEC3{});
    billboard.Identity();
    UpdateFrustum();
    if (g_pRenderDevice && g_pRenderDevice->IsReady()) {
        ApplyProjectionMatrix();
        ApplyViewMatrix();
        ApplyWorldMatrix();
    }
}

void CRenderCamera::MakeCurrent() { g_currentCamera = this; }
CRenderCamera* CRenderCamera::GetCurrent() { return g_currentCamera; }
void CRenderCamera::ClearCurrent() { g_currentCamera = nullptr; }
float CRenderCamera::SharedNear() { return g_sharedNear; }
const plat::Viewport* CRenderCamera::GetViewport() const
{
    if (viewport) return viewport;
    if (g_pRenderDevice && g_pRenderDevice->IsReady()) return &g_pRenderDevice->GetCurrentViewport();
    return nullptr;
}

int CRenderCamera::SetProjection(float fov, float nearValue, float farValue)
{
    nearDistance = nearValue;
    if (nearValue >= 0.0f) g_sharedNear = nearValue;
    if (farValue >= 0.0f) g_sharedFar = farValue;
    if (g_pRenderDevice && g_pRenderDevice->IsReady()) {
        const plat::Viewport& current = g_pRenderDevice->GetCurrentViewport();
        viewportWidth = static_cast<float>(current.width);
        viewportHeight = static_cast<float>(current.height);
    }
    // From here on the angle fields and shared distances have changed, even if the check below
    // returns 0 and keeps the old matrix.
    fovDegrees = fov;
    fovRadians = fov * kRenderDegreesToRadians;
    halfFovRadians = fovRadians * 0.5f;
    cosHalfFov = std::cos(halfFovRadians);
    const float sine = std::sin(halfFovRadians);
    // The sine is a divisor below. A field of view of 1 degree has a half angle of 0.5 and a sine
    // near 0.0087, so it is refused.
    if (std::fabs(g_sharedFar - g_sharedNear) < 0.01f || std::fabs(sine) < 0.01f) return 0;
    const float cotangent = std::cos(halfFovRadians) / sine;
    const float width = viewportWidth > 0.0f ? viewportWidth : 1.0f;
    projection = _MATRIX{};
    // The angle is the vertical one; the horizontal extent follows from the viewport's shape. At
    // 70 degrees on 640 x 480 the cotangent is about 1.428 and _11 about 1.071.
    projection._11 = cotangent * viewportHeight / width;
    projection._22 = cotangent;
    // Depth becomes 0 at near and 1 at far after the division by w, which _34 makes the view
    // depth. With 8 and 10000, _33 is about 1.0008 and _43 about -8.0064, so z = 8 gives 0.
    projection._33 = g_sharedFar / (g_sharedFar - g_sharedNear);
    projection._34 = 1.0f;
    projection._43 = -g_sharedNear * projection._33;
    return 1;
}

void CRenderCamera::SetFarDistance(float distance)
{
    farDistance = distance;
    farDistanceCopy = distance;
    farDistanceSquared = distance * distance;
}

void CRenderCamera::SetView(const FVEC3& eye, const FVEC3& viewAngles)
{
    view.Identity();
    view.SetTranslation(Vec3Scale(eye, -1.0f));
    view.RotateY(viewAngles.y);
    view.RotateX(viewAngles.x);
    view.RotateZ(viewAngles.z);
    position = eye;
    angles = viewAngles;
    // Points are row vectors here, so the camera's axes in world space are the columns of the view
    // rotation, not its rows.
    right = FVEC3{view._11, view._21, view._31};
    up = FVEC3{view._12, view._22, view._32};
    forward = FVEC3{view._13, view._23, view._33};
}

void CRenderCamera::SetWorldFromPose(const FVEC3& pose, const FVEC3& poseAngles)
{
    world.Identity();
    world.RotateY(poseAngles.y);
    world.RotateX(poseAngles.x);
    world.RotateZ(poseAngles.z);
    world.SetTranslation(pose);
}

void CRenderCamera::ResetWorldMatrix() { world.Identity(); }

void CRenderCamera::SetBillboardMatrix(const FVEC3& point)
{
    // Undoes the view rotation: opposite angles in the opposite order, Z, X, Y against SetView's
    // Y, X, Z. A sprite drawn with it faces the camera as last posed.
    billboard.Identity();
    billboard.RotateZ(-angles.z);
    billboard.RotateX(-angles.x);
    billboard.RotateY(-angles.y);
    billboard.SetTranslation(point);
}

void CRenderCamera::ApplyProjectionMatrix()
{
    if (g_pRenderDevice && g_pRenderDevice->IsReady()) g_pRenderDevice->SetProjectionMatrix(projection);
}

void CRenderCamera::ApplyViewMatrix()
{
    if (g_pRenderDevice && g_pRenderDevice->IsReady()) g_pRenderDevice->SetViewMatrix(view);
}

void CRenderCamera::ApplyWorldMatrix()
{
    if (g_pRenderDevice && g_pRenderDevice->IsReady()) g_pRenderDevice->SetWorldMatrix(world);
}

void CRenderCamera::ApplyBillboardMatrix()
{
    // Set directly on the device, as the sprites expect: the cached world matrix of the render
    // device is then out of date, so it is kept in step through the device's own setter.
    if (g_pRenderDevice && g_pRenderDevice->IsReady()) g_pRenderDevice->SetWorldMatrix(billboard);
}

void CRenderCamera::UpdateFrustum() { frustum.BuildFromCamera(*this); }

int CRenderCamera::IsPointVisible(const FVEC3& point) const { return frustum.TestPoint(point); }

int CRenderCamera::IsBehind(const FVEC3& point) const
{
    return frustum.planes[4].Distance(point) < 0.0f ? 1 : 0;
}

int CRenderCamera::IsInFront(const FVEC3& point) const
{
    return Vec3Dot(Vec3Sub(point, position), forward) >= cosHalfFov ? 1 : 0;
}

void CRenderCamera::ViewProjection(_MATRIX& out) const { MatrixMultiply(out, view, projection); }

void CRenderCamera::ProjectPoints(const FVEC3* points, int count, FVEC4* out) const
{
    CTempMatrix temp;
    _MATRIX& m = *temp;
    ViewProjection(m);
    for (int i = 0; i < count; ++i) {
        const FVEC3& p = points[i];
        const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
        // A point in the eye's plane has w 0; the zero reciprocal puts it at the centre, 1 and 1,
        // instead of dividing by zero. Points behind the eye are not rejected: their w is
        // negative.
        const float rhw = w != 0.0f ? 1.0f / w : 0.0f;
        out[i].x = rhw * (p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41) + 1.0f;
        out[i].y = 1.0f - rhw * (p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42);
        out[i].z = rhw * (p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
        out[i].w = rhw;
    }
}

void CRenderCamera::ProjectToScreen(const FVEC3& p, FVEC3& out, float* rhwOut) const
{
    CTempMatrix temp;
    _MATRIX& m = *temp;
    ViewProjection(m);
    const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
    const float rhw = w != 0.0f ? 1.0f / w : 0.0f;
    float left = 0.0f, top = 0.0f, width = viewportWidth, height = viewportHeight;
    if (const plat::Viewport* record = GetViewport()) {
        left = static_cast<float>(record->x);
        top = static_cast<float>(record->y);
        width = static_cast<float>(record->width);
        height = static_cast<float>(record->height);
    }
    // Turns -1 to 1 into pixels and flips y, as screen rows grow downwards. On a 640-wide viewport
    // at x 0, a projected 0.5 lands at 0.5 * 1.5 * 640 = 480.
    out.x = 0.5f * (1.0f + rhw * (p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41)) * width + left;
    out.y = 0.5f * (1.0f - rhw * (p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42)) * height + top;
    out.z = rhw * (p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
    if (rhwOut) *rhwOut = rhw;
}
