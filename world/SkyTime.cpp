// The behaviour half of the sky that needs no drawing: the time of day and its rate, the fog
// distances and their fades, the key colours of the time, and the sun sprite's look.
#include "world/Sky.h"

#include "Core/Clock.h"
#include "Core/FastTrig.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "world/Environment.h"
#include "world/WorldRenderPass.h"

#include <cmath>

namespace skytime {

constexpr float kHalfPi = 1.57079633f;
constexpr float kHoursPerKey = 6.0f;
constexpr float kSecondsPerHour = 3600.0f;

CRenderCamera* WorldCamera() {
    const CRenderContext* context = GetWorldRenderContext();
    if (context != nullptr && context->camera != nullptr) return context->camera;
    return CRenderCamera::GetCurrent();
}

// One fade step: 1 when the fade ran.
int StepFade(float& value, float target, float rate, float& left, float seconds) {
    if (left < 0.0f) return 0;
    left -= seconds;
    if (left <= 0.0f) {
        value = target;
        left = -1.0f;
    } else {
        value += seconds * rate;
    }
    return 1;
}

// Sets up a fade of the value towards the target over the seconds; 1 when it is to jump at once
// (seconds <= 0: no fade runs).
int StartFade(float current, float target, float seconds, float& fadeTarget, float& rate, float& left) {
    if (seconds <= 0.0f) {
        left = -1.0f;
        return 1;
    }
    fadeTarget = target;
    rate = (target - current) / seconds;
    left = seconds;
    return 0;
}

// How far the sun stands from the horizon, eased three times: 0 at the horizon, 1 overhead.
float SunShade(float directionY) {
    return FastSin(kHalfPi * FastSin(kHalfPi * FastSin(kHalfPi * std::fabs(directionY))));
}

}  // namespace skytime

void CSky::SetFogDistances(float nearDistance, float farDistance) {
    m_fogNear = nearDistance;
    m_fogFar = farDistance;
    if (CRenderDevice* device = WorldRenderDevice()) {
        device->SetFogEnd(farDistance);
        device->SetFogStart(nearDistance);
    }
    if (CRenderCamera* camera = skytime::WorldCamera()) camera->SetFarDistance(farDistance);
}

void CSky::ApplyDeviceFog(const CColour& colour) {
    if (CRenderDevice* device = WorldRenderDevice()) {
        CColour opaque = colour;
        opaque.alpha = 1.0f;
        device->SetFog(opaque.ToARGB(), m_fogNear, m_fogFar, 1.0f);
    }
}

void CSky::FadeFogNear(float target, float seconds) {
    if (skytime::StartFade(m_fogNear, target, seconds, m_fadeNearTarget, m_fadeNearRate, m_fadeNearLeft)) {
        SetFogDistances(target, m_fogFar);
    }
}

void CSky::FadeFogFar(float target, float seconds) {
    if (skytime::StartFade(m_fogFar, target, seconds, m_fadeFarTarget, m_fadeFarRate, m_fadeFarLeft)) {
        SetFogDistances(m_fogNear, target);
    }
}

void CSky::UpdateTimeOfDay() { StepTimeOfDay(GameFrameTime()); }

void CSky::StepTimeOfDay(float seconds) {
    float t = seconds / skytime::kSecondsPerHour * m_timeRate + m_timeOfDay;
    // Past midnight the clock starts again from 0 (not t - 24), as the game has always done.
    if (t < 0.0f || t > 24.0f) t = 0.0f;
    float nearDistance = m_fogNear;
    float farDistance = m_fogFar;
    int faded = skytime::StepFade(nearDistance, m_fadeNearTarget, m_fadeNearRate, m_fadeNearLeft, seconds);
    faded |= skytime::StepFade(farDistance, m_fadeFarTarget, m_fadeFarRate, m_fadeFarLeft, seconds);
    if (faded) SetFogDistances(nearDistance, farDistance);
    SetTimeOfDay(t);
    if (m_stopFlag != 0 && t > m_stopTime) {
        m_timeRate = 0.0f;
        m_stopFlag = 0;
    }
}

CColour CSky::KeyColour(int group, float hours) const {
    if (group < 0 || group >= kSkyColourGroups) return CColour();
    const float position = hours / skytime::kHoursPerKey;
    int key = static_cast<int>(position);
    const float blend = position - static_cast<float>(key);
    if (key >= kSkyColourKeys || key < 0) key = 0;
    CColour out;
    return m_colours[group][key].Lerp(out, m_colours[group][(key + 1) % kSkyColourKeys], blend);
}

float CSky::SunSpriteSize(float directionY) {
    const float m = skytime::SunShade(directionY);
    return ((1.0f - m) * 0.25f + 1.0f) * 2000.0f;
}

uint32_t CSky::SunSpriteColour(float directionY) {
    const float m = skytime::SunShade(directionY);
    const float scaled = m * 255.0f;
    const uint32_t g = scaled <= 0.0f ? 0u : (scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled));
    return 0x99000000u | 0x00FF0000u | g << 8 | g;
}

void UpdateSkyTimeOfDay() {
    if (g_pEnvironment != nullptr && g_pEnvironment->GetSky() != nullptr) g_pEnvironment->GetSky()->UpdateTimeOfDay();
}
