// Rag-dolls: the skeleton mapping, the manager's pool of six, the state rules, the contact rules
// and the take-over of a soldier's skeleton.
#include "DynamicsTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "Core/Hash.h"
#include "Core/Matrix.h"
#include "Core/PRSKey.h"
#include "dynamics/DynMaths.h"
#include "dynamics/RagDollDynObject.h"
#include "dynamics/RagdollLookupList.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/JointTable.h"
#include "world/EnvObject.h"

namespace {

struct RagNode {
    std::string name;
    int parent;  // list position, -1 none
    FVEC3 offset;
    int32_t kind = GEOM_MESH3;
    uint32_t flags = 0;
};

// A standing soldier (centimetres, y up, arms straight out): the 16 bones of the bone table and
// 28 further nodes (spine links, clavicles, toes, fingers, a hand connector and fillers).
std::vector<RagNode> SoldierNodes() {
    std::vector<RagNode> n = {
        {"BIP01", -1, {0, 100, 0}},              // 0
        {"BIP01 PELVIS", 0, {0, 0, 0}},          // 1
        {"BIP01 SPINE", 1, {0, 10, 0}},          // 2
        {"BIP01 SPINE1", 2, {0, 10, 0}},         // 3
        {"BIP01 SPINE2", 3, {0, 10, 0}},         // 4
        {"BIP01 SPINE3", 4, {0, 10, 0}},         // 5
        {"BIP01 NECK", 5, {0, 15, 0}},           // 6
        {"BIP01 HEAD", 6, {0, 10, 0}},           // 7
        {"BIP01 HEADNUB", 7, {0, 20, 0}},        // 8
        {"BIP01 L THIGH", 1, {-10, -5, 0}},      // 9
        {"BIP01 L CALF", 9, {0, -45, 0}},        // 10
        {"BIP01 L FOOT", 10, {0, -42, 0}},       // 11
        {"BIP01 L TOE0", 11, {0, -5, 10}},       // 12
        {"BIP01 R THIGH", 1, {10, -5, 0}},       // 13
        {"BIP01 R CALF", 13, {0, -45, 0}},       // 14
        {"BIP01 R FOOT", 14, {0, -42, 0}},       // 15
        {"BIP01 R TOE0", 15, {0, -5, 10}},       // 16
        {"BIP01 L CLAVICLE", 5, {-5, 10, 0}},    // 17
        {"BIP01 L UPPERARM", 17, {-10, 0, 0}},   // 18
        {"BIP01 L FOREARM", 18, {-28, 0, 0}},    // 19
        {"BIP01 L HAND", 19, {-25, 0, 0}},       // 20
        {"BIP01 L FINGER0", 20, {-5, 0, 0}},     // 21
        {"BIP01 R CLAVICLE", 5, {5, 10, 0}},     // 22
        {"BIP01 R UPPERARM", 22, {10, 0, 0}},    // 23
        {"BIP01 R FOREARM", 23, {28, 0, 0}},     // 24
        {"BIP01 R HAND", 24, {25, 0, 0}},        // 25
        {"BIP01 R FINGER0", 25, {5, 0, 0}},      // 26
        {"BIP01 R HAND CONNECTOR", 25, {6, 0, 0}, GEOM_MESH, OBJF_CONNECTOR},  // 27
    };
    const int fillerParents[] = {7, 11, 15, 20, 25, 1, 0, 8};
    for (int i = 0; n.size() < static_cast<size_t>(kRagDollNodeCount); ++i) {
        n.push_back({"FILLER " + std::to_string(i), fillerParents[i % 8], {1, 1, 1}});
    }
    return n;
}
constexpr int kNodeRoot = 0, kNodePelvisLink = 1, kNodeHead = 7, kNodeLFoot = 11, kNodeRFoot = 15,
              kNodeLHand = 20, kNodeRHand = 25, kNodeConnector = 27, kNodeRUpperArm = 23;

// The node list of an object, with rest keys (node index = list position).
struct SkeletonObject {
    explicit SkeletonObject(const std::vector<RagNode>& specs) : nodes(specs.size()) {
        keys.resize(specs.size());
        matrices.resize(specs.size());
        for (size_t i = 0; i < specs.size(); ++i) {
            CEnvObject& node = nodes[i];
            node.nodeHash = CalcHash(specs[i].name.c_str());
            node.nodeIndex = static_cast<int32_t>(i);
            node.geometryKind = specs[i].kind;
            node.objectFlags = specs[i].flags;
            node.parentNode = specs[i].parent >= 0 ? &nodes[static_cast<size_t>(specs[i].parent)] : nullptr;
            node.nextNode = i + 1 < specs.size() ? &nodes[i + 1] : nullptr;
            keys[i].position = specs[i].offset;
            MatrixFromPRS(keys[i], matrices[i]);
        }
        record.count = static_cast<int32_t>(specs.size());
        record.keys = keys.data();
        record.matrices = matrices.data();
        nodes[0].transformData = &record;
    }
    ~SkeletonObject() { nodes[0].transformData = nullptr; }
    CEnvObject* Root() { return &nodes[0]; }

    std::vector<CEnvObject> nodes;
    std::vector<PRSKey> keys;
    std::vector<_MATRIX> matrices;
    TransformData record;
};

FVEC3 NodePosition(CAnimInstance* instance, int node) {
    FVEC3 p;
    instance->worldMatrices[node].GetTranslation(p);
    return p;
}

class RagDollTest : public dyntest::DynamicsWorldTest {
protected:
    void SetUp() override {
        DynamicsWorldTest::SetUp();
        savedRealClock = g_pRealClock;
        realClock = std::make_unique<CClock>(&realTime);
        g_pRealClock = realClock.get();
        SetRagDollLookupsEnabled(1);
    }
    void TearDown() override {
        for (CAnimInstance*& instance : instances) DeleteAnimInstance(&instance);
        g_JointTableList.Purge();
        g_JointTypeTableList.Purge();
        CRagDollDynObject::FreeLookupMemory();
        g_pRealClock = savedRealClock;
        DynamicsWorldTest::TearDown();
    }
    CAnimInstance* Make(CEnvObject* object, const FVEC3& position = FVEC3{}) {
        CAnimInstance* instance = NewAnimInstance(nullptr, 0);
        instance->Create(0, object, nullptr, nullptr, position, FVEC3{}, "Soldier");
        instances.push_back(instance);
        return instance;
    }
    void RealMs(uint32_t ms) { realClock->AdvanceMs(ms); }
    void GameMs(uint32_t ms) { clock->AdvanceMs(ms); }

    CHandTimeSource realTime;
    std::unique_ptr<CClock> realClock;
    CClock* savedRealClock = nullptr;
    std::vector<CAnimInstance*> instances;
};

// ---- Mapping ---------------------------------------------------------------------------------

TEST_F(RagDollTest, OnlyA44NodeSkeletonWithEveryBoneNameQualifies) {
    struct Case {
        const char* what;
        int extraNodes;            // added (positive) or taken off the end (negative)
        const char* misspelt;      // a bone name replaced, or null
        bool qualifies;
    };
    const Case cases[] = {
        {"the soldier", 0, nullptr, true},
        {"43 nodes", -1, nullptr, false},
        {"45 nodes", 1, nullptr, false},
        {"a misspelt calf", 0, "BIP01 L CALF", false},
        {"a bone name in other case", 0, "BIP01 R HAND", false},
    };
    for (const Case& c : cases) {
        std::vector<RagNode> specs = SoldierNodes();
        if (c.extraNodes < 0) specs.pop_back();
        if (c.extraNodes > 0) specs.push_back({"FILLER X", 0, {0, 0, 0}});
        for (RagNode& node : specs) {
            if (c.misspelt != nullptr && node.name == c.misspelt) {
                node.name = node.name == "BIP01 R HAND" ? "BIP01 R Hand" : "BIP01 L CALFF";
            }
        }
        SkeletonObject skeleton(specs);
        CAnimInstance* instance = Make(skeleton.Root());
        EXPECT_EQ(instance->ragDollLookups != nullptr, c.qualifies) << c.what;
        if (!c.qualifies) {
            CRagDollDynObject* doll = manager->GetRagDoll(0);
            EXPECT_EQ(doll->Place(instance), 0) << c.what;
            doll->TakeOver(instance);
            EXPECT_EQ(doll->GetFlags() & CRagDollDynObject::kFlagActive, 0u) << c.what;
        }
        DeleteAnimInstance(&instances.back());
        instances.pop_back();
    }
}

TEST_F(RagDollTest, OtherNodesFollowTheBodyOfTheirNearestBodyAncestor) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* instance = Make(skeleton.Root());
    auto* lookups = static_cast<CRagdollLookupList*>(instance->ragDollLookups);
    ASSERT_NE(lookups, nullptr);
    EXPECT_EQ(lookups->otherCount, kRagDollMaxOtherNodes) << "44 nodes less 11 body bones, the top among them";
    auto bodyOf = [&](int node) {
        for (int i = 0; i < lookups->otherCount; ++i) {
            if (lookups->others[i].node == node) return lookups->others[i].body;
        }
        return -1;
    };
    const struct {
        int node;
        int body;
    } expected[] = {{kNodeLFoot, 2}, {kNodeRFoot, 4}, {kNodeLHand, 8}, {kNodeRHand, 10}, {kNodeHead, 6},
                    {kNodeConnector, 10}, {12, 2}, {kNodePelvisLink, 0}, {17, 5}, {8, 6}};
    for (const auto& e : expected) EXPECT_EQ(bodyOf(e.node), e.body) << "node " << e.node;
    EXPECT_EQ(bodyOf(kNodeRoot), -1) << "the top is body 0's own bone";
    // Body nodes in body order with their parents.
    EXPECT_EQ(lookups->bodyNodes[0].node, kNodeRoot);
    EXPECT_EQ(lookups->bodyNodes[0].parent, 0);
    EXPECT_EQ(lookups->bodyNodes[2].node, 10);
    EXPECT_EQ(lookups->bodyNodes[2].parent, 9);
    EXPECT_EQ(lookups->bodyNodes[9].node, kNodeRUpperArm);
    EXPECT_EQ(lookups->bodyNodes[9].parent, 22);
}

TEST_F(RagDollTest, RecordsAreSharedPerObjectAndMadeOnlyWhileEnabled) {
    SkeletonObject first(SoldierNodes());
    SkeletonObject second(SoldierNodes());
    SkeletonObject late(SoldierNodes());
    CAnimInstance* a = Make(first.Root());
    CAnimInstance* b = Make(first.Root());
    CAnimInstance* c = Make(second.Root());
    EXPECT_NE(a->ragDollLookups, nullptr);
    EXPECT_EQ(a->ragDollLookups, b->ragDollLookups);
    EXPECT_NE(c->ragDollLookups, a->ragDollLookups);
    EXPECT_EQ(RagDollLookupHead(), c->ragDollLookups) << "newest first";

    EXPECT_EQ(SetRagDollLookupsEnabled(0), 1);
    EXPECT_EQ(Make(first.Root())->ragDollLookups, a->ragDollLookups) << "the object's record made while loading";
    EXPECT_EQ(Make(late.Root())->ragDollLookups, nullptr) << "no new record once the level is loaded";

    CRagDollDynObject::FreeLookupMemory();
    EXPECT_EQ(RagDollLookupHead(), nullptr);
}

// ---- Pool ------------------------------------------------------------------------------------

TEST_F(RagDollTest, TheLeastRecentlyUsedRagDollIsEvictedWhenAllSixAreInUse) {
    // Real times 10, 5, 5, 7, 9, 8 (the clock is stepped back by taking the times in order).
    const uint32_t times[CDynamicsManager::kRagDollCount] = {10, 5, 5, 7, 9, 8};
    int owners[CDynamicsManager::kRagDollCount + 1] = {};
    for (int i = 0; i < CDynamicsManager::kRagDollCount; ++i) {
        CHandTimeSource source;
        CClock stamp(&source);
        stamp.AdvanceMs(times[i]);
        g_pRealClock = &stamp;
        int index = -1;
        EXPECT_NE(manager->TakeFreeRagDoll(&index, &owners[i]), nullptr);
        EXPECT_EQ(index, i);
        g_pRealClock = realClock.get();
    }
    int index = 0;
    EXPECT_EQ(manager->TakeFreeRagDoll(&index, &owners[6]), nullptr);
    EXPECT_EQ(index, -1);

    void* previous = nullptr;
    EXPECT_EQ(manager->TakeRagDoll(&index, &owners[6], &previous), manager->GetRagDoll(1));
    EXPECT_EQ(index, 1) << "the oldest time, the lowest index on the tie";
    EXPECT_EQ(previous, &owners[1]);
    EXPECT_EQ(manager->GetRagDollSlot(1).owner, &owners[6]) << "the evicted soldier keeps no hold on it";

    manager->ReleaseRagDoll(3);
    EXPECT_EQ(manager->GetRagDollSlot(3).inUse, 0);
    EXPECT_EQ(manager->GetRagDollSlot(3).owner, nullptr);
    EXPECT_EQ(manager->TakeFreeRagDoll(&index, nullptr), manager->GetRagDoll(3));

    reports.clear();
    manager->ReleaseRagDoll(6);
    manager->ReleaseRagDoll(-1);
    EXPECT_EQ(reports.size(), 2u) << "indices outside 0..5 are refused with a report";
}

TEST_F(RagDollTest, TheFirstQualifyingSkeletonBuildsAllSixOnce) {
    SkeletonObject skeleton(SoldierNodes());
    EXPECT_EQ(manager->RagDollsPrepared(), 0);
    Make(skeleton.Root());
    EXPECT_EQ(manager->RagDollsPrepared(), 1);
    for (int i = 0; i < CDynamicsManager::kRagDollCount; ++i) {
        const CRagDollDynObject* doll = manager->GetRagDoll(i);
        EXPECT_NE(doll->GetFlags() & CRagDollDynObject::kFlagBuilt, 0u);
        EXPECT_NEAR(doll->thighLength, 0.45f, 1e-4f);
        EXPECT_NEAR(doll->upperArmLength, 0.28f, 1e-4f);
        EXPECT_EQ(manager->GetRagDollSlot(i).inUse, 0) << "the rest pose's rag-doll was given back";
    }
}

TEST_F(RagDollTest, RagDollsInUseIgnoreEachOtherAndSeparateWithin300Units) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* one = Make(skeleton.Root());
    CAnimInstance* two = Make(skeleton.Root(), FVEC3{299.0f, 0, 0});
    CAnimInstance* three = Make(skeleton.Root(), FVEC3{-300.0f, 0, 0});
    int index = -1;
    CRagDollDynObject* a = manager->TakeFreeRagDoll(&index, nullptr);
    a->TakeOver(one);
    CRagDollDynObject* b = manager->TakeFreeRagDoll(&index, nullptr);
    b->TakeOver(two);
    CRagDollDynObject* c = manager->TakeFreeRagDoll(&index, nullptr);
    c->TakeOver(three);
    int exclusions = 0;
    for (int i = 0; i < kRagDollBodyCount; ++i) {
        for (int j = 0; j < kRagDollBodyCount; ++j) {
            exclusions += plat::PhysSpaceIsPairDisabled(a->GetModel(i).GetModel(), b->GetModel(j).GetModel()) ? 1 : 0;
        }
        for (int j = i + 1; j < kRagDollBodyCount; ++j) {
            EXPECT_TRUE(plat::PhysSpaceIsPairDisabled(a->GetModel(i).GetModel(), a->GetModel(j).GetModel()));
        }
    }
    EXPECT_EQ(exclusions, 121);

    manager->SeparateRagDolls(a);
    for (int i = 0; i < kRagDollBodyCount; ++i) {
        plat::PhysBodySetLinearVelocity(b->GetBody(i), plat::PhysVec3{});
        plat::PhysBodySetLinearVelocity(c->GetBody(i), plat::PhysVec3{});
    }
    plat::PhysWorldStep(manager->GetWorld(), 0.01f);
    // The joints move the bodies against each other; only the pushes change a body set's momentum.
    auto momentumX = [](const CRagDollDynObject* doll) {
        float sum = 0.0f;
        for (int i = 0; i < kRagDollBodyCount; ++i) {
            sum += plat::PhysBodyGetMass(doll->GetBody(i)) * plat::PhysBodyGetLinearVelocity(doll->GetBody(i)).x;
        }
        return sum;
    };
    EXPECT_NEAR(momentumX(b), 11 * 5.0f * 0.01f, 1e-3f) << "force 5 on each of the 11 bodies at 299 units";
    EXPECT_NEAR(momentumX(c), 0.0f, 1e-4f) << "left alone at 300 units";
}

// ---- State rules -----------------------------------------------------------------------------

TEST_F(RagDollTest, ExtraGravityIsFullForTwoSecondsThenEasesOut) {
    const struct {
        uint32_t ms;
        float share;
    } cases[] = {{0, 1.0f}, {1999, 1.0f}, {2000, 1.0f}, {2500, 0.5f}, {3000, 0.0f}, {60000, 0.0f}};
    for (const auto& c : cases) EXPECT_NEAR(CRagDollDynObject::ExtraGravityShare(c.ms), c.share, 1e-5f) << c.ms;

    CRagDollDynObject* doll = manager->GetRagDoll(0);
    EXPECT_NEAR(doll->ExtraGravityForce(0.5f), -17.1675f / 0.5f, 1e-3f) << "divided by the mass";
    doll->SetFlags(doll->GetFlags() | CRagDollDynObject::kFlagStrongGravity);
    EXPECT_NEAR(doll->ExtraGravityForce(2.0f), -24.525f / 2.0f, 1e-3f);
}

TEST_F(RagDollTest, AtRestUpToOneMetrePerSecondOnEveryBody) {
    CRagDollDynObject* doll = manager->GetRagDoll(0);
    doll->SetVelocity(FVEC3{0, 0, 1}, 100.0f);
    EXPECT_EQ(doll->IsAtRest(), 1) << "exactly 1 m/s";
    plat::PhysBodySetLinearVelocity(doll->GetBody(7), plat::PhysVec3{0, 1.01f, 0});
    EXPECT_EQ(doll->IsAtRest(), 0);
}

TEST_F(RagDollTest, HeadingCoversTheFourQuadrantsAndTheVertical) {
    const struct {
        float x, z, heading;
    } cases[] = {{0, 1, 180}, {1, 0, 270}, {0, -1, 0}, {-1, 0, 90}, {1, 1, 225}, {-1, -1, 45}, {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(CRagDollDynObject::HeadingOf(c.x, c.z), c.heading, 1e-3f) << c.x << ", " << c.z;
    }
    // Body 0 turned so that its second axis stands upright: the heading comes from the third axis.
    CRagDollDynObject* doll = manager->GetRagDoll(0);
    const float upright[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    plat::PhysBodySetTransform(doll->GetBody(0), upright);
    EXPECT_NEAR(doll->GetHeading(), CRagDollDynObject::HeadingOf(0, 0), 1e-3f);
    EXPECT_EQ(doll->IsRootAxisDown(), 0);
    const float tipped[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    plat::PhysBodySetTransform(doll->GetBody(0), tipped);
    EXPECT_EQ(doll->IsRootAxisDown(), 1);
}

// ---- Contacts --------------------------------------------------------------------------------

TEST_F(RagDollTest, WorldContactsAreCountedAndShallowOnesSoftened) {
    CRagDollDynObject* doll = manager->GetRagDoll(0);
    doll->thighLength = doll->calfLength = doll->upperArmLength = doll->forearmLength = 0.3f;
    doll->SetUpBodies();
    plat::PhysModelPair pair{manager->GetWorldModel().GetModel(), doll->GetModel(3).GetModel()};
    for (int i = 0; i < 4; ++i) {
        plat::PhysContact contact;
        contact.penetration = i == 0 ? 0.009f : 0.02f;
        EXPECT_EQ(CRagDollDynObject::RagDollWorldContact(pair, contact), 1);
        EXPECT_EQ(contact.penetration, i == 0 ? 0.0f : 0.02f);
        EXPECT_EQ(doll->IsOnGround(), i == 3 ? 1 : 0) << "on the ground above three contacts";
    }
    doll->Update(0.02f);
    EXPECT_EQ(doll->GetContactCount(), 0) << "counted afresh every step";
}

int g_ragDollDamageCalls = 0;
float g_ragDollDamageAmount = 0.0f;
int RecordRagDollDamage(CEnvInstance*, float amount, CEnvInstance*) {
    ++g_ragDollDamageCalls;
    g_ragDollDamageAmount = amount;
    return 1;
}

TEST_F(RagDollTest, VehicleContactsPushTheRagDollOffAndAreAlwaysDropped) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* soldier = Make(skeleton.Root());
    soldier->SetDamageCallback(&RecordRagDollDamage);
    int index = -1;
    CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, nullptr);
    doll->TakeOver(soldier);
    plat::PhysModelPair pair{doll->GetModel(0).GetModel(), manager->GetWorldModel().GetModel()};

    struct Case {
        const char* what;
        float penetration;
        plat::PhysVec3 normal;
        int damage;       // handler calls
        bool onVehicle;   // flag 0x40
        bool pushed;
    };
    const Case cases[] = {
        {"too shallow", 0.0005f, {1, 0, 0}, 0, false, false},
        {"on the roof", 0.05f, {0, 0.8f, 0.6f}, 1, true, false},
        {"from the side", 0.05f, {1, 0, 0}, 1, false, true},
    };
    for (const Case& c : cases) {
        g_ragDollDamageCalls = 0;
        doll->SetFlags(doll->GetFlags() & ~CRagDollDynObject::kFlagOnVehicle);
        for (int i = 0; i < kRagDollBodyCount; ++i) {
            plat::PhysBodySetLinearVelocity(doll->GetBody(i), plat::PhysVec3{});
        }
        plat::PhysContact contact;
        contact.penetration = c.penetration;
        contact.normal = c.normal;
        contact.position = plat::PhysBodyGetPosition(doll->GetBody(0));
        EXPECT_EQ(CRagDollDynObject::RagDollVehicleContact(pair, contact), 0) << c.what;
        EXPECT_EQ(g_ragDollDamageCalls, c.damage) << c.what;
        if (c.damage > 0) {
            EXPECT_EQ(g_ragDollDamageAmount, 1.0f);
        }
        EXPECT_EQ((doll->GetFlags() & CRagDollDynObject::kFlagOnVehicle) != 0, c.onVehicle) << c.what;
        plat::PhysWorldStep(manager->GetWorld(), 0.01f);
        const float vx = plat::PhysBodyGetLinearVelocity(doll->GetBody(0)).x;
        if (c.pushed) {
            EXPECT_LT(vx, 0.0f) << c.what << ": pushed against the normal, by -100 x penetration";
        } else {
            EXPECT_EQ(vx, 0.0f) << c.what;
        }
    }
}

// ---- Take-over and pose ----------------------------------------------------------------------

TEST_F(RagDollTest, TakeOverPlacesTheBodiesOnThePoseAndFreezesTheAnimation) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* soldier = Make(skeleton.Root(), FVEC3{500.0f, 0.0f, 0.0f});
    const FVEC3 rightUpperArm = NodePosition(soldier, kNodeRUpperArm);
    const FVEC3 rightForearm = NodePosition(soldier, 24);
    int index = -1;
    CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, nullptr);
    doll->TakeOver(soldier);
    EXPECT_NE(doll->GetFlags() & CRagDollDynObject::kFlagActive, 0u);
    EXPECT_NE(soldier->animFlags & ANIMF_FROZEN, 0u);
    EXPECT_NE(soldier->flags & 0x100u, 0u);
    EXPECT_TRUE(doll->GetModel(0).IsInSpace());
    const FVEC3 mid = Vec3Scale(Vec3Add(rightUpperArm, rightForearm), 0.005f);
    const FVEC3 body = GameVec(plat::PhysBodyGetPosition(doll->GetBody(CRagDollDynObject::BODY_R_UPPERARM)));
    EXPECT_NEAR(body.x, mid.x, 1e-4f);
    EXPECT_NEAR(body.y, mid.y, 1e-4f);

    // Written back unmoved: the limb bone sits at its limb's near end, the instance where it was.
    doll->WriteBackPose();
    const FVEC3 written = NodePosition(soldier, kNodeRUpperArm);
    EXPECT_NEAR(written.x, rightUpperArm.x, 0.01f);
    EXPECT_NEAR(written.y, rightUpperArm.y, 0.01f);
    EXPECT_NEAR(soldier->position.x, 500.0f, 0.01f);

    FVEC3 point{500.0f, 0.0f, 0.0f};
    doll->Release(point);
    EXPECT_EQ(doll->GetFlags() & CRagDollDynObject::kFlagActive, 0u);
    EXPECT_EQ(soldier->animFlags & ANIMF_FROZEN, 0u);
    EXPECT_NE(soldier->flags & 0x100u, 0u) << "release leaves the instance's flag set";
    EXPECT_FALSE(doll->GetModel(0).IsInSpace());
}

}  // namespace

namespace {

TEST_F(RagDollTest, JointsHoldTheirLimitsUnderStrongTorques) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* soldier = Make(skeleton.Root());
    int index = -1;
    CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, nullptr);
    doll->TakeOver(soldier);
    constexpr float kDeg = 3.14159265f / 180.0f;
    const struct {
        int joint;
        int body;
        float low, high;
    } hinges[] = {{CRagDollDynObject::JOINT_L_KNEE, CRagDollDynObject::BODY_L_CALF, 5 * kDeg, 85 * kDeg},
                  {CRagDollDynObject::JOINT_R_ELBOW, CRagDollDynObject::BODY_R_FOREARM, 0, 120 * kDeg}};
    for (float sign : {1.0f, -1.0f}) {
        for (int step = 0; step < 100; ++step) {
            for (const auto& h : hinges) {
                float t[16];
                plat::PhysBodyGetTransform(doll->GetBody(h.body == CRagDollDynObject::BODY_L_CALF
                                                             ? CRagDollDynObject::BODY_L_THIGH
                                                             : CRagDollDynObject::BODY_R_UPPERARM),
                                           t);
                // About the hinge axis (the parent's second axis).
                plat::PhysBodyAddTorque(doll->GetBody(h.body), plat::PhysVec3{t[4] * 5 * sign, t[5] * 5 * sign, t[6] * 5 * sign});
            }
            plat::PhysWorldStep(manager->GetWorld(), 0.02f);
        }
        // Held against the stop the torque drives it to.
        for (const auto& h : hinges) {
            const float angle = plat::PhysLimitedHingeGetAngle(doll->GetJoint(h.joint));
            EXPECT_GE(angle, h.low - 2 * kDeg) << "joint " << h.joint << " torque sign " << sign;
            EXPECT_LE(angle, h.high + 2 * kDeg) << "joint " << h.joint << " torque sign " << sign;
        }
    }
}

}  // namespace

namespace {

TEST_F(RagDollTest, NodesWithoutABodyBlendIntoTheRestPoseOverTwoSeconds) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* soldier = Make(skeleton.Root());
    auto* lookups = static_cast<CRagdollLookupList*>(soldier->ragDollLookups);
    int foot = -1;
    for (int i = 0; i < lookups->otherCount; ++i) {
        if (lookups->others[i].node == kNodeLFoot) foot = i;
    }
    ASSERT_GE(foot, 0);
    // A rest pose 10 cm from the take-over pose along the calf body's second axis.
    lookups->restOffsets[foot].y += 0.1f;
    int index = -1;
    CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, nullptr);
    doll->TakeOver(soldier);
    float calf[16];
    plat::PhysBodyGetTransform(doll->GetBody(CRagDollDynObject::BODY_L_CALF), calf);
    const FVEC3 start = NodePosition(soldier, kNodeLFoot);
    const struct {
        uint32_t ms;
        float share;
    } cases[] = {{0, 0.0f}, {1000, 0.5f}, {2000, 1.0f}, {2500, 1.0f}};
    for (const auto& c : cases) {
        while (GameMilliseconds() - doll->GetStartTime() < c.ms) GameMs(1);
        ASSERT_EQ(GameMilliseconds() - doll->GetStartTime(), c.ms);
        doll->WriteBackPose();
        const FVEC3 at = NodePosition(soldier, kNodeLFoot);
        for (int k = 0; k < 3; ++k) {
            const float expected = (&start.x)[k] + calf[4 + k] * 10.0f * c.share;
            EXPECT_NEAR((&at.x)[k], expected, 0.01f) << c.ms << " ms, axis " << k;
        }
    }
}

TEST_F(RagDollTest, HandBackGivesThePoseToTheAnimationWithNegatedW) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* soldier = Make(skeleton.Root());
    soldier->flags &= ~0x100u;
    int index = -1;
    CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, nullptr);
    doll->TakeOver(soldier);
    doll->WriteBackPose();
    FVEC3 ground{0.0f, 0.0f, 0.0f};
    doll->HandBack(ground, 1, 0);
    EXPECT_NEAR(ground.y, 100.0f, 0.01f) << "no ground found: body 0's own height";
    const PRSKey& root = soldier->GetPreviousPose(kNodeRoot);
    EXPECT_NEAR(root.position.y, 0.0f, 1e-3f) << "h = 0 when the ray misses";
    const PRSKey& arm = soldier->GetPreviousPose(kNodeRUpperArm);
    EXPECT_NEAR(arm.rotation.w, -1.0f, 1e-4f) << "the kept key's w is negated";
    EXPECT_NEAR(arm.position.x, 10.0f, 0.01f) << "relative to the clavicle";
    EXPECT_NE(soldier->layers[0].flags & 0x1, 0);
    EXPECT_NE(soldier->layers[1].flags & 0x1, 0);
    EXPECT_EQ(soldier->animFlags & ANIMF_FROZEN, 0u);
    EXPECT_EQ(soldier->flags & 0x100u, 0u) << "the instance's flag as it was before the take-over";
    EXPECT_EQ(doll->GetFlags() & CRagDollDynObject::kFlagActive, 0u);
    EXPECT_FALSE(plat::PhysJointIsEnabled(doll->GetJoint(CRagDollDynObject::JOINT_L_KNEE)));
    EXPECT_FALSE(plat::PhysBodyIsEnabled(doll->GetBody(0)));
}

}  // namespace

namespace {

TEST_F(RagDollTest, ASoldierDroppedOnTheFloorLandsAndComesToRest) {
    plat::PhysModel* ground = plat::PhysModelCreateBox(manager->GetWorld(), nullptr, CDynamicsManager::kWorldMaterial,
                                                       plat::PhysVec3{100.0f, 1.0f, 100.0f});
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
    plat::PhysModelSetStaticTransform(ground, m);
    plat::PhysSpaceInsert(ground);

    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* soldier = Make(skeleton.Root(), FVEC3{0.0f, 100.0f, 0.0f});
    int index = -1;
    CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, soldier);
    soldier->stateFlags &= ~0x8u;
    doll->TakeOver(soldier);
    doll->SetVelocity(FVEC3{0.0f, 0.0f, 1.0f}, 100.0f);
    doll->SetCollisionMask(113);

    float lowest = 1.0f;
    int onGroundBy2s = 0;
    int atRestBy5s = 0;
    for (int step = 1; step <= 250; ++step) {
        clock->AdvanceMs(20);
        manager->Step();
        if (step <= 100) onGroundBy2s |= doll->IsOnGround();
        // Each shape's lowest point: the sphere's, or the capsule's lower end.
        const float radii[kRagDollBodyCount] = {0.12f, 0.1f, 0.07f, 0.1f, 0.07f, 0.1f, 0.1f, 0.07f, 0.07f, 0.07f, 0.07f};
        for (int b = 0; b < kRagDollBodyCount && step == 250; ++b) {
            float t[16];
            plat::PhysBodyGetTransform(doll->GetBody(b), t);
            const float reach = radii[b] + std::fabs(t[9]) * doll->GetLimbLength(b) * 0.5f;
            lowest = std::min(lowest, t[13] - reach);
        }
    }
    atRestBy5s = doll->IsAtRest();
    EXPECT_EQ(onGroundBy2s, 1);
    EXPECT_EQ(atRestBy5s, 1);
    EXPECT_GT(lowest, -0.02f) << "at rest, no shape lies more than 2 cm into the floor";
    FVEC3 at;
    soldier->GetPosition(at);
    EXPECT_LT(at.y, 100.0f) << "the instance follows body 0 down";
    plat::PhysModelDestroy(ground);
}

}  // namespace

namespace {

TEST_F(RagDollTest, NonFiniteVelocitiesAndForcesAreRefusedWithAReport) {
    CRagDollDynObject* doll = manager->GetRagDoll(0);
    doll->SetVelocity(FVEC3{0, 0, 1}, 50.0f);
    reports.clear();
    const float nan = std::nanf("");
    doll->SetVelocity(FVEC3{nan, 0, 0}, 100.0f);
    doll->SetLinearVelocity(FVEC3{0, INFINITY, 0});
    doll->AddForceAtPoint(FVEC3{nan, nan, nan}, FVEC3{1, 0, 0});
    doll->AddForceToAll(FVEC3{0, nan, 0});
    EXPECT_FALSE(reports.empty());
    for (int i = 0; i < kRagDollBodyCount; ++i) {
        const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(doll->GetBody(i));
        EXPECT_EQ(v.z, 0.5f) << "body " << i << " keeps its velocity";
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
}

}  // namespace
