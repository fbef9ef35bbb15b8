// The sky's dimming cycle on the timer pool: a wait, then dimming and brightening in turn, each
// change scheduled by a one-shot timer under the sky's key.
#include "world/Sky.h"

#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "shell/TimerPool.h"

namespace skydimming {

enum State : int32_t { kIdle = 0, kWaiting = 1, kDimming = 2, kBrightening = 3 };

// Protected, one-shot, not saved: the cycle starts again by itself after a load.
constexpr uint32_t kDimmingTimerFlags = TF_PROTECTED | TF_ONESHOT | TF_NOTSAVED;

// The sky whose timers are pending (one sky runs the cycle at a time; its timers are released
// before it goes).
CSky* g_dimmingSky = nullptr;

void DimmingTimerFired(TimerRecord* timer) {
    if (g_dimmingSky != nullptr && timer != nullptr) g_dimmingSky->EnterDimmingState(static_cast<int32_t>(timer->parameters[0]));
}

uint32_t SecondsToMs(float seconds) { return seconds > 0.0f ? static_cast<uint32_t>(seconds * 1000.0f) : 0u; }

}  // namespace skydimming

CSky::~CSky() { StopDimming(); }

void CSky::StopDimming() {
    if (g_pTimerManager != nullptr && m_timerKey != 0) g_pTimerManager->RemoveTimersByKey(m_timerKey);
    if (skydimming::g_dimmingSky == this) skydimming::g_dimmingSky = nullptr;
    m_dimmingState = skydimming::kIdle;
}

namespace skydimming {

// The timer that enters the state after a gap drawn from the sky's range; false without a pool.
bool Schedule(uint32_t key, int32_t state, float gapFrom, float gapTo) {
    if (g_pTimerManager == nullptr) return false;
    TimerRequest request;
    request.callback = &DimmingTimerFired;
    request.parameters[0] = static_cast<uint32_t>(state);
    request.key = key;
    request.delay = SecondsToMs(RandFloatRange(gapFrom, gapTo));
    request.flags = kDimmingTimerFlags;
    return g_pTimerManager->AddTimer(request) != nullptr;
}

}  // namespace skydimming

void CSky::StartDimming() {
    if (g_pTimerManager == nullptr) return;
    StopDimming();
    if (m_timerKey == 0) m_timerKey = g_pTimerManager->NewKey();
    skydimming::g_dimmingSky = this;
    if (skydimming::Schedule(m_timerKey, skydimming::kDimming, m_gapFrom, m_gapTo)) m_dimmingState = skydimming::kWaiting;
}

void CSky::EnterDimmingState(int32_t state) {
    if (state != skydimming::kDimming && state != skydimming::kBrightening) return;
    m_dimmingState = state;
    m_changeStart = GameMilliseconds();
    m_changeTime = RandFloatRange(m_changeFrom, m_changeTo);
    if (state == skydimming::kDimming) m_strength = RandFloatRange(m_strengthFrom, m_strengthTo);
    const int32_t next = state == skydimming::kDimming ? skydimming::kBrightening : skydimming::kDimming;
    skydimming::Schedule(m_timerKey, next, m_gapFrom, m_gapTo);
}
