// The world's triangles for physics as fixed meshes: on the built demo yard a sphere or a box
// anywhere near the ground gets the contacts a mesh of exactly the polygons the level's own sphere
// query finds would give it (what each step built before the meshes were kept).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "dynamics/DynMaths.h"
#include "dynamics/DynWorldQueries.h"
#include "tests/unit/DemoYardSupport.h"
#include "tests/unit/DynamicsLevelSupport.h"
#include "tests/unit/WorldContactSupport.h"
#include "tools/owenv/LevelWorld.h"
#include "world/Environment.h"

namespace worldmeshcachetest {

using worldcontacts::Contact;
using worldcontacts::ContactProbe;

// The polygons the level's sphere query offers a moving object (instance flags 0, not a
// rag-doll), fanned into triangles in world metres.
struct ReferenceTriangles {
    // Three floats per corner, in metres. Each polygon appends its own corners, so neighbouring
    // polygons share none.
    std::vector<float> vertices;
    std::vector<int> indices;
    // One normal per triangle, the polygon's own turned into world space, so triangles fanned from
    // one polygon carry the same one.
    std::vector<float> normals;
    std::vector<CDynamicsManager::OwnerEntry> owners;  // one per polygon
    // For each triangle the index of its polygon in owners; its size is therefore the triangle
    // count.
    std::vector<int> polygonOf;

    // Whether a triangle of the instance passes within a tenth of a millimetre of the point.
    bool Touches(const CEnvInstance* instance, const plat::PhysVec3& point) const {
        // A triangle counts as touched when the point lies close to its plane and not outside any
        // of its three edges, so points on a shared border belong to both neighbours.
        for (size_t t = 0; t < polygonOf.size(); ++t) {
            if (owners[static_cast<size_t>(polygonOf[t])].instance != instance) continue;
            FVEC3 v[3];
            for (int k = 0; k < 3; ++k) {
                const float* p = &vertices[static_cast<size_t>(indices[t * 3 + k]) * 3];
                v[k] = FVEC3{p[0], p[1], p[2]};
            }
            const FVEC3 p{point.x, point.y, point.z};
            FVEC3 n = Vec3Cross(Vec3Sub(v[1], v[0]), Vec3Sub(v[2], v[0]));
            // A triangle without area has no normal and is passed over. With n at unit length the
            // dot product is the distance from the plane in metres.
            if (Vec3NormaliseReturnLength(n) <= 0.0f || std::fabs(Vec3Dot(n, Vec3Sub(p, v[0]))) > 1e-4f) continue;
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                const FVEC3 edge = Vec3Sub(v[(k + 1) % 3], v[k]);
                // The cross product dotted with n is the distance inside the edge times the edge's
                // length, so the tolerance is scaled by that length too. For a 2 m edge, a point
                // 0.00005 outside gives -0.0001, which passes against -0.0002.
                inside = inside && Vec3Dot(Vec3Cross(edge, Vec3Sub(p, v[k])), n) >= -1e-4f * Vec3Length(edge);
            }
            if (inside) return true;
        }
        return false;
    }

    // The query takes a plain function, so Add finds its output and the query's record through
    // these two statics. ReferenceContacts points them at the current call's objects before each
    // query.
    static inline ReferenceTriangles* s_filling = nullptr;
    static inline DynSphereQueryRecord* s_record = nullptr;

    // Called by the query for each polygon it finds, with the plane and vertices in the object's
    // space. record.object and record.instance give the placement that takes them to the world.
    static void Add(const FBSPPolygon& polygon, float nx, float ny, float nz, float d, const BSPHERE&) {
        ReferenceTriangles& out = *s_filling;
        const DynSphereQueryRecord& record = *s_record;
        const FVEC3 normal{nx, ny, nz};
        FVEC3 world;
        record.instance->LocalToWorldVector(record.object, normal, world);
        if ((polygon.Surface() & 0x400) != 0) return;
        // Near-vertical polygons count only from their front: with a world normal whose y is under
        // 0.1, one whose plane has the query's centre behind it is dropped. Floors, ceilings and
        // steeper slopes are kept from either side. The side is judged in the object's space,
        // where normal, d and localCentre all lie.
        if (std::fabs(world.y) < 0.1f && Vec3Dot(normal, record.localCentre) + d < 0.0f) return;
        // Taken before the corners are appended, so it is the index of this polygon's first
        // corner.
        const int first = static_cast<int>(out.vertices.size() / 3);
        for (int k = 0; k < polygon.VertexCount(); ++k) {
            FVEC3 p;
            record.instance->LocalToWorldPoint(record.object, polygon.Vertex(k), p);
            // The level is in centimetres, the physics in metres.
            p = Vec3Scale(p, 0.01f);
            out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
        }
        // A polygon of n corners gives n - 2 triangles around its first corner: a quad starting at
        // corner 8 becomes 8, 9, 10 and 8, 10, 11.
        for (int k = 2; k < polygon.VertexCount(); ++k) {
            out.indices.insert(out.indices.end(), {first, first + k - 1, first + k});
            out.normals.insert(out.normals.end(), {world.x, world.y, world.z});
            // The polygon's owner entry is appended after this loop, so the present size is the
            // index it will get.
            out.polygonOf.push_back(static_cast<int>(out.owners.size()));
        }
        out.owners.push_back(CDynamicsManager::OwnerEntry{record.instance, nullptr});
    }
};

class WorldMeshCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(demoyard::DataFolder() + "/Demo.OCT"))
            GTEST_SKIP() << "the demo level is not built (target demo_level)";
        MEM_OWNER("WorldMeshCacheTest", "SetUp");
        ASSERT_TRUE(demoyard::LoadDemoYard(world_, yard_));
        // The dynamics level is made once the yard is loaded, and TearDown releases the two in the
        // opposite order.
        level_ = std::make_unique<dynlevel::DynamicsLevel>();
        level_->Manager().AllocateLevelBuffers();
    }
    void TearDown() override {
        level_.reset();
        world_.reset();
    }

    // The contacts of the shape against a mesh of the polygons the level's sphere query finds
    // within reach of it, in a world of their own.
    std::vector<Contact> ReferenceContacts(CEnvInstance& probeInstance, ContactProbe::Shape shape, float size,
                                           const plat::PhysVec3& at, const plat::PhysQuat& q,
                                           ReferenceTriangles& triangles) {
        DynSphereQueryRecord record;
        record.flags = 7;
        ReferenceTriangles::s_filling = &triangles;
        ReferenceTriangles::s_record = &record;
        // The reach is twice the size, in centimetres. A box's corners lie about 0.87 of its side
        // from the centre and a sphere's surface one radius away, so both shapes fit inside with
        // room to spare.
        g_pEnvironment->CollideSphere(probeInstance.GetRoot(), FVEC3{at.x * 100.0f, at.y * 100.0f, at.z * 100.0f},
                                      size * 200.0f, &ReferenceTriangles::Add, &record, 1.0f);
        if (triangles.polygonOf.empty()) return {};
        std::vector<void*> data;
        // One pointer per triangle, as the mesh wants its element data. They point into owners,
        // which must not grow from here until the step is done, since a reallocation would leave
        // them dangling.
        for (int p : triangles.polygonOf) data.push_back(&triangles.owners[static_cast<size_t>(p)]);
        plat::PhysMesh* mesh = plat::PhysMeshCreate(triangles.vertices.data(), static_cast<int>(triangles.vertices.size() / 3),
                                                    triangles.indices.data(), static_cast<int>(data.size()),
                                                    triangles.normals.data(), data.data());
        // A separate world holds nothing but this mesh and the probe, so none of the manager's own
        // triangles can add contacts.
        plat::PhysWorld* world = plat::PhysWorldCreate(10, 100);
        const int ground = plat::PhysMaterialNew(world);
        const int probe = plat::PhysMaterialNew(world);
        plat::PhysMaterialSetContactCallback(world, probe, ground, &Record);
        plat::PhysModel* meshModel = plat::PhysModelCreateMesh(world, mesh, ground);
        plat::PhysSpaceInsert(meshModel);
        plat::PhysBody* body = plat::PhysBodyCreate(world);
        plat::PhysModel* model = shape == ContactProbe::SPHERE
                                     ? plat::PhysModelCreateSphere(world, body, probe, size)
                                     : plat::PhysModelCreateBox(world, body, probe, plat::PhysVec3{size, size, size});
        plat::PhysSpaceInsert(model);
        plat::PhysBodySetPosition(body, at);
        plat::PhysBodySetQuaternion(body, q);
        std::vector<Contact> contacts;
        // Record writes through this pointer without a check, so it has to be set before the step.
        s_recording = &contacts;
        plat::PhysWorldStep(world, 0.001f);
        s_recording = nullptr;
        // The world goes first because its mesh model still uses the mesh.
        plat::PhysWorldDestroy(world);
        plat::PhysMeshDestroy(mesh);
        return contacts;
    }

    // Notes the contact with the instance read back from the triangle's element data, then answers
    // 0 to drop it, so the probe is not pushed.
    static int Record(const plat::PhysModelPair&, plat::PhysContact& contact) {
        const auto* owner = static_cast<const CDynamicsManager::OwnerEntry*>(contact.elementData);
        s_recording->push_back(
            Contact{contact.position, contact.normal, contact.penetration, owner != nullptr ? owner->instance : nullptr});
        return 0;
    }
    static inline std::vector<Contact>* s_recording = nullptr;

    std::unique_ptr<CLevelWorld> world_;
    CEnvInstance* yard_ = nullptr;
    std::unique_ptr<dynlevel::DynamicsLevel> level_;
};

// Orders contacts by position, then normal, then depth, so that two lists found in different
// orders can be compared index by index. The instance is left out because the two sides may name
// different ones for the same contact.
bool Before(const Contact& a, const Contact& b) {
    const float ka[] = {a.position.x, a.position.y, a.position.z, a.normal.x, a.normal.y, a.normal.z, a.penetration};
    const float kb[] = {b.position.x, b.position.y, b.position.z, b.normal.x, b.normal.y, b.normal.z, b.penetration};
    return std::lexicographical_compare(std::begin(ka), std::end(ka), std::begin(kb), std::end(kb));
}

TEST_F(WorldMeshCacheTest, ShapesGetTheContactsOfTheLevelsOwnPolygons) {
    // The probe's instance hangs under the yard, and ReferenceContacts starts its sphere query
    // from that instance's root, so both sides look at the same zone.
    ContactProbe probe(level_->Manager(), yard_);
    // A fixed seed gives the same 300 samples in each run, so a failing sample number can be found
    // again.
    SeedRandomTables(7);
    int compared = 0, touching = 0, capped = 0;
    for (int i = 0; i < 300; ++i) {
        const ContactProbe::Shape shape = i % 2 == 0 ? ContactProbe::SPHERE : ContactProbe::BOX;
        const float size = shape == ContactProbe::SPHERE ? RandFloatRange(0.2f, 0.6f) : RandFloatRange(0.5f, 1.2f);
        const float x = RandFloatRange(-9.0f, 9.0f), z = RandFloatRange(-9.0f, 9.0f);
        const plat::PhysVec3 at{x, RandFloatRange(-0.3f, 1.5f), z};
        plat::PhysQuat q{RandFloatRange(-1, 1), RandFloatRange(-1, 1), RandFloatRange(-1, 1), RandFloatRange(-1, 1)};
        const float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
        // Four random components scaled to length 1 make a valid rotation.
        q = plat::PhysQuat{q.w / n, q.x / n, q.y / n, q.z / n};
        std::vector<Contact> got = probe.Contacts(shape, size, at, q);
        ReferenceTriangles triangles;
        std::vector<Contact> want = ReferenceContacts(probe.Instance(), shape, size, at, q, triangles);
        SCOPED_TRACE(::testing::Message() << "sample " << i << (shape == ContactProbe::SPHERE ? " sphere " : " box ")
                                          << size << " at " << at.x << " " << at.y << " " << at.z);
        touching += got.empty() ? 0 : 1;
        // This stops the test on a mismatch, because the loop below indexes want by got's size. It
        // also holds for capped samples, whose contacts are not compared further.
        ASSERT_EQ(got.size(), want.size());
        // A pair keeps at most 10 contacts: where more are found, which 10 depends on the order the
        // solver meets the triangles in, which differs between one mesh per instance and one of all.
        if (want.size() == static_cast<size_t>(plat::kPhysMaxContactsPerPair)) {
            ++capped;
            continue;
        }
        // Samples where neither side has a contact count here as well; touching above counts only
        // those with some.
        ++compared;
        std::sort(got.begin(), got.end(), Before);
        std::sort(want.begin(), want.end(), Before);
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].position.x, want[k].position.x, 1e-4f);
            EXPECT_NEAR(got[k].position.y, want[k].position.y, 1e-4f);
            EXPECT_NEAR(got[k].position.z, want[k].position.z, 1e-4f);
            EXPECT_NEAR(got[k].normal.y, want[k].normal.y, 1e-4f);
            EXPECT_NEAR(got[k].penetration, want[k].penetration, 1e-4f);
            // Where instances meet, one contact stands for both and may name either.
            EXPECT_TRUE(got[k].instance == want[k].instance || triangles.Touches(got[k].instance, got[k].position))
                << "contact " << k;
        }
    }
    // These two bounds keep the test from passing on samples that hang in the air or are nearly
    // all skipped as capped.
    EXPECT_GT(touching, 100) << "most samples should touch the ground";
    EXPECT_GT(compared, 150) << capped << " samples met more than the contacts a pair keeps";
}

}  // namespace worldmeshcachetest
