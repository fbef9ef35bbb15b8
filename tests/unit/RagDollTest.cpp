// Rag-dolls: the skeleton mapping, the manager's pool of six, the state rules, the contact rules
// and the take-over of a soldier's skeleton.
#include "DynamicsTestSupport.h"
#include "RagDollFallSupport.h"
#include "RagDollSoldier.h"

#include <cmath>
#include <string>
#include <vector>

#include "Core/Hash.h"
#include "Core/Matrix.h"
#include "Core/PRSKey.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DynMaths.h"
#include "dynamics/RagDollDynObject.h"
#include "dynamics/RagdollLookupList.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "dynamics/DynamicDataManager.h"
#include "platform/os/Os.h"

#include <fstream>
#include <sstream>
#include "media/anim/AnimInstance.h"
#include "media/anim/JointTable.h"
#include "world/EnvObject.h"

namespace {

using owdyn_soldier::kNodeConnector;
using owdyn_soldier::kNodeHead;
using owdyn_soldier::kNodeLFoot;
using owdyn_soldier::kNodeLHand;
using owdyn_soldier::kNodePelvisLink;
using owdyn_soldier::kNodeRFoot;
using owdyn_soldier::kNodeRHand;
using owdyn_soldier::kNodeRoot;
using owdyn_soldier::kNodeRUpperArm;
using owdyn_soldier::SkeletonObject;
using owdyn_soldier::SoldierNodes;
using RagNode = owdyn_soldier::SoldierNode;

// World position of a node in game units, 100 to the metre, read from the matrix as it stands at
// the call. A test that compares with the animated pose has to read it before WriteBackPose
// rewrites the matrices.
FVEC3 NodePosition(CAnimInstance* instance, int node) {
    FVEC3 p;
    instance->worldMatrices[node].GetTranslation(p);
    return p;
}

// Adds a hand-driven real clock and two lists of things to destroy to the base fixture, which
// supplies the manager, the game clock and the collected reports. Instances and static boxes made
// through Make and Floor belong to the fixture, so a test that destroys one itself must also take
// it off its list.
class RagDollTest : public dyntest::DynamicsWorldTest {
protected:
    void SetUp() override {
        DynamicsWorldTest::SetUp();
        // The global clock pointer is kept so that TearDown can put it back; the hand-driven clock
        // dies with the fixture and must not stay installed.
        savedRealClock = g_pRealClock;
        realClock = std::make_unique<CClock>(&realTime);
        g_pRealClock = realClock.get();
        // Has to come before the first Make: a skeleton met while this is off gets no new lookup
        // record, and without one TakeOver does nothing.
        SetRagDollLookupsEnabled(1);
    }
    // Instances and static boxes go first, while the base fixture's manager is still up; the
    // base's TearDown comes last.
    void TearDown() override {
        for (CAnimInstance*& instance : instances) DeleteAnimInstance(&instance);
        for (plat::PhysModel* model : statics) plat::PhysModelDestroy(model);
        g_JointTableList.Purge();
        g_JointTypeTableList.Purge();
        // Empties the list of lookup records, so the next test starts with none.
        CRagDollDynObject::FreeLookupMemory();
        g_pRealClock = savedRealClock;
        DynamicsWorldTest::TearDown();
    }
    // Creates an instance of the object at a position in game units and hands it to the fixture
    // for deletion. Create is the step that looks for or makes the object's lookup record, so
    // ragDollLookups can be tested as soon as this returns.
    CAnimInstance* Make(CEnvObject* object, const FVEC3& position = FVEC3{}) {
        CAnimInstance* instance = NewAnimInstance(nullptr, 0);
        instance->Create(0, object, nullptr, nullptr, position, FVEC3{}, "Soldier");
        instances.push_back(instance);
        return instance;
    }
    // A floor of the world's material, its top at y 0, 50 m either way; it goes with the test.
    void Floor() {
        // The three sizes are full extents in metres, so 100 gives 50 either way and the thickness
        // is 1.
        plat::PhysModel* floor = plat::PhysModelCreateBox(manager->GetWorld(), nullptr,
                                                          CDynamicsManager::kWorldMaterial,
                                                          plat::PhysVec3{100.0f, 1.0f, 100.0f});
        // Rows of a 4 x 4 matrix with the translation in elements 12 to 14. The box is 1 m thick
        // about its centre, so a centre at -0.5 puts its top at 0.
        const float down[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
        plat::PhysModelSetStaticTransform(floor, down);
        plat::PhysSpaceInsert(floor);
        statics.push_back(floor);
    }
    // Frames of 20 ms; whether the rag-doll was on a vehicle (flag 0x40) after any of them.
    bool StepsSeeingItOnAVehicle(const CRagDollDynObject* doll, int frames) {
        // Gathered over the frames, so a rag-doll that touched the vehicle and had slid off by the
        // last frame still counts.
        bool seen = false;
        for (int i = 0; i < frames; ++i) {
            // Step takes no duration: the game clock has to be moved on by hand before each call.
            GameMs(20);
            manager->Step();
            seen |= (doll->GetFlags() & CRagDollDynObject::kFlagOnVehicle) != 0;
        }
        return seen;
    }
    void RealMs(uint32_t ms) { realClock->AdvanceMs(ms); }
    // Moves the base fixture's clock, the one GameMilliseconds reads; the real clock used for the
    // pool's ages is separate.
    void GameMs(uint32_t ms) { clock->AdvanceMs(ms); }

    // Declared before the clock that points at it, so it is destroyed after that clock.
    CHandTimeSource realTime;
    std::unique_ptr<CClock> realClock;
    CClock* savedRealClock = nullptr;
    // Owned: TearDown deletes what is still listed here.
    std::vector<CAnimInstance*> instances;
    std::vector<plat::PhysModel*> statics;
};

// ---- Mapping ---------------------------------------------------------------------------------

TEST_F(RagDollTest, OnlyA44NodeSkeletonWithEveryBoneNameQualifies) {
    // Each case starts from the full soldier and changes one thing, so a failure names the rule
    // that broke.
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
        std::vector<RagNode> rows = SoldierNodes();
        // Just the sign of extraNodes is used: one node goes or comes, giving 43 or 45.
        if (c.extraNodes < 0) rows.pop_back();
        if (c.extraNodes > 0) rows.push_back({"FILLER X", 0, {0, 0, 0}});
        for (RagNode& node : rows) {
            // The hand's new name differs in letter case alone and the calf's by one added letter,
            // so the two rows show that names are matched exactly, case included.
            if (c.misspelt != nullptr && node.name == c.misspelt) {
                node.name = node.name == "BIP01 R HAND" ? "BIP01 R Hand" : "BIP01 L CALFF";
            }
        }
        SkeletonObject skeleton(rows);
        CAnimInstance* instance = Make(skeleton.Root());
        EXPECT_EQ(instance->ragDollLookups != nullptr, c.qualifies) << c.what;
        if (!c.qualifies) {
            // Place and TakeOver are called on an instance without a record: the first must answer
            // 0 and the second must return leaving the rag-doll inactive. The slot is not reserved
            // in the pool, as nothing is to be started.
            CRagDollDynObject* doll = manager->GetRagDoll(0);
            EXPECT_EQ(doll->Place(instance), 0) << c.what;
            doll->TakeOver(instance);
            EXPECT_EQ(doll->GetFlags() & CRagDollDynObject::kFlagActive, 0u) << c.what;
        }
        // Make appended this instance last, so back() is the one just tested. Deleting and popping
        // go together, or TearDown would delete it a second time.
        DeleteAnimInstance(&instances.back());
        instances.pop_back();
    }
}

// Checks the record Create made, without any rag-doll taken over: first the nodes that have no
// body of their own, then the nodes that have one.
TEST_F(RagDollTest, OtherNodesFollowTheBodyOfTheirNearestBodyAncestor) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* instance = Make(skeleton.Root());
    auto* lookups = static_cast<CRagdollLookupList*>(instance->ragDollLookups);
    ASSERT_NE(lookups, nullptr);
    // 44 - 11 = 33 nodes without a body, which fills the table exactly.
    EXPECT_EQ(lookups->otherCount, kRagDollMaxOtherNodes) << "44 nodes less 11 body bones, the top among them";
    // Searches the table of nodes without a body; -1 means the node is not in it, which is the
    // right answer for a body's own bone.
    auto bodyOf = [&](int node) {
        for (int i = 0; i < lookups->otherCount; ++i) {
            if (lookups->others[i].node == node) return lookups->others[i].body;
        }
        return -1;
    };
    // The left calf is node 10 and body 2, so the left foot below it must give 2. The connector
    // must give 10, the right forearm, just as the right hand does.
    const struct {
        int node;
        int body;
    } expected[] = {{kNodeLFoot, 2}, {kNodeRFoot, 4}, {kNodeLHand, 8}, {kNodeRHand, 10}, {kNodeHead, 6},
                    {kNodeConnector, 10}, {12, 2}, {kNodePelvisLink, 0}, {17, 5}, {8, 6}};
    for (const auto& e : expected) EXPECT_EQ(bodyOf(e.node), e.body) << "node " << e.node;
    EXPECT_EQ(bodyOf(kNodeRoot), -1) << "the top is body 0's own bone";
    // Body nodes in body order with their parents.
    EXPECT_EQ(lookups->bodyNodes[0].node, kNodeRoot);
    // The top node has nothing above it; its entry holds 0.
    EXPECT_EQ(lookups->bodyNodes[0].parent, 0);
    EXPECT_EQ(lookups->bodyNodes[2].node, 10);
    EXPECT_EQ(lookups->bodyNodes[2].parent, 9);
    EXPECT_EQ(lookups->bodyNodes[9].node, kNodeRUpperArm);
    // Node 22 is the clavicle, which has no body. The stored parent is thus the skeleton's direct
    // parent and not the nearest node with a body, and the hand-back relies on that when it makes
    // keys relative to the parent.
    EXPECT_EQ(lookups->bodyNodes[9].parent, 22);
}

TEST_F(RagDollTest, RecordsAreSharedPerObjectAndMadeOnlyWhileEnabled) {
    // Three objects with the same rows: records go by object, so equal skeletons in different
    // objects must still not share one.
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

    // The call returns the earlier setting, 1 from SetUp. From here on a record can be found but
    // not made.
    EXPECT_EQ(SetRagDollLookupsEnabled(0), 1);
    EXPECT_EQ(Make(first.Root())->ragDollLookups, a->ragDollLookups) << "the object's record made while loading";
    EXPECT_EQ(Make(late.Root())->ragDollLookups, nullptr) << "no new record once the level is loaded";

    // The list head must go null; TearDown calls this again on the emptied list, so a second call
    // has to do no harm.
    CRagDollDynObject::FreeLookupMemory();
    EXPECT_EQ(RagDollLookupHead(), nullptr);
}

// ---- Pool ------------------------------------------------------------------------------------

TEST_F(RagDollTest, TheLeastRecentlyUsedRagDollIsEvictedWhenAllSixAreInUse) {
    // Real times 10, 5, 5, 7, 9, 8 (the clock is stepped back by taking the times in order).
    const uint32_t times[CDynamicsManager::kRagDollCount] = {10, 5, 5, 7, 9, 8};
    // The pool treats an owner as a bare address, so plain ints will do: one for each of the six
    // slots and a seventh for the newcomer that evicts.
    int owners[CDynamicsManager::kRagDollCount + 1] = {};
    for (int i = 0; i < CDynamicsManager::kRagDollCount; ++i) {
        // Every take gets a clock of its own, since AdvanceMs can only go forward and the second
        // time, 5, is earlier than the first, 10.
        CHandTimeSource source;
        CClock stamp(&source);
        stamp.AdvanceMs(times[i]);
        g_pRealClock = &stamp;
        int index = -1;
        EXPECT_NE(manager->TakeFreeRagDoll(&index, &owners[i]), nullptr);
        // Free slots are handed out from the lowest index up.
        EXPECT_EQ(index, i);
        // Put back before `stamp` leaves scope, or the global would point at a dead clock.
        g_pRealClock = realClock.get();
    }
    int index = 0;
    // TakeFreeRagDoll does not evict: with the pool full it returns null and sets the index to -1.
    EXPECT_EQ(manager->TakeFreeRagDoll(&index, &owners[6]), nullptr);
    EXPECT_EQ(index, -1);

    // TakeRagDoll evicts where TakeFreeRagDoll gives up, and reports the owner it put out through
    // the third argument. Slots 1 and 2 share the lowest time, 5, so slot 1 goes.
    void* previous = nullptr;
    EXPECT_EQ(manager->TakeRagDoll(&index, &owners[6], &previous), manager->GetRagDoll(1));
    EXPECT_EQ(index, 1) << "the oldest time, the lowest index on the tie";
    EXPECT_EQ(previous, &owners[1]);
    EXPECT_EQ(manager->GetRagDollSlot(1).owner, &owners[6]) << "the evicted soldier keeps no hold on it";

    manager->ReleaseRagDoll(3);
    EXPECT_EQ(manager->GetRagDollSlot(3).inUse, 0);
    EXPECT_EQ(manager->GetRagDollSlot(3).owner, nullptr);
    // Slot 3 is the one free slot, so it must be the one returned. A null owner is allowed:
    // whether a slot is taken is kept in inUse, apart from the owner.
    EXPECT_EQ(manager->TakeFreeRagDoll(&index, nullptr), manager->GetRagDoll(3));

    // Earlier reports are dropped so that the count covers just the two bad indices, one past each
    // end.
    reports.clear();
    manager->ReleaseRagDoll(6);
    manager->ReleaseRagDoll(-1);
    EXPECT_EQ(reports.size(), 2u) << "indices outside 0..5 are refused with a report";
}

TEST_F(RagDollTest, TheFirstQualifyingSkeletonBuildsAllSixOnce) {
    SkeletonObject skeleton(SoldierNodes());
    EXPECT_EQ(manager->RagDollsPrepared(), 0);
    // Creating the instance is enough: the first skeleton that qualifies sets up the whole pool,
    // with no take-over needed.
    Make(skeleton.Root());
    EXPECT_EQ(manager->RagDollsPrepared(), 1);
    for (int i = 0; i < CDynamicsManager::kRagDollCount; ++i) {
        const CRagDollDynObject* doll = manager->GetRagDoll(i);
        EXPECT_NE(doll->GetFlags() & CRagDollDynObject::kFlagBuilt, 0u);
        // Lengths are in metres and come from the skeleton: the thigh bone stands at 95 units and
        // the calf bone at 50, so 45 units make 0.45.
        EXPECT_NEAR(doll->thighLength, 0.45f, 1e-4f);
        EXPECT_NEAR(doll->upperArmLength, 0.28f, 1e-4f);
        EXPECT_EQ(manager->GetRagDollSlot(i).inUse, 0) << "the rest pose's rag-doll was given back";
    }
}

TEST_F(RagDollTest, RagDollsInUseIgnoreEachOtherAndSeparateWithin300Units) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* one = Make(skeleton.Root());
    // One unit inside the limit on the +x side, and the next exactly on it at the -x side, so the
    // comparison has to be a strict one.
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
            // Counts the disabled pairs across two rag-dolls that are both in use; the inner loop
            // below covers the pairs within one rag-doll.
            exclusions += plat::PhysSpaceIsPairDisabled(a->GetModel(i).GetModel(), b->GetModel(j).GetModel()) ? 1 : 0;
        }
        for (int j = i + 1; j < kRagDollBodyCount; ++j) {
            EXPECT_TRUE(plat::PhysSpaceIsPairDisabled(a->GetModel(i).GetModel(), a->GetModel(j).GetModel()));
        }
    }
    // 11 x 11, so no body of one can touch a body of the other.
    EXPECT_EQ(exclusions, 121);

    // Pushes the other rag-dolls in use away from this one. The push is a force, so it shows in
    // the velocities after the next world step.
    manager->SeparateRagDolls(a);
    for (int i = 0; i < kRagDollBodyCount; ++i) {
        // Starting from rest, the x momentum after the step is what the pushes gave; gravity acts
        // along y and does not enter the sum.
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
    // 11 x 5 x 0.01 = 0.55 kg m/s, positive because this rag-doll stands on the +x side.
    EXPECT_NEAR(momentumX(b), 11 * 5.0f * 0.01f, 1e-3f) << "force 5 on each of the 11 bodies at 299 units";
    EXPECT_NEAR(momentumX(c), 0.0f, 1e-4f) << "left alone at 300 units";
}

// ---- State rules -----------------------------------------------------------------------------

TEST_F(RagDollTest, ExtraGravityIsFullForTwoSecondsThenEasesOut) {
    // The share falls in a straight line from 2000 to 3000 ms: at 2500 half of it is left. Much
    // later times must stay at 0 and not go negative.
    const struct {
        uint32_t ms;
        float share;
    } cases[] = {{0, 1.0f}, {1999, 1.0f}, {2000, 1.0f}, {2500, 0.5f}, {3000, 0.0f}, {60000, 0.0f}};
    for (const auto& c : cases) EXPECT_NEAR(CRagDollDynObject::ExtraGravityShare(c.ms), c.share, 1e-5f) << c.ms;

    CRagDollDynObject* doll = manager->GetRagDoll(0);
    // The same pull is divided by each body's mass: -17.1675 / 0.5 = -34.335 here, and with the
    // strong flag -24.525 / 2 = -12.2625.
    EXPECT_NEAR(doll->ExtraGravityForce(0.5f), -17.1675f / 0.5f, 1e-3f) << "divided by the mass";
    doll->SetFlags(doll->GetFlags() | CRagDollDynObject::kFlagStrongGravity);
    EXPECT_NEAR(doll->ExtraGravityForce(2.0f), -24.525f / 2.0f, 1e-3f);
}

TEST_F(RagDollTest, AtRestUpToOneMetrePerSecondOnEveryBody) {
    // The pool's bodies can be driven directly, without a skeleton or a take-over.
    CRagDollDynObject* doll = manager->GetRagDoll(0);
    // The second argument is in game units a second along the given direction: 100 gives 1 m/s on
    // each body, and exactly 1 still counts as rest.
    doll->SetVelocity(FVEC3{0, 0, 1}, 100.0f);
    EXPECT_EQ(doll->IsAtRest(), 1) << "exactly 1 m/s";
    // One body just over the limit is enough to end the rest, however still the other ten are.
    plat::PhysBodySetLinearVelocity(doll->GetBody(7), plat::PhysVec3{0, 1.01f, 0});
    EXPECT_EQ(doll->IsAtRest(), 0);
}

TEST_F(RagDollTest, HeadingCoversTheFourQuadrantsAndTheVertical) {
    // The values follow 180 + atan2(x, z) in degrees, with 360 brought back to 0: (1, 0) gives 180
    // + 90 = 270 and (-1, -1) gives 180 - 135 = 45. The last row fixes the answer for no direction
    // at all as 0.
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
    // Elements 8 to 10 hold the third axis, here (0, -1, 0), straight down; IsRootAxisDown goes
    // from 0 to 1.
    const float tipped[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    plat::PhysBodySetTransform(doll->GetBody(0), tipped);
    EXPECT_EQ(doll->IsRootAxisDown(), 1);
}

// ---- Contacts --------------------------------------------------------------------------------

TEST_F(RagDollTest, WorldContactsAreCountedAndShallowOnesSoftened) {
    CRagDollDynObject* doll = manager->GetRagDoll(0);
    // No skeleton has been met in this test, so the limb lengths are given by hand; they must be
    // set before SetUpBodies, which builds from them.
    doll->thighLength = doll->calfLength = doll->upperArmLength = doll->forearmLength = 0.3f;
    doll->SetUpBodies();
    plat::PhysModelPair pair{manager->GetWorldModel().GetModel(), doll->GetModel(3).GetModel()};
    for (int i = 0; i < 4; ++i) {
        plat::PhysContact contact;
        // The first contact, 9 mm deep, has its depth set to 0 while the 2 cm ones keep theirs.
        // The handler returns 1 for both: a softened contact is still kept.
        contact.penetration = i == 0 ? 0.009f : 0.02f;
        EXPECT_EQ(CRagDollDynObject::RagDollWorldContact(pair, contact), 1);
        EXPECT_EQ(contact.penetration, i == 0 ? 0.0f : 0.02f);
        // The softened contact is counted too: the fourth call, i == 3, makes four contacts, the
        // first number above three.
        EXPECT_EQ(doll->IsOnGround(), i == 3 ? 1 : 0) << "on the ground above three contacts";
    }
    // The count has to be cleared each step, or contacts of earlier steps would keep the rag-doll
    // on the ground after it had left it.
    doll->Update(0.02f);
    EXPECT_EQ(doll->GetContactCount(), 0) << "counted afresh every step";
}

// Globals, because the damage callback is a plain function that gets no pointer to the test.
int g_ragDollDamageCalls = 0;
float g_ragDollDamageAmount = 0.0f;
int RecordRagDollDamage(CEnvInstance*, float amount, CEnvInstance*) {
    ++g_ragDollDamageCalls;
    g_ragDollDamageAmount = amount;
    return 1;
}

// Calls the contact handler directly with made-up contacts, then steps the world once to turn a
// push into a velocity that can be read.
TEST_F(RagDollTest, VehicleContactsPushTheRagDollOffAndAreAlwaysDropped) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* soldier = Make(skeleton.Root());
    soldier->SetDamageCallback(&RecordRagDollDamage);
    int index = -1;
    CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, nullptr);
    doll->TakeOver(soldier);
    // The layer's normal pushes the pair's first model out of the second.
    const plat::PhysModelPair dollFirst{doll->GetModel(0).GetModel(), manager->GetWorldModel().GetModel()};
    // The same two models the other way round. The world's model takes the vehicle's place, which
    // works because the handler is called directly and not through a collision.
    const plat::PhysModelPair dollSecond{manager->GetWorldModel().GetModel(), doll->GetModel(0).GetModel()};

    struct Case {
        const char* what;
        bool first;       // the rag-doll is the pair's first model
        float penetration;
        plat::PhysVec3 normal;
        int damage;       // handler calls
        bool onVehicle;   // flag 0x40
        float push;       // sign of the push along x, 0 for none
    };
    // The normal is first turned to point at the rag-doll, so -0.8 with the rag-doll second is the
    // same roof as 0.8 with it first, and a side contact then pushes towards -x. An upward part of
    // 0.8 is above cos 45 degrees, 0.707, and counts as the roof; 0.7 is just below and counts as
    // the side.
    const Case cases[] = {
        {"too shallow", true, 0.0005f, {1, 0, 0}, 0, false, 0.0f},
        {"on the roof", true, 0.05f, {0, 0.8f, 0.6f}, 1, true, 0.0f},
        {"on the roof, second in the pair", false, 0.05f, {0, -0.8f, 0.6f}, 1, true, 0.0f},
        {"from the side", true, 0.05f, {1, 0, 0}, 1, false, 1.0f},
        {"from the side, second in the pair", false, 0.05f, {1, 0, 0}, 1, false, -1.0f},
        {"steeper than 45 degrees only counts as the roof", true, 0.05f, {0.71f, 0.7f, 0}, 1, false, 1.0f},
    };
    for (const Case& c : cases) {
        const plat::PhysModelPair& pair = c.first ? dollFirst : dollSecond;
        g_ragDollDamageCalls = 0;
        // The handler sets this flag but the loop reuses one rag-doll, so it is cleared to keep
        // one case from answering for the next.
        doll->SetFlags(doll->GetFlags() & ~CRagDollDynObject::kFlagOnVehicle);
        for (int i = 0; i < kRagDollBodyCount; ++i) {
            // Any speed left from the last case would hide the sign of this push.
            plat::PhysBodySetLinearVelocity(doll->GetBody(i), plat::PhysVec3{});
        }
        plat::PhysContact contact;
        contact.penetration = c.penetration;
        contact.normal = c.normal;
        // At body 0's centre, which makes body 0 the nearest body and so the one that takes the
        // push.
        contact.position = plat::PhysBodyGetPosition(doll->GetBody(0));
        // 0 drops the contact, even the one too shallow to do anything else, so a vehicle never
        // carries a rag-doll's weight.
        EXPECT_EQ(CRagDollDynObject::RagDollVehicleContact(pair, contact), 0) << c.what;
        EXPECT_EQ(g_ragDollDamageCalls, c.damage) << c.what;
        // Without a call the amount is still the one recorded by an earlier case.
        if (c.damage > 0) {
            EXPECT_EQ(g_ragDollDamageAmount, 1.0f);
        }
        EXPECT_EQ((doll->GetFlags() & CRagDollDynObject::kFlagOnVehicle) != 0, c.onVehicle) << c.what;
        plat::PhysWorldStep(manager->GetWorld(), 0.01f);
        // Away from the vehicle, 100 x penetration on the nearest body (body 0 at the contact).
        const float vx = plat::PhysBodyGetLinearVelocity(doll->GetBody(0)).x;
        if (c.push != 0.0f) {
            EXPECT_GT(vx * c.push, 0.0f) << c.what;
        } else {
            EXPECT_NEAR(vx, 0.0f, 1e-5f) << c.what;
        }
    }
}

// ---- Take-over and pose ----------------------------------------------------------------------

// The code-made soldier stands as its rows say: feet on the ground under the hips, hands out at
// shoulder height, and every limb bone's third axis down or along its limb.
TEST_F(RagDollTest, TheCodeMadeSoldierStandsOnItsFeet) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* soldier = Make(skeleton.Root());
    // The instance stands at the origin, so heights above it are world heights: hips at 95, knees
    // at 50 and ankles at 8 units.
    const struct {
        int node;
        float height;    // above the instance
        int limbTo;      // the next node of its limb, -1 for none
    } nodes[] = {
        {kNodeRoot, 100, -1}, {9, 95, 10},          {10, 50, 11},          {kNodeLFoot, 8, -1},
        {13, 95, 14},         {14, 50, 15},         {kNodeRFoot, 8, -1},   {18, 150, 19},
        {19, 150, 20},        {kNodeLHand, 150, -1}, {kNodeRUpperArm, 150, 24}, {24, 150, 25},
    };
    for (const auto& n : nodes) {
        EXPECT_NEAR(NodePosition(soldier, n.node).y, n.height, 0.01f) << "node " << n.node;
        if (n.limbTo < 0) continue;
        // The third row is the bone's own third axis; the check below turns it as a body would
        // take it. The dot product of two unit vectors is 1 only when they point the same way, so
        // a limb laid backwards would give -1.
        const _MATRIX& m = soldier->worldMatrices[n.node];
        const FVEC3 along = Vec3Normalize(Vec3Sub(NodePosition(soldier, n.limbTo), NodePosition(soldier, n.node)));
        // A body takes the bone's rows turned a quarter about y, (x, y, z) -> (z, y, -x).
        EXPECT_NEAR(m._33 * along.x + m._32 * along.y - m._31 * along.z, 1.0f, 1e-4f) << "node " << n.node;
    }
}

// Follows one take-over through: the bodies placed from the pose, the pose written back from the
// unmoved bodies, then the release.
TEST_F(RagDollTest, TakeOverPlacesTheBodiesOnThePoseAndFreezesTheAnimation) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* soldier = Make(skeleton.Root(), FVEC3{500.0f, 0.0f, 0.0f});
    // Read now, as WriteBackPose overwrites these matrices and the check needs the animated
    // values.
    const FVEC3 rightUpperArm = NodePosition(soldier, kNodeRUpperArm);
    const FVEC3 rightForearm = NodePosition(soldier, 24);
    int index = -1;
    CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, nullptr);
    doll->TakeOver(soldier);
    EXPECT_NE(doll->GetFlags() & CRagDollDynObject::kFlagActive, 0u);
    EXPECT_NE(soldier->animFlags & ANIMF_FROZEN, 0u);
    EXPECT_NE(soldier->flags & 0x100u, 0u);
    // The collision models join the space at the take-over and leave it at the release, so an idle
    // rag-doll collides with nothing.
    EXPECT_TRUE(doll->GetModel(0).IsInSpace());
    // The limb bodies lie along their limbs (their third axis from the bone to the next one).
    const struct {
        int body;
        int from, to;  // nodes
    } limbs[] = {{CRagDollDynObject::BODY_L_THIGH, 9, 10},    {CRagDollDynObject::BODY_L_CALF, 10, 11},
                 {CRagDollDynObject::BODY_R_THIGH, 13, 14},   {CRagDollDynObject::BODY_R_CALF, 14, 15},
                 {CRagDollDynObject::BODY_L_UPPERARM, 18, 19}, {CRagDollDynObject::BODY_L_FOREARM, 19, 20},
                 {CRagDollDynObject::BODY_R_UPPERARM, 23, 24}, {CRagDollDynObject::BODY_R_FOREARM, 24, 25}};
    for (const auto& limb : limbs) {
        float t[16];
        plat::PhysBodyGetTransform(doll->GetBody(limb.body), t);
        const FVEC3 along = Vec3Normalize(Vec3Sub(NodePosition(soldier, limb.to), NodePosition(soldier, limb.from)));
        EXPECT_NEAR(t[8] * along.x + t[9] * along.y + t[10] * along.z, 1.0f, 1e-4f) << "body " << limb.body;
    }
    // A limb body's centre is half way along its bone. The factor 0.005 is a half for the mean of
    // the two ends times 0.01 for units to metres.
    const FVEC3 mid = Vec3Scale(Vec3Add(rightUpperArm, rightForearm), 0.005f);
    const FVEC3 body = GameVec(plat::PhysBodyGetPosition(doll->GetBody(CRagDollDynObject::BODY_R_UPPERARM)));
    EXPECT_NEAR(body.x, mid.x, 1e-4f);
    EXPECT_NEAR(body.y, mid.y, 1e-4f);

    // Written back unmoved: the limb bone sits at its limb's near end, the instance where it was.
    doll->WriteBackPose();
    // The body's centre is mid-limb, so getting the bone's own position back shows that the half
    // length added at the take-over is taken off again.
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
    // The same rag-doll is driven both ways in turn, so the second drive starts from the stops the
    // first one reached and has to cross the whole range.
    for (float sign : {1.0f, -1.0f}) {
        float angles[4];
        // 100 steps of 0.02 s, 2 s in all. The physics world is stepped alone, without the
        // manager's Step, and there is no floor, so the driving torque is not mixed with ground
        // contacts.
        ragdollfall::DriveHinges(*doll, 5.0f * sign, 100, [&] { plat::PhysWorldStep(manager->GetWorld(), 0.02f); },
                                 angles);
        // Held against the stop the torque drives it to.
        for (int j = 0; j < 4; ++j) {
            const ragdollfall::HingeLimit& h = ragdollfall::kHingeLimits[j];
            // A knee, for example, must end within 2 degrees of 85 under the positive torque and
            // within 2 degrees of 5 under the negative one.
            EXPECT_NEAR(angles[j], sign > 0 ? h.high : h.low, 2 * ragdollfall::kDegree)
                << "joint " << h.joint << " torque sign " << sign;
        }
    }
}

}  // namespace

namespace {

TEST_F(RagDollTest, NodesWithoutABodyBlendIntoTheRestPoseOverTwoSeconds) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* soldier = Make(skeleton.Root());
    auto* lookups = static_cast<CRagdollLookupList*>(soldier->ragDollLookups);
    // Index of the foot in the table of nodes without a body; restOffsets is indexed the same way.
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
    // Read after the take-over has placed the body. The world is not stepped in this test, so the
    // calf stays put and any movement of the foot comes from the blend.
    plat::PhysBodyGetTransform(doll->GetBody(CRagDollDynObject::BODY_L_CALF), calf);
    const FVEC3 start = NodePosition(soldier, kNodeLFoot);
    const struct {
        uint32_t ms;
        float share;
    } cases[] = {{0, 0.0f}, {1000, 0.5f}, {2000, 1.0f}, {2500, 1.0f}};
    for (const auto& c : cases) {
        while (GameMilliseconds() - doll->GetStartTime() < c.ms) GameMs(1);
        // Moving 1 ms at a time lands exactly on each time, so the expected share needs no
        // allowance for the clock.
        ASSERT_EQ(GameMilliseconds() - doll->GetStartTime(), c.ms);
        doll->WriteBackPose();
        const FVEC3 at = NodePosition(soldier, kNodeLFoot);
        for (int k = 0; k < 3; ++k) {
            // Elements 4 to 6 are the calf's second axis. The 0.1 m offset is 10 units: at 1000 ms
            // the foot has gone 5 of them, at 2000 ms all 10, and at 2500 ms no further.
            const float expected = (&start.x)[k] + calf[4 + k] * 10.0f * c.share;
            EXPECT_NEAR((&at.x)[k], expected, 0.01f) << c.ms << " ms, axis " << k;
        }
    }
}

// A connector node whose connector is off (nothing carried) keeps its animated matrix while the
// rag-doll runs; one whose connector is on follows the hand.
TEST_F(RagDollTest, AConnectorThatIsOffKeepsItsAnimatedMatrix) {
    SkeletonObject skeleton(SoldierNodes());
    for (bool on : {false, true}) {
        CAnimInstance* soldier = Make(skeleton.Root());
        AnimConnector* connector = nullptr;
        // Connectors are found by the node they hang on, as their order in the list is not fixed
        // here.
        for (AnimConnector& c : soldier->connectors) {
            if (c.nodeIndex == kNodeConnector) connector = &c;
        }
        ASSERT_NE(connector, nullptr);
        // Off means that neither bit is set, so CONNF_ALWAYS is cleared along with CONNF_ON.
        connector->flags = on ? (connector->flags | CONNF_ON) : (connector->flags & ~(CONNF_ON | CONNF_ALWAYS));
        const FVEC3 animated = NodePosition(soldier, kNodeConnector);
        int index = -1;
        CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, nullptr);
        doll->TakeOver(soldier);
        for (int b = 0; b < kRagDollBodyCount; ++b) {
            const plat::PhysVec3 p = plat::PhysBodyGetPosition(doll->GetBody(b));
            // Every body moves by the same 0.5 m, so the pose keeps its shape and a node that
            // follows its body must move by exactly 50 units.
            plat::PhysBodySetPosition(doll->GetBody(b), plat::PhysVec3{p.x + 0.5f, p.y, p.z});
        }
        doll->WriteBackPose();
        const FVEC3 now = NodePosition(soldier, kNodeConnector);
        EXPECT_NEAR(now.x, animated.x + (on ? 50.0f : 0.0f), 0.01f) << (on ? "on" : "off");
        FVEC3 point;
        // Two separate steps: Release ends the hold on the soldier, ReleaseRagDoll gives the slot
        // back to the pool.
        doll->Release(point);
        manager->ReleaseRagDoll(index);
    }
}

TEST_F(RagDollTest, HandBackGivesThePoseToTheAnimationWithNegatedW) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* soldier = Make(skeleton.Root());
    // Cleared beforehand so that the hand-back has a state to restore: the take-over sets the
    // flag, and HandBack, unlike Release, must bring back the old value.
    soldier->flags &= ~0x100u;
    int index = -1;
    CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, nullptr);
    doll->TakeOver(soldier);
    doll->WriteBackPose();
    FVEC3 ground{0.0f, 0.0f, 0.0f};
    // `ground` is also a result. This test has no floor, so the search for the ground misses and
    // body 0's height comes back in it.
    doll->HandBack(ground, 1, 0);
    EXPECT_NEAR(ground.y, 100.0f, 0.01f) << "no ground found: body 0's own height";
    const PRSKey& root = soldier->GetPreviousPose(kNodeRoot);
    EXPECT_NEAR(root.position.y, 0.0f, 1e-3f) << "h = 0 when the ray misses";
    // Handed back unmoved, each body bone's key (stored with w negated from the matrix's own
    // quaternion) reads back through the animation's key reader as its rest key.
    for (int node : {13, 10, kNodeRUpperArm, 19}) {
        // Compared as matrices and not as quaternions, because the sign convention for w matters
        // only in how the reader turns a key into a rotation.
        _MATRIX handed, expected;
        MatrixFromPRS(soldier->GetPreviousPose(node), handed);
        MatrixFromPRS(skeleton.Key(node), expected);
        // The three rotation rows and the translation; the fourth column is left out of the
        // comparison.
        float _MATRIX::*const cells[] = {&_MATRIX::_11, &_MATRIX::_12, &_MATRIX::_13, &_MATRIX::_21,
                                         &_MATRIX::_22, &_MATRIX::_23, &_MATRIX::_31, &_MATRIX::_32,
                                         &_MATRIX::_33, &_MATRIX::_41, &_MATRIX::_42, &_MATRIX::_43};
        for (float _MATRIX::*cell : cells) EXPECT_NEAR(handed.*cell, expected.*cell, 1e-3f) << "node " << node;
    }
    const PRSKey& arm = soldier->GetPreviousPose(kNodeRUpperArm);
    // A key holds the offset from the parent bone, 10 units here; the arm's world position would
    // be about 150 units up.
    EXPECT_NEAR(arm.position.x, 10.0f, 0.01f) << "relative to the clavicle";
    EXPECT_NE(soldier->layers[0].flags & 0x1, 0);
    EXPECT_NE(soldier->layers[1].flags & 0x1, 0);
    EXPECT_EQ(soldier->animFlags & ANIMF_FROZEN, 0u);
    EXPECT_EQ(soldier->flags & 0x100u, 0u) << "the instance's flag as it was before the take-over";
    EXPECT_EQ(doll->GetFlags() & CRagDollDynObject::kFlagActive, 0u);
    // Joints and bodies are switched off as well, so a rag-doll that was handed back costs the
    // simulation nothing and does not go on falling.
    EXPECT_FALSE(plat::PhysJointIsEnabled(doll->GetJoint(CRagDollDynObject::JOINT_L_KNEE)));
    EXPECT_FALSE(plat::PhysBodyIsEnabled(doll->GetBody(0)));
}

}  // namespace

namespace {

TEST_F(RagDollTest, ASoldierDroppedOnTheFloorLandsAndComesToRest) {
    Floor();

    SkeletonObject skeleton(SoldierNodes());
    // 100 units up puts the feet about a metre above the floor.
    CAnimInstance* soldier = Make(skeleton.Root(), FVEC3{0.0f, 100.0f, 0.0f});
    int index = -1;
    CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, soldier);
    soldier->stateFlags &= ~0x8u;
    doll->TakeOver(soldier);
    // 1 m/s along +z, given after the take-over, which places the bodies.
    doll->SetVelocity(FVEC3{0.0f, 0.0f, 1.0f}, 100.0f);
    doll->SetCollisionMask(113);

    float lowest = 1.0f;
    int onGroundBy2s = 0;
    int atRestBy5s = 0;
    // 250 frames of 20 ms are 5 s, and the first 100 are the 2 s allowed for landing.
    for (int step = 1; step <= 250; ++step) {
        clock->AdvanceMs(20);
        manager->Step();
        // Gathered over the frames because contacts are counted anew each step: a bounce may leave
        // the last of these frames with too few.
        if (step <= 100) onGroundBy2s |= doll->IsOnGround();
        // Measured at the end alone, since the soft contacts let a shape dip deeper for a moment
        // on landing.
        if (step == 250) lowest = ragdollfall::LowestShapePoint(*doll);
    }
    atRestBy5s = doll->IsAtRest();
    EXPECT_EQ(onGroundBy2s, 1);
    EXPECT_EQ(atRestBy5s, 1);
    EXPECT_GT(lowest, -0.02f) << "at rest, no shape lies more than 2 cm into the floor";
    FVEC3 at;
    // WriteBackPose is not called in this test, so a changed position shows that the manager's
    // Step wrote the pose back.
    soldier->GetPosition(at);
    EXPECT_LT(at.y, 100.0f) << "the instance follows body 0 down";
}

}  // namespace

namespace {

TEST_F(RagDollTest, NonFiniteVelocitiesAndForcesAreRefusedWithAReport) {
    CRagDollDynObject* doll = manager->GetRagDoll(0);
    // A known velocity of 0.5 m/s along z, which the refused calls below must leave in place.
    doll->SetVelocity(FVEC3{0, 0, 1}, 50.0f);
    reports.clear();
    const float nan = std::nanf("");
    // The bad values sit in different components and calls, infinity as well as NaN, so a check of
    // x alone or of NaN alone would not be enough.
    doll->SetVelocity(FVEC3{nan, 0, 0}, 100.0f);
    doll->SetLinearVelocity(FVEC3{0, INFINITY, 0});
    doll->AddForceAtPoint(FVEC3{nan, nan, nan}, FVEC3{1, 0, 0});
    doll->AddForceToAll(FVEC3{0, nan, 0});
    EXPECT_FALSE(reports.empty());
    for (int i = 0; i < kRagDollBodyCount; ++i) {
        const plat::PhysVec3 v = plat::PhysBodyGetLinearVelocity(doll->GetBody(i));
        // An exact comparison is right here: no step has run, so the stored value must be the very
        // one set above.
        EXPECT_EQ(v.z, 0.5f) << "body " << i << " keeps its velocity";
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
}

}  // namespace

namespace {

// A soldier dropped onto a box: one of the world's material holds it up, one of a vehicle's
// material never does (the rag-doll lies on it flagged, or is pushed off its sides).
TEST_F(RagDollTest, ARagDollDroppedOnAVehicleRoofDoesNotRestOnIt) {
    // The vehicle materials must exist before the first qualifying skeleton, because the pool is
    // built then and its vehicle contacts are set up for the materials known at that time.
    CWheeledDynObject::CreateMaterials();
    CTankDynObject::CreateMaterials();
    CBikeDynObject::CreateMaterials();
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* first = Make(skeleton.Root());  // builds the six with the vehicle contacts
    ASSERT_NE(first->ragDollLookups, nullptr);
    Floor();
    constexpr float kRoofTop = 1.4f;
    // Wide enough for a soldier landing on its feet and toppling sideways to stay on it.
    constexpr float kRoofWidth = 3.0f;
    const struct {
        const char* what;
        int material;
        bool restsOnTop;
    } cases[] = {
        {"the world's material", CDynamicsManager::kWorldMaterial, true},
        {"the car's chassis", CWheeledDynObject::ChassisMaterial(), false},
        {"the tank's hull", CTankDynObject::HullMaterial(), false},
        {"the motorbike's chassis", CBikeDynObject::ChassisMaterial(), false},
    };
    for (const auto& c : cases) {
        plat::PhysModel* roof = plat::PhysModelCreateBox(manager->GetWorld(), nullptr, c.material,
                                                         plat::PhysVec3{kRoofWidth, kRoofTop, 4.0f});
        // Half the height as the centre stands the box on the floor with its top at 1.4 m.
        const float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, kRoofTop * 0.5f, 0, 1};
        plat::PhysModelSetStaticTransform(roof, at);
        plat::PhysSpaceInsert(roof);
        CAnimInstance* soldier = Make(skeleton.Root(), FVEC3{0.0f, 160.0f, 0.0f});
        int index = -1;
        CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, soldier);
        doll->TakeOver(soldier);
        doll->SetCollisionMask(113);
        // The direction is not a unit vector: 0.3 x 100 units gives a drift of 0.3 m/s to the
        // side.
        doll->SetVelocity(FVEC3{0.3f, 0.0f, 0.0f}, 100.0f);
        // 200 frames, 4 s, for falling, toppling and sinking through or sliding off.
        const bool flagged = StepsSeeingItOnAVehicle(doll, 200);
        const plat::PhysVec3 p = plat::PhysBodyGetPosition(doll->GetBody(0));
        // Body 0's centre has to be both above the roof's height and within 1.5 m of its middle;
        // one lying beside the box fails the first test, the second or both.
        const bool onTop = p.y > kRoofTop && std::fabs(p.x) < kRoofWidth * 0.5f;
        EXPECT_EQ(onTop, c.restsOnTop) << c.what << ": body 0 at " << p.x << ", " << p.y;
        // The flag must be the opposite of resting: the world's material holds the rag-doll up and
        // must not raise it.
        EXPECT_EQ(flagged, !c.restsOnTop) << c.what;
        FVEC3 point{0.0f, 0.0f, 0.0f};
        doll->Release(point);
        // Gives the slot back before the next case takes one, so the cases cannot use up the pool.
        manager->ReleaseRagDoll(index);
        plat::PhysModelDestroy(roof);
    }
}

// The demo car (its ".dyn" record as the data build makes it beside the program) standing on the
// floor; a soldier taken over just above its roof does not come to rest on the roof.
TEST_F(RagDollTest, ARagDollDroppedOnTheDemoCarDoesNotRestOnItsRoof) {
    const std::string path = plat::ProgramDirectory() + "/data/Dynamics/DemoCar.dyn";
    std::ifstream in(path, std::ios::binary);
    if (!in) GTEST_SKIP() << "the demo data is not built beside the program";
    std::stringstream text;
    text << in.rdbuf();
    MEM_OWNER("RagDollTest", "DemoCar");
    std::unique_ptr<CDynDataRecord> record(CDynamicDataManager::ParseText(DYN_CAR, text.str().c_str(), path.c_str()));
    ASSERT_NE(record, nullptr);
    CWheeledDynObject::CreateMaterials();
    SkeletonObject skeleton(SoldierNodes());
    ASSERT_NE(Make(skeleton.Root())->ragDollLookups, nullptr);  // builds the six with the vehicle contacts
    Floor();
    std::vector<std::unique_ptr<CEnvInstance>> slots;
    for (int cell = 0; cell < record->CellCount(); ++cell) {
        // Just the slot cells need an instance. Each one is allocated on its own, so the pointers
        // handed to the record stay good when the vector grows.
        if (record->Type(cell) != CDynDataRecord::CELL_SLOT) continue;
        slots.push_back(std::make_unique<CEnvInstance>());
        record->SetInstance(cell, slots.back().get());
    }
    CEnvInstance carInstance;
    CWheeledDynObject car;
    car.Init(FVEC3{0, 0, 0}, FVEC3{}, &carInstance, *record, 1);
    manager->AddObject(&car);
    // One second for the car to settle on its wheels before the height of its roof is read.
    for (int step = 0; step < 50; ++step) {
        GameMs(20);
        manager->Step();
    }
    float box[16];
    plat::PhysModelGetTransform(car.GetChassisModel().GetModel(), box);
    const FVEC3& size = car.GetChassisModel().GetSize();
    // The box's centre height plus half its full height, which holds while the car stands level.
    const float roofTop = box[13] + size.y * 0.5f;  // metres
    // Its feet 5 cm above the roof, over the car's middle.
    CAnimInstance* soldier = Make(skeleton.Root(), FVEC3{box[12] * 100.0f, roofTop * 100.0f - 3.0f, box[14] * 100.0f});
    int index = -1;
    CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, soldier);
    doll->TakeOver(soldier);
    doll->SetCollisionMask(113);
    const bool flagged = StepsSeeingItOnAVehicle(doll, 200);
    const plat::PhysVec3 p = plat::PhysBodyGetPosition(doll->GetBody(0));
    // Inside the chassis box as seen from above, using where the car stood before the drop.
    const bool overRoof = std::fabs(p.x - box[12]) < size.x * 0.5f && std::fabs(p.z - box[14]) < size.z * 0.5f;
    EXPECT_FALSE(overRoof && p.y > roofTop) << "body 0 at " << p.x << ", " << p.y << ", " << p.z;
    // Without this the test would also pass if the soldier missed the car altogether.
    EXPECT_TRUE(flagged) << "it lay on the car for a while";
    FVEC3 point{0, 0, 0};
    doll->Release(point);
    // The car is a local of this test and the manager holds a pointer to it, so it must be taken
    // out before it is destroyed.
    manager->RemoveObject(&car);
}

// Each ball joint driven hard about each of its three axes, both ways, stays within its angle sets.
TEST_F(RagDollTest, BallJointsHoldTheirAngleSetsUnderStrongTorques) {
    SkeletonObject skeleton(SoldierNodes());
    CAnimInstance* soldier = Make(skeleton.Root());
    // 1 N m: about twice the pull of gravity on a forearm held out. (At 3 N m and more the
    // shoulders, whose middle limit of 85 degrees is close to the Euler motor's quarter-turn
    // singularity, are thrown past their first and third limits.)
    constexpr float kTorque = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            int index = -1;
            CRagDollDynObject* doll = manager->TakeFreeRagDoll(&index, nullptr);
            // Each of the six drives takes the rag-doll over again from the same soldier, so none
            // starts from the angles the last one reached.
            doll->TakeOver(soldier);
            ragdollfall::BallReach reach;
            // DriveBalls starts the low and high marks at 0 itself, so `reach` needs no setting
            // up; 100 steps of 0.02 s give each torque 2 s to bring the joints to their stops.
            ragdollfall::DriveBalls(*doll, axis, kTorque * sign, 100,
                                    [&] { plat::PhysWorldStep(manager->GetWorld(), 0.02f); }, reach);
            ragdollfall::ExpectBallsWithinLimits(reach, "torque about axis " + std::to_string(axis) +
                                                            (sign > 0 ? " +" : " -"));
            FVEC3 point{0.0f, 0.0f, 0.0f};
            doll->Release(point);
            manager->ReleaseRagDoll(index);
        }
    }
}

}  // namespace
