#include "world/Trail.h"

#include "Core/Clock.h"
#include "world/TrailManager.h"

namespace trail_clock {

uint32_t nowMs() { return g_pTrailManager != nullptr ? g_pTrailManager->NowMs() : GameMilliseconds(); }
uint32_t frameCounter()
{
    if (g_pTrailManager != nullptr) return g_pTrailManager->FrameCounter();
    return g_pGameClock != nullptr ? g_pGameClock->GetFrameCounter() : 0;
}

}  // namespace trail_clock

void CTrail::AddPoint(const FVEC3& point)
{
    if (length == 0) return;
    if (count == 1 && trail_clock::nowMs() == creationTime) return;
    if ((flags & FLAG_EVERY_OTHER_FRAME) && (trail_clock::frameCounter() & 1u) != 0) return;
    points[(head + count) % length] = point;
    if (count < length) {
        ++count;
    } else {
        // The oldest point was overwritten. The running index is reduced by the length, which
        // names the same ring slot; the fade index follows so the two stay comparable.
        ++head;
        if (head >= length) {
            head = static_cast<uint8_t>(head - length);
            fadeIndex = fadeIndex >= length ? static_cast<uint8_t>(fadeIndex - length) : 0;
        }
    }
}

void CTrail::End()
{
    if (State() == STATE_ENDING) return;
    SetState(STATE_ENDING);
    nextFadeTime = 0;
}
