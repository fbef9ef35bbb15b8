// A ray-cast candidate: an instance (or a node of a hierarchical one) whose box the segment
// meets, with the box test's result and the segment in the object's space, kept for the exact
// collision-tree test after the candidates are sorted by entry distance.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CEnvInstance;
class CEnvObject;
struct BoundRecord;

// The entry distance a box test leaves when it records no crossing (so such records sort last).
constexpr float kRayNoEntry = 9999999.0f;
// How far a box is grown for the box test, and the plane tolerance of its crossings.
constexpr float kRayBoxMargin = 1.0f;
constexpr float kRayBoxPlaneTolerance = 0.0000076f;

// Box test modes: nearest crossing, start inside only, any crossing (recording none).
constexpr int RAYBOX_NEAREST = 0;
constexpr int RAYBOX_STARTINSIDE = 1;
constexpr int RAYBOX_ANY = 2;

struct RayCandidate {
    int32_t boxHit = 0;
    float entryDistance = kRayNoEntry;
    FVEC3 entryPoint{};
    CEnvInstance* instance = nullptr;
    CEnvObject* object = nullptr;
    FVEC3 localStart{};
    FVEC3 localEnd{};
};

// Clips the segment against the box (grown by 1.0) in the given mode and writes the box-test
// fields of out; 1 when the segment passes the test. A start inside the grown box is a hit at
// t = 0 in every mode.
int RayBoxClip(const BoundRecord& box, const FVEC3& start, const FVEC3& end, RayCandidate& out, int mode);
