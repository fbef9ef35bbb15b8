// The light set: the environment file's light section at each version, the built-in lights,
// per-object selection and ranking, time switches, dynamic lists, colours and the device calls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Core/Hash.h"
#include "SceneTestSupport.h"
#include "render/Lights.h"

namespace {

using scene::SceneTest;

// Exercises a light set of 200 slots that each test gets empty. Lights enter it as
// environment-file text, through direct Add calls or as dynamic lights, and the checks read back
// the light records, the per-object list and the calls recorded at the device. The set is hooked
// to the device after the base set-up and unhooked before the base teardown. Time switches,
// attachments, fades and the flashing light move on in Update, so those tests change the hour,
// clock or instance matrix first and call Update before they look. Tests that count device calls
// clear the records just before the step they measure.
class LightsTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        device.SetLights(&lights);
    }
    void TearDown() override
    {
        // The set is a member of this fixture and is destroyed with it, so the device must drop
        // its pointer before the base teardown runs.
        device.SetLights(nullptr);
        SceneTest::TearDown();
    }
    // Adds the lights in the text to those already in the set, since nothing is reset here. The
    // result is 1 when the section runs to its ENDL and 0 when the text stops short. The reader
    // moves a local cursor, so the string itself stays as it was.
    int Read(const std::string& text, int version)
    {
        const char* cursor = text.c_str();
        return lights.Read(&cursor, version);
    }
    static BSPHERE Sphere(float x, float y, float z, float r)
    {
        BSPHERE s;
        s.centre = FVEC3{x, y, z};
        s.radius = r;
        return s;
    }

    // The first number is the slot count: slots 0 to 199 exist, which is why a file light numbered
    // 250 is turned away below.
    CLights lights{200, 0};
};

TEST_F(LightsTest, DirectionalLightNamesByVersion)
{
    // Version 28: no name in the file, no flags word, glow switch and size.
    ASSERT_EQ(Read("DLGT 3 0.1 0.1 0.1 1  0.5 0.5 0.5 1  30 45 0  1 2 3  1 250 ENDL", 28), 1);
    const LightRecord* light = lights.GetLight(3);
    ASSERT_NE(light, nullptr);
    // With no name in the text, one is made from the kind of light and its slot: slot 3 becomes
    // DirLight3, and the hash ignores case.
    EXPECT_EQ(light->nameHash, CalcHashNoCase("DirLight3"));
    EXPECT_EQ(lights.FindLight(CalcHashNoCase("DirLight3")), 3);
    EXPECT_TRUE(light->flags & LIGHT_GLOW);
    EXPECT_EQ(light->glowSize, 250.0f);
    EXPECT_EQ(light->light.type, plat::LIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(light->light.position.z, 3.0f);

    // Version 30: a quoted name, a flags word, and the glow size alone.
    lights.Reset();
    // The quoted name may hold a space. The 16 after it is the flags word, which now carries the
    // glow, so only the size, 75, is left after the position 1 2 3.
    ASSERT_EQ(Read("DLGT 3 \"Moon light\" 16 0.1 0.1 0.1 1  0.5 0.5 0.5 1  30 45 0  1 2 3  75 ENDL", 30), 1);
    light = lights.GetLight(3);
    EXPECT_EQ(light->nameHash, CalcHashNoCase("Moon light"));
    EXPECT_EQ(light->glowSize, 75.0f);
    EXPECT_TRUE(light->flags & LIGHT_GLOW);  // from the flags word
}

TEST_F(LightsTest, SpotAnglesFromTheFileAreLimited)
{
    // The file gives full cone angles in degrees, inner 85 then outer 120. They are held to 80 and
    // 90 and stored in radians, theta for the inner and phi for the outer.
    ASSERT_EQ(Read("SLGT 5 0 0 0 1  1 1 1 1  0 0 0  0 0 0  85 120 1500 0 10 ENDL", 28), 1);
    const LightRecord* light = lights.GetLight(5);
    ASSERT_NE(light, nullptr);
    EXPECT_NEAR(light->light.phi, 90.0f * 0.0174533f, 1e-5f);
    EXPECT_NEAR(light->light.theta, 80.0f * 0.0174533f, 1e-5f);
    EXPECT_FLOAT_EQ(light->light.range, 1500.0f);
    // The quadratic factor is divided by the square of the range, so its term reaches 5 at the
    // range's end whatever the range: 5 / 2250000 is about 0.0000022 here.
    EXPECT_NEAR(light->light.attenuation2, 5.0f / (1500.0f * 1500.0f), 1e-12f);
    // Before version 28 a spot light has no range in the file.
    lights.Reset();
    // After the angles 20 and 40 come the glow switch and size at once. The range falls back to
    // 2000, and a reader that expected one here would take the 0 for it.
    ASSERT_EQ(Read("SLGT 5 0 0 0 1  1 1 1 1  0 0 0  0 0 0  20 40 0 10 ENDL", 27), 1);
    EXPECT_FLOAT_EQ(lights.GetLight(5)->light.range, 2000.0f);
}

TEST_F(LightsTest, NewestVersionReadsAttenuationTimesAndAttachments)
{
    world.instanceMatrix.Identity();
    world.instanceMatrix.SetTranslation(FVEC3{100, 0, 0});
    // In this version the range 400 is followed by the on and off hours 20 and 6, the attachment,
    // the glow size and image, and last the three attenuation shares 2, 800 and -1.
    const std::string text =
        "PLGT 7 \"Lamp light\" 3072 0 0 0 1  1 0 0 1  1 2 3  400  20 6  0 Lamp  50 IMAGE_GLOW  2 800 -1 ENDL";
    ASSERT_EQ(Read(text, 60), 1);
    const LightRecord* light = lights.GetLight(7);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->onTime, 20.0f);
    EXPECT_EQ(light->offTime, 6.0f);
    EXPECT_FLOAT_EQ(light->light.attenuation0, 2.0f);
    // The linear share is divided by the range, 800 / 400 = 2. The negative quadratic share below
    // comes out as 0.
    EXPECT_FLOAT_EQ(light->light.attenuation1, 2.0f);
    EXPECT_FLOAT_EQ(light->light.attenuation2, 0.0f);
    // Attached: the file's position is kept as the local one, and once switched on the light
    // follows the instance.
    EXPECT_TRUE(light->flags & LIGHT_ATTACHED);
    EXPECT_FLOAT_EQ(light->localPosition.x, 1.0f);
    // Hour 22 lies between on at 20 and off at 6, so this Update switches the light on and places
    // it: the instance's x of 100 plus the local 1 gives 101. Moving the instance to 0, 50, 0 then
    // gives 1 and 50 + 2 = 52.
    world.timeOfDay = 22.0f;
    lights.Update(FVEC3{}, FVEC3{});
    EXPECT_FLOAT_EQ(light->light.position.x, 101.0f);
    world.instanceMatrix.SetTranslation(FVEC3{0, 50, 0});
    lights.Update(FVEC3{}, FVEC3{});
    EXPECT_FLOAT_EQ(light->light.position.x, 1.0f);
    EXPECT_FLOAT_EQ(light->light.position.y, 52.0f);
}

TEST_F(LightsTest, BadSlotsAndTruncatedSectionsAreReported)
{
    gamestate::ReportCatcher reports;
    // Slot 250 is outside the set, so the light is dropped and reported, but its values are still
    // read past and the section ends well with 1.
    EXPECT_EQ(Read("PLGT 250 0 0 0 1  1 1 1 1  0 0 0  100 0 10 ENDL", 28), 1);
    EXPECT_EQ(lights.GetUsedCount(), 0);
    // The light is complete and stays in the set; only the absent ENDL makes the result 0. A
    // failed read therefore does not mean an unchanged set.
    EXPECT_EQ(Read("PLGT 2 0 0 0 1  1 1 1 1  0 0 0  100 0 10", 28), 0);
    EXPECT_EQ(lights.GetUsedCount(), 1);
    EXPECT_GE(reports.lines.size(), 2u);
    // Unknown words are passed over.
    lights.Reset();
    EXPECT_EQ(Read("XXXX PLGT 2 0 0 0 1  1 1 1 1  0 0 0  100 0 10 ENDL", 28), 1);
    EXPECT_EQ(lights.GetUsedCount(), 1);
}

TEST_F(LightsTest, StandardLightsAndTheSun)
{
    lights.CreateStandardLights();
    ASSERT_NE(lights.GetSunSlot(), CLights::kNone);
    const LightRecord* sun = lights.GetLight(lights.GetSunSlot());
    EXPECT_EQ(sun->nameHash, CalcHashNoCase("Sun"));
    EXPECT_EQ(sun->light.type, plat::LIGHT_DIRECTIONAL);
    // Without lights from a file a sun is made, with full diffuse and half ambient at the device
    // and a fader ready for colour changes.
    EXPECT_FLOAT_EQ(sun->deviceDiffuse.red, 1.0f);
    EXPECT_FLOAT_EQ(sun->deviceAmbient.red, 0.5f);
    EXPECT_TRUE(sun->flags & LIGHT_HAS_FADER);
    EXPECT_EQ(lights.GetLight(lights.GetNightVisionSlot())->light.type, plat::LIGHT_SPOT);
    EXPECT_TRUE(lights.GetLight(lights.GetFlashingSlot())->flags & LIGHT_PROGRAM);
    // With level lights the first one read is the sun.
    lights.Reset();
    // The point light in slot 4 stands before the directional one in slot 9 and becomes the sun,
    // so the choice does not go by the kind of light.
    ASSERT_EQ(Read("PLGT 4 0 0 0 1  1 1 1 1  0 0 0  100 0 10 DLGT 9 0 0 0 1  1 1 1 1  0 0 0  0 0 0  0 10 ENDL", 28),
              1);
    lights.CreateStandardLights();
    EXPECT_EQ(lights.GetSunSlot(), 4);
}

TEST_F(LightsTest, TimeOfDayCountRule)
{
    ASSERT_EQ(Read("PLGT 1 \"Timed\" 1024 0 0 0 1  1 1 1 1  0 0 0  100  20 6  10 ENDL", 30), 1);
    struct Case {
        float hour;
        int on;
    };
    // The lit span runs over midnight, from 20 to 6, so a plain test for an hour above 20 and
    // below 6 could never hold. 6.5 and 19.5 lie half an hour outside either end.
    const Case cases[] = {{22.0f, 1}, {3.0f, 1}, {12.0f, 0}, {6.5f, 0}, {19.5f, 0}};
    for (const Case& c : cases) {
        world.timeOfDay = c.hour;
        lights.Update(FVEC3{}, FVEC3{});
        EXPECT_EQ(lights.IsSwitchedOn(1), c.on) << c.hour;
    }
}

TEST_F(LightsTest, ObjectLightsStopAtEight)
{
    for (int i = 0; i < 9; ++i) lights.AddPointLight(FVEC3{}, CColour(1, 1, 1, 1), CColour(), 100.0f, nullptr, i);
    ClearRecords();
    // The ninth light is refused without a trace: its enabled flag stays clear and the device
    // hears nothing of it. The space after the 8 in the searched text keeps longer slot numbers
    // from matching.
    for (int i = 0; i < 9; ++i) lights.EnableObjectLight(i);
    EXPECT_EQ(lights.GetObjectLightCount(), 8);
    EXPECT_FALSE(lights.GetLight(8)->flags & LIGHT_ENABLED);
    EXPECT_EQ(Lines("LightEnable 8 ").size(), 0u);
    EXPECT_EQ(Lines("LightEnable 7 1").size(), 1u);
    // The shader lists keep four point lights.
    EXPECT_EQ(lights.GetPointShaderCount(), 4);
    lights.DisableObjectLights();
    EXPECT_EQ(lights.GetObjectLightCount(), 0);
    EXPECT_EQ(lights.GetPointShaderCount(), 0);
    // An emptied shader list starts with kNone, so a reader walking it stops at once.
    EXPECT_EQ(lights.GetPointShaderList()[0], CLights::kNone);
}

TEST_F(LightsTest, DynamicLightsLiveUntilTheNextCleanup)
{
    const int kept = lights.AddDynamicLight(0, plat::LIGHT_POINT);
    const int flash = lights.AddDynamicLight(0, plat::LIGHT_POINT);
    ASSERT_NE(flash, CLights::kNone);
    EXPECT_FALSE(lights.IsSwitchedOn(flash));
    // There is no dynamic list 5: the call gives kNone and takes no slot, as the used count of 2
    // below confirms.
    EXPECT_EQ(lights.AddDynamicLight(5, plat::LIGHT_POINT), CLights::kNone);
    lights.GetLight(kept)->flags |= LIGHT_KEEP;
    EXPECT_EQ(lights.GetUsedCount(), 2);
    // Cleaning frees the dynamic lights without LIGHT_KEEP. The flash's flags go to 0, its slot
    // can be given out again, and the kept light is left at the head of list 0.
    lights.CleanDynamicLists();
    EXPECT_EQ(lights.GetUsedCount(), 1);
    EXPECT_EQ(lights.GetLight(flash)->flags, 0u);
    EXPECT_EQ(lights.GetDynamicList(0), lights.GetLight(kept));
    EXPECT_EQ(lights.AddDynamicLight(1, plat::LIGHT_POINT), flash);  // the slot is free again
    // A full set gives no light.
    CLights small(2, 0);
    small.AddDynamicLight(0, plat::LIGHT_POINT);
    small.AddDynamicLight(0, plat::LIGHT_POINT);
    EXPECT_EQ(small.AddDynamicLight(0, plat::LIGHT_POINT), CLights::kNone);
}

TEST_F(LightsTest, SelectionAddsDynamicLightsThatReachTheObject)
{
    const int nearLight = lights.AddDynamicLight(2, plat::LIGHT_POINT);
    const int farLight = lights.AddDynamicLight(2, plat::LIGHT_POINT);
    // The sphere at the origin has radius 10 and both lights get a range of 100, so one is reached
    // from 50 away and the other, at 500, is far beyond 110.
    lights.SetDevicePosition(nearLight, FVEC3{0, 0, 50});
    lights.SetDevicePosition(farLight, FVEC3{0, 0, 500});
    lights.SetRangeAttenuation(nearLight, 100.0f, 0.0f, 0.0f);
    lights.SetRangeAttenuation(farLight, 100.0f, 0.0f, 0.0f);
    // Dynamic lights start switched off, so both are switched on here; the far one is then left
    // out for its distance alone.
    lights.SwitchOn(nearLight);
    lights.SwitchOn(farLight);
    lights.SelectObjectLights(Sphere(0, 0, 0, 10));
    ASSERT_EQ(lights.GetObjectLightCount(), 1);
    EXPECT_EQ(lights.GetObjectLights()[0], nearLight);
}

TEST_F(LightsTest, SpotInfluenceIsASphereAgainstACone)
{
    // With all angles 0 the spot points along +z. The outer angle of 60 is the full cone, so its
    // edge lies 30 degrees off the axis.
    const int spot = lights.AddSpotLight(FVEC3{0, 0, 0}, FVEC3{0, 0, 0}, CColour(1, 1, 1, 1), CColour(), 10.0f, 60.0f,
                                         1000.0f, nullptr, 0);
    EXPECT_EQ(lights.Influences(spot, Sphere(0, 0, 100, 1)), 1);       // on the axis
    EXPECT_EQ(lights.Influences(spot, Sphere(100, 0, 100, 1)), 0);     // 45 degrees off a 30-degree half angle
    // The centre is about 31 degrees off the axis, just outside the cone, but only some 2 units
    // from its edge, which the radius of 10 covers.
    EXPECT_EQ(lights.Influences(spot, Sphere(60, 0, 100, 10)), 1);     // its edge reaches into the cone
    EXPECT_EQ(lights.Influences(spot, Sphere(0, 0, -100, 5)), 0);      // behind the light
    EXPECT_EQ(lights.Influences(spot, Sphere(0, 0, -1, 5)), 1);        // the light is inside it
    const int point = lights.AddPointLight(FVEC3{}, CColour(1, 1, 1, 1), CColour(), 100.0f, nullptr, 1);
    // Reach is the range plus the sphere's radius, 100 + 10, and touching counts: 110 is in, 111
    // is out.
    EXPECT_EQ(lights.Influences(point, Sphere(0, 0, 110, 10)), 1);
    EXPECT_EQ(lights.Influences(point, Sphere(0, 0, 111, 10)), 0);
}

TEST_F(LightsTest, RankingKeepsTheFiveStrongest)
{
    // Slot i shines at 0.1 * (i + 1), so slots 0 to 6 run from 0.1 to 0.7. The long range and zero
    // fall-off keep each strength close to that level.
    for (int i = 0; i < 7; ++i) {
        const float level = 0.1f * static_cast<float>(i + 1);
        lights.AddPointLight(FVEC3{0, 0, 10}, CColour(level, level, level, 1), CColour(), 1000.0f, nullptr, i);
        lights.SetRangeAttenuation(i, 1000.0f, 0.0f, 0.0f);
        lights.EnableObjectLight(i);
    }
    // The brightest light, 0.7, is taken out of the ranking, which leaves six lights for five
    // places.
    lights.GetLight(6)->flags |= LIGHT_UNRANKED;
    uint8_t ids[5];
    float intensities[5];
    int first = -1;
    const float sum = lights.RankObjectLights(Sphere(0, 0, 0, 1), ids, intensities, &first);
    EXPECT_EQ(first, 1);
    // The five strongest come weakest first, so slot 0 with 0.1 falls out and slot 5 with 0.6
    // stands last.
    const uint8_t expected[5] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ids[i], expected[i]) << i;
        if (i > 0) {
            EXPECT_LT(intensities[i - 1], intensities[i]);
        }
    }
    EXPECT_NEAR(intensities[4], 0.6f, 0.01f);
    // The sum takes in slot 0 as well, though it won no place: 2.1 in all, not 2.0.
    EXPECT_NEAR(sum, 0.1f + 0.2f + 0.3f + 0.4f + 0.5f + 0.6f, 0.03f);
    // No object lights: the scene ambient estimate.
    lights.DisableObjectLights();
    EXPECT_NEAR(lights.RankObjectLights(Sphere(0, 0, 0, 1), ids, intensities, &first), 2.0f, 1e-5f);
    // kNone in the first place tells that the value is the scene's estimate and comes from no
    // light.
    EXPECT_EQ(ids[0], CLights::kNone);
}

// Measuring the light at a sphere ranks what a first draw would list and rank there: the given
// lights that are switched on, the dynamic lights in reach unless left out, and with none of them
// on the scene's ambient share (not 0: a soldier in a room whose lamps are off is not unseen).
TEST_F(LightsTest, MeasuringTheLightAtASphereRanksWhatADrawWould)
{
    const int lamp = lights.AddPointLight(FVEC3{0, 0, 40}, CColour(0.6f, 0.6f, 0.6f, 1), CColour(), 200.0f, nullptr, 0);
    const int far = lights.AddPointLight(FVEC3{0, 0, 900}, CColour(1, 1, 1, 1), CColour(), 100.0f, nullptr, 1);
    const int torch = lights.AddDynamicLight(2, plat::LIGHT_POINT);
    lights.SetDevicePosition(torch, FVEC3{30, 0, 0});
    lights.SetRangeAttenuation(torch, 100.0f, 0.0f, 0.0f);
    lights.SwitchOn(torch);
    const BSPHERE at = Sphere(0, 0, 0, 10);
    // Only the two placed lights are handed over as byte-sized slots. The torch is dynamic and
    // comes in through the selection, or through the dynamics switch of the measurement.
    const uint8_t given[2] = {static_cast<uint8_t>(lamp), static_cast<uint8_t>(far)};
    struct Case {
        const char* name;
        bool lampOn;
        bool farOn;
        bool dynamics;
    } cases[] = {{"lamp, far lamp and torch", true, true, true},
                 {"dynamics left out", true, true, false},
                 {"only the far lamp on", false, true, true},
                 {"every given light off, no dynamics", false, false, false}};
    for (const Case& c : cases) {
        lights.SetSwitchedOn(lamp, c.lampOn);
        lights.SetSwitchedOn(far, c.farOn);
        uint8_t drawIds[5], ids[5];
        float drawStrengths[5], strengths[5];
        int drawFirst = -1, first = -1;
        // Builds the list as a draw would: empty it, enable the given lights, add the dynamic
        // ones, rank. It is emptied again before the measurement, so that the count of 0 checked
        // below shows the measurement listed nothing itself.
        lights.DisableObjectLights();
        for (const uint8_t slot : given) lights.EnableObjectLight(slot);
        if (c.dynamics) lights.SelectObjectLights(at);
        const float drawn = lights.RankObjectLights(at, drawIds, drawStrengths, &drawFirst);
        lights.DisableObjectLights();
        const float measured = lights.MeasureLightAt(at, given, 2, c.dynamics, ids, strengths, &first);
        EXPECT_FLOAT_EQ(measured, drawn) << c.name;
        EXPECT_EQ(first, drawFirst) << c.name;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(ids[i], drawIds[i]) << c.name << " " << i;
            EXPECT_FLOAT_EQ(strengths[i], drawStrengths[i]) << c.name << " " << i;
        }
        EXPECT_EQ(lights.GetObjectLightCount(), 0) << c.name << ": the object list is left alone";
        if (!c.lampOn && !c.farOn && !c.dynamics) {
            EXPECT_GT(measured, 0.0f) << "the scene's ambient share";
        }
    }
}

TEST_F(LightsTest, IntensityFallsWithRangeAndAngle)
{
    const int point = lights.AddPointLight(FVEC3{0, 0, 0}, CColour(1, 1, 1, 1), CColour(), 100.0f, nullptr, 0);
    // The sphere's nearest point is 150 - 10 = 140 away, past the range of 100, so the strength is
    // exactly 0.
    EXPECT_EQ(LightIntensityAt(Sphere(0, 0, 150, 10), lights.GetLight(point)), 0.0f);
    const float nearValue = LightIntensityAt(Sphere(0, 0, 20, 1), lights.GetLight(point));
    const float farValue = LightIntensityAt(Sphere(0, 0, 80, 1), lights.GetLight(point));
    EXPECT_GT(nearValue, farValue);
    EXPECT_LE(nearValue, 1.0f);
    // The flag silences the estimate even at close range, so it is set only after the near and far
    // values have been taken.
    lights.GetLight(point)->flags |= LIGHT_NO_ESTIMATE;
    EXPECT_EQ(LightIntensityAt(Sphere(0, 0, 20, 1), lights.GetLight(point)), 0.0f);
    const int spot = lights.AddSpotLight(FVEC3{}, FVEC3{}, CColour(1, 1, 1, 1), CColour(), 20.0f, 40.0f, 1000.0f,
                                         nullptr, 1);
    const float onAxis = LightIntensityAt(Sphere(0, 0, 100, 1), lights.GetLight(spot));
    const float inPenumbra = LightIntensityAt(Sphere(15, 0, 100, 1), lights.GetLight(spot));
    // 60 across at 100 along is about 31 degrees off the axis, past the 20 degrees that half the
    // outer angle of 40 allows.
    const float outside = LightIntensityAt(Sphere(60, 0, 100, 1), lights.GetLight(spot));
    EXPECT_GT(onAxis, inPenumbra);
    EXPECT_GT(inPenumbra, 0.0f);
    EXPECT_EQ(outside, 0.0f);
}

TEST_F(LightsTest, FlashingLightTurnsEvery750Milliseconds)
{
    lights.CreateStandardLights();
    // 1500 ms are two whole turns, which bring the light back to 0 degrees with its tilt at -40.
    // The 375 ms after that are half a turn: 180 degrees, with the tilt at 0.
    clocks.Step(1500);
    lights.Update(FVEC3{}, FVEC3{});
    FVEC3 angles = lights.GetAngles(lights.GetFlashingSlot());
    EXPECT_NEAR(angles.y, 0.0f, 1e-3f);
    EXPECT_NEAR(angles.x, -40.0f, 0.1f);
    clocks.Step(375);
    lights.Update(FVEC3{}, FVEC3{});
    angles = lights.GetAngles(lights.GetFlashingSlot());
    EXPECT_NEAR(angles.y, 180.0f, 1e-3f);
    EXPECT_NEAR(angles.x, 0.0f, 0.1f);
}

TEST_F(LightsTest, NightVisionTurnsColoursGreenAndBack)
{
    const int slot = lights.AddPointLight(FVEC3{}, CColour(0.3f, 0.6f, 0.9f, 1), CColour(0.1f, 0.2f, 0.3f, 1), 100.0f,
                                          nullptr, 0);
    lights.NightVisionColours();
    EXPECT_FLOAT_EQ(lights.GetDiffuse(slot).red, 0.0f);
    // The expected 0.6 is the light's own green and also the mean of 0.3, 0.6 and 0.9; the ambient
    // 0.2 is alike in this.
    EXPECT_FLOAT_EQ(lights.GetDiffuse(slot).green, 0.6f);
    EXPECT_FLOAT_EQ(lights.GetDiffuse(slot).blue, 0.0f);
    EXPECT_FLOAT_EQ(lights.GetAmbient(slot).green, 0.2f);
    // The colours from before the switch are kept by the set, so nothing has to be passed in to
    // bring them back.
    lights.RestoreAllColours();
    EXPECT_FLOAT_EQ(lights.GetDiffuse(slot).red, 0.3f);
    EXPECT_FLOAT_EQ(lights.GetDiffuse(slot).blue, 0.9f);
}

TEST_F(LightsTest, ColoursAreClampedAndFaded)
{
    const int slot = lights.AddPointLight(FVEC3{}, CColour(2, 1, 0.5f, 1), CColour(), 100.0f, nullptr, 0);
    // A colour above 1 is scaled down by its largest part, so its hue holds: 2, 1, 0.5 becomes 1,
    // 0.5, 0.25. The colour as given is kept beside it.
    EXPECT_FLOAT_EQ(lights.GetDiffuse(slot).red, 1.0f);
    EXPECT_FLOAT_EQ(lights.GetDiffuse(slot).blue, 0.25f);
    EXPECT_FLOAT_EQ(lights.GetLight(slot)->givenDiffuse.red, 2.0f);
    lights.AllocateEffects(slot);
    // The last argument is the fade time in seconds. Half a second counted by the first update
    // brings red from 1 to 0.5, and the next 600 ms pass the end, so it stops at 0.
    lights.SetDiffuse(slot, CColour(0, 0, 0, 1), 1.0f);
    EXPECT_TRUE(lights.GetLight(slot)->flags & LIGHT_FADING);
    EXPECT_FLOAT_EQ(lights.GetDiffuse(slot).red, 1.0f);  // nothing sent yet
    lights.Update(FVEC3{}, FVEC3{});                     // the first update counts half a second
    EXPECT_NEAR(lights.GetDiffuse(slot).red, 0.5f, 1e-5f);
    clocks.Step(600);
    lights.Update(FVEC3{}, FVEC3{});
    EXPECT_FLOAT_EQ(lights.GetDiffuse(slot).red, 0.0f);
    // The fader says it is idle on the update after the one that finished it.
    lights.Update(FVEC3{}, FVEC3{});
    EXPECT_FALSE(lights.GetLight(slot)->flags & LIGHT_FADING);
}

TEST_F(LightsTest, RangeChangeKeepsTheFallOffShape)
{
    const int slot = lights.AddPointLight(FVEC3{}, CColour(1, 1, 1, 1), CColour(), 100.0f, nullptr, 0);
    // The shares are stored divided by the range and its square, 2 / 100 and 4 / 10000. At range
    // 200 they become 2 / 200 and 4 / 40000, so the light falls off alike over the new distance.
    lights.SetRangeAttenuation(slot, 100.0f, 2.0f, 4.0f);
    lights.SetRange(slot, 200.0f);
    const plat::Light& l = lights.GetLight(slot)->light;
    EXPECT_FLOAT_EQ(l.range, 200.0f);
    EXPECT_FLOAT_EQ(l.attenuation1 * 200.0f, 2.0f);
    EXPECT_FLOAT_EQ(l.attenuation2 * 200.0f * 200.0f, 4.0f);
    // The inner angle may not exceed the outer, so 200 is cut to 100. The outer stays at 100 here,
    // without the limit of 90 that file angles get.
    lights.SetSpotAngles(slot, 200.0f, 100.0f);
    EXPECT_FLOAT_EQ(l.phi, 100.0f * 0.0174533f);
    EXPECT_FLOAT_EQ(l.theta, l.phi);
}

TEST_F(LightsTest, DeviceResetResendsEveryLight)
{
    lights.AddPointLight(FVEC3{}, CColour(1, 1, 1, 1), CColour(), 100.0f, nullptr, 0);
    lights.AddPointLight(FVEC3{}, CColour(1, 1, 1, 1), CColour(), 100.0f, nullptr, 5);
    ClearRecords();
    lights.ResendAll();
    EXPECT_EQ(Lines("SetLight 0 ").size(), 1u);
    EXPECT_EQ(Lines("SetLight 5 ").size(), 1u);
}

TEST_F(LightsTest, GlowTestCacheHoldsWithinOnePercentAndOneDegree)
{
    const int slot = lights.AddPointLight(FVEC3{}, CColour(1, 1, 1, 1), CColour(), 100.0f, nullptr, 0);
    // Keeps the answer, visible, for a viewer 100 units from the light, filed under index 1.
    lights.StoreGlowTestPoint(slot, 1, FVEC3{0, 0, 100}, 1);
    int visible = 0;
    EXPECT_EQ(lights.GlowTestStillValid(slot, 1, FVEC3{0, 0, 100.5f}, &visible), 1);
    EXPECT_EQ(visible, 1);
    // 102 is 2 percent farther than 100, while the 100.5 above was only half a percent. The point
    // 3 to the side below keeps nearly the same distance but lies about 1.7 degrees off, so the
    // angle rules it out.
    EXPECT_EQ(lights.GlowTestStillValid(slot, 1, FVEC3{0, 0, 102}, &visible), 0);
    EXPECT_EQ(lights.GlowTestStillValid(slot, 1, FVEC3{3, 0, 100}, &visible), 0);
    // The very same point fails under index 4, since the stored answer belongs to index 1.
    EXPECT_EQ(lights.GlowTestStillValid(slot, 4, FVEC3{0, 0, 100}, &visible), 0);
}

}  // namespace
