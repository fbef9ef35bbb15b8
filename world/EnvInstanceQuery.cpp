// The first stages of the world queries, per instance: which instances (or nodes of hierarchical
// instances) can take part in a ray cast, a sphere query or a sweep, and the per-object exact
// steps the queries run on the candidates.
#include "world/EnvInstance.h"

#include <algorithm>
#include <cmath>

#include "Core/AABBox.h"
#include "Core/BSphere.h"
#include "Core/Collision.h"
#include "Core/DebugMessage.h"
#include "world/AnimatedInstanceLink.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/RayCandidate.h"
#include "world/SweepGather.h"
#include "world/WorldQuery.h"

namespace envinstancequery {

inline bool Hierarchical(const CEnvInstance* instance) {
    return instance->object != nullptr && instance->object->objectType == OTYPE_TRANSFORMANIM;
}

// Per-node tests need the animated instance's node matrices; without them a hierarchical object
// is tested whole.
inline bool PerNode(const CEnvInstance* instance) { return Hierarchical(instance) && AnimatedInstanceLink().IsInstalled(); }

bool QueryNode(const CEnvObject* node) {
    return (node->geometryKind == GEOM_MESH || node->geometryKind == GEOM_MESH3) &&
           (node->objectFlags & OBJF_CONNECTOR) == 0;
}

const BoundRecord& WholeBounds(const CEnvInstance* instance) {
    if (Hierarchical(instance)) {
        const BoundRecord* current = AnimatedInstanceLink().GetCurrentBounds(instance);
        if (current != nullptr) return *current;
    }
    return instance->object->GetBounds();
}

// Whether a sweep's box in an object's space (the sphere's path from start along motion, both
// carried by the inverse matrix, grown by the local radius) lies farther from the bound sphere's
// centre than its radius on the x or the z axis alone. Each axis is worked out exactly as the
// whole test works it out, and the squared gaps of the three axes only add, so the whole test
// turns away every sweep this does; most movers are far off on the ground's axes, and this spares
// them the rest of the carrying.
[[gnu::always_inline]] inline bool SweepFarOnXOrZ(const _MATRIX& inverse, const FVEC3& start, const FVEC3& motion, float radius, const BSPHERE& s) {
    const float reachSq = s.radius * s.radius;
    auto far = [&](float from, float along, float centre) {
        const float to = from + along;
        const float gap = std::clamp(centre, std::min(from, to) - radius, std::max(from, to) + radius) - centre;
        return gap * gap > reachSq;
    };
    const float x = start.x, y = start.y, z = start.z;
    if (far(x * inverse._11 + y * inverse._21 + z * inverse._31 + inverse._41,
            motion.x * inverse._11 + motion.y * inverse._21 + motion.z * inverse._31, s.centre.x)) {
        return true;
    }
    return far(x * inverse._13 + y * inverse._23 + z * inverse._33 + inverse._43,
               motion.x * inverse._13 + motion.y * inverse._23 + motion.z * inverse._33, s.centre.z);
}

// An upper bound of the largest stretch of the 3 x 3 matrix m (its spectral norm): the square
// root of the Gershgorin bound of m^T m's largest eigenvalue (exact for a rotation with one
// scale, which most instances are).
double StretchBound(const double m[3][3]) {
    double widest = 0.0;
    for (int i = 0; i < 3; ++i) {
        double row = 0.0;
        for (int j = 0; j < 3; ++j) {
            double g = 0.0;
            for (int k = 0; k < 3; ++k) g += m[k][i] * m[k][j];
            row += std::fabs(g);
        }
        widest = std::max(widest, row);
    }
    return std::sqrt(widest);
}

// The world reach of the whole-object test over the bound sphere s in the space of the inverse
// matrix (local = n * world + t, n the inverse's 3 x 3 part taken column-wise), for an instance
// of the given x scale. The whole test builds the box of the sweep's local path grown by the
// local radius r / scale: that box lies within |n motion| / 2 + sqrt(3) r / scale of the local
// middle, |n motion| <= |n| |motion|, and a world distance d from the world centre C = n^-1 (c -
// t) is at least d / |n^-1| locally. So a sweep whose world middle is farther from C than
// |n^-1| (rho + |n| |motion| / 2 + sqrt(3) r / scale) has its box wholly outside the sphere, and
// the whole test (the box's nearest point, or for sphere objects the box's own sphere) turns it
// away. The bounds are worked in double and widened by far more than the float tests' rounding.
bool MakeReach(const _MATRIX& inverse, const BSPHERE& s, float scaleX, SweepReach& out) {
    const double n[3][3] = {{inverse._11, inverse._21, inverse._31},
                            {inverse._12, inverse._22, inverse._32},
                            {inverse._13, inverse._23, inverse._33}};
    const double t[3] = {inverse._41, inverse._42, inverse._43};
    const double det = n[0][0] * (n[1][1] * n[2][2] - n[1][2] * n[2][1]) -
                       n[0][1] * (n[1][0] * n[2][2] - n[1][2] * n[2][0]) +
                       n[0][2] * (n[1][0] * n[2][1] - n[1][1] * n[2][0]);
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    double inv[3][3];
    inv[0][0] = (n[1][1] * n[2][2] - n[1][2] * n[2][1]) / det;
    inv[0][1] = (n[0][2] * n[2][1] - n[0][1] * n[2][2]) / det;
    inv[0][2] = (n[0][1] * n[1][2] - n[0][2] * n[1][1]) / det;
    inv[1][0] = (n[1][2] * n[2][0] - n[1][0] * n[2][2]) / det;
    inv[1][1] = (n[0][0] * n[2][2] - n[0][2] * n[2][0]) / det;
    inv[1][2] = (n[0][2] * n[1][0] - n[0][0] * n[1][2]) / det;
    inv[2][0] = (n[1][0] * n[2][1] - n[1][1] * n[2][0]) / det;
    inv[2][1] = (n[0][1] * n[2][0] - n[0][0] * n[2][1]) / det;
    inv[2][2] = (n[0][0] * n[1][1] - n[0][1] * n[1][0]) / det;
    const double c[3] = {s.centre.x, s.centre.y, s.centre.z};
    double world[3];
    for (int i = 0; i < 3; ++i) {
        world[i] = 0.0;
        for (int j = 0; j < 3; ++j) world[i] += inv[i][j] * (c[j] - t[j]);
    }
    // How far the world centre lands from c when carried back (rounding of the inverse).
    double miss = 0.0;
    for (int i = 0; i < 3; ++i) {
        double local = t[i];
        for (int j = 0; j < 3; ++j) local += n[i][j] * world[j];
        miss += std::fabs(local - c[i]);
    }
    const double stretchBack = StretchBound(inv) * (1.0 + 1e-6);
    const double stretch = StretchBound(n) * (1.0 + 1e-6);
    // The float tests' rounding grows with the coordinates' size: a margin of 1e-4 of it (the
    // floats carry about 6e-8) and a hundredth of a unit.
    const double size = std::fabs(world[0]) + std::fabs(world[1]) + std::fabs(world[2]) + std::fabs(c[0]) +
                        std::fabs(c[1]) + std::fabs(c[2]) + std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) +
                        std::fabs(s.radius);
    const double margin = 1e-4 * size * (1.0 + stretchBack) + 0.01;
    const double base = stretchBack * (s.radius + miss) + margin;
    const double perMotion = stretchBack * stretch * 0.5 * (1.0 + 1e-4);
    const double perRadius = stretchBack * std::sqrt(3.0) / scaleX * (1.0 + 1e-4);
    const double all[] = {world[0], world[1], world[2], base, perMotion, perRadius};
    for (double v : all) {
        if (!std::isfinite(v) || std::fabs(v) > 1e30) return false;
    }
    out.centre = FVEC3{static_cast<float>(world[0]), static_cast<float>(world[1]), static_cast<float>(world[2])};
    out.base = static_cast<float>(base);
    out.perMotion = static_cast<float>(perMotion);
    out.perRadius = static_cast<float>(perRadius);
    return true;
}

uint32_t CollisionMask() { return g_pEnvironment != nullptr ? g_pEnvironment->GetCollisionMask() : 0; }

bool RayPassesOver(const CEnvInstance* instance) {
    const CEnvironment::RayPassOver test = g_pEnvironment != nullptr ? g_pEnvironment->GetRayPassOver() : nullptr;
    return test != nullptr && test(instance);
}

// Squared distance from the point to the line through start and end (|end - start| > 0).
float LineDistanceSq(const FVEC3& point, const FVEC3& start, const FVEC3& end) {
    const FVEC3 d = Vec3Sub(end, start);
    const FVEC3 v = Vec3Sub(point, start);
    const float along = Vec3Dot(v, d);
    return Vec3LengthSq(v) - along * along / Vec3LengthSq(d);
}

bool BoxTouchesSphere(const BoundRecord& box, const FVEC3& centre, float radius) {
    return centre.x >= box.minimum.x - radius && centre.x <= box.maximum.x + radius &&
           centre.y >= box.minimum.y - radius && centre.y <= box.maximum.y + radius &&
           centre.z >= box.minimum.z - radius && centre.z <= box.maximum.z + radius;
}

// The candidate's sphere stage: the node box (or sphere, within the limit) against the local sphere.
bool SphereStageAccepts(const BoundRecord& bounds, const FVEC3& localCentre, float radius, bool shell,
                        float limit) {
    if (!shell) return BoxTouchesSphere(bounds, localCentre, radius);
    const float d2 = Vec3LengthSq(Vec3Sub(localCentre, bounds.sphere.centre));
    const float reach = radius + bounds.sphere.radius;
    const float inner = limit - bounds.sphere.radius;
    return d2 <= reach * reach && inner > 0.0f && d2 < inner * inner;
}

int GatherSphere(CEnvInstance* instance, int nodeMode, bool shell) {
    CWorldQuery* query = CWorldQuery::Active();
    if (query == nullptr || instance->object == nullptr) return 0;
    FVEC3 local;
    instance->inverseMatrix.TransformPoint(query->sphere.centre, local);
    const float radius = query->sphere.radius;
    if (!SphereStageAccepts(WholeBounds(instance), local, radius, shell, query->limitRadius)) return 0;
    int added = 0;
    const bool byNode = nodeMode == 2 || (nodeMode == 1 && (instance->object->objectFlags & OBJF_NODECOLLISION) != 0);
    if (PerNode(instance) && byNode) {
        for (CEnvObject* node = instance->object; node != nullptr; node = node->nextNode) {
            if (!QueryNode(node)) continue;
            // A model met whatever its object says (a soldier's) offers only the nodes that can
            // collide: its many drawn ones would fill the list and crowd out the world.
            if (nodeMode == 2 && node->collisionTree == nullptr) continue;
            const _MATRIX* inverse = AnimatedInstanceLink().GetNodeInverseMatrix(instance, node);
            if (inverse == nullptr) continue;
            FVEC3 nodeCentre;
            inverse->TransformPoint(query->sphere.centre, nodeCentre);
            if (!SphereStageAccepts(node->nodeBounds, nodeCentre, radius, shell, query->limitRadius)) continue;
            SphereCandidate* candidate = query->AddSphere();
            if (candidate == nullptr) return 0;
            *candidate = SphereCandidate{instance, node, {}, BSPHERE{nodeCentre, radius}, FVEC3{}};
            ++added;
        }
        return added;
    }
    SphereCandidate* candidate = query->AddSphere();
    if (candidate == nullptr) return 0;
    *candidate = SphereCandidate{instance, instance->object, {}, BSPHERE{local, radius}, FVEC3{}};
    return 1;
}

// Collision kinds whose reports were made ("once per object"); a small ring is enough to keep a
// bad object from filling the log every frame.
const CEnvObject* s_reportedKinds[64] = {};
unsigned s_reportedNext = 0;

void ReportUnknownKind(const CEnvObject* node) {
    for (const CEnvObject* seen : s_reportedKinds) {
        if (seen == node) return;
    }
    s_reportedKinds[s_reportedNext++ % 64] = node;
    DebugMessage("Unknown or unsupported solid collision type\n");
}

}  // namespace envinstancequery

int CEnvInstance::TestRaySphere(const FVEC3& start, const FVEC3& end, CWorldQuery& query, int boxMode,
                                uint32_t queryFlags) {
    // The flag tests come first: they read only the instance's first cache line, and a zone's
    // mover walk passes over most instances on them (hidden and switched-off game objects).
    if ((flags & INSTF_HIDDEN) != 0) return 0;
    if ((flags & INSTF_DISABLED) != 0 && (flags & INSTF_RAYWHENDISABLED) == 0) return 0;
    if ((flags & INSTF_RUNTIME) != 0 && (queryFlags & QUERYF_SKIPRUNTIME) != 0) return 0;
    // A game object's instance switched out of collision (a soldier casting from inside its own
    // body, a carried item) is passed over: its hit boxes would stop the cast where it starts.
    if ((flags & (INSTF_RUNTIME | INSTF_NOCOLLIDE)) == (INSTF_RUNTIME | INSTF_NOCOLLIDE)) return 0;
    if ((flags & INSTF_RUNTIME) != 0 && (queryFlags & QUERYF_SKIPMARKED) != 0 &&
        (stateFlags & INSTS_SKIPRAY40000) != 0) {
        return 0;
    }
    if (object == nullptr) return 0;
    if ((collisionGroups & envinstancequery::CollisionMask()) != 0) return 0;
    if ((flags & INSTF_RUNTIME) != 0 && envinstancequery::RayPassesOver(this)) return 0;
    FVEC3 localStart, localEnd;
    inverseMatrix.TransformPoint(start, localStart);
    inverseMatrix.TransformPoint(end, localEnd);
    const BoundRecord& bounds = envinstancequery::WholeBounds(this);
    const bool hasLength = Vec3LengthSq(Vec3Sub(localEnd, localStart)) > 0.0f;
    if (hasLength) {
        const float r = bounds.sphere.radius;
        if (envinstancequery::LineDistanceSq(bounds.sphere.centre, localStart, localEnd) > r * r + 100.0f) return 0;
    }
    RayCandidate candidate;
    if (!RayBoxClip(bounds, localStart, localEnd, candidate, boxMode)) return 0;
    if (!envinstancequery::PerNode(this)) {
        candidate.instance = this;
        candidate.object = object;
        candidate.localStart = localStart;
        candidate.localEnd = localEnd;
        return query.AddRay(candidate) ? 1 : 0;
    }
    int added = 0;
    for (CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        if (!envinstancequery::QueryNode(node)) continue;
        const _MATRIX* inverse = AnimatedInstanceLink().GetNodeInverseMatrix(this, node);
        if (inverse == nullptr) continue;
        FVEC3 nodeStart, nodeEnd;
        inverse->TransformPoint(start, nodeStart);
        inverse->TransformPoint(end, nodeEnd);
        const BSPHERE& sphere = node->nodeBounds.sphere;
        if (hasLength && Vec3LengthSq(Vec3Sub(nodeEnd, nodeStart)) > 0.0f &&
            envinstancequery::LineDistanceSq(sphere.centre, nodeStart, nodeEnd) > sphere.radius * sphere.radius) {
            continue;
        }
        RayCandidate nodeCandidate;
        if (!RayBoxClip(node->nodeBounds, nodeStart, nodeEnd, nodeCandidate, boxMode)) continue;
        nodeCandidate.instance = this;
        nodeCandidate.object = node;
        nodeCandidate.localStart = nodeStart;
        nodeCandidate.localEnd = nodeEnd;
        if (!query.AddRay(nodeCandidate)) break;
        ++added;
    }
    return added;
}

int CEnvInstance::GatherBoxCandidate(int nodeMode) { return envinstancequery::GatherSphere(this, nodeMode, false); }

int CEnvInstance::GatherSphereCandidate(int nodeMode) { return envinstancequery::GatherSphere(this, nodeMode, true); }

SweepGather SweepGather::ForActive() {
    SweepGather gather;
    gather.query = CWorldQuery::Active();
    if (gather.query == nullptr) return gather;
    gather.start = gather.query->sphere.centre;
    gather.motion = gather.query->motion;
    gather.radius = gather.query->sphere.radius;
    gather.middle = Vec3Add(gather.start, Vec3Scale(gather.motion, 0.5f));
    gather.motionLength = Vec3Length(gather.motion);
    gather.reachRadius = std::max(gather.radius, 0.0f);
    gather.collisionMask = envinstancequery::CollisionMask();
    gather.skipRuntime = (gather.query->objectFlags & QUERYF_SKIPRUNTIME) != 0;
    gather.link = &AnimatedInstanceLink();
    gather.linkInstalled = gather.link->IsInstalled();
    return gather;
}

void CEnvInstance::GatherSweepCandidates(CEnvInstance* const* instances, size_t count) {
    const SweepGather gather = SweepGather::ForActive();
    for (size_t i = 0; i < count; ++i) {
        // Most instances are turned away by their first lines (flags, groups, world test):
        // fetching the next one ahead hides its miss. Those that are not read their inverse
        // matrix, object and scale, lines further on.
        if (i + 1 < count) {
            const CEnvInstance* next = instances[i + 1];
            __builtin_prefetch(next);
            __builtin_prefetch(&next->inverseMatrix._41);
            __builtin_prefetch(&next->object);
            __builtin_prefetch(&next->scale);
        }
        instances[i]->GatherSweepCandidate(gather);
    }
}

void CEnvInstance::MakeSweepReach(bool linkInstalled) {
    sweepReach = SweepReach{};
    sweepReach.linkInstalled = linkInstalled;
    sweepReach.state = SweepReach::kWholeTest;
    if (object == nullptr) return;
    const bool hierarchical = envinstancequery::Hierarchical(this);
    // Tested node by node, or on the animation's bounds of the moment: no world test.
    if (hierarchical && (!linkInstalled || (object->objectFlags & OBJF_NODECOLLISION) != 0)) return;
    // A scale that is not positive turns the local radius round: the whole test alone.
    if (!(scale.x > 0.0f)) return;
    const BoundRecord& bounds = hierarchical ? object->GetCollisionBounds() : object->GetBounds();
    if (envinstancequery::MakeReach(inverseMatrix, bounds.sphere, scale.x, sweepReach)) {
        sweepReach.state = SweepReach::kFarTest;
    }
}

int CEnvInstance::GatherSweepCandidate(const SweepGather& gather) {
    CWorldQuery* query = gather.query;
    if (query == nullptr) return 0;
    if ((flags & (INSTF_DISABLED | INSTF_NOCOLLIDE)) != 0) return 0;
    if ((flags & INSTF_RUNTIME) != 0 && gather.skipRuntime) return 0;
    if ((collisionGroups & gather.collisionMask) != 0) return 0;
    if (object == nullptr) return 0;
    if (sweepReach.state == SweepReach::kNotMade || sweepReach.linkInstalled != gather.linkInstalled) {
        MakeSweepReach(gather.linkInstalled);
    }
    if (sweepReach.state == SweepReach::kFarTest) {
        const float reach =
            sweepReach.base + sweepReach.perMotion * gather.motionLength + sweepReach.perRadius * gather.reachRadius;
        if (Vec3LengthSq(Vec3Sub(gather.middle, sweepReach.centre)) > reach * reach) return 0;
    }
    // A zone's mover walk calls this for every mover and most are far off: the kind is looked at
    // before the sweep is carried into the object's space, and whether the object is tested node
    // by node is asked once.
    const bool hierarchical = envinstancequery::Hierarchical(this);
    const bool perNode = hierarchical && gather.linkInstalled;
    auto test = [&](const CEnvObject* node, const _MATRIX& inverse, SphereCandidate& out) {
        const int32_t kind = node->collisionKind;
        if (kind < COLLIDE_SWEEPBOX || kind > COLLIDE_TREE) return false;
        const float radius = scale.x != 0.0f ? gather.radius / scale.x : gather.radius;
        const BoundRecord* bounds = nullptr;
        if (node == object && !perNode) {
            if (hierarchical) bounds = gather.link->GetCurrentBounds(this);
            if (bounds == nullptr) bounds = &object->GetBounds();
        } else {
            bounds = &node->GetCollisionBounds();
        }
        const BSPHERE& s = bounds->sphere;
        if (kind != COLLIDE_SPHERE && envinstancequery::SweepFarOnXOrZ(inverse, gather.start, gather.motion, radius, s)) {
            return false;
        }
        FVEC3 localStart, localMotion;
        inverse.TransformPoint(gather.start, localStart);
        inverse.TransformNormal(gather.motion, localMotion);
        const FVEC3 localEnd = Vec3Add(localStart, localMotion);
        const FVEC3 lo{std::min(localStart.x, localEnd.x) - radius, std::min(localStart.y, localEnd.y) - radius,
                       std::min(localStart.z, localEnd.z) - radius};
        const FVEC3 hi{std::max(localStart.x, localEnd.x) + radius, std::max(localStart.y, localEnd.y) + radius,
                       std::max(localStart.z, localEnd.z) + radius};
        if (kind == COLLIDE_SPHERE) {
            // The swept box's own sphere against the object's sphere.
            const FVEC3 mid = Vec3Scale(Vec3Add(lo, hi), 0.5f);
            const float reach = Vec3Length(Vec3Sub(hi, mid)) + s.radius;
            if (Vec3LengthSq(Vec3Sub(mid, s.centre)) > reach * reach) return false;
        } else {
            // The swept box against the object's sphere: nearest point of the box to the centre.
            const FVEC3 nearest{std::clamp(s.centre.x, lo.x, hi.x), std::clamp(s.centre.y, lo.y, hi.y),
                                std::clamp(s.centre.z, lo.z, hi.z)};
            if (Vec3LengthSq(Vec3Sub(nearest, s.centre)) > s.radius * s.radius) return false;
        }
        out.localSphere = BSPHERE{localStart, radius};
        out.localMotion = localMotion;
        return true;
    };
    if (perNode && (object->objectFlags & OBJF_NODECOLLISION) != 0) {
        int added = 0;
        for (CEnvObject* node = object; node != nullptr; node = node->nextNode) {
            if (!envinstancequery::QueryNode(node)) continue;
            const _MATRIX* inverse = gather.link->GetNodeInverseMatrix(this, node);
            SphereCandidate found{this, node, {}, {}, {}};
            if (inverse == nullptr || !test(node, *inverse, found)) continue;
            SphereCandidate* candidate = query->AddSphere();
            if (candidate == nullptr) return 0;
            *candidate = found;
            ++added;
        }
        return added;
    }
    SphereCandidate found{this, object, {}, {}, {}};
    if (!test(object, inverseMatrix, found)) return 0;
    SphereCandidate* candidate = query->AddSphere();
    if (candidate == nullptr) return 0;
    *candidate = found;
    return 1;
}

int CEnvInstance::BoxSurfaceQuery(const AABBOX& box, int32_t wantedGroup, int* mixed) {
    if (object == nullptr) return 0;
    BSPHERE sphere;
    worldMatrix.TransformPoint(object->objectBounds.sphere.centre, sphere.centre);
    sphere.radius = object->objectBounds.sphere.radius;
    if (!box.TouchesSphere(sphere)) return 0;
    if (!envinstancequery::PerNode(this)) {
        return object->geometryKind == GEOM_MESH ? object->BoxSurfaceQuery(box, inverseMatrix, wantedGroup, mixed) : 0;
    }
    Invalidate();
    EvaluateSkeleton(0);
    int answer = 0;
    for (CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        if (node->geometryKind != GEOM_MESH) continue;
        const _MATRIX* inverse = AnimatedInstanceLink().GetNodeInverseMatrix(this, node);
        answer |= node->BoxSurfaceQuery(box, inverse != nullptr ? *inverse : inverseMatrix, wantedGroup, mixed);
    }
    return answer;
}

int CEnvInstance::BoxTouches(const AABBOX& box, uint32_t requiredFlags) {
    CEnvInstance* root = this;
    while (root != nullptr && !root->IsStaticRoot()) root = root->parent;
    if (root == nullptr || (root->flags & requiredFlags) != requiredFlags || object == nullptr) return 0;
    BSPHERE sphere;
    worldMatrix.TransformPoint(object->objectBounds.sphere.centre, sphere.centre);
    sphere.radius = object->objectBounds.sphere.radius;
    if (!box.TouchesSphere(sphere)) return 0;
    if (!envinstancequery::PerNode(this)) return object->BoxTouchesTree(box, inverseMatrix);
    for (CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        if (node->geometryKind != GEOM_MESH) continue;
        const _MATRIX* inverse = AnimatedInstanceLink().GetNodeInverseMatrix(this, node);
        if (node->BoxTouchesTree(box, inverse != nullptr ? *inverse : inverseMatrix)) return 1;
    }
    return 0;
}

int CEnvInstance::SphereTouchesTree(const BSPHERE& sphere, const CEnvObject* node, uint32_t ignoreMask) const {
    if (node == nullptr || node->collisionTree == nullptr) return 0;
    // A yes/no question: the running query's polygon callback is not called for it.
    const FBSPSphereCallback installed = FBSPGetSphereCallback();
    FBSPSetSphereCallback(nullptr);
    int hit = 0;
    FBSPSphereQuery(node->collisionTree, sphere, &hit, ignoreMask);
    FBSPSetSphereCallback(installed);
    return hit;
}

int CEnvInstance::CollideObject(SphereSweep& sweep, const CEnvObject* node, uint32_t mode) {
    if (node == nullptr) return 0;
    switch (node->collisionKind) {
    case COLLIDE_TREE:
        if (node->collisionTree == nullptr) return 0;
        FBSPSweepQuery(node->collisionTree, sweep, mode);
        return sweep.hit;
    case COLLIDE_BOX: {
        const BoundRecord& bounds = node->GetCollisionBounds();
        return SweepBox(sweep, AABBOX(bounds.minimum, bounds.maximum), 1);
    }
    case COLLIDE_SPHERE:
        return SweepSphere(node->GetCollisionBounds().sphere, sweep, 1);
    default:
        envinstancequery::ReportUnknownKind(node);
        return 0;
    }
}

FBSPPolygon CEnvInstance::SegmentQuery(const RayCandidate& candidate, FVEC3& point, FPLANE& plane, float& fraction,
                                       uint32_t ignoreMask) const {
    const CEnvObject* node = candidate.object;
    if (node == nullptr || node->collisionTree == nullptr) return FBSPPolygon();
    const FBSPPolygon polygon = FBSPSegmentQuery(node->collisionTree, candidate.localStart, candidate.localEnd, ignoreMask);
    if (!polygon) return polygon;
    const FBSPSegmentHit& hit = FBSPLastSegmentHit();
    point = hit.point;
    plane = hit.plane;
    fraction = hit.t;
    return polygon;
}
