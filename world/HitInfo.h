// The result record of every world query: ray casts fill the hit point, polygon and fraction,
// sphere sweeps the contact kind, normal and distance travelled. Which fields are valid is told
// by the result flags. Casts that share one record (CEnvironment::CastRay) overwrite it on the
// next call; a caller that keeps a result copies it.
#pragma once

#include <cstdint>

#include "Core/FBSPTree.h"
#include "Core/Plane.h"
#include "Core/Vector.h"

class CEnvInstance;
class CEnvObject;
class CHLO;

// ---- Result flags ----
constexpr uint32_t HITF_VALID = 0x1;
constexpr uint32_t HITF_EXACT = 0x2;          // found by an exact test
constexpr uint32_t HITF_LIST = 0x4;           // found by a whole-list cast
constexpr uint32_t HITF_CORNERCOPY = 0x20;
constexpr uint32_t HITF_BOXCORNER = 0x40;
constexpr uint32_t HITF_POLYGON = 0x80;       // triangle and plane valid
constexpr uint32_t HITF_POINT = 0x200;        // hit point valid
constexpr uint32_t HITF_OWNER = 0x400;
constexpr uint32_t HITF_ZONED = 0x800;        // found by a zone walk
constexpr uint32_t HITF_CONTACT = 0x1000;     // sweep contact details valid
constexpr uint32_t HITF_SECONDARY = 0x2000;
constexpr uint32_t HITF_GLASSPANE = 0x4000;
constexpr uint32_t HITF_GLASSPOINT = 0x8000;
constexpr uint32_t HITF_GLASSFRONT = 0x10000;
constexpr uint32_t HITF_WORLDPOINT = 0x20000; // world point cached
// What the kinds of hit set.
constexpr uint32_t HITF_ZONEDEXACT = 0xa83;
constexpr uint32_t HITF_LISTEXACT = 0x287;
constexpr uint32_t HITF_LISTBOX = 0x7;

// ---- Query flags (the flags argument of the casts) ----
constexpr uint32_t QUERYF_NOGLASS = 0x2;          // also: no glass test
constexpr uint32_t QUERYF_BOXSTART = 0x100;       // whole-list: start-inside box test, no exact test
constexpr uint32_t QUERYF_BOXCORNER = 0x200;      // whole-list: record the nearest box corner
constexpr uint32_t QUERYF_ZONED = 0x800;          // added to every zoned cast
constexpr uint32_t QUERYF_SKIPFLAGGED = 0x1000;   // skip instances with INSTF_SKIPRAY1000
constexpr uint32_t QUERYF_SKIPRUNTIME = 0x2000;   // skip instances made for game objects
constexpr uint32_t QUERYF_SKIPNOTSOLID = 0x4000;  // whole-list: skip INSTF_NOTSOLID instances
constexpr uint32_t QUERYF_SKIPMARKED = 0x40000;   // skip game-object instances with INSTS_SKIPRAY40000

struct _HITINFO {
    uint32_t reserved0[6] = {};
    int32_t hit = 0;
    int32_t touching = 0;
    int32_t contactKind = 0;
    uint32_t flags = 0;
    FVEC3 hitPoint{};
    FVEC3 worldPoint{};
    FVEC3 entryPoint{};
    uint32_t reserved1[6] = {};
    FVEC3 contactNormal{};
    FVEC3 secondaryPoint{};
    FVEC3 cornerCopy{};
    FVEC3 boxCorner{};
    CEnvInstance* instance = nullptr;
    CEnvObject* object = nullptr;
    FBSPPolygon triangle;
    FPLANE plane;
    uint32_t reserved2 = 0;
    CHLO* owner = nullptr;
    float distance = 0.0f;
    int32_t glassPane = 0;
    FVEC3 glassPoint{};

    void Clear() { *this = _HITINFO{}; }
    // The hit point in world space, computed on the first call (through the hit instance and
    // node) and cached.
    const FVEC3& GetWorldPoint();
    // The vector less its component along the hit plane's normal (turned into world space);
    // components within 1e-4 of 0 become 0. Only the tests ask (defined in the test support,
    // tests/support/WorldQueries.cpp).
    void SlideVector(const FVEC3& vector, FVEC3& out) const;
};
