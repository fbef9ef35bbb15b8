// The material table and the one path every contact takes: pair exclusions, contact generation,
// the pair's per-contact and per-pair callbacks, then contact joints for what is left.
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace phys_contacts {

// Valid ids run from 0 to materialCount - 1: with 3 materials (0, 2) passes and (3, 0) is
// reported. The -1 that PhysMaterialNew returns for a full table fails here too.
bool MaterialUsable(const PhysWorld* world, int a, int b) {
    if (a < 0 || b < 0 || a >= world->materialCount || b >= world->materialCount) {
        PhysReport("physics: material pair (%d, %d) is not in the table (%d materials)", a, b, world->materialCount);
        return false;
    }
    return true;
}

PhysVec3 FromD(const dReal* v) {
    return PhysVec3{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

PhysVec3 Negate(const PhysVec3& v) { return PhysVec3{-v.x, -v.y, -v.z}; }

// A model without a body is fixed scenery and counts as not awake.
bool BodyAwake(const PhysModel* model) { return model->body != nullptr && dBodyIsEnabled(model->body->id); }

// Builds the solver's contact from ours: frictions are force limits, as the game's tables give.
void MakeJoint(PhysWorld* world, PhysBody* body1, PhysBody* body2, const PhysContact& c) {
    // Contacts and lasting joints share one budget: with a limit of 100 and 10 joints, the 91st
    // contact is dropped. The flag keeps a crowded scene from reporting each one.
    if (world->contactJoints + static_cast<int>(world->joints.size()) >= world->maxConstraints) {
        if (!world->reportedContactLimit) {
            PhysReport("physics: contact dropped: the world holds its %d constraints", world->maxConstraints);
            world->reportedContactLimit = true;
        }
        return;
    }
    dContact contact;
    // The solver reads the optional surface fields according to the mode bits. Each bit below is
    // set together with its field, and the rest stay 0.
    std::memset(&contact, 0, sizeof contact);
    const PhysContactParams& p = c.params;
    int mode = 0;
    // Type 0 has no friction, type 1 has friction along the first direction only, and other types
    // have it along both. Without the dContactMu2 bit the solver would use mu for both directions,
    // and type 1 would not differ.
    if (p.type == 0) {
        contact.surface.mu = 0;
    } else {
        contact.surface.mu = PhysLimitValue(p.friction1);
        mode |= dContactMu2;
        contact.surface.mu2 = p.type == 1 ? 0 : PhysLimitValue(p.friction2);
    }
    if (p.slip1 > 0.0f) {
        mode |= dContactSlip1;
        contact.surface.slip1 = p.slip1;
    }
    if (p.slip2 > 0.0f) {
        mode |= dContactSlip2;
        contact.surface.slip2 = p.slip2;
    }
    // Softness sets the contact's CFM, and its ERP comes from the world's gamma. A contact with
    // softness 0 keeps the solver's global values for both.
    if (p.softness > 0.0f) {
        mode |= dContactSoftCFM | dContactSoftERP;
        contact.surface.soft_cfm = p.softness;
        contact.surface.soft_erp = world->gamma;
    }
    if (p.restitution > 0.0f) {
        mode |= dContactBounce;
        // Capped at 1 so that a bounce cannot return more speed than came in. Approach speeds
        // under 0.1 do not bounce, which lets resting bodies settle.
        contact.surface.bounce = std::min(p.restitution, 1.0f);
        contact.surface.bounce_vel = 0.1;
    }
    // The finite test is needed although PhysMaterialSetPairParams makes one, because a contact
    // callback may have changed the parameters since.
    if (p.surfaceVelocity1 != 0.0f && std::isfinite(p.surfaceVelocity1)) {
        mode |= dContactMotion1;
        contact.surface.motion1 = p.surfaceVelocity1;
    }
    if (p.surfaceVelocity2 != 0.0f && std::isfinite(p.surfaceVelocity2)) {
        mode |= dContactMotion2;
        contact.surface.motion2 = p.surfaceVelocity2;
    }
    if (c.hasPrimaryDirection && PhysFinite(c.primaryDirection)) {
        dReal d[3] = {c.primaryDirection.x, c.primaryDirection.y, c.primaryDirection.z};
        // The solver expects a unit vector, so (0, 3, 4) becomes (0, 0.6, 0.8). A direction with
        // next to no length is left out, and the solver then picks its own tangents.
        const dReal length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (length > 1e-9) {
            mode |= dContactFDir1;
            for (int i = 0; i < 3; ++i) {
                contact.fdir1[i] = d[i] / length;
            }
        }
    }
    contact.surface.mode = mode;
    contact.geom.pos[0] = c.position.x;
    contact.geom.pos[1] = c.position.y;
    contact.geom.pos[2] = c.position.z;
    contact.geom.normal[0] = c.normal.x;
    contact.geom.normal[1] = c.normal.y;
    contact.geom.normal[2] = c.normal.z;
    contact.geom.depth = std::max(c.penetration, 0.0f);
    dJointID joint = dJointCreateContact(world->id, world->contactGroup, &contact);
    // A null body stands for the fixed world. The normal points towards body1, the one pushed
    // along it, so the order of the bodies must match the normal's sign.
    dJointAttach(joint, body1 != nullptr ? body1->id : nullptr, body2 != nullptr ? body2->id : nullptr);
    ++world->contactJoints;
}

// Runs the table's rules on a pair whose contacts are already generated (normals push the first
// model out of the second).
void ProcessPair(PhysWorld* world, PhysModel* first, PhysModel* second, PairWork& work, int count) {
    int a = first->material;
    int b = second->material;
    // The setters write both [a][b] and [b][a], so either order finds the same rules, and the
    // reference stays right after the swap below.
    PhysMaterialPair& entry = world->pairs[a][b];
    // Callbacks see the models in the order the pair was configured in.
    if (entry.firstMaterial >= 0 && entry.firstMaterial != a) {
        // The normals must turn with the models, since a normal pushes the first out of the
        // second. If the pair was configured as (2, 5) and arrives as (5, 2), the models change
        // places and a normal of (0, 0, 1) becomes (0, 0, -1).
        std::swap(first, second);
        std::swap(a, b);
        for (int i = 0; i < count; ++i) {
            work.generated[i].normal = Negate(work.generated[i].normal);
        }
    }
    const PhysModelPair pair{first, second};
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        PhysContact& c = work.generated[i];
        c.params = entry.params;
        c.index = i;
        c.first = &work.generated[0];
        // The callback works on a copy. Its changes reach the kept contact, while the generated
        // one stays as the solver gave it for the later callbacks to compare with.
        PhysContact candidate = c;
        if (entry.contactCallback != nullptr && entry.contactCallback(pair, candidate) == 0) {
            continue;
        }
        // One value that is not finite would spread through the solver to the bodies it touches,
        // so the contact is dropped here.
        if (!PhysFinite(candidate.position) || !PhysFinite(candidate.normal) || !PhysFinite(candidate.penetration)) {
            PhysReport("physics: contact refused: a callback left a value that is not finite");
            continue;
        }
        work.kept[kept++] = candidate;
    }
    if (entry.pairCallback != nullptr) {
        // This callback also runs when the pair has no contacts, with the touching flag false. A
        // return of 0 drops every contact of the pair.
        PhysPairResult result{pair, first->body, second->body, count > 0, work.generated, count, work.kept, kept};
        if (entry.pairCallback(result) == 0) {
            return;
        }
        // The callback may lower the count but not raise it: with 5 kept, 8 gives 5 and -1 gives
        // 0. Entries past the kept ones are left over from other pairs, as the work arrays are
        // shared.
        kept = std::clamp(result.keptCount, 0, kept);
    }
    for (int i = 0; i < kept; ++i) {
        MakeJoint(world, first->body, second->body, work.kept[i]);
    }
}

// Decides cheaply whether a pair is worth testing, before any contacts are generated. Models of
// the same body never collide with each other.
bool PairWanted(const PhysWorld* world, const PhysModel* m1, const PhysModel* m2) {
    if (m1 == m2 || (m1->body != nullptr && m1->body == m2->body)) {
        return false;
    }
    // The key holds the lower address first, so (m1, m2) and (m2, m1) are one entry. Code that
    // fills the set has to use the same order.
    if (world->disabledPairs.count(m1 < m2 ? std::make_pair(m1, m2) : std::make_pair(m2, m1)) != 0) {
        return false;
    }
    // Nothing moves in a pair without an awake body.
    return BodyAwake(m1) || BodyAwake(m2);
}

// Runs for each pair whose bounds overlap. Its whole time goes to callbackSeconds, on the early
// return too, and the solver's own test goes to collisionSeconds as well; PhysCollide needs both
// for its sum.
void NearCallback(void* data, dGeomID o1, dGeomID o2) {
    auto* world = static_cast<PhysWorld*>(data);
    auto* m1 = static_cast<PhysModel*>(dGeomGetData(o1));
    auto* m2 = static_cast<PhysModel*>(dGeomGetData(o2));
    const double entered = PhysNow();
    if (m1 == nullptr || m2 == nullptr || !PairWanted(world, m1, m2)) {
        world->callbackSeconds += PhysNow() - entered;
        return;
    }
    dContactGeom geoms[kPhysMaxContactsPerPair];
    const double tested = PhysNow();
    const int count = dCollide(o1, o2, kPhysMaxContactsPerPair, geoms, sizeof(dContactGeom));
    world->stats.collisionSeconds += PhysNow() - tested;
    PairWork& work = world->pairWork;
    for (int i = 0; i < count; ++i) {
        // The work arrays are reused from pair to pair, so each contact is reset first. Otherwise
        // it could carry the element data of an earlier pair.
        work.generated[i] = PhysContact{};
        work.generated[i].position = FromD(geoms[i].pos);
        work.generated[i].normal = FromD(geoms[i].normal);
        work.generated[i].penetration = static_cast<float>(geoms[i].depth);
        // A mesh model's contacts carry its triangles' data, as a triangle list's do.
        if (m1->mesh != nullptr) {
            work.generated[i].elementData = PhysMeshTriangleData(m1->mesh, geoms[i].side1);
        } else if (m2->mesh != nullptr) {
            work.generated[i].elementData = PhysMeshTriangleData(m2->mesh, geoms[i].side2);
        }
    }
    ProcessPair(world, m1, m2, work, count);
    world->callbackSeconds += PhysNow() - entered;
}

// The list's generator hands over the meshes near the model; each is tested against the model
// with the generator's filter, and the contacts carry the triangles' data.
void CollideWithList(PhysWorld* world, PhysModel* list, PhysModel* model) {
    PhysMeshQuery& query = world->meshQuery;
    dGeomGetAABB(model->geom, query.bounds);
    const dReal* bounds = query.bounds;
    const dReal e = list->extent;
    // The list covers a cube around the origin that reaches extent along each axis. With an extent
    // of 100, a model whose x runs from 101 to 103 is skipped without calling the generator.
    if (bounds[1] < -e || bounds[0] > e || bounds[3] < -e || bounds[2] > e || bounds[5] < -e || bounds[4] > e) {
        return;
    }
    const PhysVec3 centre{static_cast<float>((bounds[0] + bounds[1]) * 0.5),
                          static_cast<float>((bounds[2] + bounds[3]) * 0.5),
                          static_cast<float>((bounds[4] + bounds[5]) * 0.5)};
    const dReal hx = (bounds[1] - bounds[0]) * 0.5, hy = (bounds[3] - bounds[2]) * 0.5,
                hz = (bounds[5] - bounds[4]) * 0.5;
    // Half the box's diagonal, so the sphere given to the generator encloses the whole box: half
    // sizes of 1, 2 and 2 give a radius of 3.
    const float radius = static_cast<float>(std::sqrt(hx * hx + hy * hy + hz * hz));
    const double started = PhysNow();
    const double meshTestsBefore = world->stats.meshTestSeconds;
    ++world->stats.triangleQueries;
    // The query is shared by all list tests, so its counts start from 0 for each model. The model
    // is set only while the generator runs.
    query.model = model;
    query.count = 0;
    query.triangles = 0;
    query.maxTriangles = list->maxTriangles;
    list->generator(PhysModelPair{model, list}, centre, radius, &query);
    query.model = nullptr;
    // The solver's own tests against the meshes count as its collision work.
    world->stats.collisionSeconds += world->stats.meshTestSeconds - meshTestsBefore;
    world->stats.triangleQuerySeconds += PhysNow() - started;
    // The pair keeps as many contacts as any pair does: when the meshes gave more, the deepest.
    // The deepest of all comes first (the callbacks' duplicate filters keep a pair's first contact
    // and drop the shallower ones that point the same way, so the first must not depend on where
    // the solver's search tree happened to put a triangle); the others keep the solver's order.
    PhysContact* gathered = query.contacts;
    // Removes the shallowest until the limit is met, closing the gap each time so the others keep
    // their order. If the limit were 3, depths 0.3, 0.1, 0.4, 0.2 would become 0.3, 0.4, 0.2.
    while (query.count > kPhysMaxContactsPerPair) {
        int shallowest = 0;
        for (int i = 1; i < query.count; ++i) {
            if (gathered[i].penetration < gathered[shallowest].penetration) shallowest = i;
        }
        std::copy(gathered + shallowest + 1, gathered + query.count, gathered + shallowest);
        --query.count;
    }
    int deepest = 0;
    for (int i = 1; i < query.count; ++i) {
        if (gathered[i].penetration > gathered[deepest].penetration) deepest = i;
    }
    // A rotation, not a swap, since a swap would upset the order of the rest: 0.3, 0.4, 0.2
    // becomes 0.4, 0.3, 0.2. With no contacts it moves nothing.
    std::rotate(gathered, gathered + deepest, gathered + deepest + 1);
    const int count = std::min(query.count, kPhysMaxContactsPerPair);
    PairWork& work = world->pairWork;
    for (int i = 0; i < count; ++i) {
        work.generated[i] = gathered[i];
    }
    // The model goes first and the list second, which matches normals that push the model out of
    // the meshes.
    ProcessPair(world, model, list, work, count);
}

void SegmentCallback(void* data, dGeomID ray, dGeomID other) {
    auto* hit = static_cast<PhysSegmentHit*>(data);
    auto* model = static_cast<PhysModel*>(dGeomGetData(other));
    if (model == nullptr) {
        return;
    }
    dContactGeom geoms[4];
    const int n = dCollide(ray, other, 4, geoms, sizeof(dContactGeom));
    for (int i = 0; i < n; ++i) {
        // For a ray the solver's depth is the distance from its start to the hit, so the smallest
        // depth over all models is the nearest hit.
        const float distance = static_cast<float>(geoms[i].depth);
        if (hit->model == nullptr || distance < hit->distance) {
            hit->model = model;
            hit->distance = distance;
            hit->position = FromD(geoms[i].pos);
            hit->normal = FromD(geoms[i].normal);
        }
    }
}

}  // namespace phys_contacts

int PhysMaterialNew(PhysWorld* world) {
    if (world->materialCount >= kPhysMaxMaterials) {
        PhysReport("physics: material refused: the table holds its %d materials", kPhysMaxMaterials);
        return -1;
    }
    return world->materialCount++;
}

int PhysMaterialCount(const PhysWorld* world) { return world->materialCount; }

// Cleans the values once and stores them for both orders of the pair. A type of 7 becomes 3, and
// -1 becomes 0.
void PhysMaterialSetPairParams(PhysWorld* world, int a, int b, const PhysContactParams& params) {
    if (!phys_contacts::MaterialUsable(world, a, b)) {
        return;
    }
    PhysContactParams p = params;
    for (float* value : {&p.friction1, &p.friction2, &p.restitution, &p.softness, &p.slip1, &p.slip2}) {
        if (!(*value > 0.0f)) {
            *value = 0.0f;  // negative (and not-a-number) values count as 0
        }
    }
    if (!std::isfinite(p.surfaceVelocity1)) {
        p.surfaceVelocity1 = 0.0f;
    }
    if (!std::isfinite(p.surfaceVelocity2)) {
        p.surfaceVelocity2 = 0.0f;
    }
    p.type = std::clamp(p.type, 0, 3);
    world->pairs[a][b].params = p;
    world->pairs[b][a].params = p;
    // Parameters set the pair's order only when it has none. After a callback was set for (2, 5),
    // a call for (5, 2) leaves 2 first.
    if (world->pairs[a][b].firstMaterial < 0) {
        world->pairs[a][b].firstMaterial = a;
        world->pairs[b][a].firstMaterial = a;
    }
}

PhysContactParams PhysMaterialGetPairParams(const PhysWorld* world, int a, int b) {
    if (!phys_contacts::MaterialUsable(world, a, b)) {
        return PhysContactParams{};
    }
    return world->pairs[a][b].params;
}

void PhysMaterialSetContactCallback(PhysWorld* world, int a, int b, PhysContactCallback callback) {
    if (phys_contacts::MaterialUsable(world, a, b)) {
        // Setting a callback always fixes the order anew, and the contact and pair callbacks share
        // it. Whichever was set last decides which model both of them see first.
        for (PhysMaterialPair* entry : {&world->pairs[a][b], &world->pairs[b][a]}) {
            entry->contactCallback = callback;
            entry->firstMaterial = a;
        }
    }
}

void PhysMaterialSetPairCallback(PhysWorld* world, int a, int b, PhysPairCallback callback) {
    if (phys_contacts::MaterialUsable(world, a, b)) {
        for (PhysMaterialPair* entry : {&world->pairs[a][b], &world->pairs[b][a]}) {
            entry->pairCallback = callback;
            entry->firstMaterial = a;
        }
    }
}

// Makes the same range test as MaterialUsable but reports nothing: a pair outside the table simply
// has no callback.
bool PhysMaterialHasPairCallback(const PhysWorld* world, int a, int b) {
    if (a < 0 || b < 0 || a >= world->materialCount || b >= world->materialCount) {
        return false;
    }
    return world->pairs[a][b].pairCallback != nullptr;
}

void PhysMaterialClearCallbacks(PhysWorld* world, int a, int b) {
    if (!phys_contacts::MaterialUsable(world, a, b)) {
        return;
    }
    // The parameters and the configured order stay, so the pair still collides with its friction
    // and bounce.
    for (PhysMaterialPair* entry : {&world->pairs[a][b], &world->pairs[b][a]}) {
        entry->contactCallback = nullptr;
        entry->pairCallback = nullptr;
    }
}

void PhysCollide(PhysWorld* world) {
    // Destroys the previous contacts. PrepareWheel puts its travel stops in the same group, so
    // PhysPrepareJoints has to run after this, or the stops would be lost before the step.
    dJointGroupEmpty(world->contactGroup);
    world->contactJoints = 0;
    world->callbackSeconds = 0.0;
    const double started = PhysNow();
    dSpaceCollide(world->space, world, &phys_contacts::NearCallback);
    // Leaves the solver's share. If the pass takes 5 ms and the callbacks 3 ms, 1 ms of it in
    // dCollide, this adds 2 ms to the 1 ms already counted.
    world->stats.collisionSeconds += PhysNow() - started - world->callbackSeconds;
    for (PhysModel* list : world->models) {
        // Kind 5 marks a triangle list. Lists are tested here against each model that has a body,
        // and never against one another.
        if (list->kind != 5 || !list->inSpace) {
            continue;
        }
        for (PhysModel* model : world->models) {
            if (model->kind == 5 || !model->inSpace || model->body == nullptr ||
                !phys_contacts::PairWanted(world, model, list)) {
                continue;
            }
            phys_contacts::CollideWithList(world, list, model);
        }
    }
}

bool PhysSpaceLineSegment(PhysWorld* world, const PhysVec3& a, const PhysVec3& b, PhysSegmentHit& hit) {
    // Cleared before any check, so a refused or zero-length segment leaves no earlier hit behind.
    // The other fields mean something only when the result is true.
    hit = PhysSegmentHit{};
    if (!PhysCheckVec("segment start", a) || !PhysCheckVec("segment end", b)) {
        return false;
    }
    const dReal d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const dReal length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length <= 0) {
        return false;
    }
    // The ray belongs to no space, so it cannot turn up as a model in PhysCollide. It lives for
    // this one query and must be destroyed before returning.
    dGeomID ray = dCreateRay(nullptr, length);
    dGeomRaySet(ray, a.x, a.y, a.z, d[0] / length, d[1] / length, d[2] / length);
    dSpaceCollide2(ray, reinterpret_cast<dGeomID>(world->space), &hit, &phys_contacts::SegmentCallback);
    dGeomDestroy(ray);
    return hit.model != nullptr;
}

}  // namespace plat
