#include "shell/screens/CompassCtrl.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "ai/DetectionMonitor.h"
#include "objects/HUDUnitReads.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "render/Primitives.h"
#include "shell/GameLinks.h"
#include "shell/screens/HUDStatus.h"

namespace compass_ctrl {

// Program-wide, as every compass shares the side the player was hit from.
uint32_t g_hitTimes[4] = {};

// Whether a yellow hit rumbles: a running level is asked by event 37 and, when that gives no
// result, by event 38 whether it counts the unit as hunted; with no level the raised alarm decides.
// The block's fourth word is 1 when the worn uniform's class is below the detection monitor's
// disguise threshold.
bool YellowHitRumbles(const CHLO* unit) {
    if (!g_pLevelTable) return DetectionAlarmUp();
    return AskLevelSighting(GameLinks().GetHLOId(unit), -1, DetectionUndisguised(unit), true) != 0;
}

}  // namespace compass_ctrl

void CCompassCtrl::ResetCompass() {
    m_amplitude = m_initialAmplitude = 0.0f;
    m_swingStart = 0;
    m_turning = m_turnDirection = 0;
    m_lastHeading = m_swingOffset = 0.0f;
    m_hitIndicator = 0;
    for (uint32_t& time : compass_ctrl::g_hitTimes) time = 0;
}

int CCompassCtrl::HitQuadrant(float heading) { return static_cast<int>((heading + 45.0f) / 90.0f) % 4; }

void CCompassCtrl::TrackTurn(float heading, uint32_t now) {
    if (heading == m_lastHeading && m_turning == 1) {
        m_turning = 0;
        m_amplitude = m_turnDirection == 1 ? kSwingAmplitude : -kSwingAmplitude;
        m_initialAmplitude = m_amplitude;
        m_swingStart = now;
    } else if (heading != m_lastHeading && m_turning == 0) {
        m_turning = 1;
        m_turnDirection = heading - m_lastHeading > 0.0f ? 1 : 0;
    }
    m_lastHeading = heading;
}

void CCompassCtrl::Swing(uint32_t now) {
    if (m_amplitude == 0.0f || m_turning) return;
    const float t = static_cast<float>(now - m_swingStart);
    m_swingOffset = std::sin(kTwoPi * t * 0.002f) * m_amplitude;
    const float share = t / static_cast<float>(kSwingMs);
    m_amplitude = (1.0f - std::sin(share * 90.0f * kDegreesToRadians)) * m_initialAmplitude;
    if (share > 1.0f) m_amplitude = m_initialAmplitude = 0.0f;
}

void CCompassCtrl::TakeHit(CHLO* unit, uint32_t now) {
    CHLO* attacker = HLOUnitGetLastAttacker(unit);
    if (!attacker) return;
    m_hitIndicator = 1;
    const FVEC3 from = GameLinks().GetHLOPosition(unit);
    const FVEC3 to = GameLinks().GetHLOPosition(attacker);
    FVEC3 angles;
    DirectionToAngles(FVEC3{to.x - from.x, to.y - from.y, to.z - from.z}, angles);
    compass_ctrl::g_hitTimes[HitQuadrant(angles.y)] = now;
    HLOUnitClearLastAttacker(unit, now);
}

// The hit's colour is player 0's spotted warning: it starts the warning's rumble and beep.
void CCompassCtrl::Rumble(int32_t state) { g_localPlayers[0].SetSpottedWarning(state); }

bool CCompassCtrl::DrawHits(const CHLO* unit, float centreX, float centreY, float radius, float needle, uint32_t now) {
    bool lit = false;
    const bool red = DetectionAlarmUp() && DetectionAlarmLevel() == 1;
    for (int q = 0; q < 4; ++q) {
        const uint32_t hit = compass_ctrl::g_hitTimes[q];
        if (!(uint64_t{hit} + kHitShowMs > now)) continue;
        lit = true;
        // A hit stamped after `now` (the clock restarted with a level) shows at full strength
        // rather than wrapping to a negative fade.
        const uint32_t elapsed = now > hit ? now - hit : 0u;
        const float fade = 1.0f - static_cast<float>(elapsed) / static_cast<float>(kHitShowMs);
        const float start = static_cast<float>(q) * 90.0f - 45.0f + 360.0f - needle;
        const auto alpha = static_cast<uint32_t>(fade * 255.0f);
        DrawPie2D(centreX, centreY, 0.0f, start, start + 90.0f, radius, 10, (alpha << 24) | (red ? 0xFF0000u : 0xFFFF00u));
        if (red) {
            Rumble(2);
        } else if (compass_ctrl::YellowHitRumbles(unit)) {
            Rumble(1);
        }
    }
    return lit;
}

void CCompassCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    CHLO* unit = HUDControlledUnit();
    const uint32_t now = GameMilliseconds();
    const float heading = HLOUnitGetHeading(unit);
    TrackTurn(heading, now);
    Swing(now);

    float needle = IsValidState(state) ? GetStateAngle(state) : 0.0f;
    float d = heading + m_swingOffset - needle;
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d < -180.0f) {
        d += 360.0f;
    }
    needle += GameFrameTime() * 3.0f * d;
    if (needle < 0.0f) {
        needle += 360.0f;
    } else if (needle > 360.0f) {
        needle -= 360.0f;
    }
    if (IsValidState(state)) SetStateAngle(needle, state);
    CGUIPictureCtrl::DrawContent(x, y, width, height, state);

    TakeHit(unit, now);
    bool lit = false;
    if (m_hitIndicator) lit = DrawHits(unit, x + width * 0.5f, y + height * 0.5f, width * 0.5f, needle, now);
    if (!lit) Rumble(0);
}
