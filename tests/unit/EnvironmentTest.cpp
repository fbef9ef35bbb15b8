// The environment database: pool sizes read from and written to ".FAS" files, object loading by
// type and landscapes, instance naming and groups, the world box, the animated array with the
// order of its virtual calls, the zone list, the keep path and the viewports.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "WorldTestSupport.h"

#include "Core/Hash.h"
#include "render/RenderCamera.h"
#include "render/VBufferObject.h"
#include "render/VertexBuffer.h"
#include "shell/GameLinks.h"
#include "shell/Kelm.h"
#include "tests/support/WorldFuzzReaders.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Zone.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the virtual operations the animated array reaches.
class ArrayRecordingInstance : public CEnvInstance {
public:
    // The log is borrowed, not owned, so the vector has to outlive this instance.
    explicit ArrayRecordingInstance(std::vector<std::string>* log) : log_(log) {}
    // The three setters record first and then run the base code, so the instance really moves and
    // a virtual call made from inside the base would show up as an extra log entry.
    int SetPosition(const FVEC3& p, int propagate) override {
        log_->push_back("SetPosition");
        return CEnvInstance::SetPosition(p, propagate);
    }
    int SetRotationTurned(const FVEC3& a) override {
        log_->push_back("SetRotationTurned");
        return CEnvInstance::SetRotationTurned(a);
    }
    void RebuildMatrix() override {
        log_->push_back("RebuildMatrix");
        CEnvInstance::RebuildMatrix();
    }
    // Unlike the setters above, these two only record and do not call the base, so the instance
    // needs no skeleton data. EvaluateSkeleton also logs its argument, which lets a test tell a
    // forced call from an unforced one.
    void Invalidate() override { log_->push_back("Invalidate"); }
    void EvaluateSkeleton(int force) override { log_->push_back("EvaluateSkeleton " + std::to_string(force)); }

private:
    std::vector<std::string>* log_;
};

// Gives each test a fresh environment for the level "Demo", published through the global pointer
// as well as through env_. A test that replaces env_ has to set g_pEnvironment again, since the
// global is a plain copy of the pointer.
class EnvironmentTest : public worldtest::WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        MEM_OWNER("EnvironmentTest", "SetUp");
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        g_pEnvironment = env_.get();
        // With no level folder set, this name makes the pool size file "Demo.FAS", the name under
        // which the tests below write it.
        env_->SetLevelName("Demo");
    }
    void TearDown() override {
        // The environment is destroyed while the global still points at it, and before the base
        // fixture is torn down. Clearing the global first would let the destructor run with a null
        // g_pEnvironment.
        env_.reset();
        g_pEnvironment = nullptr;
        WorldFileTest::TearDown();
    }

    // Models are stored with the extension ".evo", while the tests ask for them as ".pi2":
    // "Crate.evo" on disk answers a request for "Crate.pi2".
    void WriteModel(const std::string& name, const evo::Model& model) {
        worldtest::WriteFile(name + ".evo", evo::WriteModel(model));
    }
    static evo::Model OneBox(const std::string& name, int32_t type = OTYPE_ENV) {
        evo::Model m;
        m.nodes.push_back(worldtest::BoxNode(name, type));
        return m;
    }
    // Writes the characters exactly as given, without a terminating zero, so a reader has to stop
    // at the end of the file.
    void WriteText(const std::string& name, const std::string& text) {
        worldtest::WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    std::unique_ptr<CEnvironment> env_;
};

TEST_F(EnvironmentTest, PoolSizesFollowTheFileInPoolOrder) {
    // No "Demo.FAS" exists yet. The total becomes -1, which tells a missing value from a real one,
    // and the pools get their default sizes.
    env_->ReadAllocatorSizes(0);
    EXPECT_EQ(env_->GetLoadingBarTotal(), -1);
    EXPECT_EQ(g_EnvInstancePool.Capacity(), 2000);
    EXPECT_EQ(g_MatrixPool.Capacity(), 5000);

    // Only the loading bar line is present, so the total is read while every pool checked here
    // still falls back to its default.
    WriteText("Demo.FAS", "\"Loading Bar\" 120\n");
    env_->ReadAllocatorSizes(0);
    EXPECT_EQ(env_->GetLoadingBarTotal(), 120);
    EXPECT_EQ(g_EnvInstancePool.Capacity(), 2000);
    EXPECT_EQ(g_EnvObjectPool.Capacity(), 2000);
    EXPECT_EQ(g_VertexBufferPool.Capacity(), 2000);
    EXPECT_EQ(g_VBufferObjectPool.Capacity(), 2000);
    EXPECT_EQ(g_MatrixPool.Capacity(), 5000);
    EXPECT_EQ(g_InstanceMatrixPool.Capacity(), 5000);
    EXPECT_EQ(g_EnvInstancePool.Alignment(), 16u);
    EXPECT_EQ(g_EnvObjectPool.HeapTag(), 17u);
    EXPECT_EQ(g_VBufferObjectPool.HeapTag(), 11u);
    EXPECT_EQ(g_InstanceMatrixPool.HeapTag(), 60u);

    // The first pool does not take "EnvObjects"; 500 is then the second pool's name, and the
    // third pool reads the following line.
    WriteText("Demo.FAS", "\"Loading Bar\" 7\n\"EnvObjects\" 500\n\"UNKNOWN_RELEASE\" 33\n");
    env_->ReadAllocatorSizes(0);
    EXPECT_EQ(g_EnvInstancePool.Capacity(), 2000);
    // This is the third pool in file order, and "UNKNOWN_RELEASE" is accepted in place of a pool's
    // own name. The first pool stops at the name "EnvObjects", the second takes 500 as a name, and
    // so 33 lands here. Nothing is left for the vertex buffers, which keep 2000.
    EXPECT_EQ(g_EnvObjectPool.Capacity(), 33);
    EXPECT_EQ(g_VertexBufferPool.Capacity(), 2000);

    // Size 0: no block, every element from the heap.
    WriteText("Demo.FAS", "\"Loading Bar\" 7\n\"UNKNOWN_RELEASE\" 0\n\"AnimInstances\" 4\n\"EnvObjects\" 3\n");
    // "UNKNOWN_RELEASE" stands in the first position this time, so its 0 goes to the instance
    // pool. The second line serves the pool in between, and "EnvObjects" now meets its own pool
    // and sets 3.
    env_->ReadAllocatorSizes(0);
    EXPECT_EQ(g_EnvInstancePool.Capacity(), 0);
    EXPECT_EQ(g_EnvObjectPool.Capacity(), 3);
    CEnvInstance* loose = env_->CreateInstance("loose", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    EXPECT_NE(loose, nullptr);
    // With a capacity of 0 the instance is still created, and it is counted as overflow instead of
    // as a used slot.
    EXPECT_EQ(g_EnvInstancePool.Overflow(), 1);

    // A name longer than 29 characters never matches; the pool keeps its default.
    WriteText("Demo.FAS", "\"Loading Bar\" 1\n\"EnvInstancesEnvInstancesEnvInst\" 12\n");
    // The instance "loose" is still listed, so the environment is emptied before the pools are
    // sized again. The capacity then goes from 0 back to 2000: a failed match restores the default
    // and does not keep the previous size.
    env_->ResetOnShutDown();
    env_->ReadAllocatorSizes(0);
    EXPECT_EQ(g_EnvInstancePool.Capacity(), 2000);

    // A restart empties only the instance pools.
    g_EnvObjectPool.New();
    env_->CreateInstance("kept", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    env_->ResetOnShutDown();
    // The argument 1 selects the restart path. The element taken directly with New() above belongs
    // to no instance, so the object pool's count of 1 shows that the restart left that pool alone.
    env_->ReadAllocatorSizes(1);
    EXPECT_EQ(g_EnvInstancePool.Used(), 0);
    EXPECT_EQ(g_EnvObjectPool.Used(), 1);
}

// Feeds every prefix of a full file to the reader, from the empty text to the whole of it. The
// vertex buffer line asks for 99999999 elements, so an oversized count is part of the input too.
TEST_F(EnvironmentTest, PoolSizesFilesCutAnywhereLeaveEveryPoolUsable) {
    const std::string text =
        "\"Loading Bar\" 120\n\"EnvInstances\" 30\n\"UNKNOWN_RELEASE\" 2\n\"EnvObjects\" 9\n"
        "\"VertexBuffer\" 99999999\n\"VBufferObject\" 7\n\"Matrices\" 12\n\"InstanceMatrices\" 3\n";
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        const int total = FuzzFasReader(reinterpret_cast<const uint8_t*>(text.data()), cut);
        // A cut inside the number leaves a shorter but valid number. The text before the digits is
        // 14 characters long, so cuts up to 14 give -1, 15 gives 1, 16 gives 12, and 17 or more
        // give 120.
        EXPECT_TRUE(total == -1 || total == 1 || total == 12 || total == 120) << cut << " " << total;
    }
    EXPECT_EQ(FuzzFasReader(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 120);
    // Whatever the reader does with the globals while it runs, both must point at the fixture's
    // environment again afterwards, because TearDown and later calls depend on them.
    EXPECT_EQ(g_pEnvironment, env_.get());
    EXPECT_EQ(g_pRootInstance, env_->GetRootInstance());
}

// Round trip: load and place some content, write the pool sizes, then read them into a new
// environment and expect capacities equal to the earlier use, with no margin added.
TEST_F(EnvironmentTest, WrittenPoolSizesReadBackToWhatTheLevelUsed) {
    WriteText("Demo.FAS", "\"Loading Bar\" 3\n");
    env_->ReadAllocatorSizes(0);
    evo::Model rig;
    rig.nodes.push_back(worldtest::BoxNode("Rig", OTYPE_ENV));
    rig.nodes.push_back(worldtest::BoxNode("Arm", OTYPE_ENV, "Rig"));
    rig.nodes[0].transform = true;
    rig.nodes[0].keys.resize(2);
    rig.nodes[1].nodeIndex = 1;
    WriteModel("Rig", rig);
    WriteModel("Crate", OneBox("Crate"));
    ASSERT_NE(env_->FindOrLoadModel(-1, "Rig.pi2"), nullptr);
    ASSERT_NE(env_->FindOrLoadModel(-1, "Crate.pi2"), nullptr);
    // The five instances share one Crate object, so they raise the instance count only. The
    // objects stay at 3: Rig and Arm from the first model, Crate from the second.
    for (int i = 0; i < 5; ++i) env_->CreateInstance(nullptr, env_->FindEnvObject("Crate"), nullptr, FVEC3{}, FVEC3{}, 0, 0);
    // Used() alone would miss elements that did not fit in the pool's block. Adding Overflow()
    // gives the full number in use, which is the size the written file has to carry.
    const int instances = g_EnvInstancePool.Used() + g_EnvInstancePool.Overflow();
    const int objects = g_EnvObjectPool.Used() + g_EnvObjectPool.Overflow();
    const int buffers = g_VertexBufferPool.Used() + g_VertexBufferPool.Overflow();
    const int meshes = g_VBufferObjectPool.Used() + g_VBufferObjectPool.Overflow();
    const int matrices = g_MatrixPool.Used() + g_MatrixPool.Overflow();
    EXPECT_EQ(instances, 5);
    EXPECT_EQ(objects, 3);
    EXPECT_EQ(meshes, 3);
    EXPECT_EQ(buffers, 3);
    EXPECT_EQ(matrices, 2);
    env_->WriteAllocatorSizes(42);

    auto text = Load("Demo.FAS");
    ASSERT_TRUE(text.has_value());
    // Searching backwards from position 0 can only match at the very start, so the result is 0
    // when the file begins with this line and npos otherwise.
    EXPECT_EQ(text->rfind("\"Loading Bar\" 42\n", 0), 0u);
    // The new file took the old one's place whole: no scratch file of the write is left behind.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

    // The assignment below builds the new environment before it destroys the old one, so both
    // exist for a moment. Emptying the old one first means that its instances are gone by then.
    env_->ResetOnShutDown();
    MEM_OWNER("EnvironmentTest", "WrittenPoolSizes");
    env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    g_pEnvironment = env_.get();
    env_->SetLevelName("Demo");
    env_->ReadAllocatorSizes(0);
    EXPECT_EQ(env_->GetLoadingBarTotal(), 42);
    EXPECT_EQ(g_EnvInstancePool.Capacity(), instances);
    EXPECT_EQ(g_EnvObjectPool.Capacity(), objects);
    EXPECT_EQ(g_VertexBufferPool.Capacity(), buffers);
    EXPECT_EQ(g_VBufferObjectPool.Capacity(), meshes);
    EXPECT_EQ(g_MatrixPool.Capacity(), matrices);
    // No instance matrices were in use, and the file records that as 0. The pool therefore gets no
    // slots here, where a file without the line would give the default of 5000.
    EXPECT_EQ(g_InstanceMatrixPool.Capacity(), 0);
}

TEST_F(EnvironmentTest, ObjectsLoadByTypeAndLandscapesArePlacedAsGroups) {
    WriteModel("Crate", OneBox("Crate"));
    evo::Model land;
    for (const char* n : {"Yard", "YardB"}) land.nodes.push_back(worldtest::BoxNode(n, OTYPE_LANDSCAPE));
    WriteModel("Yard", land);

    CEnvObject* crate = env_->LoadObjectByType(OTYPE_ENV, "Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(env_->LoadObjectByType(-1, "Crate"), crate);  // searched first
    EXPECT_EQ(env_->LoadObjectByType(OTYPE_VERTEXANIM, "Missing"), nullptr);
    // An unsupported type is refused even though a Crate is already loaded, so the type is not
    // ignored in favour of a match by name.
    EXPECT_EQ(env_->LoadObjectByType(7, "Crate"), nullptr);

    // Type 5 loads the landscape without placing it.
    CEnvObject* yard = env_->LoadObjectByType(OTYPE_LANDSCAPE, "Yard");
    ASSERT_NE(yard, nullptr);
    EXPECT_EQ(yard->objectType, OTYPE_LANDSCAPE);
    EXPECT_EQ(env_->GetFirstInstance(), nullptr);
    // Crate has one node and Yard has two, yet the count is 2: it goes by loaded model, not by
    // node, and the failed requests above add nothing.
    EXPECT_EQ(env_->GetLoadedObjectCount(), 2);

    // Asked to, LoadLandscape places the tile at the origin as a group of kind-11 instances.
    CEnvInstance* first = nullptr;
    // The third argument asks for placement and the last one receives the head of the group. Of
    // the two landscape nodes, one becomes this head and the other its only child.
    ASSERT_EQ(env_->LoadLandscape(OTYPE_LANDSCAPE, "Yard.pi2", 1, &first), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, 11);
    ASSERT_NE(first->firstChild, nullptr);
    EXPECT_EQ(first->firstChild->parent, first);
    EXPECT_EQ(first->firstChild->kind, 11);
    EXPECT_EQ(first->firstChild->nextSibling, nullptr);
    // A landscape that is not of type 5 is refused.
    EXPECT_EQ(env_->LoadLandscape(OTYPE_LANDSCAPE, "Crate.pi2", 0, nullptr), 0);
}

TEST_F(EnvironmentTest, InstancesAreNamedFromTheCounterAndGroupsNamedWithADash) {
    WriteModel("Crate", OneBox("Crate"));
    CEnvObject* crate = env_->FindOrLoadEnvObject(OTYPE_ENV, "Crate.pi2", 1, nullptr);
    ASSERT_NE(crate, nullptr);
    env_->SetNameCounter(3);
    CEnvInstance* a = env_->CreateInstance(nullptr, crate, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    // The expected name is built from GetName() because an object may answer with its hash as
    // text, as the object with hash 0x12 does further down. The counter is appended as it stood
    // before the call and then moves on to 4.
    const std::string expected = std::string(crate->GetName().c_str()) + "3";
    EXPECT_EQ(a->nameHash, CalcHashNoCase(expected.c_str()));
    EXPECT_EQ(env_->GetNameCounter(), 4);

    EXPECT_EQ(env_->FindInstance(expected.c_str()), a);

    // The loop compares with each instance's "#0x%X" text: an object named "#0x12" and an
    // instance whose hash is 0x124 collide at counter 4, so 5 is taken.
    MEM_OWNER("EnvironmentTest", "Naming");
    CEnvObject* small = new CEnvObject;
    small->Init(nullptr);
    small->nameHash = 0x12;
    CEnvInstance* holder = env_->CreateInstance("holder", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    // Set after creation so that the text form of this hash, "#0x124", equals the name that the
    // object "#0x12" would produce with counter 4.
    holder->nameHash = 0x124;
    env_->SetNameCounter(4);
    CEnvInstance* c = env_->CreateInstance(nullptr, small, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    EXPECT_EQ(c->nameHash, CalcHashNoCase("#0x125"));
    EXPECT_EQ(env_->GetNameCounter(), 6);
    delete small;
    // The instance stays in the environment's list after its object is deleted. Clearing the link
    // keeps later walks over the list, and the teardown, from following a dangling pointer.
    c->object = nullptr;

    CEnvInstance* group = env_->CreateObjectGroup("Crate", nullptr, FVEC3{5, 0, 0}, FVEC3{});
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->kind, 11);
    // The counter is shared with the instance names: 5 was used up by the collision above, so the
    // group takes 6 and leaves 7.
    EXPECT_EQ(group->nameHash, CalcHashNoCase("Crate-6"));
    EXPECT_EQ(env_->GetNameCounter(), 7);
    EXPECT_EQ(env_->CreateObjectGroup("Nothing", nullptr, FVEC3{}, FVEC3{}), nullptr);
}

TEST_F(EnvironmentTest, WorldBoxSkipsNotSolidInstancesAndMovers) {
    // With nothing placed there is nothing to measure, and the box falls back to a fixed extent of
    // 10000 in each direction.
    env_->ComputeWorldBox();
    EXPECT_FLOAT_EQ(env_->GetWorldMin().x, -10000.0f);
    EXPECT_FLOAT_EQ(env_->GetWorldMax().y, 10000.0f);

    WriteModel("Crate", OneBox("Crate"));
    CEnvObject* crate = env_->FindOrLoadModel(-1, "Crate.pi2");
    env_->CreateInstance("a", crate, nullptr, FVEC3{0, 0, 0}, FVEC3{}, 0, 0);
    // Only "a" may count. Each of the other three lies far out on an axis of its own, so including
    // one would break exactly one bound: "b" the maximum x, "c" the maximum z and "d" the minimum
    // y.
    env_->CreateInstance("b", crate, nullptr, FVEC3{5000, 0, 0}, FVEC3{}, 0, INSTF_NOTSOLID);
    CEnvInstance* mover = env_->CreateInstance("c", crate, nullptr, FVEC3{0, 0, 9000}, FVEC3{}, 0, 0);
    mover->stateFlags |= INSTS_MOVABLE;
    env_->CreateInstance("d", crate, nullptr, FVEC3{0, -4000, 0}, FVEC3{}, 3, 0);  // a game kind
    env_->ComputeWorldBox();
    EXPECT_FLOAT_EQ(env_->GetWorldMin().x, -110.0f);
    EXPECT_FLOAT_EQ(env_->GetWorldMax().x, 110.0f);
    EXPECT_FLOAT_EQ(env_->GetWorldMax().z, 110.0f);
    EXPECT_FLOAT_EQ(env_->GetWorldMin().y, -110.0f);
}

TEST_F(EnvironmentTest, SearchByHashKeepPathAndLists) {
    evo::Model m;
    m.nodes.push_back(worldtest::BoxNode("Gate"));
    m.nodes.push_back(worldtest::BoxNode("Hinge", 0, "Gate"));
    WriteModel("Gate", m);
    CEnvObject* gate = env_->FindOrLoadModel(-1, "Gate.pi2");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(env_->FindEnvObjectByHash(CalcHashNoCase("hinge")), gate->nextNode);
    // The flag sits on the root object but hides the nodes below it. The root itself can still be
    // found, as the search by name shows, which also ignores the folder, the extension and the
    // case.
    gate->objectFlags |= OBJF_NOSUBSEARCH;
    EXPECT_EQ(env_->FindEnvObjectByHash(CalcHashNoCase("hinge")), nullptr);
    EXPECT_EQ(env_->FindEnvObject("Data\\Models\\GATE.evo"), gate);

    env_->CreateInstance("one", gate, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    // The selector decides which list receives new instances, so it is put back to 0 straight
    // after "two" is created.
    env_->SetListSelector(1);
    env_->CreateInstance("two", gate, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    env_->SetListSelector(0);
    ASSERT_NE(env_->GetSecondInstanceList(), nullptr);
    env_->ResetOnShutDown();
    EXPECT_EQ(env_->GetFirstInstance(), nullptr);
    EXPECT_EQ(env_->GetSecondInstanceList(), nullptr);
    EXPECT_EQ(g_pRootInstance, nullptr);
    // The shutdown above cleared both lists and the root instance. Loading builds a new root and
    // makes its zone the root zone, so pointers to the old root must not be kept.
    CEnvInstance* root = env_->ResetOnLoading(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(g_pRootInstance, root);
    EXPECT_EQ(g_pRootZone, root->zone);
    EXPECT_EQ(env_->GetRenderFlags(), 163u);
    // Loaded models survive the shutdown and the reload: the search returns the same pointer, not
    // a newly loaded copy.
    EXPECT_EQ(env_->FindEnvObject("Gate"), gate);
}

TEST_F(EnvironmentTest, AnimatedArrayAndZoneListKeepListOrder) {
    std::vector<std::string> log;
    MEM_OWNER("EnvironmentTest", "AnimatedArray");
    auto* rig = new ArrayRecordingInstance(&log);
    rig->Init(nullptr, 0);
    MEM_OWNER("EnvironmentTest", "AnimatedArray");
    CEnvObject* rigObject = new CEnvObject;
    rigObject->Init(nullptr);
    rigObject->objectType = OTYPE_TRANSFORMANIM;
    rig->object = rigObject;
    rig->linkMode = TRANSFORMMODE_PARENTRELATIVE;
    rig->stateFlags |= INSTS_ANIMATED;  // freed through the animation link, not the pool
    // The recording subclass has to be made by hand and added here, because CreateInstance makes
    // its own instances. Being the first one added, it ends up last in the list.
    env_->AddInstance(rig);

    MEM_OWNER("EnvironmentTest", "AnimatedArray");
    CEnvObject* flagObject = new CEnvObject;
    flagObject->Init(nullptr);
    flagObject->objectType = OTYPE_VERTEXANIM;
    CEnvInstance* flag = env_->CreateInstance("flag", flagObject, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    CEnvInstance* owned = env_->CreateInstance("owned", flagObject, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    // A made-up address that is never a real object. It may be compared with null but not
    // followed, so the instance must be skipped on the strength of having an owner at all.
    owned->owner = reinterpret_cast<CHLO*>(0x10);
    CEnvInstance* plain = env_->CreateInstance("plain", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, 0);

    env_->CreateAnimationArray();
    // The list runs plain, owned, flag, rig. Plain has no object and owned has an owner, so the
    // array holds flag at 0 and rig at 1.
    ASSERT_EQ(env_->GetAnimatedCount(), 2);
    EXPECT_EQ(env_->GetAnimated(0), flag);
    EXPECT_EQ(env_->GetAnimated(1), rig);

    log.clear();
    env_->PrepareAnimatedInstances();
    // Only the rig writes to the log, although flag is in the array too. Its old state has to be
    // invalidated before the skeleton is evaluated, and the evaluation is not forced.
    EXPECT_EQ(log, (std::vector<std::string>{"Invalidate", "EvaluateSkeleton 0"}));
    log.clear();
    rig->stateFlags |= INSTS_POSITIONSET;
    env_->UpdateAnimatedInstances();
    // The matrix is rebuilt once, after position and rotation are both in place. A rebuild between
    // the two would appear here as an additional entry.
    EXPECT_EQ(log, (std::vector<std::string>{"SetPosition", "SetRotationTurned", "RebuildMatrix"}));

    env_->BuildZoneList();
    // Newest first: plain, owned (owned: not a zone), flag, rig (its object kind is 0).
    ASSERT_EQ(env_->GetZoneCount(), 3);
    EXPECT_EQ(env_->GetZone(0), plain);
    EXPECT_EQ(env_->GetZone(1), flag);
    EXPECT_EQ(env_->GetZone(2), rig);

    // The rig is not the pool's: take it out before the environment frees the list.
    env_->ResetOnShutDown();
    MEM_OWNER("EnvironmentTest", "AnimatedArray");
    // The reset has dropped flag and owned, which used flagObject, so no listed instance refers to
    // these objects any more. The rig goes before the object it points to.
    delete rig;
    delete rigObject;
    delete flagObject;
}

TEST_F(EnvironmentTest, ViewportsCopyCamerasAndAnswerViewTests) {
    CRenderCamera front;
    ASSERT_EQ(front.SetProjection(60.0f, 4.0f, 5000.0f), 1);
    front.SetView(FVEC3{0, 0, 0}, FVEC3{0, 0, 0});
    front.UpdateFrustum();
    // The copy still carries the front camera's frustum, so it is turned by 90 degrees and its
    // frustum is updated before it is used.
    CRenderCamera side = front;
    side.SetView(FVEC3{0, 0, 0}, FVEC3{0, 90, 0});
    side.UpdateFrustum();

    EXPECT_EQ(env_->IsPointInAnyViewport(FVEC3{0, 0, 100}), 0);
    env_->SetViewport(1, front);
    env_->SetViewport(2, side);
    // Slots are numbered from 1 in this test, and 0 is the answer for a camera that is not in any
    // slot. The lookup goes by address, so even the camera a slot was filled from is not
    // recognised.
    EXPECT_EQ(env_->GetViewportIndex(env_->GetViewportCamera(2)), 2);
    EXPECT_EQ(env_->GetViewportIndex(&front), 0);  // not one of the copies
    EXPECT_EQ(env_->IsPointInAnyViewport(FVEC3{0, 0, 100}), 1);
    // Only the turned camera in slot 2 sees this point, so the test has to go through all the
    // viewports and not stop at the first one.
    EXPECT_EQ(env_->IsPointInAnyViewport(FVEC3{100, 0, 0}), 1);
    EXPECT_EQ(env_->IsPointInAnyViewport(FVEC3{-100, 0, 0}), 0);
    EXPECT_EQ(env_->IsPointInAnyViewport(FVEC3{0, 0, -100}), 0);
    // A ray from behind the cameras that comes into the view, and one that passes them by.
    EXPECT_EQ(env_->IsRayInAnyViewport(FVEC3{0, 0, -3000}, FVEC3{0, 0, 1}), 1);
    EXPECT_EQ(env_->IsRayInAnyViewport(FVEC3{-8000, 0, -3000}, FVEC3{0, 0, 1}), 0);

    // A copy: moving the original changes nothing.
    front.SetView(FVEC3{0, 0, 0}, FVEC3{0, 180, 0});
    front.UpdateFrustum();
    EXPECT_EQ(env_->IsPointInAnyViewport(FVEC3{0, 0, 100}), 1);

    env_->SetViewportCount(4);
    // Returns the count as it was before clearing, and drops the cameras as well, so a point that
    // was in view a moment ago no longer is.
    EXPECT_EQ(env_->ClearViewports(), 4);
    EXPECT_EQ(env_->GetViewportCamera(2), nullptr);
    EXPECT_EQ(env_->IsPointInAnyViewport(FVEC3{0, 0, 100}), 0);
}

TEST_F(EnvironmentTest, TheGameStateSeesInstanceIdsAndTheDamageableList) {
    WriteModel("Crate", OneBox("Crate"));
    CEnvObject* crate = env_->FindOrLoadModel(-1, "Crate.pi2");
    CEnvInstance* parent = env_->CreateInstance("Shelf", crate, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    CEnvInstance* a = env_->CreateInstance("BoxA", crate, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    env_->CreateInstance("Plain", crate, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    CEnvInstance* b = env_->CreateInstance("BoxB", crate, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    a->MakeDamagable();
    b->MakeDamagable();
    b->damage->health = 4.0f;
    parent->AddChild(a);

    CGameLinks& links = GameLinks();
    EXPECT_EQ(links.GetInstanceId(a), CalcHashNoCase("BoxA"));
    // The id is the hash of the name without regard to case, which is why "boxb" finds BoxB.
    EXPECT_EQ(links.FindInstanceById(CalcHashNoCase("boxb")), b);
    // Shelf and Plain were never made damageable, so they take up no index in this list.
    ASSERT_EQ(links.GetDamageableCount(), 2);
    DamageableInfo info;
    ASSERT_TRUE(links.GetDamageable(0, info));  // newest first
    EXPECT_EQ(info.instance, b);
    EXPECT_FLOAT_EQ(info.health, 4.0f);
    EXPECT_EQ(info.instanceId, CalcHashNoCase("BoxB"));
    // With two entries the valid indices are 0 and 1. An index just past the end is answered with
    // false.
    EXPECT_FALSE(links.GetDamageable(2, info));

    links.SetInstanceHealth(a, -1.0f);
    // A negative health is stored as given and not clamped to 0.
    EXPECT_FLOAT_EQ(a->damage->health, -1.0f);
    links.BreakInstance(a);
    // Breaking disables the instance and unlinks it from both sides: its own parent pointer and
    // the parent's child list. It is not freed, so it can still be read here.
    EXPECT_NE(a->flags & INSTF_DISABLED, 0u);
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(parent->firstChild, nullptr);
}

TEST_F(EnvironmentTest, LevelFileNamesKeepTheBackslash) {
    EXPECT_STREQ(env_->MakeLevelFileName("FAS").c_str(), "Demo.FAS");
    env_->SetLevelFolder("Levels\\Demo");
    // The folder is joined with a backslash, and the level name appears twice: once as the last
    // part of the folder and once as the file's own name.
    EXPECT_STREQ(env_->MakeLevelFileName("OCT").c_str(), "Levels\\Demo\\Demo.OCT");
    env_->SetLevelName(std::string(400, 'x').c_str());
    // A name of 400 characters has to be cut to the fixed buffer. The strict comparison leaves
    // room for the terminating zero.
    EXPECT_LT(std::string(env_->MakeLevelFileName("FAS").c_str()).size(), sizeof(LevelFileName::text));
}

}  // namespace
