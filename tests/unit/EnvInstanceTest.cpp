// Environment instances: the virtual operations reached in the right order, the placement and
// matrix rules, the hierarchy with movers, zones and portals, state and light tables, damage,
// and the vertex-animation step. Objects are made by hand; the vertex-animation blocks come from
// the section writers.
#include <gtest/gtest.h>

#include "EvoWriter.h"
#include "FileTestSupport.h"
#include "ProjectileTestSupport.h"

#include "Core/Hash.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "dynamics/PropPool.h"
#include "render/Lights.h"
#include "render/VAnimObject.h"
#include "shell/GameLinks.h"
#include "shell/Kelm.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Portal.h"
#include "world/WorldLinks.h"
#include "world/Zone.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records every call of the eight virtual operations, then does what the base does.
class RecordingInstance : public CEnvInstance {
public:
    // The log is not owned, and several instances may share one: the tag in front of each entry
    // then shows whose call came first across a parent and its children.
    explicit RecordingInstance(std::vector<std::string>* log, const char* tag) : log_(log), tag_(tag) {}
    // The note is made before the base runs, so calls the base makes in turn stand behind their
    // caller in the log.
    int SetPosition(const FVEC3& p, int propagate) override {
        Note("SetPosition");
        return CEnvInstance::SetPosition(p, propagate);
    }
    int SetRotation(const FVEC3& a) override {
        Note("SetRotation");
        return CEnvInstance::SetRotation(a);
    }
    int SetRotationTurned(const FVEC3& a) override {
        Note("SetRotationTurned");
        return CEnvInstance::SetRotationTurned(a);
    }
    void UpdateMatrix(const _MATRIX* m) override {
        Note("UpdateMatrix");
        CEnvInstance::UpdateMatrix(m);
    }
    void RebuildMatrix() override {
        Note("RebuildMatrix");
        CEnvInstance::RebuildMatrix();
    }
    // This and EvaluateSkeleton only take the note and do not go on to the base, so a parent
    // without a skeleton can be asked for its connectors.
    void Invalidate() override { Note("Invalidate"); }
    void EvaluateSkeleton(int force) override { Note("EvaluateSkeleton " + std::to_string(force)); }
    void SetEnvObject(CEnvObject* o) override {
        Note("SetEnvObject");
        CEnvInstance::SetEnvObject(o);
    }

private:
    // An entry reads like "p:SetPosition", the tag and then the operation.
    void Note(const std::string& what) { log_->push_back(tag_ + ":" + what); }
    std::vector<std::string>* log_;
    std::string tag_;
};

// Keeps the sound switches as (index, on) pairs in the order they came, so a test can check the
// order as well as the values.
class RecordingGameLinks : public CGameLinks {
public:
    void EnableEnvSound(int index, int on) override { sounds.push_back({index, on}); }
    std::vector<std::pair<int, int>> sounds;
};

// Owners are compared by address and never dereferenced, which lets a test hand in made-up
// pointers.
class OwnerLinks : public CWorldLinks {
public:
    uint32_t GetOwnerFlags(const CHLO* owner) override { return owner == enabledOwner ? OWNER_ENABLED : 0; }
    const CHLO* enabledOwner = nullptr;
};

// Stands up a world root with a zone and keeps every object and instance a test asks for. The
// helpers give out raw pointers; ownership stays with the fixture, so tests must not delete them.
class EnvInstanceTest : public filetest::FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        MEM_OWNER("EnvInstanceTest", "SetUp");
        root_ = std::make_unique<CEnvInstance>();
        root_->Init(nullptr, 0);
        // The root needs its zone before the globals are set, since g_pRootZone is copied from it
        // and does not follow a later change.
        root_->CreateZone();
        g_pRootInstance = root_.get();
        g_pRootZone = root_->zone;
    }
    void TearDown() override {
        // The globals go first, then the instances, then the root, and the objects last because
        // instances point at them. The loop calls Free on each instance while the memory of all
        // the others still stands, so links between them can be undone in any order.
        g_pRootInstance = nullptr;
        g_pRootZone = nullptr;
        for (auto& i : instances_) i->Free();
        root_->Free();
        for (auto& o : objects_) o->Free();
        FileLayerTest::TearDown();
    }

    // Makes an object with cube bounds reaching radius to each side of its origin. The node bounds
    // and the object bounds are the same.
    CEnvObject* Object(float radius = 10.0f, uint32_t flags = 0) {
        MEM_OWNER("EnvInstanceTest", "Object");
        objects_.push_back(std::make_unique<CEnvObject>());
        CEnvObject* o = objects_.back().get();
        o->Init(nullptr);
        o->objectType = OTYPE_ENV;
        // The flags are added to what Init left, not put in its place.
        o->objectFlags |= flags;
        for (BoundRecord* b : {&o->nodeBounds, &o->objectBounds}) {
            b->minimum = FVEC3{-radius, -radius, -radius};
            b->maximum = FVEC3{radius, radius, radius};
            b->Derive();
            // Set after Derive so that this value stands: a test can reckon with a sphere of
            // exactly the radius it asked for, though the cube's corners lie further out.
            b->sphere.radius = radius;
        }
        return o;
    }
    // The instance is placed once by Setup but is neither linked nor movable. A test that wants a
    // mover sets INSTS_MOVABLE before AddChild, which decides by that flag. Growth of the vector
    // moves only the owning pointers, so the returned address stays good.
    CEnvInstance* Instance(CEnvObject* object = nullptr, const FVEC3& at = FVEC3{}) {
        MEM_OWNER("EnvInstanceTest", "Instance");
        instances_.push_back(std::make_unique<CEnvInstance>());
        CEnvInstance* i = instances_.back().get();
        i->Init(nullptr, 0);
        i->Setup(0, object, nullptr, at, FVEC3{}, nullptr);
        return i;
    }
    // Runs Init but not Setup, so the instance has never been placed and the test decides which
    // placement call is logged first.
    RecordingInstance* Recording(const char* tag) {
        MEM_OWNER("EnvInstanceTest", "Recording");
        instances_.push_back(std::make_unique<RecordingInstance>(&log_, tag));
        auto* i = static_cast<RecordingInstance*>(instances_.back().get());
        i->Init(nullptr, 0);
        return i;
    }
    // Follows the zone's own chain from movingList through nextMover, so the result is in list
    // order and the tests can compare order as well as membership.
    static std::vector<CEnvInstance*> Movers(const CZone* zone) {
        std::vector<CEnvInstance*> out;
        for (CEnvInstance* i = zone->movingList; i != nullptr; i = i->nextMover) out.push_back(i);
        return out;
    }
    // A square portal in the plane x = 100, 100 units wide, centred on (100, 0, 0).
    CPortal* SquarePortal(CEnvInstance* owner, CEnvInstance* target) {
        const FVEC3 points[4] = {{100, -50, -50}, {100, 50, -50}, {100, 50, 50}, {100, -50, 50}};
        FPLANE plane;
        // The plane holds points where x - 100 = 0, with its normal towards +x; all four corners
        // lie on it.
        plane.Set(FVEC3{1, 0, 0}, -100.0f);
        // The id of -1 lets AddPortal choose one, and the last 0 asks for no expansion.
        return owner->AddPortal(target, plane, 4, points, nullptr, 0, -1, 0);
    }

    // Two building zones joined by SquarePortal's doorway under the world's root, for the random
    // mover tests: the three parents a mover may go under, their zones, and a seeded roll. A
    // placement in the doorway (x 95) keeps a mover between zones; elsewhere it goes home.
    struct DoorwayScene {
        CEnvInstance* parents[3];
        CZone* zones[3];
        uint32_t seed;
        // A linear congruential step in 32 bits, wrapping on overflow. The low 8 bits are dropped
        // because they repeat soonest. From seed 777 the next seed is 2307240148, shifted 9012656,
        // and modulo 3 that is 2. The sequence depends on the seed and on the number of rolls
        // before, so an added roll changes the whole scene after it. n must not be 0.
        uint32_t Roll(uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        }
        // One roll in three gives the doorway, where a mover of radius 10 reaches from x 85 to 105
        // across the portal's plane. Otherwise a second roll puts it at z 40 to 239, at x 0 and
        // well clear of the plane.
        FVEC3 Place() { return Roll(3) == 0 ? FVEC3{95, 0, 0} : FVEC3{0, 0, 40.0f + static_cast<float>(Roll(200))}; }
    };
    DoorwayScene Doorway(uint32_t seed) {
        CEnvInstance* building = Instance(Object(500.0f));
        building->CreateZone();
        CEnvInstance* neighbour = Instance(Object(500.0f));
        neighbour->CreateZone();
        EXPECT_NE(SquarePortal(building, neighbour), nullptr);
        return DoorwayScene{{building, neighbour, root_.get()}, {building->zone, neighbour->zone, root_->zone}, seed};
    }
    // The movers of a zone's query walk that take queries, checked to come in list order, and the
    // movers of its list that take queries: the two must be equal.
    static std::pair<std::vector<CEnvInstance*>, std::vector<CEnvInstance*>> WalkedAndExpected(CZone* zone) {
        const std::vector<CEnvInstance*> listed = Movers(zone);
        std::vector<CEnvInstance*> expected;
        for (CEnvInstance* i : listed) {
            if (i->TakesQueries()) expected.push_back(i);
        }
        std::vector<CEnvInstance*> walked;
        size_t at = 0;
        // The cursor only moves forward, so an instance out of order runs it off the end. With A,
        // B, C listed, a walk of A, C passes, but C, A leaves the cursor at C and never finds A.
        // An instance walked twice in a row passes this check and then makes the two results
        // differ in length.
        for (CEnvInstance* i : zone->QueryMovers()) {
            while (at < listed.size() && listed[at] != i) ++at;
            EXPECT_LT(at, listed.size()) << "walked out of list order, or not listed";
            if (at == listed.size()) break;
            // The walk may still hold a mover switched off after it was gathered, so it is
            // filtered by the same question as the list.
            if (i->TakesQueries()) walked.push_back(i);
        }
        return {walked, expected};
    }

    // Declared before the instances and so destroyed after them: recording instances keep a
    // pointer to it.
    std::vector<std::string> log_;
    std::unique_ptr<CEnvInstance> root_;
    std::vector<std::unique_ptr<CEnvInstance>> instances_;
    // Declared last and so destroyed before the instances, which is why TearDown calls Free on the
    // instances first.
    std::vector<std::unique_ptr<CEnvObject>> objects_;
};

TEST_F(EnvInstanceTest, PlacementAndLinksCallTheVirtualOperationsInOrder) {
    RecordingInstance* plain = Recording("a");
    plain->Setup(0, Object(), nullptr, FVEC3{1, 2, 3}, FVEC3{0, 90, 0}, "plain");
    // The position comes last, after the matrix has been built from the rotation.
    EXPECT_EQ(log_, (std::vector<std::string>{"a:SetRotation", "a:RebuildMatrix", "a:SetPosition"}));

    log_.clear();
    RecordingInstance* turned = Recording("b");
    // The object's flag picks the turned form of the rotation; the arguments to Setup are of the
    // same kind as before.
    turned->Setup(0, Object(10.0f, OBJF_TURNED), nullptr, FVEC3{}, FVEC3{}, "turned");
    EXPECT_EQ(log_, (std::vector<std::string>{"b:SetRotationTurned", "b:RebuildMatrix", "b:SetPosition"}));

    // A connector link makes the parent switch the connector on and evaluate its nodes first.
    log_.clear();
    filetest::ReportCatcher reports;
    RecordingInstance* parent = Recording("p");
    RecordingInstance* child = Recording("c");
    parent->AddChild(child);
    // The parent's two entries must come before the child's rebuild, since the child's matrix is
    // taken from a connector that has to be up to date. The 0 in the entry is the force argument.
    child->SetParentLink(TRANSFORMMODE_CONNECTORRELATIVE, 3);
    EXPECT_EQ(log_, (std::vector<std::string>{"p:Invalidate", "p:EvaluateSkeleton 0", "c:RebuildMatrix"}));
}

TEST_F(EnvInstanceTest, RotationsWrapAndTurnedYawIsApplied) {
    CEnvInstance* i = Instance();
    // Each angle is brought into 0 to 360: 370 - 360 = 10, -10 + 360 = 350, and 720 less two turns
    // is 0.
    i->SetRotation(FVEC3{370.0f, -10.0f, 720.0f});
    EXPECT_FLOAT_EQ(i->rotation.x, 10.0f);
    EXPECT_FLOAT_EQ(i->rotation.y, 350.0f);
    EXPECT_FLOAT_EQ(i->rotation.z, 0.0f);
    EXPECT_EQ(i->stateFlags & INSTS_TURNED, 0u);
    EXPECT_NE(i->stateFlags & INSTS_ROTATIONCHANGED, 0u);

    // The angles passed are all zero, so the half turn seen in the matrix comes from the turned
    // form alone.
    i->SetRotationTurned(FVEC3{0.0f, 0.0f, 0.0f});
    EXPECT_NE(i->stateFlags & INSTS_TURNED, 0u);
    // A yaw of 180: the forward axis points along -z and x is mirrored.
    EXPECT_NEAR(i->worldMatrix._33, -1.0f, 1e-5f);
    EXPECT_NEAR(i->worldMatrix._11, -1.0f, 1e-5f);
    FVEC3 angles;
    // GetRotation answers with the half turn included, so it gives 180 for the yaw of 0 that was
    // set.
    i->GetRotation(angles);
    EXPECT_NEAR(angles.y, 180.0f, 1e-3f);
}

TEST_F(EnvInstanceTest, PositionsAnswerZeroWhenUnchangedAndPropagateToChildren) {
    CEnvInstance* fresh = Instance();
    // Setup placed it at the origin once; the same position again changes nothing.
    EXPECT_EQ(fresh->SetPosition(FVEC3{}, 0), 0);
    EXPECT_EQ(fresh->SetPosition(FVEC3{5, 0, 0}, 0), 1);
    EXPECT_EQ(fresh->SetPosition(FVEC3{5, 0, 0}, 0), 0);

    // An instance that has never been placed always rebuilds.
    MEM_OWNER("EnvInstanceTest", "Positions");
    // Only Init has run here, so even the origin is a new placement and answers 1, where the
    // instance from Setup answered 0. It is a local and not in the fixture's list.
    CEnvInstance blank;
    blank.Init(nullptr, 0);
    EXPECT_EQ(blank.SetPosition(FVEC3{}, 0), 1);

    RecordingInstance* parent = Recording("p");
    RecordingInstance* loose = Recording("u");
    RecordingInstance* linked = Recording("l");
    parent->SetPosition(FVEC3{10, 0, 0}, 0);
    loose->SetPosition(FVEC3{12, 0, 0}, 0);
    parent->AddChild(loose);
    parent->AddChild(linked);
    // The link mode and position are written as plain fields, so no matrix is rebuilt until the
    // parent moves.
    linked->linkMode = TRANSFORMMODE_PARENTRELATIVE;
    linked->position = FVEC3{1, 0, 0};
    // Placing and linking have filled the log by now; from here it holds only what the one move
    // causes.
    log_.clear();
    // The parent moves by (10, 5, 0). The loose child is shifted by the same amount, 12 + 10 = 22,
    // through its own SetPosition. The linked child keeps its position of 1 relative to the parent
    // and only rebuilds its matrix: 20 + 1 = 21.
    parent->SetPosition(FVEC3{20, 5, 0}, 1);
    EXPECT_EQ(log_, (std::vector<std::string>{"p:SetPosition", "u:SetPosition", "l:RebuildMatrix"}));
    EXPECT_FLOAT_EQ(loose->position.x, 22.0f);
    EXPECT_FLOAT_EQ(loose->position.y, 5.0f);
    EXPECT_FLOAT_EQ(linked->position.x, 1.0f);
    EXPECT_FLOAT_EQ(linked->worldMatrix._41, 21.0f);
    EXPECT_FLOAT_EQ(linked->worldMatrix._42, 5.0f);
}

// Moving and turning in one step (a bird's frame) leaves the instance as a move and then a turn do:
// the same matrices to the bit, rotation and flags, plain or turned, moved or standing, and a
// loose child follows the move.
TEST_F(EnvInstanceTest, APlacementInOneStepLeavesWhatAMoveAndThenATurnLeave) {
    struct Case {
        const char* what;
        FVEC3 to;
        int turned;
    };
    const Case cases[] = {
        {"moved", FVEC3{30, 4, -7}, 0}, {"moved, turned", FVEC3{30, 4, -7}, 1}, {"standing", FVEC3{10, 0, 0}, 0}};
    for (const Case& c : cases) {
        MEM_OWNER("EnvInstanceTest", "Placement");
        // Both parents start alike and each has a loose child at the same place, so every
        // difference at the end comes from the way of moving.
        CEnvInstance twoSteps, oneStep, childA, childB;
        for (CEnvInstance* i : {&twoSteps, &oneStep, &childA, &childB}) i->Init(nullptr, 0);
        twoSteps.SetPosition(FVEC3{10, 0, 0}, 0);
        oneStep.SetPosition(FVEC3{10, 0, 0}, 0);
        childA.SetPosition(FVEC3{12, 0, 0}, 0);
        childB.SetPosition(FVEC3{12, 0, 0}, 0);
        twoSteps.AddChild(&childA);
        oneStep.AddChild(&childB);
        // Two of the angles lie outside 0 to 360, so the one-step form has to wrap them too: 400
        // becomes 40 and -20 becomes 340.
        const FVEC3 angles{15.0f, 400.0f, -20.0f};
        // In the "standing" case the position is the one already held, so this call changes
        // nothing and the turn alone has to bring the matrix up to date.
        twoSteps.SetPosition(c.to, 1);
        if (c.turned != 0) twoSteps.SetRotationTurned(angles);
        else twoSteps.SetRotation(angles);
        oneStep.SetPlacement(c.to, angles, c.turned);
        // Compared byte by byte: a difference in the last bit, or a zero of the other sign, fails.
        // The one-step form therefore has to do its arithmetic in the same order.
        EXPECT_EQ(std::memcmp(&twoSteps.worldMatrix, &oneStep.worldMatrix, sizeof(_MATRIX)), 0) << c.what;
        EXPECT_EQ(std::memcmp(&twoSteps.inverseMatrix, &oneStep.inverseMatrix, sizeof(_MATRIX)), 0) << c.what;
        EXPECT_EQ(twoSteps.rotation.y, oneStep.rotation.y) << c.what;
        EXPECT_EQ(twoSteps.stateFlags, oneStep.stateFlags) << c.what;
        EXPECT_EQ(childA.position.x, childB.position.x) << c.what;
        EXPECT_EQ(childA.position.y, childB.position.y) << c.what;
        // All four are locals and the children are destroyed first, so they are unlinked before
        // their parents could be left pointing at them.
        childA.Detach();
        childB.Detach();
    }
}

TEST_F(EnvInstanceTest, StateTablesNamesAndLights) {
    CEnvInstance* a = Instance();
    CEnvInstance* b = Instance();
    a->flags = 0x0;
    b->flags = 0xFFFFFFFFu;
    a->CopyStateFlags(*b);
    // Copying all ones onto zero shows which bits are taken over. The second half copies zeros
    // onto ones, which must clear those same bits and leave every other bit alone.
    EXPECT_EQ(a->flags, 0x412011eu);
    a->flags = 0xFFFFFFFFu;
    b->flags = 0;
    a->CopyStateFlags(*b);
    EXPECT_EQ(a->flags, ~0x412011eu);

    // Ids 10 to 17 fill the eight slots, and each call answers the slot's index.
    for (uint8_t id = 10; id < 18; ++id) EXPECT_EQ(a->AddActiveLight(id), id - 10);
    // An id already in the table answers its old slot, 2, without taking a new one. A new id in a
    // full table answers 8, one past the last index, and the count stays 8.
    EXPECT_EQ(a->AddActiveLight(12), 2);
    EXPECT_EQ(a->AddActiveLight(99), 8);
    EXPECT_EQ(a->activeLightCount, 8);

    // With only a hash and no text, the name is made from the hash in hexadecimal. SetName then
    // sets text and hash together, and the hash does not depend on case.
    a->nameHash = 0xABCDEF12u;
    EXPECT_STREQ(a->GetName().c_str(), "#0xABCDEF12");
    a->SetName("Crate01");
    EXPECT_EQ(a->nameHash, CalcHashNoCase("CRATE01"));

    // Enable skips children whose owner lacks its enable bit.
    OwnerLinks links;
    SetWorldLinks(&links);
    CEnvInstance* parent = Instance();
    CEnvInstance* owned = Instance();
    CEnvInstance* enabledOwned = Instance();
    CEnvInstance* free = Instance();
    // These addresses serve only as identities for OwnerLinks to compare and must never be
    // dereferenced.
    auto* ownerA = reinterpret_cast<CHLO*>(0x1000);
    auto* ownerB = reinterpret_cast<CHLO*>(0x2000);
    owned->owner = ownerA;
    owned->stateFlags |= INSTS_OWNEDSTATIC;
    enabledOwned->owner = ownerB;
    enabledOwned->stateFlags |= INSTS_OWNEDSTATIC;
    links.enabledOwner = ownerB;
    for (CEnvInstance* c : {owned, enabledOwned, free}) parent->AddChild(c);
    parent->Disable();
    // Disable has switched off the parent and all three children. Enable brings back the child
    // without an owner and the one whose owner is enabled; the third stays off.
    parent->Enable();
    // The links object is a local, so the global pointer to it is taken back before the test
    // returns.
    SetWorldLinks(nullptr);
    EXPECT_EQ(parent->flags & INSTF_DISABLED, 0u);
    EXPECT_NE(owned->flags & INSTF_DISABLED, 0u);
    EXPECT_EQ(enabledOwned->flags & INSTF_DISABLED, 0u);
    EXPECT_EQ(free->flags & INSTF_DISABLED, 0u);
}

// Adds what a destruction reaches for: a prop pool for the pieces, projectiles to throw them,
// lights and the game links. The pool and lights replace the globals, which are saved and put
// back.
class DamageTest : public EnvInstanceTest {
protected:
    void SetUp() override {
        EnvInstanceTest::SetUp();
        MEM_OWNER("DamageTest", "SetUp");
        pool_ = std::make_unique<CPropPool>(15, 8);
        MEM_OWNER("DamageTest", "SetUp");
        heap_ = std::make_unique<CLinearBuffer>(4096, "DamageTestHeap");
        // The pieces are allocated from heap_, so the heap has to outlive the pool; TearDown
        // resets them in that order.
        pool_->AllocatePieces(heap_.get());
        projectiles_ = std::make_unique<TestProjectilePool>();
        MEM_OWNER("DamageTest", "SetUp");
        lights_ = std::make_unique<CLights>(8);
        savedPool_ = g_pPropPool;
        savedLights_ = g_pWorldLights;
        g_pPropPool = pool_.get();
        g_pWorldLights = lights_.get();
        SetGameLinks(&links_);
    }
    void TearDown() override {
        // Every global is turned away from the fixture's objects before the first of them is
        // destroyed.
        SetGameLinks(nullptr);
        g_pPropPool = savedPool_;
        g_pWorldLights = savedLights_;
        lights_.reset();
        pool_.reset();
        heap_.reset();
        projectiles_.reset();
        EnvInstanceTest::TearDown();
    }
    // MakeDamagable creates the damage block, so the health can only be set after it.
    CEnvInstance* Damageable(float health) {
        CEnvInstance* i = Instance(Object());
        i->MakeDamagable();
        i->damage->health = health;
        return i;
    }

    std::unique_ptr<TestProjectilePool> projectiles_;
    std::unique_ptr<CLinearBuffer> heap_;
    std::unique_ptr<CPropPool> pool_;
    std::unique_ptr<CLights> lights_;
    CPropPool* savedPool_ = nullptr;
    CLights* savedLights_ = nullptr;
    RecordingGameLinks links_;
};

TEST_F(DamageTest, HealthAtZeroSurvivesAndBelowZeroIsFinal) {
    CEnvInstance* i = Damageable(10.0f);
    // Health of exactly 0 is still alive: 10 - 10 = 0 answers 0 and leaves the instance switched
    // on. Only the next 0.5, which takes it to -0.5, destroys it and answers 1.
    EXPECT_EQ(i->Damage(10.0f), 0);
    EXPECT_FLOAT_EQ(i->damage->health, 0.0f);
    EXPECT_EQ(i->flags & INSTF_DISABLED, 0u);
    EXPECT_EQ(i->Damage(0.5f), 1);
    EXPECT_NE(i->flags & INSTF_DISABLED, 0u);
    // A hit on a destroyed instance answers 0 and leaves the health at -0.5, so the pieces are
    // asked for once and not again.
    EXPECT_EQ(i->Damage(100.0f), 0);
    EXPECT_FLOAT_EQ(i->damage->health, -0.5f);
    EXPECT_EQ(pool_->CallCount(), 1);

    // An instance without a damage block takes any hit and answers 0.
    CEnvInstance* plain = Instance(Object());
    EXPECT_EQ(plain->Damage(100.0f), 0);
}

TEST_F(DamageTest, DestructionSwitchesLightsSoundsPiecesAndBlasts) {
    struct Case {
        float radius, damage;
        int blast;
    };
    // A blast needs a radius of 0 or more together with damage above 0. A radius of 0 still
    // counts, while -1 means none, and a radius of 100 with no damage gives none either.
    for (const Case& c : {Case{-1.0f, 50.0f, 0}, Case{0.0f, 50.0f, 1}, Case{100.0f, 0.0f, 0}, Case{100.0f, 20.0f, 1}}) {
        (*projectiles_)->Reset();
        // The recorded sounds and the projectiles are shared by all rounds, so each round starts
        // by emptying them.
        links_.sounds.clear();
        filetest::ReportCatcher reports;
        CEnvInstance* i = Damageable(1.0f);
        CEnvObject* debris = Object();
        i->damage->light = 3;
        i->damage->soundOff = 4;
        i->damage->soundOn = 7;
        i->damage->pieceCount = 5;
        i->damage->debrisObject = debris;
        i->damage->blastRadius = c.radius;
        i->damage->blastDamage = c.damage;
        i->SetDamageCallback(&CEnvInstance::DefaultDamageCallback);
        // Switched on first, so that finding it off afterwards proves the destruction did it.
        lights_->SetSwitchedOn(3, 1);
        ASSERT_EQ(i->Damage(2.0f), 1);
        // The handler is taken off as it is used, so it cannot run a second time for this
        // instance.
        EXPECT_EQ(i->damageHandler, nullptr);
        EXPECT_EQ(lights_->IsSwitchedOn(3), 0);
        // The running sound is switched off before the destruction sound is switched on.
        EXPECT_EQ(links_.sounds, (std::vector<std::pair<int, int>>{{4, 0}, {7, 1}}));
        // Five pieces of the instance's own group, thrown by blast or not.
        ASSERT_EQ((*projectiles_)->GetActiveCount(), 5u);
        for (uint32_t k = 0; k < 5; ++k) {
            const CProjectile& launch = *projectiles_->At(k);
            EXPECT_EQ(launch.zoneInstance, i->GetRoot());
            // The two masked flags are left out of the comparison; what remains has to match one
            // launch set exactly, the blast one or the plain one.
            EXPECT_EQ(launch.flags & ~(CProjectile::FLAG_CARRIES_PIECE | CProjectile::FLAG_TIMED),
                      c.blast != 0 ? CPropPool::kBlastLaunchFlags : CPropPool::kLaunchFlags)
                << c.radius << " " << c.damage;
        }
        // Still five in the later rounds, so pieces do not pile up from one round to the next.
        EXPECT_EQ(pool_->InUseCount(), 5);
        EXPECT_EQ(pool_->PieceAt(0)->basePriority, 0x2fffffffu);
        // The test sets up no blast manager, so the report about its absence is the sign that a
        // blast was tried.
        EXPECT_EQ(reports.Contains("no blast manager"), c.blast == 1);
    }
}

TEST_F(DamageTest, DestroyedParentHandsItsChildrenThreeWays) {
    CEnvInstance* grandparent = Instance(Object());
    CEnvInstance* parent = Damageable(1.0f);
    CEnvInstance* damageable = Damageable(50.0f);
    CEnvInstance* mover = Instance(Object());
    // This flag is all that sets the mover apart from the plain child, and it decides that it is
    // handed up and not switched off.
    mover->stateFlags |= INSTS_MOVABLE;
    CEnvInstance* plain = Instance(Object());
    CEnvInstance* plainChild = Instance(Object());
    grandparent->AddChild(parent);
    // All three are linked under the same parent, so handling one child, which unlinks it, must
    // not lose the way to the next.
    for (CEnvInstance* c : {damageable, mover, plain}) parent->AddChild(c);
    plain->AddChild(plainChild);

    ASSERT_EQ(parent->Damage(5.0f), 1);
    EXPECT_EQ(parent->parent, nullptr);
    EXPECT_EQ(parent->firstChild, nullptr);
    // The damageable child was destroyed outright (its health + 1).
    EXPECT_FLOAT_EQ(damageable->damage->health, -1.0f);
    EXPECT_NE(damageable->flags & INSTF_DISABLED, 0u);
    EXPECT_EQ(damageable->parent, nullptr);
    // The mover went up to the grandparent.
    EXPECT_EQ(mover->parent, grandparent);
    EXPECT_EQ(mover->flags & INSTF_DISABLED, 0u);
    // The rest is disabled and detached, with its own children.
    EXPECT_NE(plain->flags & INSTF_DISABLED, 0u);
    EXPECT_EQ(plain->parent, nullptr);
    EXPECT_NE(plainChild->flags & INSTF_DISABLED, 0u);
    EXPECT_EQ(plainChild->parent, nullptr);
    // One call for the parent and one for the damageable child. Children that are merely disabled
    // throw no pieces.
    EXPECT_EQ(pool_->CallCount(), 2);
}

TEST_F(EnvInstanceTest, VertexAnimationFramesWrapStopAndStayInRange) {
    // Builds an instance whose object reads a vertex animation of the given length from bytes in
    // memory. The writer and the section file are locals, so they serve only the Read in here.
    auto withFrames = [this](uint32_t frames) {
        ByteWriter w;
        evo::WriteVAnimObject(w, {}, frames);
        evo::SectionFile file(w.Buffer());
        CEnvObject* o = Object();
        o->objectType = OTYPE_VERTEXANIM;
        o->geometryKind = GEOM_VERTEXANIM;
        MEM_OWNER("EnvInstanceTest", "withFrames");
        o->vertexAnim = new CVAnimObject(nullptr);
        EXPECT_EQ(o->vertexAnim->Read(file.handle()), 1);
        return Instance(o);
    };
    CEnvInstance* one = withFrames(1);
    CEnvInstance* five = withFrames(5);
    // Five frames are numbered 0 to 4 and the last is 4. A single frame answers 1 and not 0, so
    // the frame to draw has to be limited separately.
    EXPECT_EQ(one->GetLastAnimFrame(), 1);
    EXPECT_EQ(five->GetLastAnimFrame(), 4);
    // A one-frame animation is still drawn at frame 0.
    one->SetAnimSpeed(10.0f);
    // The step takes the counter to 10 * 0.05 = 0.5, yet frame 0 is the only one there is to draw.
    one->StepAnim(0.05f);
    EXPECT_FLOAT_EQ(one->GetDrawnAnimFrame(), 0.0f);

    five->SetAnimFrame(4.0f);
    five->SetAnimSpeed(5.0f);
    // 4 + 5 * 0.1 = 4.5 passes the last frame, 4, and wraps by 4 to 0.5.
    five->StepAnim(0.1f);
    EXPECT_FLOAT_EQ(five->animFrame, 0.5f);

    five->flags |= INSTF_ANIMSTOPATEND;
    five->SetAnimFrame(3.5f);
    five->SetAnimSpeed(2.0f);
    // 3.5 + 2 = 5.5 is past the end. With the stop flag the frame is held at 4 and the speed is
    // set to 0, so later steps do not move it.
    five->StepAnim(1.0f);
    EXPECT_FLOAT_EQ(five->animFrame, 4.0f);
    EXPECT_FLOAT_EQ(five->animSpeed, 0.0f);

    five->flags &= ~INSTF_ANIMSTOPATEND;
    five->SetAnimFrame(1.0f);
    five->SetAnimSpeed(37.0f);
    // One step may pass the end many times over: 1 + 37 = 38, and 38 less nine lengths of 4 is 2.
    five->StepAnim(1.0f);
    EXPECT_GE(five->animFrame, 0.0f);
    EXPECT_LT(five->animFrame, 4.0f);
    EXPECT_FLOAT_EQ(five->animFrame, 2.0f);
    five->SetAnimSpeed(-37.0f);
    // Backwards the step reaches 2 - 37 = -35, far below the start. Only the range is checked
    // here, and 4 itself is allowed.
    five->StepAnim(1.0f);
    EXPECT_GE(five->animFrame, 0.0f);
    EXPECT_LE(five->animFrame, 4.0f);

    five->SetAnimRunning(0);
    const float held = five->animFrame;
    // The speed is still -37, so the frame holds because the animation is not running.
    five->StepAnim(1.0f);
    EXPECT_FLOAT_EQ(five->animFrame, held);
}

TEST_F(EnvInstanceTest, MoversJoinTheirZoneOrWaitBetweenZonesUntilTheyLeaveAPortal) {
    CEnvInstance* zoneRoot = Instance(Object(500.0f));
    zoneRoot->CreateZone();
    CEnvInstance* neighbour = Instance(Object(500.0f));
    neighbour->CreateZone();
    ASSERT_NE(SquarePortal(zoneRoot, neighbour), nullptr);

    CEnvInstance* inside = Instance(Object(10.0f), FVEC3{0, 0, 0});
    // Set before AddChild, because that call decides by this flag whether the child goes into a
    // mover list.
    inside->stateFlags |= INSTS_MOVABLE;
    zoneRoot->AddChild(inside);
    EXPECT_EQ(Movers(zoneRoot->zone), (std::vector<CEnvInstance*>{inside}));
    EXPECT_EQ(inside->stateFlags & INSTS_BETWEENZONES, 0u);

    CEnvInstance* inDoor = Instance(Object(10.0f), FVEC3{95, 0, 0});
    inDoor->stateFlags |= INSTS_MOVABLE;
    zoneRoot->AddChild(inDoor);
    // A mover touching the portal is listed with the world's root zone, while its parent stays the
    // zone's root. The parent is what later tells the pass where it belongs.
    EXPECT_EQ(Movers(root_->zone), (std::vector<CEnvInstance*>{inDoor}));
    EXPECT_NE(inDoor->stateFlags & INSTS_BETWEENZONES, 0u);

    // Still in the portal: stays between zones.
    root_->zone->RehomeMovingInstances();
    EXPECT_EQ(Movers(root_->zone), (std::vector<CEnvInstance*>{inDoor}));

    // The new place is clear of the portal, so the pass moves it to the end of its own zone's
    // list, behind the mover already there.
    inDoor->SetPosition(FVEC3{0, 0, 40}, 0);
    root_->zone->RehomeMovingInstances();
    EXPECT_TRUE(Movers(root_->zone).empty());
    EXPECT_EQ(inDoor->stateFlags & INSTS_BETWEENZONES, 0u);
    EXPECT_EQ(Movers(zoneRoot->zone), (std::vector<CEnvInstance*>{inside, inDoor}));
    EXPECT_EQ(inDoor->parent, zoneRoot);

    // Detaching removes it from the mover list again.
    inside->Detach();
    EXPECT_EQ(Movers(zoneRoot->zone), (std::vector<CEnvInstance*>{inDoor}));

    // A link makes a static child a mover and the removal of the link takes it out again.
    CEnvInstance* rider = Instance(Object(10.0f), FVEC3{0, 0, -30});
    zoneRoot->AddChild(rider);
    EXPECT_EQ(Movers(zoneRoot->zone).size(), 1u);
    // The rider is not flagged movable; the link by itself makes it a mover and undoing the link
    // makes it static again.
    rider->SetParentLink(TRANSFORMMODE_PARENTRELATIVE, 0);
    EXPECT_EQ(Movers(zoneRoot->zone), (std::vector<CEnvInstance*>{inDoor, rider}));
    rider->SetParentLink(TRANSFORMMODE_ABSOLUTE, 0);
    EXPECT_EQ(Movers(zoneRoot->zone), (std::vector<CEnvInstance*>{inDoor}));
    EXPECT_EQ(rider->nextMover, nullptr);

    // Movers hung on the world's root itself are added back to the very list being walked, each
    // behind the other: the pass still ends, and each stays listed once.
    std::vector<CEnvInstance*> drifters;
    for (float y : {500.0f, 600.0f}) {
        drifters.push_back(Instance(Object(10.0f), FVEC3{0, y, 0}));
        drifters.back()->stateFlags |= INSTS_MOVABLE;
        root_->AddChild(drifters.back());
    }
    EXPECT_EQ(Movers(root_->zone), drifters);
    // Each mover is taken out and added at the end: first, second becomes second, first and then
    // first, second again. The pass must stop at the mover that was last when it began, or it
    // would follow its own additions for ever.
    root_->zone->RehomeMovingInstances();
    EXPECT_EQ(Movers(root_->zone), drifters);
    EXPECT_EQ(drifters[0]->parent, root_.get());
}

// The re-homing pass as a plain detach and re-add of each listed mover, kept to check the pass
// against: it must leave every list, link and flag as this does.
void RehomeByDetachAndReAdd(CZone& zone) {
    // The last mover is noted before anything is re-added, since re-added movers can land behind
    // it in this same list.
    CEnvInstance* last = zone.movingList;
    while (last != nullptr && last->nextMover != nullptr) last = last->nextMover;
    CEnvInstance* instance = zone.movingList;
    while (instance != nullptr) {
        // Read before Detach, which clears the mover's link. Reaching the noted last mover ends
        // the loop even if others have been added behind it.
        CEnvInstance* next = instance == last ? nullptr : instance->nextMover;
        CEnvInstance* parent = instance->parent;
        // A mover without a parent, or carried by another mover, is left where it is.
        if (parent != nullptr && !parent->IsMover()) {
            CEnvInstance* root = parent->GetRoot();
            // A mover still inside one of the portals of its parent's zone stays between zones.
            if (root->zone == nullptr || root->zone->FindPortalContaining(instance) == nullptr) {
                instance->Detach();
                // Cleared after Detach, which so sees the flag as it stood, and before AddChild,
                // which decides afresh whether the mover is between zones.
                instance->stateFlags &= ~INSTS_BETWEENZONES;
                parent->AddChild(instance);
            }
        }
        instance = next;
    }
}

// Every link and flag the pass may change, for each instance and zone of a scene.
struct SceneLinks {
    struct Links {
        CEnvInstance *parent, *firstChild, *nextSibling, *nextMover;
        uint32_t stateFlags;
        // Compares member by member, so two pointers match only when they name the same instance.
        bool operator==(const Links&) const = default;
    };
    std::vector<Links> instances;
    // One entry for each instance that has a zone, in the order of the list given to Take. Put
    // needs the same list, with the same instances having zones, or the heads would go to the
    // wrong zones.
    std::vector<CEnvInstance*> zoneLists;
    bool operator==(const SceneLinks&) const = default;

    static SceneLinks Take(const std::vector<CEnvInstance*>& all) {
        SceneLinks out;
        for (const CEnvInstance* i : all) {
            out.instances.push_back({i->parent, i->firstChild, i->nextSibling, i->nextMover, i->stateFlags});
            if (i->zone != nullptr) out.zoneLists.push_back(i->zone->movingList);
        }
        return out;
    }
    // Writes the fields directly instead of linking through AddChild, so the exact order of
    // children and movers comes back and no rule of those calls can change it.
    void Put(const std::vector<CEnvInstance*>& all) const {
        size_t zone = 0;
        for (size_t n = 0; n < all.size(); ++n) {
            const Links& l = instances[n];
            all[n]->parent = l.parent;
            all[n]->firstChild = l.firstChild;
            all[n]->nextSibling = l.nextSibling;
            all[n]->nextMover = l.nextMover;
            all[n]->stateFlags = l.stateFlags;
            // The zone counter advances only for instances that have a zone, just as Take filled
            // the list.
            if (all[n]->zone != nullptr) all[n]->zone->movingList = zoneLists[zone++];
        }
    }
};

TEST_F(EnvInstanceTest, RehomingLeavesTheSameListsAsADetachAndReAddOfEachMover) {
    // Two building zones joined by a portal, the world's root, and many movers under all three:
    // some in the doorway, some kept between zones by their own flag, some carrying a moving or
    // a static child, among static children; the movers wander in and out of the doorway.
    DoorwayScene scene = Doorway(12345);
    auto roll = [&scene](uint32_t n) { return scene.Roll(n); };
    auto place = [&scene] { return scene.Place(); };
    CEnvInstance* const* parents = scene.parents;
    std::vector<CEnvInstance*> movers;
    for (int n = 0; n < 300; ++n) {
        CEnvInstance* parent = parents[roll(3)];
        // Static children are mixed in so that the child lists hold more than movers and their
        // order is tested too.
        if (roll(4) == 0) parent->AddChild(Instance(Object(5.0f), FVEC3{-50, 0, 0}));
        CEnvInstance* mover = Instance(Object(10.0f), place());
        mover->stateFlags |= INSTS_MOVABLE;
        // This bit is in flags, not in stateFlags: it keeps the mover between zones wherever it
        // stands.
        if (roll(3) == 0) mover->flags |= INSTF_BETWEENZONES;
        if (roll(6) == 0) {
            CEnvInstance* child = Instance(Object(2.0f), FVEC3{0, 0, 40});
            if (roll(2) == 0) child->stateFlags |= INSTS_MOVABLE;
            // The child is hung on before the mover is linked, so whole small trees are added
            // under the parents.
            mover->AddChild(child);
        }
        parent->AddChild(mover);
        movers.push_back(mover);
    }
    std::vector<CEnvInstance*> all{root_.get()};
    for (const auto& i : instances_) all.push_back(i.get());
    // Guards the test itself: with few movers in the root's list the pass would have little to do
    // and the comparison would prove little.
    ASSERT_GT(Movers(root_->zone).size(), 100u);

    for (int frame = 0; frame < 12; ++frame) {
        // Both passes must start from the same links. The plain one runs first, its result is
        // taken, the links are put back, and the real pass runs on the same state.
        const SceneLinks before = SceneLinks::Take(all);
        RehomeByDetachAndReAdd(*root_->zone);
        const SceneLinks expected = SceneLinks::Take(all);
        before.Put(all);
        root_->zone->RehomeMovingInstances();
        ASSERT_TRUE(SceneLinks::Take(all) == expected) << "frame " << frame;
        // Forty random moves between frames; the same mover may be picked more than once. The next
        // frame goes on from the real pass's result.
        for (int n = 0; n < 40; ++n) movers[roll(static_cast<uint32_t>(movers.size()))]->SetPosition(place(), 0);
    }
}

// The sweeps and rays walk a zone's movers taking queries only (switched on, or switched off but
// taking rays): after each way of switching a mover off or on, of letting it take rays, or of
// linking and unlinking one, that walk must hold every such mover in list order (one switched off
// since it was gathered may stay: the queries turn it away themselves).
TEST_F(EnvInstanceTest, TheQueryWalkHoldsEveryMoverTakingQueriesInListOrder) {
    CEnvInstance* zoneRoot = Instance(Object(500.0f));
    zoneRoot->CreateZone();
    CZone* zone = zoneRoot->zone;
    std::vector<CEnvInstance*> m;
    for (int n = 0; n < 4; ++n) {
        m.push_back(Instance(Object(10.0f), FVEC3{static_cast<float>(n * 20), 0, 0}));
        m.back()->stateFlags |= INSTS_MOVABLE;
        zoneRoot->AddChild(m.back());
    }
    CEnvInstance* child = Instance(Object(5.0f));
    child->stateFlags |= INSTS_MOVABLE;
    // Linked under a mover, so switching m[3] off or on reaches a second mover at once.
    m[3]->AddChild(child);
    // Not linked yet; a later step adds it while it is switched off.
    CEnvInstance* late = Instance(Object(10.0f), FVEC3{0, 0, 30});
    late->stateFlags |= INSTS_MOVABLE;

    const struct {
        // The steps run in order on one scene, and each starts from what the one before left.
        // Moving or removing a step changes what the later ones test.
        const char* step;
        std::function<void()> apply;
    } steps[] = {
        {"all on", [] {}},
        {"one switched off", [&] { m[1]->Disable(); }},
        {"switched on again", [&] { m[1]->Enable(); }},
        {"a parent and its child off", [&] { m[3]->Disable(); }},
        {"the parent on again takes its unowned child", [&] { m[3]->Enable(); }},
        {"gathered while off, then the state copied from one on", [&] {
             // The walk is forced to be gathered again while this mover is off, so it is missing
             // from it. The copied flags then switch it on without Enable, and the walk has to
             // notice that as well.
             m[2]->Disable();
             CZone::MoversChanged();
             zone->QueryMovers();
             m[2]->CopyStateFlags(*m[0]);
         }},
        {"one unlinked", [&] { m[1]->Detach(); }},
        {"one linked switched off, then on", [&] {
             // Linked while off and gathered without it, so only the Enable at the end can bring
             // it into the walk.
             late->Disable();
             zoneRoot->AddChild(late);
             zone->QueryMovers();
             late->Enable();
         }},
        {"switched off after the gather", [&] {
             // Here the walk may keep the mover that was just switched off; the helper filters it
             // out before comparing.
             zone->QueryMovers();
             m[2]->Disable();
         }},
        {"gathered while off, then let take rays", [&] {
             // The mover stays switched off throughout. Letting it take rays is enough to bring it
             // back into the walk.
             m[0]->Disable();
             zone->QueryMovers();
             m[0]->SetRayWhenDisabled(true);
         }},
        {"taking rays no longer", [&] { m[0]->SetRayWhenDisabled(false); }},
        {"linked off but taking rays", [&] {
             // The ray flag is set while the mover is in no list, so linking itself has to take
             // account of it.
             late->Detach();
             zone->QueryMovers();
             late->Disable();
             late->SetRayWhenDisabled(true);
             zoneRoot->AddChild(late);
         }},
        {"a state copied that lets it take rays", [&] {
             // The copied state is that of a mover switched off but taking rays, so the target
             // must join the walk although it is not switched on.
             m[2]->Disable();
             m[3]->Disable();
             m[3]->SetRayWhenDisabled(true);
             zone->QueryMovers();
             m[2]->CopyStateFlags(*m[3]);
         }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.apply();
        const auto [walked, expected] = WalkedAndExpected(zone);
        // An expectation and not an assert, so the later steps still run after a failure.
        EXPECT_EQ(walked, expected);
    }
}

// Linking, unlinking and re-homing keep each zone's walk up to date in place: over a long random
// run of them, mixed with switching movers off and on and letting them take rays, every zone's
// walk (gathered once at the start) must hold its movers taking queries in list order after each
// step.
TEST_F(EnvInstanceTest, TheQueryWalkStaysInStepWithTheListsThroughLinksAndReHoming) {
    // The seed is fixed, so the run is the same each time and the step named in a failure can be
    // reached again.
    DoorwayScene scene = Doorway(777);
    auto roll = [&scene](uint32_t n) { return scene.Roll(n); };
    auto place = [&scene] { return scene.Place(); };
    CEnvInstance* const* parents = scene.parents;
    CZone* const* zones = scene.zones;
    std::vector<CEnvInstance*> movers;
    for (int n = 0; n < 60; ++n) {
        CEnvInstance* mover = Instance(Object(10.0f), place());
        mover->stateFlags |= INSTS_MOVABLE;
        if (roll(4) == 0) mover->flags |= INSTF_BETWEENZONES;
        if (roll(5) == 0) {
            CEnvInstance* child = Instance(Object(2.0f), FVEC3{0, 0, 40});
            child->stateFlags |= INSTS_MOVABLE;
            mover->AddChild(child);
        }
        parents[roll(3)]->AddChild(mover);
        movers.push_back(mover);
    }
    // Gathered once here, so the linking, unlinking and re-homing below work on a walk that
    // already exists and have to change it in place.
    for (CZone* zone : scene.zones) zone->QueryMovers();
    for (int step = 0; step < 2000; ++step) {
        CEnvInstance* mover = movers[roll(static_cast<uint32_t>(movers.size()))];
        // Switching on gathers every zone again, so it is rarer than the in-place steps.
        switch (roll(10)) {
        // Cases that share a body are twice as likely. Detach may also strike a mover that has no
        // parent at the time.
        case 0:
        case 1:
            mover->Detach();
            break;
        case 2:
        case 3:
            // Only a mover without a parent is linked, so none is added under a second parent
            // while still in the first.
            if (mover->parent == nullptr) parents[roll(3)]->AddChild(mover);
            break;
        case 4:
            mover->Disable();
            break;
        case 5:
            if (roll(2) == 0) mover->Enable();
            else mover->SetRayWhenDisabled(roll(2) == 0);
            break;
        case 6:
        case 7:
            // The move alone does not bring a mover home; its list changes when a later step runs
            // the re-homing pass.
            mover->SetPosition(place(), 0);
            break;
        default:
            // All three zones are passed over, so zones whose movers need no change are exercised
            // as well.
            for (CZone* zone : scene.zones) zone->RehomeMovingInstances();
            break;
        }
        for (size_t z = 0; z < std::size(scene.zones); ++z) {
            const auto [walked, expected] = WalkedAndExpected(zones[z]);
            // An assert, since every later step builds on this state and would only repeat the
            // first difference.
            ASSERT_EQ(walked, expected) << "step " << step << ", zone " << z;
        }
    }
}

TEST_F(EnvInstanceTest, ZoneBoxCentreAndHalfWidth) {
    CZone zone;
    zone.boxMinimum = FVEC3{-100, 0, 20};
    zone.boxMaximum = FVEC3{300, 50, 40};
    FVEC3 centre;
    // The middle of each side: (-100 + 300) / 2 = 100, (0 + 50) / 2 = 25 and (20 + 40) / 2 = 30.
    zone.GetCentre(centre);
    EXPECT_FLOAT_EQ(centre.x, 100.0f);
    EXPECT_FLOAT_EQ(centre.y, 25.0f);
    EXPECT_FLOAT_EQ(centre.z, 30.0f);
    // Half of the x side, (300 + 100) / 2 = 200; the halves of the other two sides are 25 and 10.
    EXPECT_FLOAT_EQ(zone.GetHalfWidth(), 200.0f);
}

TEST_F(EnvInstanceTest, ConnectorLinkUnderAPlainParentReportsAndKeepsItsOwnMatrix) {
    CEnvInstance* parent = Instance(Object(), FVEC3{100, 0, 0});
    CEnvInstance* child = Instance(Object(), FVEC3{1, 2, 3});
    parent->AddChild(child);
    filetest::ReportCatcher reports;
    child->SetParentLink(TRANSFORMMODE_CONNECTORRELATIVE, 0);
    EXPECT_TRUE(reports.Contains(
        "ERROR : GetParentTransform, TRANSFORMMODE_CONNECTORRELATIVE used when parent is not hierarchical"));
    // The parent stands at x 100. A child that took its transform would be at 101, so 1 shows that
    // its own position is used alone.
    EXPECT_FLOAT_EQ(child->worldMatrix._41, 1.0f);
    EXPECT_FLOAT_EQ(child->worldMatrix._43, 3.0f);
}

TEST_F(EnvInstanceTest, PortalsTakeIdsPairsTwinsAndExpandOutward) {
    CEnvInstance* a = Instance(Object(500.0f));
    a->CreateZone();
    CEnvInstance* b = Instance(Object(500.0f));
    b->CreateZone();
    CPortal* there = SquarePortal(a, b);
    ASSERT_NE(there, nullptr);
    // No environment, so no other portal: the first negative id becomes 1.
    EXPECT_EQ(there->id, 1);
    a->nameHash = 0x1F;
    // The name was made when the portal was added and does not follow the owner's hash set
    // afterwards.
    EXPECT_STREQ(there->name, "#0x0:0");

    // The four slots hold two pairs, first ids in 0 and 1 and second ids in 2 and 3. Adding the
    // same pair again answers 1 and takes no slot, so slot 1 is still 255. The pair (3, 4) goes to
    // slots 1 and 3, and a third pair answers 0.
    EXPECT_EQ(there->AddIdPair(1, 2), 1);
    EXPECT_EQ(there->AddIdPair(1, 2), 1);
    EXPECT_EQ(there->lightPairs[1], 255);
    EXPECT_EQ(there->AddIdPair(3, 4), 1);
    EXPECT_EQ(there->AddIdPair(5, 6), 0);
    EXPECT_EQ(there->lightPairs[0], 1);
    EXPECT_EQ(there->lightPairs[1], 3);
    EXPECT_EQ(there->lightPairs[2], 2);
    EXPECT_EQ(there->lightPairs[3], 4);

    // The way back: the same points in reverse order, each within 0.1 squared.
    const FVEC3 back[4] = {{100, -50, 50.2f}, {100, 50, 50}, {100, 50, -50}, {100, -50.2f, -50}};
    FPLANE plane;
    plane.Set(FVEC3{-1, 0, 0}, 100.0f);
    // Plane and target fit, but the points run in the same order as in the first portal, so it is
    // no twin.
    CPortal* wrongOrder = b->AddPortal(a, plane, 4, there->polygon.points, nullptr, 0, 7, 0);
    ASSERT_NE(wrongOrder, nullptr);
    EXPECT_EQ(there->FindTwin(), nullptr);
    // Two points are 0.2 off, 0.04 squared, which is inside the limit of 0.1. The last argument
    // asks for the expansion checked below.
    CPortal* twin = b->AddPortal(a, plane, 4, back, nullptr, 0, 8, 1);
    EXPECT_EQ(there->FindTwin(), twin);
    // One point is 0.4 off, and 0.16 squared distance is past the limit.
    const FVEC3 far[4] = {{100, -50, 50.4f}, {100, 50, 50}, {100, 50, -50}, {100, -50, -50}};
    CPortal* tooFar = b->AddPortal(a, plane, 4, far, nullptr, 0, 9, 0);
    (void)tooFar;
    EXPECT_EQ(there->FindTwin(), twin);

    // Expansion: each point 100 units further from the centre along the centre-to-point line.
    const FVEC3 p = twin->expanded.points[1];
    const float d = std::sqrt(50.0f * 50.0f * 2.0f);
    // The corner is about 70.71 from the centre, so 100 units outward add 70.71 to y and to z,
    // giving about 120.71. The tolerance covers the centre's small shift from the two points that
    // are 0.2 off.
    EXPECT_NEAR(p.y, 50.0f + 100.0f * 50.0f / d, 0.1f);
    EXPECT_NEAR(p.z, 50.0f + 100.0f * 50.0f / d, 0.1f);
    EXPECT_NEAR(Vec3Length(Vec3Sub(p, twin->polygon.points[1])), 100.0f, 1e-3f);
    // The expansion goes into a polygon of its own; the portal's real outline stays as given.
    EXPECT_FLOAT_EQ(twin->polygon.points[1].y, 50.0f);

    // A camera exactly on the plane counts as behind; one unit towards the normal does not.
    EXPECT_EQ(there->CameraBehind(FVEC3{100, 0, 0}), 1);
    EXPECT_EQ(there->CameraBehind(FVEC3{101, 0, 0}), 0);
    // The radius reaches 10 units: 5 from the plane is inside, 15 is not. The last point lies in
    // the plane but 25 beyond the upper edge at z 50, so it is outside too.
    EXPECT_EQ(there->ContainsPoint(FVEC3{105, 0, 0}, 10.0f), 1);
    EXPECT_EQ(there->ContainsPoint(FVEC3{115, 0, 0}, 10.0f), 0);
    EXPECT_EQ(there->ContainsPoint(FVEC3{100, 0, 75}, 10.0f), 0);

    filetest::ReportCatcher reports;
    // One point over the limit of 32: the portal is refused with a null result and a report.
    std::vector<FVEC3> many(33, FVEC3{100, 0, 0});
    EXPECT_EQ(a->AddPortal(b, plane, 33, many.data(), nullptr, 0, -1, 0), nullptr);
    EXPECT_TRUE(reports.Contains("at most 32"));
}

}  // namespace
