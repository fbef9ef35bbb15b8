/*
 * Turns the distance to the tracking unit into a target height, then lets a marker kept between
 * draws chase it with a velocity.
 */
#include "shell/screens/ProximityBarCtrl.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/FastTrig.h"
#include "objects/HUDUnitReads.h"
#include "shell/GameLinks.h"
#include "shell/screens/HUDStatus.h"

void CProximityBarCtrl::DrawState(float x, float y, float /*width*/, float height, int32_t /*state*/) {
    CHLO* unit = HUDControlledUnit();
    CHLO* tracker = HLOUnitGetTrackingUnit(unit);
    if (!tracker) return;
    const FVEC3 a = GameLinks().GetHLOPosition(unit);
    const FVEC3 b = GameLinks().GetHLOPosition(tracker);
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    float squared = dx * dx + dy * dy + dz * dz;
    // This caps the distance at 4000, whose square is 1.6e7; the negated test also catches a value
    // that is not a number.
    if (!(squared <= 1.6e7f)) squared = 1.6e7f;
    // At distance 2100 the angle is 2000 * 0.0225 = 45 degrees, so the target lies about 0.71 of
    // the height down.
    const float s = FastSin((std::sqrt(squared) - 100.0f) * 0.0225f * kDegreesToRadians);
    const float target = static_cast<float>(static_cast<int>(y + s * height));

    const float error = target - m_position;
    if (std::fabs(error) > 0.01f) {
        m_velocity += (error - m_velocity) * 0.05f + error * 0.1f;
        m_position += GameFrameTime() * m_velocity;
    }
    // Stopping at an edge also clears the velocity, or the marker would keep pushing against it.
    if (m_position < y) {
        m_position = y;
        m_velocity = 0.0f;
    } else if (m_position > y + height) {
        m_position = y + height;
        m_velocity = 0.0f;
    }
    CGUIPictureCtrl::DrawContent(x, m_position, GetStateSpriteWidth(GUI_STATE_NORMAL),
                                 GetStateSpriteHeight(GUI_STATE_NORMAL), GUI_STATE_NORMAL);
}
