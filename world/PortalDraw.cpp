// The drawing half of the portals: whether the camera sees through one, the narrowed view volume
// behind it, the lights it switches and the pass count that bounds the zone drawing.
#include "world/Portal.h"

#include "Core/BSphere.h"
#include "render/Lights.h"
#include "render/RenderCamera.h"
#include "world/ZoneFrustum.h"

namespace portaldraw {

// The eye counts as behind the portal plane only beyond this distance.
constexpr float kBehindTolerance = 0.01f;
// A portal farther than this many near distances away is dropped when the camera looks away.
constexpr float kNearFactor = 8.0f;

}  // namespace portaldraw

float CPortal::ViewDistance(const CRenderCamera& camera) const {
    if (closed != 0) return -1.0f;
    const FVEC3& eye = camera.position;
    if (distanceLimited != 0) {
        const FVEC3 centre{visibilitySphere.x, visibilitySphere.y, visibilitySphere.z};
        if (Vec3LengthSq(Vec3Sub(eye, centre)) > visibilitySphere.w * visibilitySphere.w) return -1.0f;
    }
    const float distance = polygon.plane.Distance(eye);
    if (distance < 0.0f) return -1.0f;
    if (distance > portaldraw::kNearFactor * camera.nearDistance &&
        Vec3Dot(polygon.plane.normal, camera.forward) >= camera.cosHalfFov) {
        return -1.0f;
    }
    return distance;
}

int CPortal::IsVisible(const ZoneFrustum& frustum, ZoneFrustum* narrowed, PortalClipBlock* block) const {
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    if (camera == nullptr || ViewDistance(*camera) < 0.0f) return 0;
    PortalClipBlock clip;
    clip.plane = polygon.plane;
    clip.pointCount = frustum.ClipPolygon(polygon.points, static_cast<int>(polygon.pointCount), clip.points);
    if (clip.pointCount <= 2) return 0;
    if (block != nullptr) *block = clip;
    if (narrowed != nullptr) NarrowFrustum(*narrowed, *camera, camera->position, clip, camera->farDistance - 1.0f);
    return 1;
}

void CPortal::NarrowFrustum(ZoneFrustum& out, const CRenderCamera& camera, const FVEC3& eye,
                            const PortalClipBlock& block, float farDistance) {
    if (block.plane.Distance(eye) < -portaldraw::kBehindTolerance) {
        out.CopyFrom(*camera.GetFrustum());
        return;
    }
    const int n = block.pointCount < PortalClipBlock::kMaxPoints ? block.pointCount : PortalClipBlock::kMaxPoints;
    FVEC3 centre{};
    for (int i = 0; i < n; ++i) centre = Vec3Add(centre, block.points[i]);
    if (n > 0) centre = Vec3Scale(centre, 1.0f / static_cast<float>(n));
    out.count = 0;
    for (int i = 0; i < n; ++i) {
        const FVEC3& a = block.points[i];
        const FVEC3& b = block.points[i + 1 < n ? i + 1 : 0];
        // An edge of no length gives no plane: a plane of zero normal would reject everything.
        if (Vec3LengthSq(Vec3Sub(b, a)) == 0.0f) continue;
        FPLANE plane;
        plane.FromPoints(eye, a, b);
        if (Vec3LengthSq(plane.normal) == 0.0f) continue;
        // Whatever the outline's winding, the inside is where the outline's centre lies.
        if (plane.Distance(centre) < 0.0f) plane.Negate(plane);
        out.planes[out.count++] = plane;
    }
    // Beyond the portal: the side of its plane away from the camera.
    block.plane.Negate(out.planes[out.count++]);
    FPLANE far;
    far.FromPointNormal(Vec3Scale(camera.forward, -1.0f), Vec3Add(eye, Vec3Scale(camera.forward, farDistance)));
    out.planes[out.count++] = far;
}

void CPortal::SwitchLights(CLights& lights) const {
    BSPHERE sphere;
    sphere.centre = FVEC3{polygonSphere.x, polygonSphere.y, polygonSphere.z};
    sphere.radius = polygonSphere.w;
    for (int pair = 0; pair < 2; ++pair) {
        const uint8_t watched = lightPairs[pair];
        const uint8_t controlled = lightPairs[pair + 2];
        if (watched == 255 || controlled == 255) continue;
        const int on = lights.IsSwitchedOn(watched) && lights.Influences(watched, sphere) ? 1 : 0;
        lights.SetSwitchedOn(controlled, on);
    }
}

int CPortal::AcceptPass(int32_t stamp) {
    if (queryStamp == stamp) {
        ++passCount;
        return passCount <= kMaxPasses ? 1 : 0;
    }
    queryStamp = stamp;
    passCount = 1;
    return 1;
}
