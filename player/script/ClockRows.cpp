// Locale, clock, weather, sky and fog rows, and the rows that do nothing. Each forwards to one
// manager and keeps no state of its own.
#include "player/script/ScriptRows.h"

#include "Core/Clock.h"
#include "Core/Locale.h"
#include "player/script/ScriptHandles.h"
#include "shell/GameLinks.h"
#include "shell/GameSystem.h"
#include "world/Environment.h"
#include "world/Sky.h"
#include "world/Weather.h"

namespace clockrows {

CSky* Sky() { return g_pEnvironment ? g_pEnvironment->GetSky() : nullptr; }

uint32_t GameNow() { return g_pGameClock ? g_pGameClock->GetMilliseconds() : 0; }

}  // namespace clockrows

uint32_t script::Milliseconds(float ms) { return WholeMilliseconds(ms); }

void script::LocaleSetLevelFile(const char* fileName) {
    if (g_pLocale && fileName) g_pLocale->SetLocaleFile(fileName, 1);
}

void script::ScriptNop() {}
void script::ScriptNopAny(...) {}
int32_t script::ScriptReturnZero() { return 0; }

// The levels pass their speech bank here; nothing reads it.
void script::SetTimeLimitFlag(OwSoundBank* /*value*/) {}

void script::SkySetTimeOfDay(float hours) { GameLinks().SetTimeOfDay(hours); }
void script::SkySetTimeRate(float rate) { GameLinks().SetTimeRate(rate); }

void script::ClockSetTimeScale(float scale) {
    if (g_pGameClock) g_pGameClock->SetTimeScale(scale);
}

void script::WeatherStop() { ::WeatherStop(); }
void script::WeatherStartSlow(float intensity) { ::WeatherStartSlow(intensity); }
void script::WeatherStartFast(float intensity) { ::WeatherStartFast(intensity); }
void script::WeatherSetIntensity(float intensity) { ::WeatherSetIntensity(intensity); }
void script::WeatherFadeIntensity(float target, uint32_t duration) { ::WeatherFadeIntensity(target, duration); }

// The levels give the fade's time in game milliseconds; the sky fades by seconds.
void script::EnvFadeFogA(uint32_t target, float duration) {
    if (CSky* sky = clockrows::Sky()) sky->FadeFogNear(static_cast<float>(target), duration * 0.001f);
}

void script::EnvFadeFogB(uint32_t target, float duration) {
    if (CSky* sky = clockrows::Sky()) sky->FadeFogFar(static_cast<float>(target), duration * 0.001f);
}

void script::EnvSetFogRange(float nearDistance, float farDistance) {
    if (CSky* sky = clockrows::Sky()) sky->SetDefaultFogDistances(nearDistance, farDistance);
}

void script::EnvSetFog(OwFog* fog) {
    if (g_pEnvironment && fog) g_pEnvironment->SetFog(*ToGame(fog));
}

uint32_t script::GetGameTime() { return clockrows::GameNow(); }
uint32_t script::GetGameTimeSeconds() { return clockrows::GameNow() / 1000u; }
float script::GetGameFrameTime() { return g_pGameClock ? g_pGameClock->GetFrameTime() : 0.0f; }

// The game milliseconds since the stored time (an unsigned difference, so a clock that wrapped
// still gives the time passed), in seconds; the stored time becomes now.
float script::TimeSince(uint32_t* storedTime) {
    if (!storedTime) return 0.0f;
    const uint32_t now = clockrows::GameNow();
    const uint32_t passed = now - *storedTime;
    *storedTime = now;
    return static_cast<float>(passed) * 0.001f;
}

float script::GetFrameTime() { return g_pRealClock ? g_pRealClock->GetFrameMs() * 0.001f : 0.0f; }
