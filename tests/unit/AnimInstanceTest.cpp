// Animated instances on a small skeleton made with the world's node model: evaluation from the
// layers, blends and overrides, the upper-body layer, lazy evaluation, connectors, joint tables,
// the model swap and the save record.
#include "AnimSkeletonSupport.h"
#include "FileTestSupport.h"

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/CommandSwitch.h"
#include "Core/Hash.h"
#include "Core/MatrixMaths.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimInstanceLink.h"
#include "media/anim/AnimManager.h"
#include "media/anim/AnimBreathing.h"
#include "media/anim/ColourizeSkin.h"
#include "render/Lights.h"
#include "media/anim/JointTable.h"
#include "media/anim/NodeOverrideList.h"
#include "media/anim/SimpleAnim.h"
#include "media/anim/TmController.h"
#include "media/anim/TmKeyAnim.h"
#include "media/anim/TmTrackPlayer.h"
#include "tools/animwriter/AnimWriter.h"
#include "world/EnvObject.h"
#include "world/Environment.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using animtest::NodeRow;
using animtest::Skeleton;

// Columns are name, parent index, offset from the parent, geometry kind and object flags. Parents
// stand before their children, and the tests address nodes by row number, so a new row belongs at
// the end. Summed along the parents, the head rests at y = 0 + 100 + 10 + 30 = 140 and the
// connector at x = 20 + 5 = 25, y = 100 + 10 + 10 = 120; many expected values below are these
// sums.
const std::vector<NodeRow> kFigure = {
    {"BIP01", -1, 0, 0, 0, GEOM_MESH3, 0},
    {"BIP01 PELVIS", 0, 0, 100, 0, GEOM_MESH3, 0},
    {"BIP01 SPINE", 1, 0, 10, 0, GEOM_MESH3, 0},
    {"BIP01 L THIGH", 1, 0, -10, 0, GEOM_MESH3, 0},
    {"BIP01 HEAD", 2, 0, 30, 0, GEOM_MESH3, 0},
    {"BIP01 R HAND", 2, 20, 10, 0, GEOM_MESH3, 0},
    {"BIP01 R HAND CONNECTOR", 5, 5, 0, 0, GEOM_MESH, OBJF_CONNECTOR},
};
// Row numbers in kFigure. kConnectorNode also serves as the count of bones in front of the
// connector, in loops and in memcmp sizes, so the connector has to stay the last row.
constexpr int kRoot = 0, kThigh = 3, kHead = 4, kConnectorNode = 6;

// Sets the position and leaves rotation and scale at the defaults of PRSKey, which the blend test
// relies on when it expects a scale of 1 from such a key.
PRSKey At(float x, float y, float z) {
    PRSKey key;
    key.position = FVEC3{x, y, z};
    return key;
}

// An animation in memory: one track per (node name, keys).
std::unique_ptr<CAnim> MakeAnim(const std::vector<std::pair<const char*, std::vector<PRSKey>>>& tracks,
                                int frameCount, float fps = 10.0f) {
    // The caller owns the result while instances are given the bare pointer, so a test keeps the
    // unique_ptr in a local for as long as it evaluates.
    auto anim = std::make_unique<CAnim>();
    for (const auto& [name, keys] : tracks) {
        CPRSAnim track;
        // Tracks are matched to bones by the hash of the name, so the name has to be spelled as in
        // the skeleton's rows.
        track.nameHash = CalcHash(name);
        track.keyCount = static_cast<uint16_t>(keys.size());
        track.keys = keys;
        anim->tracks.push_back(track);
    }
    // Taken from the vector once the loop has filled it. The frame count comes from the caller and
    // may exceed the key count, which is how a test gets frames past the last key.
    anim->trackCount = static_cast<int32_t>(anim->tracks.size());
    anim->frameCount = frameCount;
    anim->frameRate = fps;
    return anim;
}

// Walks from _11 through sixteen floats, so it counts on the matrix elements lying next to each
// other in memory. A failure names the flat element number: 12 to 14 are the translation in a
// row-vector matrix.
void ExpectNear(const _MATRIX& a, const _MATRIX& b) {
    const float* x = &a._11;
    const float* y = &b._11;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(x[i], y[i], 1e-4f) << "element " << i;
}

FVEC3 Translation(const _MATRIX& m) {
    FVEC3 t;
    m.GetTranslation(t);
    return t;
}

// Owns the clock and the instances a test makes. The code under test reaches the clock, the
// animation manager and the joint tables through globals, so SetUp and TearDown have to leave
// those as the next test expects them.
class AnimInstanceTest : public filetest::FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        // The joint names have to be in place before the first Make, since creating an instance
        // builds its joint table from them.
        SetJointNames(kJointBoneNames, kJointCount);
        // One step of 500 ms gives a frame time of 0.5 s, the factor behind the 45 degree turn in
        // the simple animation test.
        clock_.AdvanceMs(500);
        g_pGameClock = &clock_;
    }
    void TearDown() override {
        // Instances go before the two table lists are purged, because their jointTable and
        // jointTypeTable point at tables that the lists share out.
        for (CAnimInstance*& instance : instances_) DeleteAnimInstance(&instance);
        g_JointTableList.Purge();
        g_JointTypeTableList.Purge();
        // The clock is a member of the fixture and dies with it, so the global must not keep its
        // address.
        g_pGameClock = nullptr;
        g_pAnimManager = nullptr;
        FileLayerTest::TearDown();
    }
    // Creates an instance at the origin with the given animation on layer 0, or none, and records
    // it so that TearDown deletes it. Tests must not delete what they get from here.
    CAnimInstance* Make(CEnvObject* object, CAnim* anim = nullptr) {
        CAnimInstance* instance = NewAnimInstance(nullptr, 0);
        instance->Create(0, object, anim, nullptr, FVEC3{}, FVEC3{}, "Figure");
        instances_.push_back(instance);
        return instance;
    }
    // Evaluates first, so the matrix reflects the setters called before. The reference points into
    // the instance's own array, and a later evaluation can change what it shows.
    const _MATRIX& Model(CAnimInstance* instance, int node) {
        instance->EvaluateSkeleton(0);
        return instance->modelMatrices[node];
    }

    CClock clock_;
    std::vector<CAnimInstance*> instances_;
};

TEST_F(AnimInstanceTest, KeysShownByLoopCountAndFrame) {
    Skeleton figure(kFigure);
    // Here loops is the loop count given to PlayAnim, frame the layer frame to show, and x the
    // root position expected from it.
    const struct {
        const char* what;
        std::vector<PRSKey> keys;
        int32_t loops;
        float frame;
        float x;
    } cases[] = {
        {"a single key at any frame", {At(7, 0, 0)}, kAnimLoopForever, 2.5f, 7.0f},
        {"between keys", {At(0, 0, 0), At(10, 0, 0), At(20, 0, 0)}, kAnimLoopForever, 0.5f, 5.0f},
        {"loops 0: past the last key stays there", {At(0, 0, 0), At(10, 0, 0), At(20, 0, 0)}, 0, 2.5f, 20.0f},
        {"looping: past the last key goes to key 0", {At(0, 0, 0), At(10, 0, 0), At(20, 0, 0)}, 2, 2.5f, 10.0f},
        {"no keys: the rest pose", {}, kAnimLoopForever, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Four frames against at most three keys: frame 2.5 lies inside the animation but past key
        // 2, the last one. With loops 0 the pose holds key 2, x = 20; when looping it runs halfway
        // from key 2 to key 0, (20 + 0) / 2 = 10.
        auto anim = MakeAnim({{"BIP01", c.keys}}, 4);
        // A fresh instance for each row keeps the pose and layer state of one case out of the
        // next.
        CAnimInstance* instance = Make(figure.Root());
        instance->PlayAnim(0, anim.get(), c.loops, 0, 3.0f);
        instance->SetLayerFrame(0, c.frame);
        EXPECT_NEAR(Translation(Model(instance, kRoot)).x, c.x, 1e-4f);
        // The root keys all have y = 0, so the head keeps its rest height whatever the root's x
        // does.
        EXPECT_NEAR(Translation(Model(instance, kHead)).y, 140.0f, 1e-4f);  // no track: rest
    }
}

TEST_F(AnimInstanceTest, BlendFromTheKeptPoseAndOverridesInFront) {
    Skeleton figure(kFigure);
    PRSKey turned = At(10, 0, 0);
    turned.scale = FVEC3{2, 2, 2};
    turned.rotation = FQUAT{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};  // 90 degrees about y
    auto still = MakeAnim({{"BIP01", {At(0, 0, 0)}}}, 1);
    auto moved = MakeAnim({{"BIP01", {turned}}}, 1);
    // Creating the instance with an animation evaluates it at once, so there is already a pose to
    // keep when the next animation starts with a blend.
    CAnimInstance* instance = Make(figure.Root(), still.get());
    // The fourth argument asks for the blend. Layer frame 0.5 is then halfway from the kept pose
    // to the first key of the new animation.
    instance->PlayAnim(0, moved.get(), kAnimLoopForever, 1, 3.0f);
    ASSERT_TRUE(instance->layers[0].IsBlending());
    instance->SetLayerFrame(0, 0.5f);
    instance->EvaluateSkeleton(0);
    const PRSKey& mid = instance->GetCurrentPose(kRoot);
    // Halfway from x = 0 to x = 10. Position and rotation are interpolated while the scale is
    // taken over whole, so the 2 of the second key does not show up as 1.5.
    EXPECT_NEAR(mid.position.x, 5.0f, 1e-5f);
    EXPECT_EQ(mid.scale.x, 1.0f);  // the first key's scale
    // A quaternion holds half its angle: halfway to 90 degrees is a turn of 45, stored as the sine
    // and cosine of 22.5.
    EXPECT_NEAR(mid.rotation.y, std::sin(22.5f * 3.14159265f / 180.0f), 1e-5f);
    EXPECT_NEAR(mid.rotation.w, std::cos(22.5f * 3.14159265f / 180.0f), 1e-5f);

    CNodeOverrideList overrides;
    const int entry = overrides.Add();
    overrides.entries[entry].SetName("BIP01 HEAD");
    overrides.entries[entry].active = 1;
    overrides.entries[entry].matrix.Identity();
    overrides.entries[entry].matrix.RotateY(90.0f);
    // The instance keeps a pointer to the list rather than a copy, as the key track test checks,
    // so later edits of the entries count at the next evaluation.
    instance->SetOverrideMatrices(&overrides);
    instance->Invalidate();
    const _MATRIX& spine = Model(instance, 2);
    _MATRIX expected;
    // The override is multiplied in front of the bone's own matrix, and the parent's matrix comes
    // last. With row vectors this turns the head about its own origin and leaves its place on the
    // spine alone. The animation has no head track, so the rest matrix is the right middle factor.
    MatrixMultiply(expected, overrides.entries[entry].matrix, figure.matrices[kHead]);
    // The result is also the first operand, so this check depends on MatrixMultiply allowing that.
    MatrixMultiply(expected, expected, spine);
    ExpectNear(Model(instance, kHead), expected);

    // Ten entries at most; the eleventh is refused.
    filetest::ReportCatcher reports;
    // Starts at 1 because the head's entry already took index 0; Add returns the index of the new
    // entry.
    for (int i = 1; i < CNodeOverrideList::kMaxEntries; ++i) EXPECT_EQ(overrides.Add(), i);
    EXPECT_EQ(overrides.Add(), -1);
    // A refused Add must leave the count alone, or loops over the entries would run past the
    // array.
    EXPECT_EQ(overrides.count, CNodeOverrideList::kMaxEntries);
}

TEST_F(AnimInstanceTest, UpperBodyLayerDrivesOnlyNodesAboveTheSpine) {
    Skeleton figure(kFigure);
    // Both animations move the same two bones and differ in x, 1 for legs and 2 for wave, so the x
    // read back tells which layer drove a bone.
    auto legs = MakeAnim({{"BIP01 L THIGH", {At(1, -10, 0)}}, {"BIP01 HEAD", {At(1, 30, 0)}}}, 1);
    auto wave = MakeAnim({{"BIP01 L THIGH", {At(2, -10, 0)}}, {"BIP01 HEAD", {At(2, 30, 0)}}}, 1);
    CAnimInstance* instance = Make(figure.Root(), legs.get());
    ASSERT_NE(instance->jointTypeTable, nullptr);
    // One value for each bone in row order, 1 for the upper body. The spine itself stays 0; the
    // head, the hand and the connector hang below it and get 1.
    EXPECT_EQ(instance->jointTypeTable->values, (std::vector<int32_t>{0, 0, 0, 0, 1, 1, 1}));
    instance->PlayAnim(1, wave.get(), kAnimLoopForever, 0, 3.0f);
    instance->Invalidate();
    EXPECT_NEAR(Translation(Model(instance, kThigh)).x, 1.0f, 1e-5f);
    EXPECT_NEAR(Translation(Model(instance, kHead)).x, 2.0f, 1e-5f);

    // Without "BIP01 SPINE" there is no table and layer 0 drives everything.
    std::vector<NodeRow> noSpine = kFigure;
    // Renaming the node is enough, since the spine is found by name; the hierarchy and offsets
    // stay as they were.
    noSpine[2].name = "BIP01 BACK";
    Skeleton plain(noSpine);
    CAnimInstance* other = Make(plain.Root(), legs.get());
    EXPECT_EQ(other->jointTypeTable, nullptr);
    other->PlayAnim(1, wave.get(), kAnimLoopForever, 0, 3.0f);
    other->Invalidate();
    // Layer 1 plays here too, but without the table the head follows layer 0 and shows x = 1, not
    // 2.
    EXPECT_NEAR(Translation(Model(other, kHead)).x, 1.0f, 1e-5f);
}

TEST_F(AnimInstanceTest, SimpleAnimRootTrackAndNamedAnimations) {
    Skeleton figure(kFigure);
    CAnimInstance* instance = Make(figure.Root());
    instance->CreateSimpleAnim();
    EXPECT_EQ(instance->simpleAnim->overrides.count, 2);
    // Rates are degrees per second about each axis: 90 over the 0.5 s frame turns the head by 45
    // degrees in one Animate.
    instance->simpleAnim->SetRates(0, FVEC3{0.0f, 90.0f, 0.0f});
    instance->simpleAnim->Activate(0, CalcHash("BIP01 HEAD"));
    // Guards the arithmetic below: another frame time would give another angle and a confusing
    // matrix mismatch.
    ASSERT_EQ(GameFrameTime(), 0.5f);
    // Animate moves the override on and marks the skeleton as stale without evaluating it; the
    // work waits for the Model call below.
    instance->Animate();
    EXPECT_EQ(instance->IsEvaluated(), 0);
    _MATRIX turn;
    turn.Identity();
    turn.RotateY(45.0f);
    _MATRIX expected;
    // The same order as for any node override: the turn first, then the bone's rest matrix, then
    // its parent's model matrix.
    MatrixMultiply(expected, turn, figure.matrices[kHead]);
    MatrixMultiply(expected, expected, Model(instance, 2));
    ExpectNear(Model(instance, kHead), expected);

    auto walk = MakeAnim({{"BIP01", {At(0, 0, 0)}}, {"BIP01 PELVIS", {At(1, 100, 0), At(4, 100, 2), At(9, 100, 5)}}}, 3);
    CAnimInstance* walker = Make(figure.Root(), walk.get());
    walker->SetLayerFrame(0, 2.5f);

    CAnimManager manager;
    g_pAnimManager = &manager;
    SetCommandSwitch('q', 1);
    // This name leaves the layer's animation as it is, whereas a name that cannot be found empties
    // the layer. An empty layer answers 0 for its playing state, frame count and rate, so callers
    // need no null check before asking.
    walker->PlayNamedAnim("NOANIM");
    EXPECT_EQ(walker->GetLayerAnim(0), walk.get());
    walker->PlayNamedAnim("NoSuchAnimation");
    EXPECT_EQ(walker->GetLayerAnim(0), nullptr);
    EXPECT_EQ(walker->IsLayerPlaying(0), 0);
    EXPECT_EQ(walker->GetLayerFrameCount(0), 0.0f);
    EXPECT_EQ(walker->GetLayerAnimRate(0), 0.0f);
    // The switch is global and the fixture's TearDown does not touch it, so the test clears it
    // itself.
    ClearCommandSwitch('q');
}

TEST_F(AnimInstanceTest, LazyEvaluationAndConnectors) {
    Skeleton figure(kFigure);
    auto still = MakeAnim({{"BIP01 HEAD", {At(0, 30, 0)}}}, 1);
    CAnimInstance* instance = Make(figure.Root(), still.get());
    ASSERT_EQ(instance->IsEvaluated(), 1);
    // The counter tells real evaluations from repeated reads, which the matrices alone could not
    // show.
    const uint32_t before = instance->evaluations;
    // A setter just marks the instance: it counts as not evaluated and as moved until something
    // reads a matrix.
    instance->SetPosition(FVEC3{100.0f, 0.0f, 0.0f}, 0);
    EXPECT_EQ(instance->IsEvaluated(), 0);
    EXPECT_NE(instance->animFlags & ANIMF_MOVED, 0u);
    // Joint 21 is the head. Reading its matrix runs the pending evaluation, which also clears the
    // moved flag.
    const _MATRIX* head = instance->GetJointMatrix(21);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(Translation(*head).x, 100.0f);
    FVEC3 origin;
    EXPECT_EQ(instance->GetJointPosition(21, origin), 1);
    // Two reads, one evaluation: the second found the skeleton up to date.
    EXPECT_EQ(instance->evaluations, before + 1);
    EXPECT_EQ(instance->animFlags & ANIMF_MOVED, 0u);
    instance->SetLayerFrame(0, 0.0f);
    // Connector reads pass through the same lazy evaluation, so the stale layer frame costs
    // exactly one more.
    instance->GetConnectorMatrix(0);
    EXPECT_EQ(instance->evaluations, before + 2);

    // Frozen: the old matrices come back even after setters.
    instance->SetAnimFlags(instance->animFlags | ANIMF_FROZEN);
    // The position is stored but not shown while frozen: the head stays at x = 100. Once the flag
    // is cleared, the connector below is computed from 500.
    instance->SetPosition(FVEC3{500.0f, 0.0f, 0.0f}, 0);
    EXPECT_EQ(Translation(*instance->GetJointMatrix(21)).x, 100.0f);
    EXPECT_EQ(instance->evaluations, before + 2);
    instance->SetAnimFlags(instance->animFlags & ~ANIMF_FROZEN);

    // A connector switched on only to compute its matrix is off again unless permanent.
    ASSERT_EQ(instance->connectorCount, 1);
    EXPECT_EQ(instance->FindConnector(CalcHash("BIP01 R HAND CONNECTOR")), 0);
    EXPECT_EQ(instance->IsConnectorOn(0), 0);
    const _MATRIX* hand = instance->CalcConnectorMatrix(0);
    ASSERT_NE(hand, nullptr);
    // The new position plus the rest offsets: 500 + 20 + 5 = 525.
    EXPECT_NEAR(Translation(*hand).x, 525.0f, 1e-3f);
    EXPECT_NEAR(Translation(*hand).y, 120.0f, 1e-3f);
    EXPECT_EQ(instance->IsConnectorOn(0), 0);
    // A permanent connector is not switched off again after its matrix is computed, so this call
    // leaves it on.
    instance->connectors[0].flags |= CONNF_PERMANENT;
    instance->CalcConnectorMatrix(0);
    EXPECT_EQ(instance->IsConnectorOn(0), 1);

    // Assigning the flags drops the permanent bit as well, so ConnectorOff has one bit to clear
    // and the whole word ends at 0.
    instance->connectors[0].flags = CONNF_ON;
    instance->ConnectorOff(0);
    EXPECT_EQ(instance->IsConnectorOn(0), 0);
    EXPECT_EQ(instance->connectors[0].flags, 0u);

    // Indices are checked everywhere.
    for (int n : {-1, 1, 99}) {
        EXPECT_EQ(instance->GetConnectorMatrix(n), nullptr);
        EXPECT_EQ(instance->CalcConnectorMatrix(n), nullptr);
        EXPECT_EQ(instance->GetConnectorNode(n), nullptr);
        EXPECT_EQ(instance->GetConnectorAttachment(n), nullptr);
        instance->AttachToConnector(n, figure.Root());
        instance->SetConnectorActive(n, 1);
        instance->ConnectorOff(n);
    }

    // Layer 1 started while layer 0 has nothing: evaluated at once and without a blend.
    CAnimInstance* idle = Make(figure.Root());
    // Marks the instance stale, so that the evaluation counted below can be traced to PlayAnim
    // itself.
    idle->Invalidate();
    const uint32_t idleBefore = idle->evaluations;
    idle->PlayAnim(1, still.get(), kAnimLoopForever, 1, 3.0f);
    EXPECT_EQ(idle->IsEvaluated(), 1);
    EXPECT_EQ(idle->evaluations, idleBefore + 1);
    // A blend was asked for, but with nothing on layer 0 the animation starts directly.
    EXPECT_FALSE(idle->layers[1].IsBlending());
}

// An evaluation leaves the bones' inverse matrices pending until one is read: through any run
// of the game's own calls (placement, layer frames, new animations with their blends, a connector
// switched on and off, a node override) every inverse read is, to the bit, the inverse of the
// world matrix its bone had when last evaluated; a bone left out (a connector that is off)
// keeps the one it had.
TEST_F(AnimInstanceTest, InverseMatricesReadLateAreThoseOfTheEvaluatedBones) {
    Skeleton figure(kFigure);
    auto walk = MakeAnim({{"BIP01", {At(0, 0, 0), At(3, 1, 2), At(-4, 0, 5)}}, {"BIP01 HEAD", {At(0, 30, 0), At(2, 29, 1)}}}, 3);
    PRSKey turned = At(1, 2, 3);
    turned.rotation = FQUAT{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
    auto turn = MakeAnim({{"BIP01 PELVIS", {turned, At(0, 100, 0)}}, {"BIP01 R HAND", {At(20, 10, 0), turned}}}, 2);
    CNodeOverrideList overrides;
    const int entry = overrides.Add();
    overrides.entries[entry].SetName("BIP01 SPINE");
    overrides.entries[entry].matrix.Identity();
    overrides.entries[entry].matrix.RotateY(30.0f);

    CAnimInstance* instance = Make(figure.Root(), walk.get());
    instance->SetOverrideMatrices(&overrides);
    const int bones = instance->boneCount;
    // The reference for the comparisons: a matrix that cannot be inverted counts as having the
    // identity as its inverse, the same rule the instance has to follow.
    auto inverseOf = [](const _MATRIX& world) {
        _MATRIX inverse;
        if (!MatrixInverse(inverse, nullptr, world)) inverse.Identity();
        return inverse;
    };
    std::vector<_MATRIX> expected(static_cast<size_t>(bones)), lastWorld(static_cast<size_t>(bones));
    for (int i = 0; i < bones; ++i) {
        // Reading the inverse comes first because the read brings the skeleton up to date; the
        // world matrix copied on the next line then belongs to the same evaluation.
        expected[static_cast<size_t>(i)] = *instance->GetNodeInverseMatrix(i);
        lastWorld[static_cast<size_t>(i)] = instance->worldMatrices[i];
    }
    // Stops before the connector. It is off and has not been evaluated, so its stored inverse need
    // not match its world matrix; what it holds now is simply kept as the expected value.
    for (int i = 0; i < kConnectorNode; ++i) {
        const _MATRIX inverse = inverseOf(lastWorld[static_cast<size_t>(i)]);
        EXPECT_EQ(0, std::memcmp(&expected[static_cast<size_t>(i)], &inverse, sizeof(_MATRIX))) << "bone " << i;
    }

    // A linear congruential generator with a fixed start, so the run does not depend on outside
    // randomness. Its low bits repeat after short periods, hence the shift by 8 before the
    // remainder; next(n) gives 0 to n - 1.
    uint32_t state = 12345;
    auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    int reads = 0;
    for (int step = 0; step < 3000; ++step) {
        switch (next(7)) {
        case 0: instance->SetPosition(FVEC3{static_cast<float>(next(400)) - 200.0f, static_cast<float>(next(50)), 7.5f}, 1); break;
        case 1: instance->SetRotation(FVEC3{0.0f, static_cast<float>(next(360)), static_cast<float>(next(20))}); break;
        case 2: instance->SetLayerFrame(0, static_cast<float>(next(300)) / 100.0f); break;
        case 3: instance->PlayAnim(next(2), next(2) != 0 ? turn.get() : walk.get(), kAnimLoopForever, static_cast<int>(next(2)), 3.0f); break;
        // The flags are written directly, past the setters, so the instance has to be told that
        // its matrices are stale. The override entry in the next case needs the same, since it
        // lives outside the instance.
        case 4: instance->connectors[0].flags = next(2) != 0 ? CONNF_ON : 0u; instance->Invalidate(); break;
        case 5: overrides.entries[entry].active = static_cast<int32_t>(next(2)); instance->Invalidate(); break;
        default: instance->SetLayerFrame(1, static_cast<float>(next(200)) / 100.0f); break;
        }
        // The frame's readers evaluate (a joint's world matrix) without asking for an inverse.
        ASSERT_NE(instance->GetNodeWorldMatrix(kHead), nullptr);
        for (int i = 0; i < bones; ++i) {
            const size_t b = static_cast<size_t>(i);
            // A changed world matrix shows that the bone was evaluated. If the bits are the same,
            // the inverse would be the same too, so skipping loses nothing; a connector that is
            // off falls out here and keeps its old expected value.
            if (std::memcmp(&lastWorld[b], &instance->worldMatrices[i], sizeof(_MATRIX)) == 0) continue;
            lastWorld[b] = instance->worldMatrices[i];
            expected[b] = inverseOf(lastWorld[b]);
        }
        // About one step in five reads an inverse, so several evaluations usually pass between
        // reads. That is the case at risk: a late read must use the bone's latest world matrix,
        // not one from an earlier step.
        if (next(5) != 0) continue;
        ++reads;
        const int i = static_cast<int>(next(static_cast<uint32_t>(bones)));
        const _MATRIX* read = instance->GetNodeInverseMatrix(i);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(0, std::memcmp(read, &expected[static_cast<size_t>(i)], sizeof(_MATRIX))) << "bone " << i << " at step " << step;
    }
    // About 600 reads are expected from 3000 steps. The lower bound keeps the test from passing
    // with hardly any comparison made.
    EXPECT_GT(reads, 400);
    // The loop above checks one bone at a time; this settles whatever is still pending on the
    // whole skeleton.
    for (int i = 0; i < bones; ++i)
        EXPECT_EQ(0, std::memcmp(instance->GetNodeInverseMatrix(i), &expected[static_cast<size_t>(i)], sizeof(_MATRIX))) << "bone " << i;
    // The bone count is the first index past the end.
    EXPECT_EQ(instance->GetNodeInverseMatrix(bones), nullptr);
    EXPECT_EQ(instance->GetNodeInverseMatrix(-1), nullptr);
}

TEST_F(AnimInstanceTest, JointTablesAreShared) {
    Skeleton first(kFigure);
    Skeleton second(kFigure);
    // Two instances of one object and a third of another object with equal rows: the tables are
    // shared by content, not by object.
    CAnimInstance* a = Make(first.Root());
    CAnimInstance* b = Make(first.Root());
    CAnimInstance* c = Make(second.Root());
    ASSERT_NE(a->jointTable, nullptr);
    EXPECT_EQ(a->jointTable, b->jointTable);
    EXPECT_EQ(a->jointTypeTable, b->jointTypeTable);
    EXPECT_EQ(a->jointTable, c->jointTable);  // equal tables of two objects: one
    EXPECT_EQ(a->jointTypeTable, c->jointTypeTable);
    // Three instances were made, yet each list holds one table.
    EXPECT_EQ(g_JointTableList.count, 1);
    EXPECT_EQ(g_JointTypeTableList.count, 1);
    EXPECT_EQ(a->jointTable->values[21], 4);  // BIP01 HEAD is the fifth bone
    EXPECT_EQ(a->jointTable->values[5], 0);   // no L HAND: the first bone

    // An object without bones: every joint lies past them.
    Skeleton rigid({{"PROP", -1, 0, 0, 0, GEOM_MESH, 0}, {"LID", 0, 0, 5, 0, GEOM_MESH, 0}});
    CAnimInstance* prop = Make(rigid.Root());
    EXPECT_EQ(prop->GetJointMatrix(0), nullptr);
    FVEC3 out;
    EXPECT_EQ(prop->GetJointPosition(21, out), 0);
    // Joint 21 is valid and 22 is not: the joint number is checked before it is used as an index
    // into the table.
    EXPECT_EQ(a->GetJointMatrix(22), nullptr);
    EXPECT_EQ(a->GetJointMatrix(-1), nullptr);
}

TEST_F(AnimInstanceTest, ModelSwap) {
    Skeleton figure(kFigure);
    std::vector<NodeRow> taller = kFigure;
    // Raising the pelvis from 100 to 120 makes it visible whose rest pose an unanimated bone takes
    // after the swap.
    taller[1].y = 120.0f;
    Skeleton other(taller);
    // Drops the last row, the connector, so this skeleton has one node fewer.
    std::vector<NodeRow> shorter(kFigure.begin(), kFigure.end() - 1);
    Skeleton small(shorter);

    auto still = MakeAnim({{"BIP01 HEAD", {At(0, 35, 0)}}}, 1);
    CAnimInstance* instance = Make(figure.Root(), still.get());
    CEnvObject hat;
    // Something hangs on the connector, so the swap has an attachment to carry over.
    instance->AttachToConnector(0, &hat);
    instance->SetEnvObject(small.Root());
    EXPECT_EQ(instance->object, figure.Root());
    std::vector<NodeRow> noConnector = kFigure;
    // All nodes are present, but none is marked as a connector. This swap is refused as well, and
    // the instance stays on its old object.
    noConnector[kConnectorNode].flags = 0;
    Skeleton plain(noConnector);
    instance->SetEnvObject(plain.Root());
    EXPECT_EQ(instance->object, figure.Root());

    instance->SetEnvObject(other.Root());
    EXPECT_EQ(instance->object, other.Root());
    const int n = instance->FindConnector(CalcHash("BIP01 R HAND CONNECTOR"));
    ASSERT_GE(n, 0);
    // The attachment survives the swap while the connector's node now belongs to the new skeleton;
    // a pointer left on the old one would follow the wrong model.
    EXPECT_EQ(instance->GetConnectorAttachment(n), &hat);
    EXPECT_EQ(instance->GetConnectorNode(n), &other.nodes[kConnectorNode]);
    for (int i = 0; i < instance->boneCount; ++i) {
        // The swap leaves the current and the previous pose equal to the bit, so there is no
        // difference for a blend to run across.
        EXPECT_EQ(0, std::memcmp(&instance->GetCurrentPose(i), &instance->GetPreviousPose(i), sizeof(PRSKey)));
    }
    // The pelvis has no track and takes the new rest height; the head has one and keeps its
    // animated 35. Together: 120 + 10 + 35 = 165.
    EXPECT_EQ(instance->GetCurrentPose(1).position.y, 120.0f);
    EXPECT_EQ(instance->GetCurrentPose(kHead).position.y, 35.0f);
    EXPECT_NEAR(Translation(Model(instance, kHead)).y, 165.0f, 1e-4f);
    EXPECT_EQ(g_AnimBlendSwitch, 1);
}

TEST_F(AnimInstanceTest, SaveRecordRestoresTheSkeleton) {
    Skeleton figure(kFigure);
    animwriter::Anim source;
    animwriter::Track head;
    head.name = "Bip01 Head";
    head.frameRate = 10;
    for (int k = 0; k < 4; ++k) {
        animwriter::Key key;
        key.position[0] = 3.0f * k;
        // Keys differ in position and rotation, so a restored frame that is slightly off would
        // change the matrices. The quaternions are not of unit length from key 1 on.
        key.position[1] = 30.0f;
        key.rotation[2] = 0.25f * k;
        key.rotation[3] = 1.0f;
        head.keys.push_back(key);
    }
    source.tracks.push_back(head);
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the manager reads it.
    std::ofstream("Nod.prs") << animwriter::PrsText(source);
    SetCommandSwitch('q', 1);
    CAnimManager manager;
    g_pAnimManager = &manager;
    CAnim* nod = manager.AddAnimation("Nod.prs");
    ASSERT_NE(nod, nullptr);

    CAnimInstance* saved = Make(figure.Root(), nod);
    // A fractional frame, between keys 1 and 2, so the record has to carry the fraction and not a
    // whole key number.
    saved->SetLayerFrame(0, 1.75f);
    saved->EvaluateSkeleton(0);
    ByteWriter out;
    EXPECT_EQ(saved->Save(out), kAnimInstanceSaveBytes);
    std::vector<uint8_t> record = out.Buffer();
    ASSERT_EQ(record.size(), kAnimInstanceSaveBytes);
    // The record opens with a four-byte little-endian tag, which Load checks.
    EXPECT_EQ(LoadLE32(record.data()), CalcHash("ANIMATION_SAVE"));
    // These bytes carry no data and must be written as zero, so that equal states give equal
    // records.
    for (size_t spare : {41u, 42u, 43u, 81u, 82u, 83u}) EXPECT_EQ(record[spare], 0) << spare;

    CAnimInstance* restored = Make(figure.Root());
    ByteReader in(record.data(), record.size());
    EXPECT_EQ(restored->Load(in), kAnimInstanceSaveBytes);
    EXPECT_EQ(restored->GetLayerAnim(0), nod);
    // The bones (a connector that is off keeps whatever it last had).
    EXPECT_EQ(0, std::memcmp(restored->modelMatrices, saved->modelMatrices, sizeof(_MATRIX) * kConnectorNode));
    EXPECT_EQ(0, std::memcmp(restored->worldMatrices, saved->worldMatrices, sizeof(_MATRIX) * kConnectorNode));

    // Changes one byte of the tag, which makes the record foreign to Load.
    record[1] ^= 0x5A;
    // The extra bytes show that Load takes its fixed size and not whatever the buffer holds.
    record.resize(record.size() + 8, 0xEE);
    manager.SetNameCallback([](const CEnvInstance*) { return "Guard 7"; });
    filetest::ReportCatcher reports;
    ByteReader wrong(record.data(), record.size());
    // A wrong tag still consumes the whole record, so a reader would stand at the start of
    // whatever follows. Both layers are stopped and layer 0 loses its animation.
    EXPECT_EQ(restored->Load(wrong), kAnimInstanceSaveBytes);
    EXPECT_EQ(restored->IsLayerPlaying(0), 0);
    EXPECT_EQ(restored->IsLayerPlaying(1), 0);
    EXPECT_EQ(restored->GetLayerAnim(0), nullptr);
    EXPECT_TRUE(reports.Contains("Guard 7: save record has the wrong tag"));
    EXPECT_EQ(AnimSaveUnitCount(), 84);
    ClearCommandSwitch('q');
}

TEST_F(AnimInstanceTest, TheWorldLinkMakesAndAnswersAnimatedInstances) {
    Skeleton figure(kFigure);
    InstallAnimInstanceLink();
    CAnimatedInstanceLink& link = AnimatedInstanceLink();
    ASSERT_TRUE(link.IsInstalled());
    // This instance comes from the link and not from Make, so it is not in the fixture's list and
    // has to go back through link.Release.
    CEnvInstance* made = link.Create("Guard", figure.Root(), nullptr, FVEC3{0, 0, 10}, FVEC3{}, 0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->stateFlags & INSTS_ANIMATED, 0u);
    const _MATRIX* head = link.GetNodeMatrix(made, &figure.nodes[kHead]);
    ASSERT_NE(head, nullptr);
    EXPECT_NEAR(Translation(*head).z, 10.0f, 1e-5f);
    // Placed at z = 10 without rotation, so the inverse moves by -10.
    EXPECT_NEAR(Translation(*link.GetNodeInverseMatrix(made, &figure.nodes[kHead])).z, -10.0f, 1e-5f);
    EXPECT_EQ(link.GetCurrentBounds(made), &figure.Root()->GetBounds());
    EXPECT_NE(link.GetConnectorMatrix(made, 0), nullptr);
    EXPECT_EQ(link.GetConnectorMatrix(made, 3), nullptr);

    CEnvInstance plain;
    // An ordinary instance has no skeleton. The link has to recognise that and answer null rather
    // than treat it as an animated one.
    EXPECT_EQ(link.GetConnectorMatrix(&plain, 0), nullptr);
    EXPECT_EQ(link.GetNodeMatrix(&plain, &figure.nodes[kHead]), nullptr);
    link.Release(made);
    // The link is global; without this, later tests would still find it installed.
    SetAnimatedInstanceLink(nullptr);
}

TEST_F(AnimInstanceTest, TheEnvironmentPlacesHierarchicalObjectsAsAnimatedInstances) {
    Skeleton figure(kFigure);
    InstallAnimInstanceLink();
    filetest::ReportCatcher reports;
    {
        MEM_OWNER("AnimInstanceTest", "Environment");
        // Lives in its own block so that the environment and the instances it made are gone before
        // the link is removed.
        auto env = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr);
        CEnvInstance* placed = env->CreateAnimInstance("Guard", figure.Root(), nullptr, FVEC3{0, 0, 5}, FVEC3{}, 0, 0);
        CAnimInstance* animated = CAnimInstanceLink::AsAnimated(placed);
        ASSERT_NE(animated, nullptr);
        EXPECT_EQ(animated->boneCount, static_cast<int32_t>(kFigure.size()));
        // Placement moves the object along z, so the head's y is still the rest sum of 140.
        EXPECT_NEAR(Translation(*animated->GetJointMatrix(21)).y, 140.0f, 1e-4f);
    }
    EXPECT_FALSE(reports.Contains("placed without animation"));
    SetAnimatedInstanceLink(nullptr);
}

}  // namespace

TEST_F(AnimInstanceTest, AKeyTrackTurnsTheHeadThroughTheOverrides) {
    Skeleton figure(kFigure);
    CAnimInstance* instance = Make(figure.Root());
    CTmKeyTrack track;
    // The count has to match the array, since a raw pointer carries no length. The array and the
    // key are created with new and handed to the track; the test does not delete them.
    track.influenceCount = 1;
    track.influences = new uint32_t[1]{CalcHash("BIP01 HEAD")};
    CTmKey* key = new CTmKey;
    key->flags = TMKEY_ROTATION;
    // Fade-in and fade-out meet at 1.0, and the check below wants the full 30 degrees once the
    // key's end is passed.
    key->envelope.SetFadeInEnd(1.0f);
    key->envelope.SetFadeOutStart(1.0f);
    key->duration = 0.5f;
    QuaternionFromAngles(key->rotation, FVEC3{0.0f, 30.0f, 0.0f});
    track.AppendKey(key);

    CTmController controller;
    controller.instance = instance;
    CTmTrackPlayer* player = controller.AddTrack("Nod");
    player->SetTarget(instance, &controller.overrides);
    player->SetKeyTrack(&track);
    // Setting the same track again must reuse the override it already has, so the count below
    // stays at 1.
    player->SetKeyTrack(&track);
    EXPECT_EQ(controller.overrides.count, 1);
    EXPECT_EQ(instance->nodeOverrides, &controller.overrides);
    controller.Start(0);
    controller.Update(0);
    // Evaluating here makes the next check meaningful: if the instance is stale after the second
    // Update, that call made it so.
    instance->EvaluateSkeleton(0);
    controller.Update(1000);  // past the key's end: the full turn, and the instance re-evaluates
    EXPECT_FALSE(instance->IsEvaluated());
    instance->EvaluateSkeleton(0);

    // Key rotations take the animation keys' quaternion-to-matrix pairing (the transpose of the
    // row-vector form), so angles of 30 about y give the row-vector turn of -30, as bone keys do.
    _MATRIX turn;
    turn.Identity();
    turn.RotateY(-30.0f);
    _MATRIX expected;
    MatrixMultiply(expected, turn, figure.matrices[kHead]);
    MatrixMultiply(expected, expected, instance->modelMatrices[2]);
    // This compares world matrices, so the instance's own world matrix comes as the last factor;
    // the other override tests stop at model space.
    MatrixMultiply(expected, expected, instance->worldMatrix);
    ExpectNear(instance->worldMatrices[kHead], expected);
}

TEST_F(AnimInstanceTest, LevelOfDetailFollowsTheApparentSizeAndTheSwitches) {
    Skeleton figure(kFigure), near(kFigure), far(kFigure);
    CAnimInstance* instance = Make(figure.Root());
    instance->lodObjects[0] = near.Root();
    instance->lodObjects[1] = far.Root();
    // Sizes fall with the index. Below 50 the first replacement shows and below 20 the second: 30
    // picks near, 10 picks far, 60 shows the creation object.
    instance->lodSizes[0] = 50.0f;
    instance->lodSizes[1] = 20.0f;
    instance->SetLodSwitching(1);
    struct Row {
        float size;
        int switching;
        int globalSwitch;
        CEnvObject* shown;
    };
    // The rows run on one instance in this order. Going back to far in between makes each return
    // to the creation object a real change.
    const Row rows[] = {
        {30.0f, 1, 1, near.Root()},
        {10.0f, 1, 1, far.Root()},
        {60.0f, 1, 1, figure.Root()},    // back to the creation object above the first size
        {10.0f, 1, 1, far.Root()},
        {10.0f, 0, 1, figure.Root()},    // switching cleared
        {10.0f, 1, 1, far.Root()},
        {10.0f, 1, 0, figure.Root()},    // the global switch off
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        instance->apparentSize = row.size;
        instance->SetLodSwitching(row.switching);
        g_AnimLodSwitch = row.globalSwitch;
        instance->SelectLodForSize();
        EXPECT_EQ(instance->object, row.shown);
        // The state flag has to agree with the object: set exactly when a replacement is shown.
        EXPECT_EQ((instance->stateFlags & INSTS_SHOWINGLOD) != 0, row.shown != figure.Root());
    }
    // SelectLod called directly with the selection refused returns to the creation object;
    // the next Init turns the global switch back on.
    g_AnimLodSwitch = 1;
    instance->SelectLod(1);
    EXPECT_EQ(instance->object, far.Root());
    instance->SelectLod(0);
    EXPECT_EQ(instance->object, figure.Root());
    // Switched off on purpose, so that the 1 read afterwards must come from making a new instance.
    // It also leaves the global on for other tests.
    g_AnimLodSwitch = 0;
    Make(figure.Root());
    EXPECT_EQ(g_AnimLodSwitch, 1);
}

TEST_F(AnimInstanceTest, BreathingWrapsOnceAndColourizeStaysWithinCapacity) {
    Skeleton figure(kFigure);
    CAnimInstance* instance = Make(figure.Root());
    instance->SetBreathing(50.0f, 1.0f, 5.0f);  // no record yet: nothing happens
    // Creates the breathing record even though there is no matching node, so its rate, phase and
    // callback can be tested without one.
    ASSERT_EQ(instance->FindBreathingBone(), 1);
    ASSERT_NE(instance->breathing, nullptr);
    EXPECT_EQ(instance->breathing->node, nullptr);  // the small figure has no ribcage connector
    EXPECT_FLOAT_EQ(instance->breathing->rate, 100.0f);
    EXPECT_FLOAT_EQ(instance->breathing->rest, 10.0f);
    static float s_lastPhase = -1.0f;
    // The lambda captures nothing, so the phase is handed out through a static. The user value is
    // 0 and adding it leaves the phase as it is; a wrong user value would shift the result.
    instance->SetBreathingCallback([](uint32_t user, float phase) { s_lastPhase = phase + static_cast<float>(user); }, 0);
    struct Row {
        float frameTime;
        float phase;
    };
    // The phase grows by frame time times the rate of 100: 100, then 185. The third step would
    // reach 190 and is expected at 0, and the fourth starts from there to 50. The callback must
    // report the phase after the wrap.
    for (const Row row : {Row{1.0f, 100.0f}, Row{0.85f, 185.0f}, Row{0.05f, 0.0f}, Row{0.5f, 50.0f}}) {
        instance->breathing->Step(row.frameTime);
        EXPECT_NEAR(instance->breathing->phase, row.phase, 1e-3f);
        EXPECT_NEAR(s_lastPhase, row.phase, 1e-3f);
    }

    CColourizeSkin* colours = instance->AllocateColourizeSkin(200);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->capacity, 200);
    EXPECT_EQ(colours->used, 0);
    // More entries than there is room for: AppliedCount cuts this to the capacity, so code that
    // loops up to it stays inside the array.
    colours->used = 500;
    EXPECT_EQ(colours->AppliedCount(), 200);
    // Reset keeps the same allocation and empties it, so pointers to it stay valid.
    EXPECT_EQ(instance->ResetColourizeSkin(), colours);
    EXPECT_EQ(colours->AppliedCount(), 0);
}

TEST_F(AnimInstanceTest, TheShadowLightComesFromTheFirstTakenPlaceButNeverTheWeakest) {
    Skeleton figure(kFigure);
    CAnimInstance* instance = Make(figure.Root());
    // The heights in the rows are measured from here: 60 - 10 = 50 for the low light and 150 - 10
    // = 140 for the high one.
    instance->position = FVEC3{0.0f, 10.0f, 0.0f};
    CLights lights(16);
    const CColour white(1.0f, 1.0f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f, 1.0f);
    const int sun = lights.AddDirectionalLight(FVEC3{}, FVEC3{45.0f, 0.0f, 0.0f}, white, black, "Sun", CLights::kNone);
    const int low = lights.AddPointLight(FVEC3{0.0f, 60.0f, 0.0f}, white, black, 500.0f, "Low", CLights::kNone);
    const int high = lights.AddPointLight(FVEC3{0.0f, 150.0f, 0.0f}, white, black, 500.0f, "High", CLights::kNone);
    const int dark = lights.AddDirectionalLight(FVEC3{}, FVEC3{45.0f, 0.0f, 0.0f}, white, black, "Dark", CLights::kNone);
    for (int made : {sun, low, high, dark}) ASSERT_NE(lights.GetLight(made), nullptr);
    lights.SetDevicePosition(low, FVEC3{0.0f, 60.0f, 0.0f});
    lights.SetDevicePosition(high, FVEC3{0.0f, 150.0f, 0.0f});
    // Otherwise built like the sun, so the flag alone is what makes the search pass it over.
    lights.GetLight(dark)->flags |= LIGHT_NEGATIVE_DIFFUSE;
    const uint8_t none = kNoLight;
    // The light numbers are int, and a braced list does not accept a narrowing conversion of a
    // variable to uint8_t without a cast.
    const auto slot = [](int s) { return static_cast<uint8_t>(s); };
    struct Row {
        const char* what;
        uint8_t places[kStrongestLights];
        int expected;
    };
    // The search runs from the last place down to place 1. Place 0 holds the weakest light and is
    // not used even when it is alone. In the third row the low light at place 4 is skipped and the
    // sun at place 2 is found.
    const Row rows[] = {
        {"the weakest alone", {slot(sun), none, none, none, none}, -1},
        {"no lights", {none, none, none, none, none}, -1},
        {"a point light 50 above is passed over", {none, none, slot(sun), none, slot(low)}, 2},
        {"a point light 140 above", {none, slot(sun), none, slot(high), none}, 3},
        {"a negative light is passed over", {none, slot(sun), none, none, slot(dark)}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::copy(row.places, row.places + kStrongestLights, instance->strongestLights);
        EXPECT_EQ(instance->FindShadowLightPlace(lights), row.expected);
    }

    // Casting: a caster with stencil shadows on and light and size above 0.1; only the first
    // place taken counts, even when it is too weak and a later one would do.
    const uint8_t places[kStrongestLights] = {none, slot(sun), none, none, slot(high)};
    std::copy(places, places + kStrongestLights, instance->strongestLights);
    instance->flags |= INSTF_SHADOW;
    instance->apparentSize = 5.0f;
    // The sun is strong enough, but the light at place 4 is found first and its 0.05 is below the
    // limit, so the answer is 0 and the sun is not tried.
    instance->lightStrengths[1] = 1.0f;
    instance->lightStrengths[4] = 0.05f;
    FVEC3 vector;
    EXPECT_EQ(instance->ChooseShadowLight(lights, 1, vector), 0);
    // From here the light is strong enough, and each check takes away one other condition: stencil
    // shadows, then the size, then the caster flag. Size is restored before the flag is cleared,
    // so the failures do not hide each other.
    instance->lightStrengths[4] = 1.0f;
    EXPECT_EQ(instance->ChooseShadowLight(lights, 0, vector), 0);
    instance->apparentSize = 0.05f;
    EXPECT_EQ(instance->ChooseShadowLight(lights, 1, vector), 0);
    instance->apparentSize = 5.0f;
    instance->flags &= ~INSTF_SHADOW;
    EXPECT_EQ(instance->ChooseShadowLight(lights, 1, vector), 0);
}
