// The guard dog's figure as the build makes it: written by owevo from data/models/figure/Dog.txt
// (made by data/models/make_dog.py), loaded by the game's object reader and posed by the motions
// owanim writes from data/anims/Dog.txt. A shot's hit zone and blood go by the joint nearest the
// point struck, so the joints must sit on the dog's own parts.
#include "FigureBuildSupport.h"
#include "WorldTestSupport.h"

#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimPRS.h"
#include "media/anim/JointTable.h"
#include "platform/os/Os.h"
#include "world/EnvObject.h"
#include "world/EnvObjectFile.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace demodogtest {

// The motions the dog's states play (the files the level scripts bind to its slots).
const char* const kMotions[] = {"Dog_Standing", "DogBark", "Dog_Walk",  "Dog_Run",       "Dog_Dying", "Dog_Idle",
                                "Dog_Bite",     "Dog_Growl", "Dog_Sniff", "Dog_Sniff_Air", "Dog_Whine"};

using figurebuild::FindNode;
using figurebuild::RunCommand;
using figurebuild::Tool;

class DemoDogTest : public worldtest::WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        if (!std::filesystem::exists(Tool("owevo")) || !std::filesystem::exists(Tool("owanim"))) {
            GTEST_SKIP() << "owevo or owanim is not built";
        }
        const char* source = std::getenv("OSTWICK_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(RunCommand(Tool("owevo") + " build " + source + "/data/models/figure/Dog.txt -o Dog.evo"));
        MEM_OWNER("DemoDogTest", "SetUp");
        dog_ = LoadEnvObject(-1, "Dog", nullptr, nullptr, 7);
        ASSERT_NE(dog_, nullptr);
        ASSERT_TRUE(RunCommand(Tool("owanim") + " build " + source + "/data/anims/Dog.txt -o anims"));
        SetJointNames(kJointBoneNames, kJointCount);
    }
    void TearDown() override {
        if (instance_ != nullptr) DeleteAnimInstance(&instance_);
        if (dog_ != nullptr) g_EnvObjectPool.Delete(&dog_);
        g_JointTableList.Purge();
        g_JointTypeTableList.Purge();
        WorldFileTest::TearDown();
    }
    std::unique_ptr<CAnim> Motion(const char* name) {
        MEM_OWNER("DemoDogTest", "Motion");
        auto anim = std::make_unique<CAnim>();
        EXPECT_EQ(anim->Read((std::string("anims/") + name + ".prs").c_str()), 1) << name;
        return anim;
    }
    // The dog posed by the motion at the frame.
    CAnimInstance* Pose(CAnim* anim, float frame) {
        if (instance_ != nullptr) DeleteAnimInstance(&instance_);
        instance_ = NewAnimInstance(context_.get(), 0);
        instance_->Create(0, dog_, anim, nullptr, FVEC3{}, FVEC3{}, "Dog");
        instance_->SetLayerFrame(0, frame);
        instance_->Invalidate();
        return instance_;
    }
    FVEC3 Joint(int joint) {
        FVEC3 at{};
        EXPECT_EQ(instance_->GetJointPosition(joint, at), 1) << joint;
        return at;
    }
    int NearestJoint(const FVEC3& point) {
        int best = -1;
        float bestDistance = 1e30f;
        for (int joint = 0; joint < kJointCount; ++joint) {
            const float d = Vec3Length(Vec3Sub(Joint(joint), point));
            if (d < bestDistance) {
                bestDistance = d;
                best = joint;
            }
        }
        return best;
    }

    CEnvObject* dog_ = nullptr;
    CAnimInstance* instance_ = nullptr;
};

TEST_F(DemoDogTest, EveryJointIsABoneOfTheDogAndEveryMotionTrackDrivesOne) {
    EXPECT_EQ(dog_->objectType, OTYPE_TRANSFORMANIM);
    for (const char* name : kJointBoneNames) EXPECT_NE(FindNode(dog_, name), nullptr) << name;
    // The look's two bone overrides.
    EXPECT_NE(FindNode(dog_, "BIP01 HEAD"), nullptr);
    EXPECT_NE(FindNode(dog_, "BIP01 SPINE1"), nullptr);
    // Standing on its paws, lower than a soldier, longer than it is wide.
    EXPECT_NEAR(dog_->objectBounds.minimum.y, 0.0f, 1.0f);
    EXPECT_LT(dog_->objectBounds.maximum.y, 80.0f);
    EXPECT_GT(dog_->objectBounds.maximum.z - dog_->objectBounds.minimum.z,
              2.0f * (dog_->objectBounds.maximum.x - dog_->objectBounds.minimum.x));
    for (const char* name : kMotions) {
        SCOPED_TRACE(name);
        const auto anim = Motion(name);
        ASSERT_GT(anim->trackCount, 0);
        for (int t = 0; t < anim->trackCount; ++t) {
            bool found = false;
            const uint32_t hash = anim->tracks[static_cast<size_t>(t)].nameHash;
            for (const CEnvObject* node = dog_; node != nullptr; node = node->nextNode) found |= node->nodeHash == hash;
            EXPECT_TRUE(found) << "track " << t;
        }
    }
}

TEST_F(DemoDogTest, APointOnAPartOfTheDogIsNearestThatPartsJoint) {
    Pose(nullptr, 0.0f);
    // The head (the scent's sight line starts there) stands at the front, above the shoulders.
    const FVEC3 head = Joint(21);
    EXPECT_GT(head.z, 35.0f);
    EXPECT_GT(head.y, Joint(19).y);
    struct Row {
        const char* part;
        FVEC3 point;
        int joint;
    };
    for (const Row& row : {Row{"chest", {0, 40, 34}, 19}, Row{"rump", {0, 45, -36}, 15},
                           Row{"muzzle", {0, 58, 58}, 21}, Row{"throat", {0, 50, 37}, 20},
                           Row{"left front paw", {-8, 2, 24}, 5}, Row{"right hind paw", {8, 2, -20}, 2},
                           Row{"left hind thigh", {-9, 34, -21}, 11}}) {
        SCOPED_TRACE(row.part);
        EXPECT_EQ(NearestJoint(row.point), row.joint);
    }
}

TEST_F(DemoDogTest, TheMotionsMoveTheLegsHeadAndBodyAsTheirStatesSay) {
    // Walking: the front left paw swings from ahead of its shoulder to behind it in half a stride.
    const auto walk = Motion("Dog_Walk");
    Pose(walk.get(), 0.0f);
    const float reach = Joint(5).z;
    Pose(walk.get(), 15.0f);
    EXPECT_GT(reach - Joint(5).z, 10.0f);
    // Dying: the body ends low on the ground, the paws off to one side.
    const auto dying = Motion("Dog_Dying");
    Pose(dying.get(), 29.0f);
    EXPECT_LT(Joint(0).y, 20.0f);
    EXPECT_GT(std::abs(Joint(5).x - Joint(0).x), 20.0f);
    // Sniffing: the head down below the shoulders; barking throws it up above the standing head.
    Pose(nullptr, 0.0f);
    const float standing = Joint(21).y;
    const float shoulders = Joint(19).y;
    const auto sniff = Motion("Dog_Sniff");
    Pose(sniff.get(), 15.0f);
    EXPECT_LT(Joint(21).y, shoulders);
    const auto bark = Motion("DogBark");
    Pose(bark.get(), 4.0f);
    EXPECT_GT(Joint(21).y, standing + 2.0f);
    // Biting: the head shakes from one side to the other.
    const auto bite = Motion("Dog_Bite");
    Pose(bite.get(), 0.0f);
    const float left = Joint(21).x;
    Pose(bite.get(), 5.0f);
    EXPECT_GT(std::abs(Joint(21).x - left), 6.0f);
}

}  // namespace demodogtest
