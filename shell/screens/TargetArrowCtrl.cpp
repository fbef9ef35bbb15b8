/*
 * Turns the picture by the difference between the camera's heading and the direction from the
 * controlled unit to its tracker, then lets the base class draw it.
 */
#include "shell/screens/TargetArrowCtrl.h"

#include "Core/Angles.h"
#include "media/camera/CameraManager.h"
#include "objects/HUDUnitReads.h"
#include "shell/GameLinks.h"
#include "shell/screens/HUDStatus.h"

namespace target_arrow {

// The view's heading: the yaw of viewport 0's active camera (0 without cameras).
float ViewHeading() {
    if (!g_pCameraManager) return 0.0f;
    const CameraRecord* camera = g_pCameraManager->GetCamera(g_pCameraManager->GetActiveCamera(0));
    return camera ? camera->angles.y : 0.0f;
}

}  // namespace target_arrow

void CTargetArrowCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    CHLO* unit = HUDControlledUnit();
    CHLO* tracker = HLOUnitGetTrackingUnit(unit);
    if (!tracker || !IsValidState(state)) return;
    const FVEC3 from = GameLinks().GetHLOPosition(unit);
    const FVEC3 to = GameLinks().GetHLOPosition(tracker);
    const FVEC3 d{to.x - from.x, to.y - from.y, to.z - from.z};
    // Compares squares to avoid a root: 4000 * 4000 is 1.6e7. All three axes count, so offsets of
    // 3000 on two of them give 1.8e7 and hide the arrow.
    if (d.x * d.x + d.y * d.y + d.z * d.z > kMaxDistanceSquared) return;
    FVEC3 angles;
    DirectionToAngles(d, angles);
    // Set on each draw, as units and camera move: heading 90 and direction 30 give 60.
    SetStateAngle(target_arrow::ViewHeading() - angles.y, state);
    SetStateColour(kColour, state);
    CGUIPictureCtrl::DrawContent(x, y, width, height, state);
}
