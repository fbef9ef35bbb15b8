// Rays and sweeps fired into a loaded world, described as text: owenv ray and owenv sweep print
// these, and the tests read them on worlds of their own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/Zone.h"

namespace worldprobe {

inline std::string Vector(const FVEC3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f %.3f %.3f", v.x, v.y, v.z);
    return text;
}

// "hit NAME fraction F flags 0xX point X Y Z", "glass pane N fraction F flags 0xX point X Y Z
// from the front|behind" or "clear"; zoned from the zone that holds the start unless whole is set
// (the whole instance list).
inline std::string Ray(CEnvironment& environment, CEnvInstance* startZone, const FVEC3& start, const FVEC3& end,
                       uint32_t flags, bool whole) {
    _HITINFO hit;
    const int found = whole ? environment.CastRayAllInstances(start, end, hit, flags)
                            : environment.CastRayThroughZones(startZone, start, end, hit, flags | QUERYF_ZONED, nullptr);
    if (found == 0) return "clear\n";
    char text[160];
    if ((hit.flags & HITF_GLASSPANE) != 0) {
        std::snprintf(text, sizeof text, "glass pane %d fraction %.6f flags 0x%X point ", hit.glassPane, hit.distance,
                      hit.flags);
        return text + Vector(hit.glassPoint) + ((hit.flags & HITF_GLASSFRONT) != 0 ? " from the front\n" : " from behind\n");
    }
    if (hit.instance == nullptr) {
        std::snprintf(text, sizeof text, "hit (no instance) fraction %.6f flags 0x%X\n", hit.distance, hit.flags);
        return text;
    }
    std::snprintf(text, sizeof text, "hit %s fraction %.6f flags 0x%X point ", hit.instance->GetName().c_str(),
                  hit.distance, hit.flags);
    const FVEC3 point = hit.GetWorldPoint();
    return text + Vector(point) + "\n";
}

// The sweep's contact (instance, distance, kind, normal, touching) or "no contact", then where a
// slide of the same motion leaves the sphere and in which zone.
inline std::string Sweep(CEnvironment& environment, CEnvInstance* startZone, const FVEC3& centre, float radius,
                         const FVEC3& motion) {
    std::string text;
    char line[200];
    _HITINFO hit;
    const BSPHERE sphere{centre, radius};
    if (environment.SweepSphere(startZone, sphere, motion, hit, 0) != 0 && hit.instance != nullptr) {
        std::snprintf(line, sizeof line, "contact %s distance %.3f kind %d touching %d normal ",
                      hit.instance->GetName().c_str(), hit.distance, hit.contactKind, hit.touching);
        text += line + Vector(hit.contactNormal) + "\n";
    } else {
        text += "no contact\n";
    }
    BSPHERE moved = sphere;
    int touching = 0;
    CEnvInstance* zone = environment.MoveSphere(startZone, moved, motion, 0, 0, &touching);
    std::snprintf(line, sizeof line, " touching %d zone %s\n", touching, zone != nullptr ? zone->GetName().c_str() : "none");
    text += "slide to " + Vector(moved.centre) + line;
    return text;
}

// The zone root whose zone box holds the point, the one with the nearest box centre when boxes
// overlap; null when none does.
inline CEnvInstance* ZoneAt(const CEnvironment& environment, const FVEC3& point) {
    CEnvInstance* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < environment.GetZoneCount(); ++i) {
        CEnvInstance* root = environment.GetZone(i);
        if (root->zone == nullptr || root->zone->octree == nullptr) continue;
        const FVEC3& lo = root->zone->boxMinimum;
        const FVEC3& hi = root->zone->boxMaximum;
        if (point.x < lo.x || point.x > hi.x || point.y < lo.y || point.y > hi.y || point.z < lo.z || point.z > hi.z) continue;
        FVEC3 centre;
        root->zone->GetCentre(centre);
        const float distance = Vec3LengthSq(Vec3Sub(point, centre));
        if (best == nullptr || distance < bestDistance) {
            best = root;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace worldprobe
