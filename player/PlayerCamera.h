// Stand-in for the player subsystem's player camera (CPlayerCamera), until the player issue
// writes it: one per viewport, kept in the viewport-camera table, with the fields the shell sets
// and reads (camera, mode, target, anchor joint, head frame). SetMode and SetTarget keep the
// values and write themselves to the service trace; the views they drive come with the owner.
#pragma once

#include <cstdint>

class CHLO;

// The player camera's modes the shell names.
enum PlayerCameraModes : int32_t {
    PLAYER_CAMERA_FOLLOW = 2,
    PLAYER_CAMERA_HEAD = 4,
    PLAYER_CAMERA_FREE = 8,
    PLAYER_CAMERA_KEYHOLE = 16,
};

class CPlayerCamera {
public:
    explicit CPlayerCamera(int32_t viewportIndex) : viewport(viewportIndex) {}

    // The old mode becomes the previous one, even when the mode does not change.
    void SetMode(int32_t newMode);
    void SetTarget(CHLO* object);

    int32_t viewport;
    int32_t camera = -1;  // the camera manager's camera this player camera drives
    int32_t mode = 1;
    int32_t previousMode = 1;
    CHLO* target = nullptr;
    int32_t anchorJoint = 0;
    int32_t headFrame = 0;
};

constexpr int kViewportCameraCount = 4;
// Viewport i's player camera, or null (no level, or no such viewport).
extern CPlayerCamera* g_pViewportCameras[kViewportCameraCount];
