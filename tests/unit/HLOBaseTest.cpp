// The game object's construction and placement: the ground found by ray, given by the record or
// taken from the landscape with a report; its own instance with the record's lights, texture and
// collision; SetPosition onto the surface nearest the asked height; RefreshGround; the parent
// chain; the moved test; and a model that cannot be found, which makes no object.
#include <gtest/gtest.h>

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "FileTestSupport.h"
#include "HLOTestSupport.h"

namespace hlobasetest {

using hlotest::ObjectWorldTest;

class HLOBaseTest : public ObjectWorldTest {
protected:
    CHLO* Crate(const FVEC3& at, const char* name = "Box1") { return Make("Crate", name, "Crate", STAT_FEATURE, at); }
};

TEST_F(HLOBaseTest, TheGroundIsTheRecordsTheRaysOrTheLandscapes) {
    struct Case {
        const char* what;
        FVEC3 at;
        bool recordGround;
        uint32_t flags;
        CEnvInstance* ObjectWorldTest::*expected;
        bool reported;
    };
    const Case cases[] = {
        {"on the floor by the ray", {500, 0, 0}, false, HLOF_ACTIVE, &ObjectWorldTest::floor_, false},
        {"on the ledge: the surface nearest the record's height", {0, 300, 0}, false, HLOF_ACTIVE,
         &ObjectWorldTest::ledge_, false},
        {"the record names its ground", {500, 0, 0}, true, HLOF_ACTIVE, &ObjectWorldTest::ledge_, false},
        {"nothing below: the landscape, reported", {9000, 0, 9000}, false, HLOF_ACTIVE, &ObjectWorldTest::tile_, true},
        {"nothing below and inactive: the landscape, no report", {9000, 0, 9000}, false, 0, &ObjectWorldTest::tile_, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        filetest::ReportCatcher reports;
        HLODefLease def;
        Fill(*def, "Crate", "Ground", "Crate", STAT_FEATURE, c.at);
        def->ID = 55;
        def->Flags = c.flags;
        if (c.recordGround) def->GroundInstance = ledge_;
        CHLO* hlo = manager_->CreateHLO(*def);
        ASSERT_NE(hlo, nullptr);
        EXPECT_EQ(hlo->ParentInstance, this->*c.expected);
        EXPECT_EQ(hlo->Instance->parent, this->*c.expected);
        EXPECT_EQ(reports.Contains("Failed to find HLO ground point \"Crate 55\"\nSetting to default"), c.reported);
    }
}

TEST_F(HLOBaseTest, TheInstanceTakesTheRecordsLightsTextureAndCollision) {
    // Doors are made as plain objects here: only the base sets the instance up.
    HLODefLease def;
    Fill(*def, "Door", "Lit", "DoorB", STAT_DOOR, FVEC3{100, 0, 0});
    def->ID = 3;
    def->CopyLights = 0;
    def->LightCount = 12;  // more than the list holds: the first 8
    for (int i = 0; i < kHLOMaxLights; ++i) def->Lights[i] = 10 + i;
    def->Collidable = 1;
    def->TextureName[0] = '\0';
    CHLO* lit = manager_->CreateHLO(*def);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->Instance->activeLightCount, 8);
    EXPECT_EQ(lit->Instance->activeLights[7], 17);
    EXPECT_EQ(lit->Instance->flags & INSTF_SHADOW, 0u) << "collidable clears bit 0x2";
    EXPECT_NE(lit->Instance->flags & INSTF_RUNTIME, 0u);
    EXPECT_EQ(lit->Instance->owner, lit);
    EXPECT_EQ(lit->Instance->nameHash, CalcHashNoCase("Door3")) << "named after the model and the identifier";
    EXPECT_EQ(lit->Instance->overrideTexture, nullptr);

    Fill(*def, "Door", "Skinned", "DoorB", STAT_DOOR, FVEC3{200, 0, 0});
    def->Collidable = 0;
    def->LightCount = 0;
    _HLODEF::CopyName(def->TextureName, sizeof def->TextureName, "CrateSkin", "texture");
    CHLO* skinned = manager_->CreateHLO(*def);
    ASSERT_NE(skinned, nullptr);
    EXPECT_NE(skinned->Instance->flags & INSTF_SHADOW, 0u);
    EXPECT_NE(skinned->Instance->overrideTexture, nullptr);
    EXPECT_EQ(skinned->Instance->activeLightCount, 0);
    EXPECT_EQ(skinned->StatNameHash, CalcHash("DoorB"));
}

TEST_F(HLOBaseTest, SetPositionTakesTheSurfaceNearestTheHeightAndChangesNothingOverNone) {
    CHLO* hlo = Crate(FVEC3{500, 0, 0});
    ASSERT_NE(hlo, nullptr);
    FVEC3 at;
    const struct {
        FVEC3 asked;
        int exact;
        FVEC3 expected;
        CEnvInstance* ObjectWorldTest::*ground;
    } cases[] = {
        {{0, 280, 0}, 0, {0, 300, 0}, &ObjectWorldTest::ledge_},    // nearer the ledge's top
        {{0, 40, 0}, 0, {0, 0, 0}, &ObjectWorldTest::floor_},       // nearer the floor, under the ledge
        {{20, 40, 0}, 1, {20, 40, 0}, &ObjectWorldTest::floor_},    // exact: the asked place, the ground found
    };
    for (const auto& c : cases) {
        hlo->SetPosition(&c.asked, c.exact);
        hlo->GetPosition(&at);
        EXPECT_NEAR(at.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(at.y, c.expected.y, 1e-3f);
        EXPECT_EQ(hlo->ParentInstance, this->*c.ground);
    }
    const FVEC3 nowhere{9000, 50, 9000};
    hlo->SetPosition(&nowhere, 0);
    hlo->GetPosition(&at);
    EXPECT_NEAR(at.x, 20.0f, 1e-3f) << "no surface below: nothing changes";
    EXPECT_EQ(hlo->ParentInstance, floor_);
}

TEST_F(HLOBaseTest, RefreshGroundMovesOntoANewGroundWithinItsReach) {
    CHLO* hlo = Crate(FVEC3{0, 300, 0});
    ASSERT_NE(hlo, nullptr);
    ASSERT_EQ(hlo->ParentInstance, ledge_);
    ledge_->SetVisible(0, 0);  // the ledge goes: the rays find the floor 300 below
    hlo->RefreshGround(100.0f);
    EXPECT_EQ(hlo->ParentInstance, ledge_) << "the floor lies beyond the maximum distance";
    hlo->RefreshGround(1000.0f);
    EXPECT_EQ(hlo->ParentInstance, floor_);
    FVEC3 at;
    hlo->GetPosition(&at);
    EXPECT_NEAR(at.y, 0.0f, 1e-3f);
    ledge_->SetVisible(1, 0);
}

TEST_F(HLOBaseTest, AParentChainMadeOnlyForObjectsLeavesTheParentAsItWas) {
    CHLO* hlo = Crate(FVEC3{500, 0, 0});
    CHLO* other = Crate(FVEC3{600, 0, 0}, "Box2");
    ASSERT_NE(hlo, nullptr);
    ASSERT_NE(other, nullptr);
    other->Instance->Detach();  // a runtime instance hung nowhere: its whole chain is an object's
    hlo->SetParentInstance(other->Instance);
    EXPECT_EQ(hlo->ParentInstance, floor_);
    hlo->SetParentInstance(nullptr);
    EXPECT_EQ(hlo->ParentInstance, nullptr);
    EXPECT_EQ(hlo->Instance->parent, floor_) << "forgetting the parent leaves the instance hung";
    // Light sources: the own instance stands for its first ancestor not made for an object.
    hlo->SetLightSource(hlo->Instance);
    EXPECT_EQ(hlo->LightSource, floor_);
}

TEST_F(HLOBaseTest, AnInstanceTakenOffItsGroundIsHungAgainWhenPutBackOnIt) {
    // As a soldier leaving a vehicle: his instance hung under the seat, then taken off it, while
    // the object still names the ground he boarded from.
    CHLO* hlo = Crate(FVEC3{500, 0, 0});
    ASSERT_NE(hlo, nullptr);
    ASSERT_EQ(hlo->ParentInstance, floor_);
    hlo->Instance->Detach();
    ASSERT_EQ(hlo->Instance->parent, nullptr);
    const FVEC3 on{520, 0, 0};
    hlo->SetPosition(&on, 1);
    EXPECT_EQ(hlo->Instance->parent, floor_) << "put back on the ground it names";
    EXPECT_EQ(hlo->Instance->GetRoot(), floor_);
    hlo->SetParentInstance(floor_);
    EXPECT_EQ(hlo->Instance->parent, floor_) << "hung already: left as it is";
}

TEST_F(HLOBaseTest, HasMovedWithNoRadiusUsesOneUnitAndTheManagersTestAnyChange) {
    CHLO* hlo = Crate(FVEC3{500, 0, 0});
    ASSERT_NE(hlo, nullptr);
    manager_->Update();
    EXPECT_EQ(hlo->Flags & HLOF_MOVED, 0u);
    hlo->Instance->SetPosition(FVEC3{500.5f, 0, 0}, 1);
    EXPECT_EQ(hlo->HasMoved(), 0) << "half a unit with MoveRadius 0";
    manager_->Update();
    EXPECT_NE(hlo->Flags & HLOF_MOVED, 0u) << "the manager's test flags any change";
    EXPECT_EQ(hlo->HasMoved(), 1) << "the moved flag answers";
    manager_->Update();
    EXPECT_EQ(hlo->Flags & HLOF_MOVED, 0u);
    hlo->Instance->SetPosition(FVEC3{502, 0, 0}, 1);
    EXPECT_EQ(hlo->HasMoved(), 1);
    hlo->MoveRadius = 5.0f;
    EXPECT_EQ(hlo->HasMoved(), 0);
    manager_->Update();
    EXPECT_EQ(hlo->Flags & HLOF_MOVED, 0u) << "within the radius";
}

TEST_F(HLOBaseTest, AModelThatCannotBeFoundMakesNoObjectAndLeaksNothing) {
    HLODefLease def;
    Fill(*def, "NoSuchModel", "Ghost", "Crate", STAT_FEATURE, FVEC3{100, 0, 0});
    testing::internal::CaptureStderr();
    {
        filetest::ReportCatcher reports;
        EXPECT_EQ(manager_->CreateHLO(*def), nullptr);
        EXPECT_TRUE(reports.Contains("\"NoSuchModel\" (stat Crate) has no model and is not made"));
    }
    // Asked again with the reports dropped, the half-made object and its parts are all freed.
    SetDebugMessageSink([](const char*, void*) {}, nullptr);
    const uint32_t before = MemLiveUnitCount();
    EXPECT_EQ(manager_->CreateHLO(*def), nullptr);
    EXPECT_EQ(MemLiveUnitCount(), before);
    SetDebugMessageSink(nullptr, nullptr);
    const std::string box = testing::internal::GetCapturedStderr();
    EXPECT_NE(box.find("Failed to open...: NoSuchModel"), std::string::npos) << box;
    EXPECT_EQ(manager_->CountAll(), 0);
}

}  // namespace hlobasetest
