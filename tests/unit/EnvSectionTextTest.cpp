// owenv build's records after the instances: game objects and every section after the portals,
// written at every version and read back by the game's readers, which must stop exactly at the
// camera section and find what the version carries.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "WorldTestSupport.h"

#include "Core/Hash.h"
#include "tools/owcam/CameraSectionWriter.h"
#include "objects/HLODef.h"
#include "render/Lights.h"
#include "tools/owenv/EnvDescription.h"
#include "tools/owenv/EnvDump.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/EnvSceneWorld.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/ScratchWorldManagers.h"
#include "world/Shrubbery.h"
#include "world/Sky.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace envsectiontexttest {

// A door whose every field differs from its default, so that each version gate shows.
#define DOOR_RECORD                                                                                          \
    "hlo Door roomA door01 42 flags 0x3 render 5 at 10 0 20 turn 0 45 0 player 1 priority 2 variant 3 stat Guard stattype 11 startwaypoint 12 "   \
    "active 1 flag8 1 collidable 13 flag200 0 damageable 14 flag20 1 overrides 1.5 2.5 3.5 4.5 5.5 override8 8.5 "                   \
    "statvalues 21 22 23 24 25 26 27 28 linked roomA kindword PATROL triggers 2 alpha beta extranames 1 gamma "         \
    "option 0x151 optionvalues 0.25 0 0 0 0.75 0 option40 31 0.5 path 1 pathvalues 1 2 3 4 0 0 0 0 "          \
    "optiontail 32 33 indexflags 2 5 799 overrides67 6.5 7.5 items 1 squad 1 2 extravalue 34 extrascales 0.5 0.25 "             \
    "vehicle 1 2 3 4 5 6 0 copylights 0 lights 2 3 4 attach 1 HINGE 0 CRATE\n"

// Two rooms and a lamp, three game objects (one in each list), and one or more records of every
// section, with values chosen so that each version gate shows.
const char kYard[] =
    "title \"Yard world\"\n"
    "total 32\n"
    "instance roomA Box kind 1\n"
    "instance roomB Box kind 1 at 900 0 0\n"
    "instance lamp Box at 0 200 0\n"
    DOOR_RECORD
    "hlo Lamp Root lamp02 43 list unique second Lamp_2\n"
    "hlo Crate Root crate03 44 list shared flags 0x1000000 rinfo 2 effect 6\n"
    "hlolink lamp roomB 0\n"
    "portal door 7 roomA roomB 1 0 0 -300 4 300 0 0 300 100 0 300 100 100 300 0 100\n"
    "light PLGT 3 lamp flags 0x400 ambient 0.1 0.1 0.1 1 at 0 200 0 range 500 times 18 6 glow 20 "
    "attenuation 1 0.5 0.25\n"
    "light SLGT 4 spot flags 0x800 angles 10 20 0 cone 20 40 range 900 attach lamp\n"
    "node 1 2 3\n"
    "sound wind.wav at 1 2 3\n"
    "waypoints 900\n"
    "waypoint a at 0 0 0 direction 0 0 1 wait 500 next 1 modes 1 2\n"
    "waypoint b at 100 0 0 next 2 branch 0 30\n"
    "waypoint c at 100 0 100 next 0\n"
    "navigation 80 alternative 1\n"
    "marker 1 2 3 flags 0x400 neighbours 1 -1 -1 -1 -1 name m0 second m0b\n"
    "region Yard 0 turn 0 30 0 at 10 20 30 min -10 -10 -10 max 10 10 10\n"
    "region Pond 1 sphere 1 2 3 40\n"
    "switch lever roomA Lever Yard at 5 0 5 value 7\n"
    "sky fog 1000 8000 fog2 100 200 start 8.5 dimming 0 gaps 5 6 changes 1 2 strengths 0.2 0.4 glare 30 0.8\n"
    "skylayer 1 Clouds repeat 2 value 3 scroll 1 2 3 curve 0.5 height 100 flags 4\n"
    "skycolour 5 2 0.1 0.2 0.3 1\n"
    "glazier 20\n"
    "pane points 4 0 0 0 100 0 0 100 100 0 0 100 0 lights 1 3 reflection 0.7 NOTEXTURE flags 0x8 attached lamp\n"
    "emitter smoke 3 at 1 2 3 interval 0.5 0.5 flags 1 region Yard instance lamp\n"
    "shrubkind Box distance 2500\n"
    "shrublist\n"
    "shrub 1 0 1 flags 0x40000000 turn 10 20 30 scale 1.5\n"
    "shrub 2 0 2\n"
    "tracer 5 6 7\n"
    "textureanimation 1 2 3 4 5 6 7 8 9 10\n"
    "named 1 \"first name\"\n"
    "tail\n"
    "CAMERA 1 2 3\n";

// The factory that Read takes is a plain function pointer with no room for a target, so the list
// to fill is reached through this global. SetUp points it at the fixture's records_ and TearDown
// clears it.
std::vector<_HLODEF>* g_sectionTextRecords = nullptr;
// Copies the record, so the checks can look at it after the reader has moved on, and returns no
// object. The environment's Read is still expected to succeed with a factory that makes nothing.
CHLO* KeepSectionTextRecord(_HLODEF* record) {
    g_sectionTextRecords->push_back(*record);
    return nullptr;
}

// Holds one world at a time: Read throws away the last one and builds another around the device,
// textures and materials of the base class. A test can thus go through all versions without one
// leaving anything in the next.
class EnvSectionTextTest : public worldtest::WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        // These models are written as files so that the names used in the descriptions, such as
        // Box for the rooms and Door for a game object, have something to load.
        for (const char* name : {"Box", "InvisPoly", "Door", "Lamp", "Crate"}) {
            evo::Model m;
            m.nodes.push_back(worldtest::BoxNode(name, OTYPE_ENV));
            worldtest::WriteFile(std::string(name) + ".evo", evo::WriteModel(m));
        }
        evo::Model wall;
        wall.nodes.push_back(worldtest::BoxNode("Wall"));
        // The wall needs a texture of its own because the round-trip text has an instance of it
        // whose render record names Brick.
        wall.nodes.back().textures = {"Brick"};
        worldtest::WriteFile("Wall.evo", evo::WriteModel(wall));
        g_sectionTextRecords = &records_;
    }
    void TearDown() override {
        // The scene world is uninstalled before its environment goes, and the environment goes
        // before the managers and the lights, since it was built with a pointer to those lights.
        // Keep this order.
        InstallEnvironmentSceneWorld(nullptr);
        env_.reset();
        managers_.reset();
        lights_.reset();
        g_pEnvironment = nullptr;
        g_sectionTextRecords = nullptr;
        WorldFileTest::TearDown();
    }
    // Reads the text into a fresh world; returns the text left after the environment's sections.
    std::string Read(const std::string& text, CHLO* (*factory)(_HLODEF*) = &KeepSectionTextRecord) {
        // The old environment goes first, before the managers and lights it worked with are
        // replaced below.
        env_.reset();
        managers_.reset();
        records_.clear();
        MEM_OWNER("EnvSectionTextTest", "Read");
        // Room for 16 lights, enough for the numbers 3, 4 and 5 that the descriptions use.
        lights_ = std::make_unique<CLights>(16);
        managers_ = std::make_unique<CScratchWorldManagers>();
        env_ = std::make_unique<CEnvironment>(device_.device.get(), textures_.get(), materials_.get(), nullptr,
                                              nullptr, nullptr, lights_.get(), nullptr, nullptr);
        // The global pointer and the scene world are both set before reading starts, so code that
        // reaches the environment through them during the read finds the new one.
        g_pEnvironment = env_.get();
        InstallEnvironmentSceneWorld(env_.get());
        env_->InitialiseGlassManager(8);
        env_->PrepareGardens()->SetDensity(density_);
        // The cursor points into text_, and the environment's Read moves it forward. What it
        // leaves is copied out, so the result stays valid when the next call replaces text_.
        text_ = text;
        const char* cursor = text_.c_str();
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot be used
        // in a function that returns a string.
        EXPECT_EQ(env_->Read(&cursor, text_.c_str() + text_.size(), factory, nullptr, nullptr, 0), 1);
        return std::string(cursor);
    }

    std::unique_ptr<CLights> lights_;
    std::unique_ptr<CScratchWorldManagers> managers_;
    // Declared after the lights and the managers, so it is destroyed before them even without
    // TearDown.
    std::unique_ptr<CEnvironment> env_;
    std::vector<_HLODEF> records_;
    std::string text_;
    // Read hands this to the gardens of each new world, so a test that wants another value must
    // set it before calling Read.
    float density_ = 0.75f;
};

// Gives the first record with the identifier, or null. The pointer leads into the vector, so it
// holds only until the vector changes, here until the next Read.
const _HLODEF* FindRecord(const std::vector<_HLODEF>& records, int32_t identifier) {
    for (const _HLODEF& r : records)
        if (r.ID == identifier) return &r;
    return nullptr;
}

// The text is parsed once, then written and read back at each version from 0 to 99. Most checks
// have the form of a gate: from some version on, the value given in the text, and before it the
// value a record or manager has when the file is silent. A new gate needs both values, and they
// must differ.
TEST_F(EnvSectionTextTest, EveryVersionIsReadToTheCameraSectionWithWhatItCarries) {
    envdesc::Description yard;
    std::string error;
    ASSERT_TRUE(envdesc::Parse(kYard, yard, error)) << error;
    for (int v = 0; v <= 99; ++v) {
        SCOPED_TRACE(v);
        // Made anew for each version and before Read, so that it gathers the reports of this
        // version only.
        filetest::ReportCatcher reports;
        const std::string rest = Read(envdesc::Write(yard, v));
        EXPECT_EQ(rest.substr(rest.find_first_not_of(" \n")), "CAMERA 1 2 3\n");
        EXPECT_EQ(env_->GetFileVersion(), v);

        // Game objects: one in each list the version has, every gated field.
        EXPECT_EQ(records_.size(), 1u + (v >= 96 ? 1u : 0u) + (v >= 87 ? 1u : 0u));
        const _HLODEF* door = FindRecord(records_, 42);
        ASSERT_NE(door, nullptr);
        EXPECT_STREQ(door->ObjectName, "Door");
        EXPECT_EQ(door->ScriptNameHash, CalcHashNoCase("door01"));
        EXPECT_EQ(door->Variant, 3);
        EXPECT_EQ(door->InstanceFlags2, v >= 95 ? 5u : 0u);
        EXPECT_EQ(door->Collidable, v >= 9 ? 13 : 0);
        // The flag is set when the file is silent, and the door's "flag200 0" turns it off. The
        // sense is therefore the reverse of the other gates: 0 from version 27 on.
        EXPECT_EQ(door->Flags & HLOCF_OPTION200, v >= 27 ? 0u : HLOCF_OPTION200);
        EXPECT_EQ(door->Damageable, v >= 69 ? 14 : 1);
        EXPECT_EQ(door->Flags & HLOCF_OPTION20, HLOCF_OPTION20);
        EXPECT_FLOAT_EQ(door->StatOverride(1), v >= 19 ? 1.5f : kHLOStatDefault);
        EXPECT_FLOAT_EQ(door->StatOverride(8), v >= 25 ? 8.5f : kHLOStatDefault);
        // Word 3 is the fourth of the values 21 to 28, so 24.
        EXPECT_EQ(door->KindParam(kHLOStatValueWords[3]).i, v >= 39 ? 24 : 0);
        EXPECT_EQ(static_cast<uint32_t>(door->KindParam(HLOKP_LINKEDINSTANCE).i), v >= 94 ? env_->FindInstance("roomA")->nameHash : 0u);
        EXPECT_STREQ(door->KindWord, v >= 40 ? "PATROL" : "NONE");
        EXPECT_EQ(door->TriggerNameCount, v >= 54 ? 2 : 0);
        EXPECT_EQ(door->ExtraNameCount, v >= 70 ? 1 : 0);
        EXPECT_FLOAT_EQ(door->KindParam(HLOKP_OPTIONVALUES + 4).f, v >= 19 ? 0.75f : 0.0f);
        EXPECT_FLOAT_EQ(door->KindParam(HLOKP_OPTION40 + 1).f, v >= 26 ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(door->KindParam(HLOKP_PATHVALUES + 3).f, v >= 22 ? 4.0f : 0.0f);
        // The two numbers of "optiontail 32 33" belong to different versions: the first is carried
        // from 21 to 35 and the second from 66. Versions 36 to 65 carry neither.
        EXPECT_EQ(door->KindParam(HLOKP_OLDOPTIONTAIL).i, v > 20 && v < 36 ? 32 : 0);
        EXPECT_EQ(door->KindParam(HLOKP_OPTIONTAIL).i, v >= 66 ? 33 : 0);
        // In "indexflags 2 5 799" the 2 is a count, and 5 and 799 are the flags to set.
        EXPECT_EQ(door->IndexFlags[799], v >= 19 ? 1 : 0);
        EXPECT_FLOAT_EQ(door->StatOverride(7), v >= 20 ? 7.5f : kHLOStatDefault);
        ASSERT_EQ(door->ItemCount, 1);
        EXPECT_EQ(door->ItemValues2[0], 2);
        EXPECT_EQ(door->ExtraValue, v >= 45 ? 34 : -1);
        EXPECT_FLOAT_EQ(door->ExtraScales[1], v >= 50 ? 0.25f : 1.0f);
        // The six vehicle numbers fill two vectors, so the z of the second is 6. Before version 23
        // it keeps its default of 100.
        EXPECT_FLOAT_EQ(door->VehicleVectors[1].z, v >= 23 ? 6.0f : 100.0f);
        EXPECT_EQ(door->LightCount, v >= 30 ? 2 : 0);
        ASSERT_EQ(door->AttachCount, 1);
        EXPECT_STREQ(door->AttachObjects[0], "CRATE");
        // Before 87 the crate's list is not in the file and FindRecord would give null.
        if (v >= 87) {
            const _HLODEF* crate = FindRecord(records_, 44);
            ASSERT_NE(crate, nullptr);
            EXPECT_EQ(crate->HasRenderBlock, 1);
            EXPECT_EQ(crate->RenderBlock.effectIndex, 6);
        }

        // The link is a record of its own, "hlolink lamp roomB 0", and not part of the instance,
        // so before version 76 the lamp has no parent.
        EXPECT_EQ(env_->FindInstance("lamp")->parent, v >= 76 ? env_->FindInstance("roomB") : nullptr);

        // The sections after the portals.
        EXPECT_EQ(lights_->FindLight(CalcHashNoCase(v >= 29 ? "lamp" : "PointLight3")), 3);
        EXPECT_EQ(lights_->FindLight(CalcHashNoCase(v >= 29 ? "spot" : "SpotLight4")), 4);
        EXPECT_FLOAT_EQ(lights_->GetLight(3)->glowSize, 20.0f);
        // The attachment comes with version 30, one later than the names, so at 29 the light is
        // called spot but is not attached.
        EXPECT_EQ((lights_->GetLight(4)->flags & LIGHT_ATTACHED) != 0, v > 29);
        // The only section here that goes away: from version 17 on, the node record of the text is
        // not read back.
        EXPECT_EQ(env_->GetLegacyNodeCount(), v < 17 ? 1 : 0);
        const CWaypointManager& waypoints = managers_->waypoints;
        ASSERT_EQ(waypoints.GetCount(), 3);
        // The text asks for 900, which the file carries from version 85. Before that the manager
        // has its fixed 800.
        EXPECT_EQ(waypoints.GetCapacity(), v >= 85 ? 900 : 800);
        EXPECT_FLOAT_EQ(waypoints.GetDirection(0)->z, v >= 14 ? 1.0f : 0.0f);
        EXPECT_EQ(waypoints.GetWaitTime(0), 500);
        EXPECT_EQ(waypoints.GetMode(0), v >= 68 ? 1 : -1);
        EXPECT_EQ(waypoints.IsBranching(1), v >= 82 ? 1 : 0);
        EXPECT_EQ(waypoints.GetNextWaypoint(2), 0);
        // Below version 73 the value is compared with itself, so nothing is required of it there.
        // The sky colour check further down does the same below 33.
        EXPECT_FLOAT_EQ(env_->GetNavigationFactor(), v >= 73 ? 80.0f : env_->GetNavigationFactor());
        if (v >= 73) {
            // Versions 73 to 89 carry the factor without the alternative, which then has to be 0.
            EXPECT_EQ(env_->GetNavigationAlternative(), v >= 90 ? 1 : 0);
        }
        EXPECT_EQ(managers_->regions.GetCount(), v >= 8 ? 2 : 0);
        EXPECT_EQ(managers_->switches.GetCount(), v >= 8 ? 1 : 0);
        const CSky* sky = env_->GetSky();
        ASSERT_NE(sky, nullptr);
        EXPECT_FLOAT_EQ(sky->GetFogFar(), 8000.0f);
        // Before version 73 there is no second fog range, and its far distance follows the first
        // one's 8000.
        EXPECT_FLOAT_EQ(sky->GetSecondFar(), v >= 73 ? 200.0f : 8000.0f);
        EXPECT_FLOAT_EQ(sky->GetTimeOfDay(), v >= 33 ? 8.5f : 10.0f);
        // The text says "skycolour 5 2" and the getter takes (4, 2): the first number counts from
        // 1 in the text and from 0 here.
        EXPECT_FLOAT_EQ(sky->GetColour(4, 2).red, v >= 33 ? 0.1f : sky->GetColour(4, 2).red);
        EXPECT_EQ(sky->IsDimmingEnabled(), v >= 83 ? 0 : 1);
        // The glare angle is 30 degrees from the file at version 99 and 25 otherwise. Their
        // cosines, about 0.866 and 0.906, lie far enough apart for the tolerance of 1e-4 to tell
        // them from each other.
        EXPECT_NEAR(sky->GetGlareCosine(), std::cos((v >= 99 ? 30.0 : 25.0) * 3.14159265 / 180.0), 1e-4);
        ASSERT_NE(env_->GetGlassManager(), nullptr);
        EXPECT_EQ(env_->GetGlassManager()->GetPaneCount(), v >= 34 ? 1 : 0);
        // Only emitters marked as read from the file are counted, so that others the manager may
        // hold do not upset the check.
        int fromFile = 0;
        for (int32_t e = 0; e < managers_->emitters.GetCount(); ++e)
            fromFile += (managers_->emitters.GetEmitter(e)->flags & EMITF_FROMFILE) != 0 ? 1 : 0;
        EXPECT_EQ(fromFile, v >= 38 ? 1 : 0);
        const CShrubbery* garden = env_->GetGardens();
        // No garden and a garden without exactly one list both count as 0, so the check holds
        // before version 52 whichever of them the environment leaves.
        EXPECT_EQ(garden != nullptr && garden->GetListCount() == 1 ? garden->GetList(0)->count : 0, v >= 52 ? 2 : 0);
        EXPECT_EQ(managers_->guns.GetCount(), v >= 61 ? 1 : 0);
        EXPECT_FLOAT_EQ(env_->GetTextureAnimation().a[0], v >= 80 ? 1.0f : 0.0f);

        // Only the reports of what has no manager, kind or sprite table or height map here, and
        // the glass reader's note on a small text.
        for (const std::string& line : reports.lines) {
            const bool expected = line.find("environment sounds skipped") != std::string::npos ||
                                  line.find("Lever") != std::string::npos ||
                                  line.find("unknown glow sprite") != std::string::npos ||
                                  line.find("Glass section: room for") != std::string::npos ||
                                  line.find(".hmp") != std::string::npos ||
                                  line.find("Loading environment") != std::string::npos ||
                                  line.find("Environment took") != std::string::npos;
            // A report outside the list fails the test and is printed, so a reader that starts to
            // complain at one version is noticed even when its values come out right.
            EXPECT_TRUE(expected) << line;
        }
    }
}

// The flags value decides whether markers are written: with 2 the text has no NEWENVMARKER, with 0
// it has one. The text with the marker is then read at version 50, to show that the reader gets
// past it to the camera section.
TEST_F(EnvSectionTextTest, WithoutAMarkerFlagTheMarkersAreLeftOut) {
    envdesc::Description d;
    std::string error;
    ASSERT_TRUE(envdesc::Parse("flags 2\nmarker 1 2 3\ntail\nCAMERA\n", d, error)) << error;
    EXPECT_EQ(envdesc::Write(d, 99).find("NEWENVMARKER"), std::string::npos);
    d.flags = "0";
    EXPECT_NE(envdesc::Write(d, 99).find("NEWENVMARKER 0 1 2 3"), std::string::npos);
    const std::string rest = Read(envdesc::Write(d, 50));
    EXPECT_EQ(rest.substr(rest.find_first_not_of(" \n")), "CAMERA\n");
}

// The yard with values in the forms the game keeps, and what the game passes over or drops
// (sounds, route markers, the game objects' links, a unique record's second name, a glow sprite
// the tool's sprite table lacks, the named list), which the dump takes from the file's words:
// build, dump, build gives the same text at every version.
const char kKept[] =
    "title \"Yard world\"\n"
    "total 32\n"
    "instance roomA Box kind 1\n"
    "instance roomB Box kind 1 at 900 0 0\n"
    "instance lamp Box at 0 200 0 turn 0 90 0 scale 2 2 2 shrubs 1\n"
    "instance stand Box kind 2 parent roomA at 10 0 20 pair 3 4\n"
    "instance crate Box kind 2 parent stand link 1 at 10 50 20 flags 0x400002 render 9 "
    "damage 40 3 \"\" 5 200 2 4 5\n"
    "instance sign Box flags 0x1000000 rinfo 2 0 effect 5\n"
    "instance wall1 Wall flags 0x1000000 rinfo 1 1 Brick 0.5 Moss\n"
    DOOR_RECORD
    "hlo Lamp Root lamp02 43 list unique second Lamp_2\n"
    "hlo Crate Root crate03 44 list shared flags 0x1000000 rinfo 2 effect 6\n"
    "hlolink lamp roomB 0\n"
    "hlolink lamp02 roomA 1\n"
    "portal roomA:0 7 roomA roomB 1 0 0 -300 4 300 0 0 300 100 0 300 100 100 300 0 100 sphere 300 50 50 80 1\n"
    "light PLGT 3 lamp flags 0x400 ambient 0.1 0.1 0.1 1 at 0 200 0 range 500 times 18 6 glow 20 "
    "attenuation 1 0.5 0.25\n"
    "light SLGT 4 spot flags 0x810 glowswitch 1 angles 10 20 0 cone 20 40 range 900 attach lamp\n"
    "light DLGT 5 moon ambient 0.2 0.2 0.3 1 angles 45 30 0 sprite IMAGE_FLARE\n"
    "sound wind.wav at 1 2 3\n"
    "waypoints 900\n"
    "waypoint a at 0 0 0 direction 0 0 1 wait 500 next 1 modes 1 2\n"
    "waypoint b at 100 0 0 next 2 branch 0 30\n"
    "waypoint c at 100 0 100 next 0\n"
    "navigation 80 alternative 1\n"
    "marker 1 2 3 flags 0x400 neighbours 1 -1 -1 -1 -1 name m0 second m0b\n"
    "region Yard 0 turn 0 30 0 at 10 20 30 min -10 -5 -10 max 10 5 10\n"
    "region Pond 1 sphere 1 2 3 40\n"
    "sky fog 1000 8000 fog2 100 200 start 8.5 dimming 0 gaps 5 6 changes 1 2 strengths 0.2 0.4 glare 30 0.8\n"
    "skylayer 1 Clouds repeat 2 value 3 scroll 1 2 3 curve 0.5 height 100 flags 4\n"
    "skycolour 5 2 0.1 0.2 0.3 1\n"
    "skycolour 1 0 0.15 0.15 0.2 1\n"  // the four that versions 33 and 34 read and replace
    "skycolour 1 2 0.5 0.5 0.5 1\n"
    "skycolour 2 0 0.15 0.15 0.7 1\n"
    "skycolour 2 2 1 1 1 1\n"
    "glazier 2\n"
    "pane points 4 0 0 0 100 0 0 100 100 0 0 100 0 reflection 0.7 NOTEXTURE flags 0x8 attached lamp\n"
    "emitter smoke 3 at 1 2 3 interval 0.5 0.5 flags 1 region Yard instance lamp\n"
    "shrubkind Box distance 2500\n"
    "shrublist\n"
    "shrub 1 0 1 flags 0x40000000 turn 10 20 30 scale 1.5\n"
    "shrub 2 0 2 flags 0x80000000\n"
    "tracer 5 6 7\n"
    "textureanimation 1 2 3 4 5 6 7 8 9 10\n"
    "named 1 \"first name\"\n"
    "named 7 Second\n"
    "tail\n"
    "CAMERA 1 2 3\n";

// Compares the two texts and not the two descriptions, since a dump may word a record differently
// as long as it builds the same file. A value the dump loses or rounds shows as a difference at
// each version that carries it.
TEST_F(EnvSectionTextTest, BuildDumpBuildGivesTheSameTextAtEveryVersion) {
    envdesc::Description kept;
    std::string error;
    ASSERT_TRUE(envdesc::Parse(kKept, kept, error)) << error;
    // Set before the loop, because Read passes it to the gardens of each world it builds.
    density_ = 1.0f;
    for (int v = 0; v <= 99; ++v) {
        SCOPED_TRACE(v);
        const std::string first = envdesc::Write(kept, v);
        // Made before Read, whose factory is a plain function and is not handed the collector. A
        // new one for each version keeps records of the last version out of the dump.
        envdump::HLOCollector collector(textures_.get(), v);
        const std::string rest = Read(first, &envdump::HLOCollector::Factory);
        // These point into the managers that Read has just built, so they must be gathered after
        // it and again at each version.
        envdump::Managers managers{&managers_->waypoints, &managers_->regions, &managers_->switches,
                                   &managers_->emitters, &managers_->guns};
        // The last argument is how much of the text the environment's sections take up. With a
        // text of 5000 characters and 13 left over, it is 4987, so the dump does not take the
        // camera section for its own.
        const std::string dumped = envdump::Describe(*env_, managers, collector, first, first.size() - rest.size());
        envdesc::Description again;
        ASSERT_TRUE(envdesc::Parse(dumped, again, error)) << error << "\n" << dumped;
        EXPECT_EQ(envdesc::Write(again, v), first) << dumped;
    }
}

}  // namespace envsectiontexttest

namespace envsectiontexttest {

// Camera and movie records come after the sections as the camera section writer and the movie
// list give them, every field in its place: the text equals the writers' own for the same
// cameras (the list from version 79 only), and a description without either writes neither.
TEST(EnvCameraRecords, AreWrittenAfterTheSectionsAsTheWritersGiveThem) {
    const std::string head = "instance roomA Box kind 1\n";
    // These records and the structures below say the same thing twice, once as text and once by
    // hand. A field changed in one must be changed in the other.
    const std::string records =
        "camera CAMTARGPOS Front flags 0x20 zone roomA at 1 2 3 target 4 5 6 path 1 2 0.5 0.25 7 "
        "targetpath 2 3 1.5 1.25 8 dolly 9 0 1 0 10 11 12 zoom 13 50 14 15 16 shake 17 18 19 switch 20 "
        "regions 2 21 22 hold 23\n"
        "camera CAMCHASEOBJ Chase flags 0x4000000 object Lamp second Crate look 1 1 1 chase 2 2 2 zoom 0 80 0 0 0\n"
        "camera CAMTARGOBJ Watch object Lamp objectid 7 look 0 50 0\n"
        "movie Intro.txt\n";
    CameraSectionDesc section;
    CameraDesc front;
    front.keyword = "CAMTARGPOS";
    front.name = "Front";
    front.flags = 0x20;
    front.zone = "roomA";
    front.position = FVEC3{1, 2, 3};
    front.target = FVEC3{4, 5, 6};
    // The five numbers after "path" fill the first five members. The empty list and the 0 stand
    // for what the text does not give.
    front.path = CameraPathDesc{1, 2, 0.5f, 0.25f, 7.0f, {}, 0.0f};
    front.targetPath = CameraPathDesc{2, 3, 1.5f, 1.25f, 8.0f, {}, 0.0f};
    front.dollyDelay = 9;
    front.dollyDirection = FVEC3{0, 1, 0};
    front.dollyStart = 10;
    front.dollyEnd = 11;
    front.dollyDuration = 12;
    // The words after "zoom" are not in the order of the names: 13 is the delay, 50 the field of
    // view, then come start, target and duration. The chase camera's "zoom 0 80 0 0 0" therefore
    // sets only fov.
    front.zoomDelay = 13;
    front.fov = 50;
    front.zoomStart = 14;
    front.zoomTarget = 15;
    front.zoomDuration = 16;
    front.shakeDelay = 17;
    front.shakeAmplitude = 18;
    front.shakeDuration = 19;
    front.switchDistance = 20;
    // In "regions 2 21 22" the first number is the count, which the vector holds by its size.
    front.regions = {21, 22};
    front.holdTime = 23;
    CameraDesc chase;
    chase.keyword = "CAMCHASEOBJ";
    chase.name = "Chase";
    chase.flags = 0x4000000;
    chase.object = "Lamp";
    chase.secondObject = "Crate";
    chase.lookOffset = FVEC3{1, 1, 1};
    chase.chaseOffset = FVEC3{2, 2, 2};
    chase.fov = 80;
    CameraDesc watch;
    watch.keyword = "CAMTARGOBJ";
    watch.name = "Watch";
    watch.object = "Lamp";
    watch.objectId = 7;
    watch.lookOffset = FVEC3{0, 50, 0};
    section.cameras = {front, chase, watch};

    // plain has the instance alone and described has the same instance with the records added, so
    // what the second text has beyond the first comes from the records.
    envdesc::Description plain, described;
    std::string error;
    ASSERT_TRUE(envdesc::Parse(head, plain, error)) << error;
    ASSERT_TRUE(envdesc::Parse(head + records, described, error)) << error;
    // 78 and 79 stand on either side of the version at which the movie list begins.
    for (const int v : {20, 60, 78, 79, 97, 99}) {
        SCOPED_TRACE(v);
        const std::string without = envdesc::Write(plain, v), with = envdesc::Write(described, v);
        // This has to hold before the rest can be cut off by length below, hence ASSERT: with
        // another beginning, the part after without.size() would mean nothing.
        ASSERT_EQ(with.compare(0, without.size(), without), 0) << "the sections stand as before";
        // The list is a count followed by one name to a line. Before version 79 nothing at all is
        // expected for it, not even a count of 0.
        const std::string list = v >= 79 ? "EMOVIES 1\nIntro.txt\n" : "";
        EXPECT_EQ(with.substr(without.size()), WriteCameraSection(section, v) + list);
    }
}

}  // namespace envsectiontexttest

#undef DOOR_RECORD  // the test files are compiled together
