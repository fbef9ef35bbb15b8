// A bounding sphere: centre and radius.
#pragma once

#include "Core/Plane.h"
#include "Core/Vector.h"

struct BSPHERE {
    FVEC3 centre;
    float radius = 0.0f;

    // 1 in front of the plane, -1 behind, 0 straddling (with a margin of 0.0001). Inline: the
    // tree queries classify a sphere at every node they descend through.
    int ClassifyPlane(const FPLANE& plane) const
    {
        const float distance = plane.Distance(centre);
        const float reach = radius + 0.0001f;
        if (distance > reach) return 1;
        if (distance < -reach) return -1;
        return 0;
    }
    // Grows this sphere to the smallest one along the centres' line that spans both; when one
    // sphere already holds the other the larger one is kept.
    void Merge(const BSPHERE& other);
    // A random point inside, drawn from the random tables.
    void RandomPoint(FVEC3& out) const;
    // 1 when either end is inside or the segment passes nearer than the radius.
    int TouchesSegment(const FVEC3& start, const FVEC3& end) const;
};

int spheresOverlap(const BSPHERE& a, const BSPHERE& b);
