// Fixed triangle meshes: built once into the solver's mesh data with its search tree, then tested
// against moving models as often as asked, each test keeping only the triangles a filter allows.
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace plat {

namespace phys_mesh {

// The solver asks before it tests each triangle it found near the model.
int KeepTriangle(dGeomID geom, dGeomID /*other*/, int triangle) {
    auto* mesh = static_cast<PhysMesh*>(dGeomGetData(geom));
    PhysMeshQuery* query = mesh != nullptr ? mesh->query : nullptr;
    if (query == nullptr) {
        return 1;
    }
    if (mesh->filter != nullptr && !mesh->filter(mesh->context, mesh, triangle)) {
        return 0;
    }
    if (query->triangles >= query->maxTriangles) {
        return 0;
    }
    ++query->triangles;
    return 1;
}

// The solver's own tolerance for one contact met twice (its double precision's epsilon).
constexpr dReal kSameEpsilon = DBL_EPSILON;

bool MergeDuplicate(PhysMeshQuery& query, int earlier, const dContactGeom& geom) {
    for (int k = 0; k < earlier; ++k) {
        const PhysMeshQuery::Exact& e = query.exact[k];
        const dReal d[3] = {geom.pos[0] - e.position[0], geom.pos[1] - e.position[1], geom.pos[2] - e.position[2]};
        const dReal along = geom.normal[0] * e.normal[0] + geom.normal[1] * e.normal[1] + geom.normal[2] * e.normal[2];
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < kSameEpsilon && std::fabs(along) > 1.0 - kSameEpsilon) {
            PhysContact& kept = query.contacts[k];
            kept.penetration = std::max(kept.penetration, static_cast<float>(geom.depth));
            return true;
        }
    }
    return false;
}

bool Overlap(const dReal* a, const dReal* b) {
    return a[0] <= b[1] && b[0] <= a[1] && a[2] <= b[3] && b[2] <= a[3] && a[4] <= b[5] && b[4] <= a[5];
}

// The most triangles of one mesh the solver's mesh colliders have been sized for since it started.
int g_sizedTriangles = 0;

// The solver's box, sphere and capsule colliders against meshes each keep one list of the
// triangles their latest test touched, shared by every mesh, and grow it (a one-off doubling) when
// a test touches more than any before: in the middle of play, when a tumbling box first lies across
// more triangles than ever. A model that holds the whole mesh touches every one of its triangles,
// the most any test against that mesh can touch, so a test of each kind against the largest mesh
// made so far sizes the lists for every later test. Runs while the level's meshes are made.
void SizeColliderLists(PhysMesh& mesh, int triangleCount) {
    // Before the solver starts (a mesh made by a tool or a test) its colliders have no lists yet.
    if (!PhysIsStarted() || triangleCount <= g_sizedTriangles) {
        return;
    }
    const dReal* b = mesh.bounds;
    const dReal centre[3] = {(b[0] + b[1]) * 0.5, (b[2] + b[3]) * 0.5, (b[4] + b[5]) * 0.5};
    const dReal size[3] = {b[1] - b[0] + 1.0, b[3] - b[2] + 1.0, b[5] - b[4] + 1.0};
    const dReal radius = 0.5 * std::sqrt(size[0] * size[0] + size[1] * size[1] + size[2] * size[2]);
    const dGeomID models[3] = {dCreateBox(nullptr, size[0], size[1], size[2]), dCreateSphere(nullptr, radius),
                               dCreateCapsule(nullptr, radius, 1.0)};
    dContactGeom contacts[kPhysMaxContactsPerPair];
    for (dGeomID model : models) {
        dGeomSetPosition(model, centre[0], centre[1], centre[2]);
        dCollide(model, mesh.geom, kPhysMaxContactsPerPair, contacts, sizeof(dContactGeom));
        dGeomDestroy(model);
    }
    g_sizedTriangles = triangleCount;
}

}  // namespace phys_mesh

void PhysMeshForgetSizedLists() { phys_mesh::g_sizedTriangles = 0; }

PhysMesh* PhysMeshCreate(const float* vertices, int vertexCount, const int* indices, int triangleCount,
                         const float* normals, void* const* triangleData) {
    if (vertices == nullptr || indices == nullptr || vertexCount < 3 || triangleCount < 1) {
        PhysReport("physics: mesh refused (%d vertices, %d triangles)", vertexCount, triangleCount);
        return nullptr;
    }
    for (int i = 0; i < vertexCount * 3; ++i) {
        if (!std::isfinite(vertices[i])) {
            PhysReport("physics: mesh refused: vertex %d is not finite", i / 3);
            return nullptr;
        }
    }
    for (int i = 0; i < triangleCount * 3; ++i) {
        if (indices[i] < 0 || indices[i] >= vertexCount) {
            PhysReport("physics: mesh refused: triangle %d names vertex %d of %d", i / 3, indices[i], vertexCount);
            return nullptr;
        }
    }
    auto* mesh = new PhysMesh;
    mesh->vertices.assign(vertices, vertices + static_cast<size_t>(vertexCount) * 3);
    mesh->indices.assign(indices, indices + static_cast<size_t>(triangleCount) * 3);
    mesh->data.assign(static_cast<size_t>(triangleCount), nullptr);
    if (triangleData != nullptr) {
        std::copy(triangleData, triangleData + triangleCount, mesh->data.begin());
    }
    // Each triangle is wound to agree with its normal, so that the one-sided mesh faces the way
    // the caller says.
    if (normals != nullptr) {
        for (int t = 0; t < triangleCount; ++t) {
            int* tri = &mesh->indices[static_cast<size_t>(t) * 3];
            const float* p0 = &mesh->vertices[static_cast<size_t>(tri[0]) * 3];
            const float* p1 = &mesh->vertices[static_cast<size_t>(tri[1]) * 3];
            const float* p2 = &mesh->vertices[static_cast<size_t>(tri[2]) * 3];
            const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
            const float* want = normals + static_cast<size_t>(t) * 3;
            if (n[0] * want[0] + n[1] * want[1] + n[2] * want[2] < 0.0f) {
                std::swap(tri[1], tri[2]);
            }
        }
    }
    mesh->meshData = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(mesh->meshData, mesh->vertices.data(), 3 * sizeof(float), vertexCount,
                                mesh->indices.data(), triangleCount * 3, 3 * sizeof(int));
    mesh->geom = dCreateTriMesh(nullptr, mesh->meshData, &phys_mesh::KeepTriangle, nullptr, nullptr);
    dGeomSetData(mesh->geom, mesh);
    // No temporal coherence: it would keep (and allocate) a record per model met.
    for (int kind : {dSphereClass, dBoxClass, dCapsuleClass}) {
        dGeomTriMeshEnableTC(mesh->geom, kind, 0);
    }
    dGeomGetAABB(mesh->geom, mesh->bounds);
    phys_mesh::SizeColliderLists(*mesh, triangleCount);
    return mesh;
}

void PhysMeshDestroy(PhysMesh* mesh) {
    if (mesh == nullptr) {
        return;
    }
    dGeomDestroy(mesh->geom);
    dGeomTriMeshDataDestroy(mesh->meshData);
    delete mesh;
}

int PhysMeshTriangleCount(const PhysMesh* mesh) { return mesh != nullptr ? static_cast<int>(mesh->data.size()) : 0; }

void* PhysMeshTriangleData(const PhysMesh* mesh, int triangle) {
    if (mesh == nullptr || triangle < 0 || triangle >= static_cast<int>(mesh->data.size())) {
        return nullptr;
    }
    return mesh->data[static_cast<size_t>(triangle)];
}

void PhysMeshQueryCollide(PhysMeshQuery* query, const PhysMesh* mesh, PhysTriangleFilter filter, void* context) {
    if (query == nullptr || mesh == nullptr || query->count >= kPhysMaxGatheredContacts ||
        !phys_mesh::Overlap(query->bounds, mesh->bounds)) {
        return;
    }
    auto* held = const_cast<PhysMesh*>(mesh);
    held->filter = filter;
    held->context = context;
    held->query = query;
    dContactGeom geoms[kPhysMaxContactsPerPair];
    const double started = PhysNow();
    // The full number is asked for: contacts an earlier mesh already gave take no place.
    const int n = dCollide(query->model->geom, held->geom, kPhysMaxContactsPerPair, geoms, sizeof(dContactGeom));
    const double spent = PhysNow() - started;
    held->query = nullptr;
    held->filter = nullptr;
    held->context = nullptr;
    PhysStepStats& stats = query->model->world->stats;
    stats.meshTestSeconds += spent;
    ++stats.meshTests;
    const int before = query->count;
    for (int i = 0; i < n && query->count < kPhysMaxGatheredContacts; ++i) {
        // A contact an earlier mesh already gave (meshes that meet along an edge or a face) is
        // one contact, the deeper, as the solver makes it within one mesh.
        if (phys_mesh::MergeDuplicate(*query, before, geoms[i])) {
            continue;
        }
        std::copy(geoms[i].pos, geoms[i].pos + 3, query->exact[query->count].position);
        std::copy(geoms[i].normal, geoms[i].normal + 3, query->exact[query->count].normal);
        PhysContact& c = query->contacts[query->count++];
        c = PhysContact{};
        c.position = PhysVec3{static_cast<float>(geoms[i].pos[0]), static_cast<float>(geoms[i].pos[1]),
                              static_cast<float>(geoms[i].pos[2])};
        c.normal = PhysVec3{static_cast<float>(geoms[i].normal[0]), static_cast<float>(geoms[i].normal[1]),
                            static_cast<float>(geoms[i].normal[2])};
        c.penetration = static_cast<float>(geoms[i].depth);
        c.elementData = PhysMeshTriangleData(mesh, geoms[i].side2);
    }
}

PhysModel* PhysModelCreateMesh(PhysWorld* world, PhysMesh* mesh, int material) {
    if (mesh == nullptr) {
        PhysReport("physics: mesh model refused: no mesh");
        return nullptr;
    }
    // A geom of its own on the mesh's data, so that the mesh's filter geom stays out of the space.
    dGeomID geom = dCreateTriMesh(nullptr, mesh->meshData, nullptr, nullptr, nullptr);
    for (int kind : {dSphereClass, dBoxClass, dCapsuleClass}) {
        dGeomTriMeshEnableTC(geom, kind, 0);
    }
    PhysModel* model = PhysModelCreateStatic(world, geom, material, 6);
    model->mesh = mesh;
    return model;
}

}  // namespace plat
