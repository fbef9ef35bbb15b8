/*
 * Builds portals, flat polygons through which an owner instance leads to a target instance, and
 * answers geometric questions about them. Init must run first, because it stores the polygon and
 * derives the bounding sphere and expanded outline that the later tests rely on. New ids and twins
 * are found by walking the portal lists of zones, so they depend on which portals are already
 * linked there.
 */
#include "world/Portal.h"

#include "Core/BSphere.h"
#include "Core/Collision.h"
#include "Core/DebugMessage.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/Zone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Shared by all portals: each constructor call replaces them for every existing portal as well.
CRenderDevice* CPortal::s_device = nullptr;
COrderTableHeap* CPortal::s_orderHeap = nullptr;
COrderTable* CPortal::s_orderTable = nullptr;

CPortal::CPortal(CRenderDevice* device, COrderTableHeap* heap, COrderTable* table) {
    s_device = device;
    s_orderHeap = heap;
    s_orderTable = table;
}

// The point count is checked before anything is written, so a refused call leaves the portal as it
// was.
int CPortal::Init(const FPLANE& planeValue, uint32_t count, const FVEC3* pointsValue, CEnvInstance* ownerValue,
                  CEnvInstance* targetValue, int32_t valueA, int32_t valueB, const char* nameValue, int32_t idValue,
                  int expand) {
    if (count > PortalPolygon::kMaxPoints || (count > 0 && pointsValue == nullptr)) {
        DebugMessage("Portal %s has %u points, at most %u fit", nameValue != nullptr ? nameValue : "", count,
                     PortalPolygon::kMaxPoints);
        return 0;
    }
    if (nameValue != nullptr) {
        std::strncpy(name, nameValue, sizeof name - 1);
        // strncpy adds no terminator when the name fills the space.
        name[sizeof name - 1] = '\0';
    }
    polygon.plane = planeValue;
    polygon.pointCount = count;
    std::copy(pointsValue, pointsValue + count, polygon.points);
    owner = ownerValue;
    target = targetValue;
    values[0] = valueA;
    values[1] = valueB;
    id = idValue < 0 ? NextFreeId() : idValue;

    FVEC3 centre{};
    for (uint32_t i = 0; i < count; ++i) centre = Vec3Add(centre, polygon.points[i]);
    if (count > 0) centre = Vec3Scale(centre, 1.0f / static_cast<float>(count));
    float radius = 0.0f;
    for (uint32_t i = 0; i < count; ++i) radius = std::max(radius, Vec3Length(Vec3Sub(polygon.points[i], centre)));
    polygonSphere = FVEC4{centre.x, centre.y, centre.z, radius};

    expanded = polygon;
    if (expand) {
        for (uint32_t i = 0; i < count; ++i) {
            // Pushes each point straight away from the centre by kExpansion; a point on the centre
            // has no direction and stays put.
            const FVEC3 outward = Vec3Sub(expanded.points[i], centre);
            const float length = Vec3Length(outward);
            if (length > 0.0f) {
                expanded.points[i] = Vec3Add(expanded.points[i], Vec3Scale(outward, kExpansion / length));
            }
        }
    }
    visibilitySphere = polygonSphere;
    return 1;
}

// Slots 0 and 1 hold the watched ids, slots 2 and 3 their controlled partners, and 255 marks a
// free pair. A repeated pair succeeds without using space; a third different one returns 0.
int CPortal::AddIdPair(uint8_t watched, uint8_t controlled) {
    for (int pair = 0; pair < 2; ++pair) {
        if (lightPairs[pair] == watched && lightPairs[pair + 2] == controlled) return 1;
    }
    for (int pair = 0; pair < 2; ++pair) {
        if (lightPairs[pair] == 255) {
            lightPairs[pair] = watched;
            lightPairs[pair + 2] = controlled;
            return 1;
        }
    }
    return 0;
}

int32_t CPortal::NextFreeId() {
    int32_t largest = 0;
    if (g_pEnvironment != nullptr) {
        for (CEnvInstance* i = g_pEnvironment->GetFirstInstance(); i != nullptr; i = i->nextInstance) {
            if (!i->IsStaticRoot() || i->zone == nullptr) continue;
            for (CPortal* p = i->zone->portalList; p != nullptr; p = p->nextPortal) largest = std::max(largest, p->id);
        }
    }
    return largest + 1;
}

// The sphere test rejects distant points cheaply before the polygon is split into a fan of
// triangles from point 0, which requires a convex outline.
int CPortal::ContainsPoint(const FVEC3& centre, float radius) const {
    const FVEC3 polygonCentre{polygonSphere.x, polygonSphere.y, polygonSphere.z};
    const float reach = radius + polygonSphere.w;
    if (Vec3LengthSq(Vec3Sub(centre, polygonCentre)) > reach * reach) return 0;
    BSPHERE sphere;
    sphere.centre = centre;
    sphere.radius = radius;
    for (uint32_t i = 1; i + 1 < polygon.pointCount; ++i) {
        const FTriangle triangle{{polygon.points[0], polygon.points[i], polygon.points[i + 1]}};
        if (SphereTouchesTriangle(sphere, triangle)) return 1;
    }
    return 0;
}

CPortal* CPortal::FindTwin() const {
    if (target == nullptr || target->zone == nullptr) return nullptr;
    const uint32_t n = polygon.pointCount;
    for (CPortal* other = target->zone->portalList; other != nullptr; other = other->nextPortal) {
        if (other->target != owner || other->polygon.pointCount != n) continue;
        bool same = true;
        for (uint32_t i = 0; i < n && same; ++i) {
            // The twin faces the other way, so its points run in reverse: with four points, 0
            // meets 3 and 1 meets 2. The limit is a squared distance, about 0.32 units.
            const FVEC3 d = Vec3Sub(polygon.points[i], other->polygon.points[n - 1 - i]);
            same = Vec3LengthSq(d) <= 0.1f;
        }
        if (same) return other;
    }
    return nullptr;
}

// A camera exactly on the plane counts as behind.
int CPortal::CameraBehind(const FVEC3& camera) const { return polygon.plane.Distance(camera) <= 0.0f ? 1 : 0; }
