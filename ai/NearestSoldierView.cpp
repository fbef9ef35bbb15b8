/*
 * Splits the screen while a living soldier of side 1 is near player 0's unit, and goes back to a
 * full view once there is none. Each call searches for the nearest such soldier, rewrites the
 * layout only when the split has to start or end, then aims the second viewport's camera. The
 * layout's changePending word doubles as the memory of the current state, 1 while split and 0
 * while full, and applyPending is raised with each layout change.
 */
#include "ai/NearestSoldierView.h"

#include "Core/EventLog.h"
#include "Core/MemTrack.h"
#include "media/camera/CameraManager.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "shell/InGameFrame.h"

NearestSoldierView g_nearestSoldierView;

namespace nearestsoldierview {

constexpr int32_t kWatchedSide = 1;
constexpr int32_t kCameraJoint = 17;

void SetSplitLayout(ViewportLayout& layout)
{
    // Resetting every record first leaves nothing of the earlier layout in the ones not filled
    // below.
    for (ViewportSplit& record : layout.records) record = ViewportSplit{};
    layout.records[0] = ViewportSplit{1, 0.0f, 0.0f, 1.0f, 0.5f};
    layout.records[1] = ViewportSplit{1, 0.0f, 0.5f, 1.0f, 0.5f};
}

void SetFullLayout(ViewportLayout& layout)
{
    for (ViewportSplit& record : layout.records) record = ViewportSplit{};
    layout.records[0] = ViewportSplit{1, 0.0f, 0.0f, 1.0f, 1.0f};
}

CHLO* FindNearest(const CHLO* player)
{
    if (player == nullptr || g_pHLOManager == nullptr) return nullptr;
    FVEC3 here;
    player->GetPosition(&here);
    CHLO* nearest = nullptr;
    // Distances stay squared, so the limit is 4000 * 4000 = 16000000 and no square root is needed.
    float best = kNearestSoldierRange * kNearestSoldierRange;
    g_pHLOManager->ForEachOfType(HLOT_SOLDIER, [&](CHLO* hlo) {
        // IsUnit is tested before the cast, since Life is read through CHLOUnit.
        if (hlo->Player != kWatchedSide || !hlo->IsUnit() || static_cast<CHLOUnit*>(hlo)->Life <= 0.0f) return 0;
        FVEC3 at;
        hlo->GetPosition(&at);
        const float d2 = Vec3LengthSq(Vec3Sub(at, here));
        // The first hit may lie exactly on the range limit; later ones must be strictly nearer, so
        // of two equally distant soldiers the one visited first stays.
        if (nearest == nullptr ? d2 <= best : d2 < best) {
            nearest = hlo;
            best = d2;
        }
        return 0;
    });
    return nearest;
}

// The second viewport's camera; the level start makes cameras only for the viewports shown then,
// so the split's first frame makes it (the level's end frees it with the others), on a camera of
// the manager's own when viewport 1 shares viewport 0's.
CPlayerCamera* SecondCamera()
{
    // A reference to the array slot, so the camera created below is stored for later calls too.
    CPlayerCamera*& camera = g_pViewportCameras[1];
    if (camera == nullptr && g_pViewportCameras[0] != nullptr) {
        MEM_OWNER("NearestSoldierView", "SecondCamera");
        camera = new CPlayerCamera(1);
        camera->camera = GetViewportCameraId(1);
        if (g_pCameraManager != nullptr && camera->camera == g_pViewportCameras[0]->camera) {
            const int32_t own = g_pCameraManager->AddCamera("NearestSoldierView");
            // A negative id means no camera was added; the shared one is then kept.
            if (own >= 0) camera->camera = own;
        }
        if (g_pCameraManager != nullptr) g_pCameraManager->SetActiveCamera(1, camera->camera);
    }
    return camera;
}

}  // namespace nearestsoldierview

void updateNearestSoldierView(ViewportLayout& layout)
{
    using namespace nearestsoldierview;
    NearestSoldierView& view = g_nearestSoldierView;
    CHLO* const player = g_localPlayers[0].controlledUnit;
    CHLO* const soldier = FindNearest(player);
    // With no soldier and no split the camera stays null, so none is created before it is needed.
    CPlayerCamera* const camera = soldier != nullptr || layout.changePending == 1 ? SecondCamera() : nullptr;
    bool retarget = false;
    if (soldier == nullptr) {
        if (layout.changePending == 1) {
            EventLogLine("camera", "split off");
            SetFullLayout(layout);
            layout.changePending = 0;
            layout.applyPending = 1;
            // Drops the pointer to a soldier who no longer qualifies.
            if (camera != nullptr) camera->watchedObject = nullptr;
        }
    } else {
        if (layout.changePending == 0) {
            EventLogLine("camera", "split on: viewport 1 by soldier %d", static_cast<int>(soldier->ID));
            SetSplitLayout(layout);
            layout.changePending = 1;
            layout.applyPending = 1;
        }
        retarget = camera == nullptr || camera->target != soldier;
    }
    if (!retarget && view.choice == view.requestedChoice) return;
    // The choice counts as applied even without a camera; a soldier who appears later still sets
    // retarget when the camera has another target.
    view.choice = view.requestedChoice;
    if (camera == nullptr) return;
    camera->anchorJoint = kCameraJoint;
    if (view.choice == 1) {
        camera->watchedObject = soldier;
        camera->SetTarget(player);
        camera->SetMode(PLAYER_CAMERA_FOLLOW);
    } else {
        camera->watchedObject = nullptr;
        camera->SetMode(PLAYER_CAMERA_FOLLOW);
        camera->SetTarget(soldier);
    }
}
