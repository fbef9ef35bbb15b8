// A flat convex polygon through which one zone looks into another: a doorway, a window, the mouth
// of a tunnel. Every zone keeps a list of portals; each names its owner (the zone root it
// belongs to) and its target (the root of the zone seen through it). The world queries test
// crossings against an expanded copy of the polygon, the drawing and ContainsPoint against the
// polygon itself.
#pragma once

#include <cstdint>

#include "Core/Plane.h"
#include "Core/Vector.h"

class CEnvInstance;
class CLights;
class COrderTable;
class COrderTableHeap;
class CRenderCamera;
class CRenderDevice;
struct ZoneFrustum;

// The plane, point count and points of a portal polygon.
struct PortalPolygon {
    static constexpr uint32_t kMaxPoints = 32;
    FPLANE plane;
    uint32_t pointCount = 0;
    FVEC3 points[kMaxPoints];
};

// The part of a portal a view volume leaves visible: the portal plane and the clipped outline.
struct PortalClipBlock {
    static constexpr int kMaxPoints = 32 + 6;
    FPLANE plane;
    int32_t pointCount = 0;
    FVEC3 points[kMaxPoints];
};

class CPortal {
public:
    static constexpr int kNameSize = 64;
    static constexpr float kExpansion = 100.0f;

    CPortal(CRenderDevice* device, COrderTableHeap* heap, COrderTable* table);

    // 1, or 0 (reported) when the polygon has more points than a portal holds.
    int Init(const FPLANE& planeValue, uint32_t count, const FVEC3* pointsValue, CEnvInstance* ownerValue,
             CEnvInstance* targetValue, int32_t valueA, int32_t valueB, const char* nameValue, int32_t idValue,
             int expand);
    // 1 when the pair is held (already or now), 0 when both pairs hold others.
    int AddIdPair(uint8_t watched, uint8_t controlled);
    // One more than the largest portal id of every static zone root's portals (at least 1).
    static int32_t NextFreeId();
    int ContainsPoint(const FVEC3& centre, float radius) const;
    CPortal* FindTwin() const;
    int CameraBehind(const FVEC3& camera) const;

    // ---- Drawing through the portal (the current render camera looks) ----
    // The camera's signed distance from the portal plane, or -1 when the portal cannot be seen
    // from where the camera stands (closed, out of its visibility sphere, behind it, or far
    // enough in front while looking away).
    float ViewDistance(const CRenderCamera& camera) const;
    // 1 when the zone behind can be seen through the portal within the frustum; fills the
    // clipped block and the narrowed frustum when they are asked for.
    int IsVisible(const ZoneFrustum& frustum, ZoneFrustum* narrowed, PortalClipBlock* block) const;
    // The volume seen through the clipped outline from the eye, out to the far distance.
    static void NarrowFrustum(ZoneFrustum& out, const CRenderCamera& camera, const FVEC3& eye,
                              const PortalClipBlock& block, float farDistance);
    // Each used light pair: the controlled light is on exactly while the watched one is on and
    // reaches the portal.
    void SwitchLights(CLights& lights) const;
    // Counts a pass of the zone drawing under the query stamp: 1 when it may pass (the first
    // pass under a stamp, or one of at most kMaxPasses).
    int AcceptPass(int32_t stamp);
    static constexpr int32_t kMaxPasses = 8;

    int32_t id = -1;
    char name[kNameSize] = "BlankPortal";
    int32_t queryStamp = -1;
    int32_t passCount = 0;
    int32_t values[2] = {0, 0};
    int32_t distanceLimited = 0;
    int32_t duplicatePoints = 0;
    FVEC4 polygonSphere{};
    FVEC4 visibilitySphere{};
    PortalPolygon polygon;
    PortalPolygon expanded;
    CPortal* nextPortal = nullptr;
    CEnvInstance* owner = nullptr;
    CEnvInstance* target = nullptr;
    uint8_t lightPairs[4] = {255, 255, 255, 255};  // two watched, then two controlled
    int32_t closed = 0;

    // The render parts shared by every portal.
    static CRenderDevice* s_device;
    static COrderTableHeap* s_orderHeap;
    static COrderTable* s_orderTable;
};
