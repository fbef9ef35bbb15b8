// Colour records: packing, HSV conversion, blending, the two-colour pulse and the timed fade.
#include <gtest/gtest.h>

#include <limits>

#include "Core/CrtRandom.h"
#include "render/Colour.h"
#include "render/ColourFader.h"
#include "render/ColourPulse.h"

namespace {

TEST(ColourTest, PackingRoundTripsAndSaturatesInsteadOfCarrying)
{
    // The bytes run alpha, red, green, blue from the top, so 0x80 becomes alpha 128 / 255 and 0xFF
    // becomes red 1.0.
    CColour c(0x80FF4020u);
    EXPECT_FLOAT_EQ(c.alpha, 128 / 255.0f);
    EXPECT_FLOAT_EQ(c.red, 1.0f);
    EXPECT_EQ(c.ToARGB(), 0x80FF4020u);
    // Over-bright red stays in its own byte; a negative channel does not borrow from alpha.
    EXPECT_EQ(CColour(1.5f, 0.0f, -0.2f, 1.0f).ToARGB(), 0xFFFF0000u);
    EXPECT_FLOAT_EQ(CColour(0.2f, 0.7f, 0.4f, 1.0f).MinComponent(), 0.2f);
    EXPECT_FLOAT_EQ(CColour(0.2f, 0.7f, 0.4f, 1.0f).MaxComponent(), 0.7f);
}

TEST(ColourTest, HsvConversionAndItsSpecialCases)
{
    float h, s, v;
    CColour(0, 0, 0, 1).ToHSV(h, s, v);
    // Black has no hue, so ToHSV marks it with -1, a value outside the hue circle, and gives
    // saturation 0 although the largest channel is zero.
    EXPECT_EQ(h, -1.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(v, 0.0f);

    struct Case {
        CColour colour;
        float hue;
    };
    // Magenta ties red and blue for the largest channel; its hue has to come out as 300, not as
    // the equivalent -60.
    const Case cases[] = {{{1, 0, 0, 1}, 0}, {{0, 1, 0, 1}, 120}, {{0, 0, 1, 1}, 240}, {{1, 0, 1, 1}, 300}};
    for (const Case& c : cases) {
        c.colour.ToHSV(h, s, v);
        EXPECT_FLOAT_EQ(h, c.hue);
        // HSV carries no alpha, so the 0.5 set here must still be there after FromHSV.
        CColour back(0, 0, 0, 0.5f);
        back.FromHSV(h, s, v);
        EXPECT_NEAR(back.red, c.colour.red, 1e-6);
        EXPECT_NEAR(back.green, c.colour.green, 1e-6);
        EXPECT_NEAR(back.blue, c.colour.blue, 1e-6);
        EXPECT_EQ(back.alpha, 0.5f);
    }
    CColour grey;
    // With saturation 0 the hue of 123 has no effect and the channels take the value, 0.25.
    grey.FromHSV(123.0f, 0.0f, 0.25f);
    EXPECT_EQ(grey.red, 0.25f);
    EXPECT_EQ(grey.blue, 0.25f);

    // Values a damaged file can produce: no undefined conversion, and packing stays in range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float hostile[][3] = {{nan, 0.5f, 0.5f}, {inf, 1, 1}, {-inf, 1, 1}, {3e38f, 1, 1}, {-3e38f, 1, 1},
                                {120, nan, 1}, {120, 1, nan}, {120, 1, inf}};
    for (const auto& hsv : hostile) {
        // Alpha starts at 1 and FromHSV leaves it alone, so the top byte must stay 0xFF whatever
        // the bad input does to the other channels.
        CColour odd(0, 0, 0, 1);
        odd.FromHSV(hsv[0], hsv[1], hsv[2]);
        EXPECT_EQ(odd.ToARGB() >> 24, 0xFFu);
    }
    CColour red;
    // A NaN hue gives the same colour as hue 0, pure red.
    red.FromHSV(nan, 1.0f, 1.0f);
    EXPECT_EQ(red.red, 1.0f);
    EXPECT_EQ(red.green, 0.0f);
    // In packing, NaN and minus infinity become 0 and plus infinity becomes 255, so green alone is
    // lit.
    EXPECT_EQ(CColour(nan, inf, -inf, nan).ToARGB(), 0x0000FF00u);

    CColour dim(0.1f, 0.05f, 0.0f, 1.0f);
    // Raising the value from 0.1 to 0.5 scales the channels by 5, so green goes from 0.05 to 0.25
    // and the hue is kept.
    dim.ClampValue(0.5f, 1.0f);
    EXPECT_NEAR(dim.red, 0.5f, 1e-6);
    EXPECT_NEAR(dim.green, 0.25f, 1e-6);

    CColour out;
    CColour(0, 0, 0, 0).Lerp(out, CColour(1, 1, 1, 1), 0.25f);
    EXPECT_FLOAT_EQ(out.alpha, 0.25f);
}

TEST(ColourFaderTest, ZeroSecondsSetsAtOnceAndAFadeEndsOnTheTarget)
{
    CColour colour(0, 0, 0, 1);
    CColourFader fader;
    // Start writes through the pointer itself when the time is zero, so the first Update already
    // reports the end.
    fader.Start(CColour(1, 1, 1, 1), &colour, 0.0f);
    EXPECT_EQ(colour.red, 1.0f);
    EXPECT_EQ(fader.Update(0.1f), 1);

    colour = CColour(0, 0, 0, 1);
    fader.Start(CColour(1, 0.5f, 0, 1), &colour, 2.0f);
    EXPECT_EQ(fader.Update(1.0f), 0);
    EXPECT_FLOAT_EQ(colour.red, 0.5f);
    EXPECT_FLOAT_EQ(colour.green, 0.25f);
    // Update takes elapsed seconds: 1.0 + 1.5 passes the 2 second length, and the colour stops
    // exactly on the target. This call still returns 0; the next one returns 1.
    EXPECT_EQ(fader.Update(1.5f), 0);
    EXPECT_EQ(colour.red, 1.0f);
    EXPECT_EQ(fader.Update(0.1f), 1);
}

TEST(ColourPulseTest, ToggleChangesOnAbout127Of256AndPhasesAlternate)
{
    CrtSrand(1);
    CColourPulse pulse;
    pulse.Init(CColour(1, 0, 0, 1), CColour(0, 0, 1, 1), 0.0f, 1.0e9f, 1.0f, CColourPulse::TOGGLE | CColourPulse::ACTIVE);
    int changes = 0;
    const int updates = 25600;
    for (int i = 0; i < updates; ++i) changes += pulse.Update(static_cast<float>(i) * 1e-3f);
    // Of 25600 updates about 12700 should change colour; the tolerance allows 512 either way.
    EXPECT_NEAR(static_cast<double>(changes) / updates, 127.0 / 256.0, 0.02);

    // Active for 1 s, then a pause of 2 s during which the first colour stands.
    pulse.Init(CColour(1, 0, 0, 1), CColour(0, 0, 1, 1), 100.0f, 1.0f, 2.0f,
               CColourPulse::TOGGLE | CColourPulse::ACTIVE | CColourPulse::PAUSE_FIRST | CColourPulse::SECOND_CURRENT);
    EXPECT_EQ(pulse.Update(0.5f), 0);
    // The pulse takes absolute time, not a step: the active second ends at 1.0 and the pause at
    // 1.0 + 2.0 = 3.0. Starting on the second colour makes the switch to red visible.
    EXPECT_EQ(pulse.Update(1.0f), 1);
    EXPECT_FALSE(pulse.Flags() & CColourPulse::ACTIVE);
    EXPECT_EQ(pulse.GetColour().red, 1.0f);
    EXPECT_EQ(pulse.Update(2.5f), 0);
    EXPECT_EQ(pulse.Update(3.0f), 1);
    EXPECT_TRUE(pulse.Flags() & CColourPulse::ACTIVE);

    pulse.Init(CColour(0, 0, 0, 1), CColour(1, 1, 1, 1), 0.0f, 100.0f, 1.0f, CColourPulse::BLEND | CColourPulse::ACTIVE);
    EXPECT_EQ(pulse.Update(1.0f), 1);
    const float r = pulse.GetColour().red;
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 1.0f);
    // Black and white have equal channels, so equal results show that one blend weight serves
    // both.
    EXPECT_FLOAT_EQ(pulse.GetColour().green, r);
}

}  // namespace
