// The player-camera rows: follow an object, place the camera where the script wants it, and the
// fixed view looking at the level's centre. Each acts on local player 0's camera.
#include "Core/Angles.h"
#include "media/camera/CameraManager.h"
#include "objects/HLOManager.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/script/ScriptRows.h"

namespace playercamerarows {

// The point the fixed view of row 118 looks at.
constexpr FVEC3 kCentreLook{0.0f, 180.0f, 0.0f};

}  // namespace playercamerarows

void script::PlayerCameraSetTarget(int32_t hlo) {
    CPlayerCamera* const camera = g_localPlayers[0].camera;
    CHLO* const object = g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(hlo) : nullptr;
    if (camera != nullptr && object != nullptr) camera->SetTarget(object);
}

void script::PlayerCameraReset(float x, float y, float z, float lookX, float lookY, float lookZ) {
    if (CPlayerCamera* const camera = g_localPlayers[0].camera) camera->PlaceFixed(FVEC3{x, y, z}, FVEC3{lookX, lookY, lookZ});
}

void script::PlayerCameraMode8() {
    CPlayerCamera* const camera = g_localPlayers[0].camera;
    if (camera == nullptr) return;
    camera->SetMode(PLAYER_CAMERA_FREE);
    if (g_pCameraManager == nullptr) return;
    FVEC3 angles;
    AnglesBetweenPoints(playercamerarows::kCentreLook, g_pCameraManager->GetCameraPosition(camera->camera), angles);
    g_pCameraManager->SetCameraAngles(angles, camera->camera);
}
