// The sky's lights update: the sun steered by the time of day, its colours, the fog and clear
// colours, the glare of looking into the sun and the lens-flare colour.
#include "world/Sky.h"

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/FastTrig.h"
#include "render/Lights.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "world/Environment.h"
#include "world/WorldLinks.h"
#include "world/WorldRenderPass.h"

#include <cmath>

namespace skylights {

constexpr float kHalfPi = 1.57079633f;
constexpr float kPi = 3.14159265f;
// The inverse of kRampHours, so the ramps in UpdateLights run exactly from 0 to 1: a quarter of an
// hour after 6 gives 0.25 * 2.4 = 0.6. Change both together.
constexpr float kRamp = 2.4f;
constexpr float kRampHours = 5.0f / 12.0f;
// Must keep the values of skydimming::State, which the timer side writes into m_dimmingState.
enum Dimming { kIdle = 0, kWaiting = 1, kDimming = 2, kBrightening = 3 };

CColour Blend(const CColour& a, const CColour& b, float t) {
    CColour out;
    return a.Lerp(out, b, t);
}

}  // namespace skylights

// How strongly the sun is dimmed now: 0 at night and while waiting, otherwise eased between 0 and
// m_strength. Past the change time u stays at 1, so the value holds until EnterDimmingState starts
// the next change.
float CSky::DimmingValue(uint32_t now) const {
    if (m_timeOfDay < 6.0f || m_timeOfDay > 18.0f) return 0.0f;
    if (m_dimmingState != skylights::kDimming && m_dimmingState != skylights::kBrightening) return 0.0f;
    float u = m_changeTime > 0.0f ? static_cast<float>(now - m_changeStart) * 0.001f / m_changeTime : 1.0f;
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    // A half cosine wave that starts and ends gently: u 0.25 gives about 0.15, 0.5 gives 0.5.
    const float eased = (std::sin(u * skylights::kPi - skylights::kHalfPi) + 1.0f) * 0.5f;
    return m_dimmingState == skylights::kDimming ? eased * m_strength : m_strength - m_strength * eased;
}

void CSky::UpdateLights(const FVEC3& viewAngles) {
    // If no timer could be added the state stays idle, so the next update tries again. For the
    // same reason StopDimming lasts only until the next update while dimming is enabled.
    if (m_dimmingEnabled != 0 && m_dimmingState == skylights::kIdle) StartDimming();
    const CRenderContext* context = GetWorldRenderContext();
    CRenderDevice* device = WorldRenderDevice();
    CLights* lights = g_pEnvironment != nullptr ? g_pEnvironment->GetLights() : (context != nullptr ? context->lights : nullptr);
    const int viewport = g_pEnvironment != nullptr ? g_pEnvironment->GetCurrentViewport() : 0;
    const bool nightVision = WorldLinks().IsNightVision(viewport) != 0;
    if (lights != nullptr && lights->GetUsedCount() > 0 && lights->GetSunSlot() != CLights::kNone) {
        float t = m_timeOfDay;
        // The clock can stand at exactly 24, which counts as 0 here.
        if (t >= 24.0f) t -= 24.0f;
        const float d = DimmingValue(GameMilliseconds());
        float pitch, u, e = 1.0f;
        int x, i;
        if (t >= 6.0f && t <= 18.0f) {
            // Pitch runs from 0 at 6 to 180 at 18, then starts again from 0 for the night: 3
            // o'clock gives (3 + 6) / 12 * 180 = 135. In both halves x is the key of the nearer
            // dawn (1) or dusk (3), and i that of noon (2) or midnight (0).
            pitch = (t - 6.0f) / 12.0f * 180.0f;
            if (t < 12.0f) {
                u = (t - 6.0f) / 6.0f;
                x = 1;
                // e fades the diffuse light to black at 6 and 18, where the pitch jumps from 180
                // back to 0, so the light's leap across the sky doesn't show.
                if (t < 6.0f + skylights::kRampHours) e = (t - 6.0f) * skylights::kRamp;
            } else {
                u = 1.0f - (t - 12.0f) / 6.0f;
                x = 3;
                if (t > 18.0f - skylights::kRampHours) e = std::fabs((t - 18.0f) * skylights::kRamp);
            }
            i = 2;
        } else {
            pitch = (t >= 18.0f ? t - 18.0f : t + 6.0f) / 12.0f * 180.0f;
            if (t < 6.0f) {
                // The factor 5 brings the full night colour early: it lasts from 19.2 until 4.8.
                u = std::fmin((1.0f - t / 6.0f) * 5.0f, 1.0f);
                x = 1;
                if (t > 6.0f - skylights::kRampHours) e = std::fabs((t - 6.0f) * skylights::kRamp);
            } else {
                u = std::fmin((t - 18.0f) / 6.0f * 5.0f, 1.0f);
                x = 3;
                if (t < 18.0f + skylights::kRampHours) e = (t - 18.0f) * skylights::kRamp;
            }
            i = 0;
        }
        // Two nested sines make the colours leave dawn or dusk quickly and settle slowly: u 0.5
        // gives about 0.9.
        const float f = FastSin(skylights::kHalfPi * FastSin(skylights::kHalfPi * u));
        const int sun = lights->GetSunSlot();
        FVEC3 sunAngles = lights->GetAngles(sun);
        sunAngles.x = pitch;
        lights->SetDirection(sun, sunAngles);

        // Groups are numbered from 1 as the colour table is.
        auto key = [&](int group, int k) -> const CColour& { return m_colours[group - 1][k]; };
        m_flareColour = skylights::Blend(key(4, x), key(4, i), f);
        CColour ambient = skylights::Blend(key(1, x), key(1, i), f);
        CColour diffuse = skylights::Blend(key(2, x), key(2, i), f);
        if (e != 1.0f) diffuse = CColour(diffuse.red * e, diffuse.green * e, diffuse.blue * e, diffuse.alpha * e);
        diffuse = skylights::Blend(diffuse, CColour(0.0f, 0.0f, 0.0f, 1.0f), d);
        const CColour b3 = skylights::Blend(key(3, 0), key(3, i), f);
        const CColour s3 = skylights::Blend(key(3, x), key(3, i), f);
        // Blending twice from midnight weights the noon colour by f squared, so this side lags
        // behind b3. At night i is 0, and b3 and o3 are both the midnight colour.
        const CColour o3 = skylights::Blend(key(3, 0), b3, f);

        // c is 1 when the view's yaw is opposite to the light's, and 0 when looking across it,
        // where the fog is plain b3. Before noon a positive c picks s3; after noon, with the pitch
        // past 90, the sides swap.
        const float c = std::cos((sunAngles.y - viewAngles.y + 180.0f) * skylights::kPi / 180.0f);
        const bool sunSide = (x == 1) == (c > 0.0f);
        CColour fog = skylights::Blend(b3, sunSide ? s3 : o3, std::fabs(c));
        // Full dimming only halves the fog, while it takes the diffuse light to black.
        const float darken = 1.0f - 0.5f * d;
        fog = CColour(fog.red * darken, fog.green * darken, fog.blue * darken, 1.0f);
        m_fogColour = fog.ToARGB() | 0xFF000000u;

        if (m_glareFactor > 0.0f && !IsNight()) {
            FVEC3 view;
            AnglesToDirection(viewAngles, view);
            FVEC3 light;
            AnglesToDirection(lights->GetDirectionAngles(sun), light);
            // The negated dot product is 1 when looking straight into the sun; g is what exceeds
            // the threshold. This reads the direction set above, so it has to come after
            // SetDirection.
            const float g = -Vec3Dot(view, light) - m_glareCosine;
            if (g > 0.0f && m_glareCosine < 1.0f) {
                const float visibility = g_pScreenEffects != nullptr ? g_pScreenEffects->GetSunFlareLevel() : 1.0f;
                // With a threshold of 0.8, a view at 0.9 is halfway in; a factor of 0.6 at full
                // visibility then scales the ambient light by 0.7.
                const float scale = 1.0f - g / (1.0f - m_glareCosine) * m_glareFactor * visibility;
                ambient = CColour(ambient.red * scale, ambient.green * scale, ambient.blue * scale, ambient.alpha * scale);
            }
        }
        lights->SetColours(sun, ambient, diffuse, 0.0f);
        if (m_shaderPath != 0) {
            // The dome colours of groups 5, 6 and 7 at the time, darkened by the dimming; in
            // night vision each turns to the green of its brightness.
            for (int k = 0; k < 3; ++k) {
                const CColour c = KeyColour(4 + k, t);
                m_domeColours[k] = CColour(c.red * (1.0f - d), c.green * (1.0f - d), c.blue * (1.0f - d), 1.0f);
                if (nightVision) {
                    const CColour& g = m_domeColours[k];
                    m_domeColours[k] = CColour(0.0f, (g.red + g.green + g.blue) / 3.0f, 0.0f, 1.0f);
                }
            }
        }
        if (CScreenEffects* effects = CurrentViewportEffects()) {
            effects->SetFlareColour(m_flareColour.red, m_flareColour.green, m_flareColour.blue, m_flareColour.alpha);
            // The flare limit is 0.4 at dawn and dusk and reaches its cap of 1 once f is 0.6.
            const float limit = f + 0.4f;
            effects->SetFlareMaximum(limit < 0.0f ? 0.0f : (limit > 1.0f ? 1.0f : limit));
        }
    }
    // In night vision the viewport keeps the clear colour its screen effects give it.
    if (device != nullptr && !nightVision) device->SetClearColour(m_fogColour);
}
