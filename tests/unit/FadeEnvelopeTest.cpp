// The fade envelope and the ease curve under it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "Core/FadeEnvelope.h"

namespace {

TEST(FadeEnvelopeTest, EaseCurve)
{
    struct Case { float x, a, b, expected; };
    const Case cases[] = {
        {0.15f, 0.3f, 0.3f, 0.15f * 0.15f * ((1.0f / 1.4f) / 0.3f)},
        {0.5f, 0.3f, 0.3f, 0.5f},
        {0.25f, 0.8f, 0.8f, 0.125f},  // the phases scaled to 0.5 each
        {0.75f, 0.8f, 0.8f, 0.875f},
        {0.0f, 0.3f, 0.3f, 0.0f},
        {1.0f, 0.3f, 0.3f, 1.0f},
        {0.9f, 0.3f, 0.3f, 1.0f - 0.1f * 0.1f * ((1.0f / 1.4f) / 0.3f)},
    };
    for (const Case& c : cases) EXPECT_NEAR(EaseCurve(c.x, c.a, c.b), c.expected, 1e-6f) << c.x;
    for (float x = -0.5f; x <= 1.5f; x += 0.1f) EXPECT_FLOAT_EQ(EaseCurve(x, 0, 0), x);
    // The pieces join: no step at the phase boundaries.
    EXPECT_NEAR(EaseCurve(0.2999f, 0.3f, 0.3f), EaseCurve(0.3001f, 0.3f, 0.3f), 1e-3f);
    EXPECT_NEAR(EaseCurve(0.6999f, 0.3f, 0.3f), EaseCurve(0.7001f, 0.3f, 0.3f), 1e-3f);
    // A zero-length phase with x outside [0, 1] gives a finite value.
    EXPECT_TRUE(std::isfinite(EaseCurve(-0.5f, 0.0f, 0.3f)));
    EXPECT_TRUE(std::isfinite(EaseCurve(1.5f, 0.3f, 0.0f)));
}

TEST(FadeEnvelopeTest, DefaultsAndValues)
{
    CFadeEnvelope envelope;
    EXPECT_EQ(std::bit_cast<uint32_t>(envelope.GetFadeInEnd()), 0x3ECCCCCDu);
    EXPECT_EQ(std::bit_cast<uint32_t>(envelope.GetFadeOutStart()), 0x3F19999Au);
    EXPECT_EQ(std::bit_cast<uint32_t>(envelope.GetFadeOutDeceleration()), 0x3E99999Au);
    struct Case { float t, expected; };
    const Case cases[] = {{0.2f, 0.5f}, {0.5f, 1.0f}, {0.8f, 0.5f}, {-1.0f, 0.0f}, {2.0f, 0.0f},
                          {0.4f, 1.0f}, {0.6f, 1.0f}, {NAN, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(envelope.GetValue(c.t), c.expected, 1e-6f) << c.t;
}

TEST(FadeEnvelopeTest, EdgeSettings)
{
    CFadeEnvelope envelope;
    envelope.SetFadeInEnd(0.0f);  // no rise: nothing divides by it
    EXPECT_FLOAT_EQ(envelope.GetValue(0.0f), 1.0f);
    envelope.SetFadeOutStart(1.0f);  // no fall
    EXPECT_FLOAT_EQ(envelope.GetValue(1.0f), 1.0f);

    // A one-way motion: eased rise over the whole range.
    CFadeEnvelope oneWay;
    oneWay.SetFadeInEnd(1.0f);
    oneWay.SetFadeOutStart(1.0f);
    oneWay.SetFadeInEase(0.2f, 0.2f);
    oneWay.SetFadeOutEase(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(oneWay.GetValue(0.5f), EaseCurve(0.5f, 0.2f, 0.2f));
    EXPECT_FLOAT_EQ(oneWay.GetValue(1.0f), 1.0f);
}

}  // namespace
