// The demo figure as the build makes it: its three objects written by owevo from the sources in
// data/models/figure/, loaded by the game's object reader, posed by the demo animations that
// owanim writes from data/anims/Figure.txt.
#include "FigureBuildSupport.h"
#include "WorldTestSupport.h"

#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "media/anim/AnimBreathing.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimPRS.h"
#include "media/anim/JointTable.h"
#include "media/anim/TmKeyAnim.h"
#include "platform/os/Os.h"
#include "render/SkinObject.h"
#include "world/EnvObject.h"
#include "world/EnvObjectFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace demofiguretest {

// Each test builds the figure afresh with the two command-line tools, loads the results into the
// fixture's vectors, and checks that the pieces fit one another. Nodes are matched by name hash
// along the nextNode chain, which ties together objects, animation tracks and key-animation
// influences. Poses are read back as node world matrices, and drawing is checked through the test
// device's trace. The names run from the most to the least detailed object, and objects_ keeps
// that order, so an index means the same level throughout.
const char* const kObjects[] = {"Figure", "FigureLod1", "FigureLod2"};
// The pose tests pick clips by position, anims_[1] being Walk and anims_[2] Wave, so reordering
// these names changes what those tests play.
const char* const kAnimations[] = {"Idle", "Walk", "Wave", "SitDown"};
// SetUp does not build these; the influence test builds and reads them itself.
const char* const kKeyAnimations[] = {"Blink", "Talk", "Nod", "LookAround"};
// The bones a rag-doll maps onto its bodies.
const char* const kRagDollBones[] = {
    "BIP01",           "BIP01 L THIGH", "BIP01 L CALF",    "BIP01 L FOOT",     "BIP01 R THIGH",   "BIP01 R CALF",
    "BIP01 R FOOT",    "BIP01 SPINE3",  "BIP01 NECK",      "BIP01 HEAD",       "BIP01 L UPPERARM", "BIP01 L FOREARM",
    "BIP01 L HAND",    "BIP01 R UPPERARM", "BIP01 R FOREARM", "BIP01 R HAND",
};

using figurebuild::FindNode;
using figurebuild::RunCommand;
using figurebuild::Tool;

// Holds what a test builds until TearDown. Objects and instances are raw pointers that must go
// back through their own delete functions, while the clips free themselves when their vector is
// cleared.
class DemoFigureTest : public worldtest::WorldFileTest {
protected:
    // A skip or a failed ASSERT here returns early and the test body does not run, but TearDown
    // still does, so it has to cope with vectors that are empty or partly filled.
    void SetUp() override {
        WorldFileTest::SetUp();
        if (!std::filesystem::exists(Tool("owevo")) || !std::filesystem::exists(Tool("owanim"))) {
            GTEST_SKIP() << "owevo or owanim is not built";
        }
        // Checked before use because appending a null pointer to a std::string is undefined
        // behaviour.
        const char* source = std::getenv("OSTWICK_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        for (const char* name : kObjects) {
            ASSERT_TRUE(RunCommand(Tool("owevo") + " build " + source + "/data/models/figure/" + name + ".txt -o " + name +
                            ".evo"))
                << name;
            MEM_OWNER("DemoFigureTest", "SetUp");
            // Stored before it is checked, so a failed load leaves a null entry, which TearDown
            // skips.
            objects_.push_back(LoadEnvObject(-1, name, nullptr, nullptr, 7));
            ASSERT_NE(objects_.back(), nullptr) << name;
        }
        // One run writes all the clips into the anims directory; the loop below then reads them by
        // name, such as anims/Walk.prs.
        ASSERT_TRUE(RunCommand(Tool("owanim") + " build " + source + "/data/anims/Figure.txt -o anims"));
        for (const char* name : kAnimations) {
            MEM_OWNER("DemoFigureTest", "SetUp");
            anims_.push_back(std::make_unique<CAnim>());
            ASSERT_EQ(anims_.back()->Read((std::string("anims/") + name + ".prs").c_str()), 1) << name;
        }
        SetJointNames(kJointBoneNames, kJointCount);
    }
    // Users go before what they use: instances were created with pointers to the objects and
    // clips, so they are deleted first. The loops take references because both delete functions
    // want the address of the stored pointer.
    void TearDown() override {
        for (CAnimInstance*& instance : instances_) DeleteAnimInstance(&instance);
        for (CEnvObject*& object : objects_) {
            if (object != nullptr) g_EnvObjectPool.Delete(&object);
        }
        anims_.clear();
        // These lists are global, so entries left in them would carry over into the next test.
        g_JointTableList.Purge();
        g_JointTypeTableList.Purge();
        WorldFileTest::TearDown();
    }
    // The instance is recorded for TearDown, so a test must not delete it itself. With a null anim
    // the figure stays in its rest pose.
    CAnimInstance* Make(CEnvObject* object, CAnim* anim) {
        CAnimInstance* instance = NewAnimInstance(context_.get(), 0);
        instance->Create(0, object, anim, nullptr, FVEC3{}, FVEC3{}, "Figure");
        instances_.push_back(instance);
        return instance;
    }
    // The world position of a named node after evaluating.
    FVEC3 NodePosition(CAnimInstance* instance, const char* name) {
        // The lookup goes through the instance's current object rather than objects_[0], so it
        // still finds the right node after a model swap.
        const CEnvObject* node = FindNode(instance->object, name);
        EXPECT_NE(node, nullptr) << name;
        const _MATRIX* m = node != nullptr ? instance->GetNodeWorldMatrix(node->nodeIndex) : nullptr;
        EXPECT_NE(m, nullptr) << name;
        // The translation sits in the matrix's fourth row. A missing node has already failed an
        // EXPECT, and the zero vector lets the test go on without a null dereference.
        return m != nullptr ? FVEC3{m->_41, m->_42, m->_43} : FVEC3{};
    }

    std::vector<CEnvObject*> objects_;
    std::vector<std::unique_ptr<CAnim>> anims_;
    std::vector<CAnimInstance*> instances_;
};

TEST_F(DemoFigureTest, TheThreeObjectsShareOneSkeletonOfFortyFourNodes) {
    std::vector<uint32_t> firstHashes;
    int firstConnectors = 0;
    // Starts at the largest value so that the first object passes the "fewer than the one before"
    // check.
    uint32_t previousTriangles = 0xFFFFFFFFu;
    for (size_t i = 0; i < objects_.size(); ++i) {
        SCOPED_TRACE(kObjects[i]);
        const CEnvObject* object = objects_[i];
        EXPECT_EQ(object->objectType, OTYPE_TRANSFORMANIM);
        std::vector<uint32_t> hashes;
        uint32_t triangles = 0;
        for (const CEnvObject* node = object; node != nullptr; node = node->nextNode) {
            hashes.push_back(node->nodeHash);
            // A node's index must equal its place in the chain: after the first push the size is
            // 1, so the root must have index 0.
            EXPECT_EQ(node->nodeIndex, static_cast<int>(hashes.size()) - 1);
            if (node->skin != nullptr) triangles += node->skin->FaceCount();
        }
        int nodes = 0, connectors = 0;
        object->CountNodes(&nodes, &connectors);
        EXPECT_EQ(nodes, 44);
        // The most detailed object sets the reference that the other two are compared with.
        if (i == 0) {
            firstHashes = hashes;
            firstConnectors = connectors;
        }
        // The model swap accepts a level-of-detail object only with the same nodes and connectors.
        EXPECT_EQ(hashes, firstHashes);
        EXPECT_EQ(connectors, firstConnectors);
        EXPECT_LT(triangles, previousTriangles);
        previousTriangles = triangles;
        // At rest the figure stands on the ground, about 185 high.
        EXPECT_NEAR(object->objectBounds.minimum.y, 0.0f, 2.5f);
        EXPECT_NEAR(object->objectBounds.maximum.y, 185.0f, 1.0f);
    }
    EXPECT_EQ(firstConnectors, 5);
    const CEnvObject* figure = objects_[0];
    for (const char* name : kRagDollBones) {
        const CEnvObject* node = FindNode(figure, name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->geometryKind, GEOM_MESH3) << name;
    }
    for (const char* name : kJointBoneNames) EXPECT_NE(FindNode(figure, name), nullptr) << name;
    for (const char* name : {"BIP01 RIBCAGE CONNECTOR", "BIP01 R HAND CONNECTOR"}) {
        const CEnvObject* node = FindNode(figure, name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_NE(node->objectFlags & OBJF_CONNECTOR, 0u) << name;
    }
}

TEST_F(DemoFigureTest, EveryTrackOfTheDemoAnimationsDrivesANodeOfTheFigure) {
    for (size_t a = 0; a < anims_.size(); ++a) {
        SCOPED_TRACE(kAnimations[a]);
        // Without this an empty clip would pass, since the loop below would check nothing.
        ASSERT_GT(anims_[a]->trackCount, 0);
        for (int t = 0; t < anims_[a]->trackCount; ++t) {
            const uint32_t hash = anims_[a]->tracks[static_cast<size_t>(t)].nameHash;
            bool found = false;
            // Searching the first object is enough, because the skeleton test holds all three to
            // the same list of hashes.
            for (const CEnvObject* node = objects_[0]; node != nullptr; node = node->nextNode) found |= node->nodeHash == hash;
            EXPECT_TRUE(found) << "track " << t;
        }
    }
}

TEST_F(DemoFigureTest, EveryInfluenceOfTheDemoKeyAnimationsNamesANodeOfTheFigure) {
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    for (const char* name : kKeyAnimations) {
        SCOPED_TRACE(name);
        const std::string file = std::string(name) + ".kan";
        ASSERT_TRUE(RunCommand(Tool("owanim") + " kan build " + source + "/data/keyanims/" + name + ".txt -o " + file));
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        CTmKeyAnim anim;
        ASSERT_EQ(anim.ReadImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 1);
        int influences = 0;
        for (const CTmKeyTrack* track = anim.firstTrack; track != nullptr; track = track->next) {
            // The index restarts with each track while influences runs on over the whole
            // animation, so the final check catches a file that names no nodes.
            for (int i = 0; i < track->influenceCount; ++i, ++influences) {
                bool found = false;
                for (const CEnvObject* node = objects_[0]; node != nullptr; node = node->nextNode) {
                    found |= node->nodeHash == track->influences[i];
                }
                EXPECT_TRUE(found) << "influence " << i;
            }
        }
        EXPECT_GT(influences, 0);
    }
}

TEST_F(DemoFigureTest, TheDemoAnimationsPoseTheFigureWhereTheyShould) {
    CAnimInstance* instance = Make(objects_[0], nullptr);
    // The rest pose: the skeleton's offsets, chained.
    struct Row {
        const char* node;
        FVEC3 at;
    };
    // The right hand at x 18 and the left toe at x -10 show that the figure's right is +x, which
    // the wave check below relies on.
    for (const Row& row : {Row{"BIP01 HEAD", {0, 163, 0}}, Row{"BIP01 R HAND", {18, 100, 0}},
                           Row{"BIP01 L TOE0", {-10, 0, 12}}, Row{"FIGURE HELMET", {0, 180, 0}}}) {
        SCOPED_TRACE(row.node);
        const FVEC3 at = NodePosition(instance, row.node);
        EXPECT_NEAR(at.x, row.at.x, 1e-3f);
        EXPECT_NEAR(at.y, row.at.y, 1e-3f);
        EXPECT_NEAR(at.z, row.at.z, 1e-3f);
    }
    // The skinned pass is drawn, and the breathing bone is found.
    EXPECT_NE(instance->animFlags & ANIMF_DRAWSKINS, 0u);
    // An ASSERT, because the next line dereferences breathing.
    ASSERT_EQ(instance->FindBreathingBone(), 1);
    EXPECT_EQ(instance->breathing->node, FindNode(objects_[0], "BIP01 RIBCAGE CONNECTOR"));

    // Walk frame 10 on the whole body with the wave's frame 20 on the upper body: the right hand
    // is raised above the head, out to the figure's right; the left arm swings with the walk.
    CAnimInstance* posed = Make(objects_[0], anims_[1].get());
    // Frames are set by hand on both layers, so the pose does not depend on elapsed time.
    posed->SetLayerFrame(0, 10.0f);
    posed->PlayAnim(1, anims_[2].get(), kAnimLoopForever, 0, 3.0f);
    posed->SetLayerFrame(1, 20.0f);
    posed->Invalidate();
    const FVEC3 hand = NodePosition(posed, "BIP01 R HAND");
    EXPECT_GT(hand.y, NodePosition(posed, "BIP01 HEADNUB").y);
    // 18 is the hand's x in the rest pose, so the wave must carry it further out than that.
    EXPECT_GT(hand.x, 18.0f);
    const FVEC3 leftHand = NodePosition(posed, "BIP01 L HAND");
    // The left hand rests at about 100, so staying under 130 shows that the wave did not lift it
    // too.
    EXPECT_LT(leftHand.y, 130.0f);
    // The absolute value accepts a swing forward or back.
    EXPECT_GT(std::abs(leftHand.z), 3.0f);

    // A level-of-detail object is accepted by the model swap and keeps the pose.
    posed->SetEnvObject(objects_[2]);
    // Had the swap been refused, the instance would still hold objects_[0].
    EXPECT_EQ(posed->object, objects_[2]);
    const FVEC3 again = NodePosition(posed, "BIP01 R HAND");
    EXPECT_NEAR(again.y, hand.y, 1e-3f);
}

TEST_F(DemoFigureTest, DrawingSwapsToTheLevelOfDetailTheApparentSizeAsks) {
    CAnimInstance* instance = Make(objects_[0], anims_[1].get());
    // Slot 0 is the middle object, shown below size 50, and slot 1 the coarsest, shown below size
    // 20; the full figure is the object the instance was made with.
    instance->lodObjects[0] = objects_[1];
    instance->lodObjects[1] = objects_[2];
    instance->lodSizes[0] = 50.0f;
    instance->lodSizes[1] = 20.0f;
    instance->SetLodSwitching(1);
    instance->SetAnimFlags(ANIMF_DRAWSKINS);
    // The skin triangles each object draws.
    auto skinTriangles = [](const CEnvObject* object) {
        uint32_t triangles = 0;
        for (const CEnvObject* node = object; node != nullptr; node = node->nextNode) {
            if (node->skin != nullptr) triangles += node->skin->FaceCount();
        }
        return triangles;
    };
    struct Row {
        float apparentSize;
        size_t shown;
    };
    // Size 30 is under 50 but not under 20, so it shows object 1; 10 is under both and shows 2;
    // 100 is under neither and shows 0. The order also covers the jump from the coarsest back to
    // the full figure, and a second step down from there.
    for (const Row row : {Row{30.0f, 1}, Row{10.0f, 2}, Row{100.0f, 0}, Row{40.0f, 1}}) {
        SCOPED_TRACE(row.apparentSize);
        instance->apparentSize = row.apparentSize;
        // Cleared before each draw so that the sum below counts this Render alone.
        device_.ClearTrace();
        instance->Render(nullptr, nullptr);
        EXPECT_EQ(instance->object, objects_[row.shown]);
        uint32_t drawn = 0;
        for (const std::string& line : device_.Lines("DrawIndexedPrimitive ")) {
            unsigned type = 0, base = 0, vertices = 0, start = 0, count = 0;
            // The fifth number is the triangle count of one call; a level may be drawn in several
            // calls, so they are summed.
            if (std::sscanf(line.c_str(), "DrawIndexedPrimitive %u %u %u %u %u", &type, &base, &vertices, &start,
                            &count) == 5) {
                drawn += count;
            }
        }
        // Equal totals show that the swap took effect in this very draw, not just in the object
        // pointer.
        EXPECT_EQ(drawn, skinTriangles(objects_[row.shown]));
        // The pose stays with the object: the right hand where the walk puts it.
        EXPECT_NEAR(NodePosition(instance, "BIP01 R HAND").y, 100.0f, 10.0f);
    }
}

}  // namespace demofiguretest
