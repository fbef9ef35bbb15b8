// The creation record and the factory: the record's defaults, the HLO type each stat record gives,
// the kinds not built yet made as plain objects with their report, an unknown stat, records made in
// code that hold too much, and the models hung on an animated instance's connectors.
#include <gtest/gtest.h>

#include <cstring>

#include "AnimSkeletonSupport.h"
#include "Core/ServiceTrace.h"
#include "FileTestSupport.h"
#include "HLOTestSupport.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimInstanceLink.h"
#include "objects/Feature.h"
#include "objects/HLOCritter.h"
#include "world/AnimatedInstanceLink.h"

namespace hlofactorytest {

using hlotest::ObjectWorldTest;

// The identifier, the damageable flag and the third override are first moved off their defaults,
// so the checks on them show that Reset rewrites a used record and does not rely on a freshly made
// one.
TEST(HLODefTest, ResetGivesTheRecordsDefaults) {
    HLODefLease def;
    def->ID = 7;
    def->Damageable = 0;
    def->SetStatOverride(3, 2.5f);
    def->Reset();
    EXPECT_EQ(def->ID, 0);
    EXPECT_EQ(def->Damageable, 1);
    for (int n = 1; n <= 8; ++n) EXPECT_FLOAT_EQ(def->StatOverride(n), kHLOStatDefault) << n;
    EXPECT_EQ(def->KindParam(9).i, 2);
    EXPECT_EQ(def->KindParam(10).i, 3);
    EXPECT_EQ(def->KindParam(20).i, 3);
    for (int n : {33, 34, 36}) EXPECT_EQ(def->KindParam(n).i, -1) << n;
    EXPECT_EQ(def->KindParam(1).i, 0);
    EXPECT_EQ(def->KindParam(0).i, 0) << "outside 1 to 36: a zero word";
    EXPECT_EQ(def->KindParam(37).i, 0);
    EXPECT_EQ(def->ExtraValue, -1);
    EXPECT_FLOAT_EQ(def->ExtraScales[1], 1.0f);
    EXPECT_EQ(def->AttachCount, 0);
    EXPECT_EQ(def->RenderBlock.effectIndex, -1);
}

TEST(HLODefTest, TheStatRecordsTypeGivesTheObjectsType) {
    struct Case {
        int32_t statType;
        int32_t featureType;
        int32_t type;
    };
    // Of the feature types listed, 7 and 15 stay plain features while 8, 9 and 14 become types of
    // their own: 9 gives 10 and 14 gives 15, one above the feature type. The stat types 0, 32 and
    // -4 are there to show that a value without a kind of its own still gives a feature.
    const Case cases[] = {
        {STAT_HUMAN, 0, HLOT_SOLDIER},    {STAT_MACHINE, 0, HLOT_VEHICLE},  {STAT_BUILDING, 0, HLOT_BUILDING},
        {STAT_FEATURE, 7, HLOT_FEATURE},  {STAT_FEATURE, 15, HLOT_FEATURE}, {STAT_FEATURE, 8, HLOT_BIRD},
        {STAT_FEATURE, 9, 10},            {STAT_FEATURE, 14, 15},           {STAT_WEAPON, 0, HLOT_WEAPON},
        {STAT_DOOR, 0, HLOT_DOOR},        {STAT_TARGET, 0, HLOT_TARGET},    {STAT_ANIMAL, 0, HLOT_ANIMAL},
        {13, 0, HLOT_FEATURE},            {19, 0, HLOT_FEATURE},            {28, 0, HLOT_FEATURE},
        {STAT_UNIFORM, 0, HLOT_INVENTORY}, {STAT_MEDI_KIT, 0, HLOT_INVENTORY}, {STAT_KEY, 0, HLOT_INVENTORY},
        {STAT_AMMO, 0, HLOT_INVENTORY},   {STAT_BIGPARCEL, 0, HLOT_INVENTORY}, {0, 0, HLOT_FEATURE},
        {32, 0, HLOT_FEATURE},            {-4, 0, HLOT_FEATURE},
    };
    for (const Case& c : cases) {
        FeatureStat stat;
        stat.type = c.statType;
        stat.featureType = c.featureType;
        HLODefLease def;
        // Only the stat record's type and feature type are filled in, and the answer is written
        // into the creation record. Each row leases its own record, so no type is left over from
        // the row before.
        setHLOTypeFromStat(def.get(), &stat);
        EXPECT_EQ(def->Type, c.type) << "stat type " << c.statType << " feature type " << c.featureType;
    }
}

class HLOFactoryTest : public ObjectWorldTest {
protected:
    // The order matters: the base takes the world down while the animation link is still
    // installed, and only then is the link cleared, so that the next test starts without one.
    void TearDown() override {
        // Animated instances go back to the animation's pool with the world.
        ObjectWorldTest::TearDown();
        SetAnimatedInstanceLink(nullptr);
    }
};

TEST_F(HLOFactoryTest, AKindWithoutAClassIsMadePlainWithOneReportPerType) {
    filetest::ReportCatcher reports;
    // Every kind of the game is built: a goat is a critter, and nothing is reported.
    CHLO* built = Make("Door", "GoatZero", "Goat", STAT_FEATURE, FVEC3{50, 0, 0});
    ASSERT_NE(built, nullptr);
    EXPECT_NE(CHLOCritter::AsCritter(built), nullptr);
    EXPECT_NE(dynamic_cast<CHLOCritterGoat*>(built), nullptr);
    // The catcher lives for the whole test and its counts add up, so this zero is the base for the
    // counts of 1 and 2 further down.
    EXPECT_EQ(reports.Count("not built yet"), 0u);

    // A kind taken out of the table is made plain, with one report per type and load.
    RegisterHLOKind(HLOT_CRITTER_GOAT, HLOKindEntry{});
    // The trace covers just the three creations that follow. A negative answer from the later find
    // means that the text was not traced.
    ServiceTraceStart();
    CHLO* goat = Make("Door", "GoatOne", "Goat", STAT_FEATURE, FVEC3{100, 0, 0});
    CHLO* second = Make("Door", "GoatTwo", "Goat", STAT_FEATURE, FVEC3{200, 0, 0});
    CHLO* crate = Make("Crate", "CrateOne", "Crate", STAT_FEATURE, FVEC3{300, 0, 0});
    ServiceTraceStop();
    ASSERT_NE(goat, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(goat->Type, HLOT_CRITTER_GOAT);
    EXPECT_EQ(GetHLOKind(HLOT_CRITTER_GOAT), nullptr);
    // Two goats have been made without a class by now, yet the count is 1: the second one is made
    // plain in silence.
    EXPECT_EQ(reports.Count("objects: kind 12 (goat) has no class, made as a plain object"), 1u);
    // A plain object is what the factory makes of a type without a class, not a stand-in.
    EXPECT_LT(ServiceTraceFind("made as a plain object"), 0);
    ASSERT_NE(crate, nullptr);
    EXPECT_NE(dynamic_cast<CHLOFeature*>(crate), nullptr);
    EXPECT_EQ(crate->Stat, static_cast<const StatHead*>(FindFeatureStat("Crate")));
    // A new load reports again.
    ResetHLOFactoryReports();
    Make("Door", "GoatThree", "Goat", STAT_FEATURE, FVEC3{300, 0, 0});
    EXPECT_EQ(reports.Count("objects: kind 12 (goat) has no class"), 2u);
    // Puts back the goat's entry, which was replaced by an empty one above. The table is reached
    // through free functions and is not part of the fixture, so TearDown here does not restore it.
    RegisterGameHLOKinds();
}

TEST_F(HLOFactoryTest, RecordsTheFactoryCannotServeAreRefusedOrCut) {
    filetest::ReportCatcher reports;
    EXPECT_EQ(Make("Crate", "Nameless", "NoSuchStat", STAT_FEATURE, FVEC3{100, 0, 0}), nullptr);
    EXPECT_TRUE(reports.Contains("NewHLO_callback : unable to find Stat NoSuchStat"));
    EXPECT_EQ(Make("Crate", "Switch", "LeverKind", 19, FVEC3{100, 0, 0}), nullptr) << "switch kinds are no object's";

    HLODefLease def;
    Fill(*def, "Crate", "Crowded", "Crate", STAT_FEATURE, FVEC3{100, 0, 0});
    // The factory cuts the count in the caller's own record, from 300 to 256, which is why the
    // check below reads the record and not the object made from it.
    def->AttachCount = 300;
    // Every byte of the name is filled, so it holds no terminator. The factory ends it within its
    // own space, and the length read afterwards is one less than the space.
    std::memset(def->TriggerNames[0], 'y', sizeof def->TriggerNames[0]);
    def->TriggerNameCount = 1;
    // The factory is called directly here, not through the manager, so the test itself must give
    // the object back with DeleteHLO_callback.
    CHLO* crowded = NewHLO_callback(def.get());
    ASSERT_NE(crowded, nullptr);
    EXPECT_EQ(def->AttachCount, kHLOMaxAttachments);
    EXPECT_TRUE(reports.Contains("300 attachments, at most 256 are kept"));
    EXPECT_EQ(std::strlen(def->TriggerNames[0]), static_cast<size_t>(kHLOShortName - 1));
    EXPECT_TRUE(reports.Contains("the trigger names is not terminated"));
    DeleteHLO_callback(crowded);

    // The same record has just made an object, so the refusal comes from the player alone.
    def->Player = 4;
    EXPECT_EQ(NewHLO_callback(def.get()), nullptr);
    EXPECT_TRUE(reports.Contains("player 4 is refused"));
}

TEST_F(HLOFactoryTest, AttachmentsHangOnTheConnectorsTheModelHas) {
    // Only the last row carries OBJF_CONNECTOR, so the figure has a single connector, and the loop
    // below asks for the attachment at index 0.
    const std::vector<animtest::NodeRow> rows = {
        {"BIP01", -1, 0, 0, 0, GEOM_MESH3, 0},
        {"BIP01 R HAND", 0, 20, 10, 0, GEOM_MESH3, 0},
        {"BIP01 R HAND CONNECTOR", 1, 5, 0, 0, GEOM_MESH, OBJF_CONNECTOR},
    };
    animtest::Skeleton figure(rows);
    figure.Root()->objectType = OTYPE_TRANSFORMANIM;
    InstallAnimInstanceLink();
    struct Case {
        const char* connector;
        const char* object;
        bool attached;
    };
    const Case cases[] = {
        {"BIP01 R HAND CONNECTOR", "Crate", true},
        {"NO SUCH CONNECTOR", "Crate", false},
        {"BIP01 R HAND CONNECTOR", "NotLoaded", false},
    };
    // The crate's model is loaded beforehand so that the first row can find it by name. The name
    // in the third row is given to no load, and its connector stays empty.
    env_->FindOrLoadModel(-1, "Crate");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connector + std::string(" ") + c.object);
        HLODefLease def;
        Fill(*def, "Figure", "Holder", "DoorB", STAT_DOOR, FVEC3{100, 0, 0});
        // The record carries the figure's root itself, and the kind set next asks for an animated
        // instance, without which AsAnimated below would have nothing to return.
        def->EnvObject = figure.Root();
        def->InstanceKind = OTYPE_TRANSFORMANIM;
        def->AttachCount = 1;
        std::strcpy(def->AttachConnectors[0], c.connector);
        std::strcpy(def->AttachObjects[0], c.object);
        CHLO* holder = manager_->CreateHLO(*def);
        ASSERT_NE(holder, nullptr);
        CAnimInstance* animated = CAnimInstanceLink::AsAnimated(holder->Instance);
        ASSERT_NE(animated, nullptr);
        EXPECT_NE(animated->animFlags & 0x800u, 0u) << "the animation flag is set whatever was found";
        // A missing connector or model costs only the attachment: the holder is still made, and
        // its first connector is simply empty.
        EXPECT_EQ(animated->GetConnectorAttachment(0) != nullptr, c.attached);
    }
}

}  // namespace hlofactorytest
