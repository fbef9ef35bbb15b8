// The player camera: one per viewport. It drives one camera of the camera manager for the local
// player of its viewport: what that camera follows (the target), in which way (the mode), the
// offsets, reference frame and smoothing the manager applies, and a constraint the manager calls
// on every computed chase position to keep the camera clear of the world. The views: follow
// (chase behind a soldier or vehicle, the death orbit), peek (lean or rise, look back), keyhole
// (through a closed door) and head (first person at the soldier's head).
#pragma once

#include <cstdint>

#include "Core/FVEC3History.h"
#include "Core/Matrix.h"
#include "Core/Vector.h"
#include "world/SurfaceContact.h"

class CEnvInstance;
class CHLO;
class CHLOGrunt;
class CHLOVehicle;

// The modes: a value, not a bit set. Any other value is stored and does nothing.
enum PlayerCameraModes : int32_t {
    PLAYER_CAMERA_NONE = 1,
    PLAYER_CAMERA_FOLLOW = 2,
    PLAYER_CAMERA_HEAD = 4,
    PLAYER_CAMERA_FREE = 8,
    PLAYER_CAMERA_KEYHOLE = 16,
    PLAYER_CAMERA_PEEK = 32,
    PLAYER_CAMERA_WATCH = 64,
};

// Peek states.
enum PlayerPeekStates : int32_t {
    PEEK_NONE = 1,
    PEEK_UP = 2,
    PEEK_BACK = 4,
    PEEK_LEFT = 8,
    PEEK_RIGHT = 16,
};

// The soldier joint the follow view's frame is anchored on when the viewport cameras are made.
constexpr int32_t kPlayerCameraAnchorJoint = 17;

// A view record: the manager adds the position offset and the look-at offset, turned by the
// reference frame, to the reference point; smoothing non-zero eases the camera toward them.
struct PlayerViewRecord {
    int32_t smoothing = 1;
    FVEC3 positionOffset;
    FVEC3 lookAtOffset;
};

class CPlayerCamera {
public:
    explicit CPlayerCamera(int32_t viewportIndex);
    ~CPlayerCamera();
    CPlayerCamera(const CPlayerCamera&) = delete;
    CPlayerCamera& operator=(const CPlayerCamera&) = delete;

    // Sets the manager up for the mode and runs Process. Setting the current mode again repeats
    // the set-up; the previous mode then becomes that same mode.
    void SetMode(int32_t newMode);
    // A different target resets the tracking state; in the follow mode the chase camera is
    // attached again (placed 50 above a jointed target) and Process runs.
    void SetTarget(CHLO* object);
    // The per-frame update of the mode's view.
    void Process();
    // The script's reset: mode 8, the camera at the position looking at the point, its zone the
    // one reached by moving there.
    void PlaceFixed(const FVEC3& position, const FVEC3& lookAt);
    void SetViewRecord(int32_t index, const FVEC3& positionOffset, const FVEC3& lookAtOffset, int32_t smoothing);
    // A soldier back on his feet (getting up after a knock-down, or crushed under a vehicle): the
    // soldier's view record takes its defaults again and the camera follows him.
    void FollowSoldierAgain();
    // A knocked-out soldier: the camera watches him (mode 64) until he gets up.
    void WatchObject(CHLO* object);

    // Peeks and the keyhole. SetPeek answers 1, or for the back peek the side test's answer.
    int SetPeek(int32_t state);
    void SetPeekEnabled(int32_t on);
    void StartKeyholeView(CHLO* door);
    // The head position the head view stands at, without adding a sample.
    void GetSmoothedHeadPosition(FVEC3& out) const;

    // The manager's callbacks; the context is the player camera.
    static void ConstraintCallback(FVEC3& position, FVEC3& lookAt, intptr_t context);
    static void HeadPositionSource(FVEC3& out, intptr_t context);
    int ApplyConstraint(FVEC3& position, FVEC3& lookAt);

    // The script marks a camera it placed itself (the shell's free look then leaves it be).
    int32_t placedByScript = 0;

    int32_t viewport;
    int32_t camera = -1;  // the camera manager's camera this player camera drives
    int32_t mode = PLAYER_CAMERA_NONE;
    int32_t previousMode = PLAYER_CAMERA_NONE;
    CHLO* target = nullptr;
    CHLO* watchedObject = nullptr;
    int32_t anchorJoint = 0;
    int32_t headFrame = 1;
    _MATRIX viewFrame;
    PlayerViewRecord viewRecords[2];
    int32_t deathOrbit = 0;
    int32_t peekState = PEEK_NONE;
    // 1 while the soldier himself leans out: the side test of the current peek found room for his
    // head (a blocked side still moves the camera, but not the body).
    int32_t peekLeans = 0;
    float keyholeTime = 0.0f;
    CHLO* keyholeDoor = nullptr;
    int32_t keyholeDoorId = -1;  // the door's id, to notice its deletion
    int32_t keyholeReady = 0;
    FVEC3 keyholeStartPosition;
    int32_t keyholeFlipped = 0;
    // The two look inputs the keyhole overlay is moved by (turn, aim pitch).
    float keyholeLook[2] = {0.0f, 0.0f};
    _SURFACECONTACT groundContact;
    FVEC3 peekOffset;
    int32_t peekEnabled = 1;
    uint32_t peekTime = 0;
    int32_t smoothingReset = 1;
    CHLOVehicle* mount = nullptr;
    int32_t shakeSuspended = 0;
    float suspendedShakeAmplitude = 0.0f;
    uint32_t suspendedShakeDecay = 0;
    int32_t reAnchor = 1;
    CFVEC3History headHistory{16};
    float slew = 0.0f;

    // Kept per player camera (two cameras following two soldiers keep two anchors): the held
    // look-at point, the last head pitch and the elevation ring of the constraint.
    FVEC3 heldLookAt;
    float lastHeadPitch = 0.0f;
    float elevationRing[16] = {};
    int32_t elevationIndex = 0;

    // The look-at point the constraint's last evaluation settled on.
    FVEC3 lastLookAt;
    // The constraint's query count of its last evaluation (rays, sphere moves, offset clips).
    struct ConstraintQueries {
        int32_t rays = 0;
        int32_t sphereMoves = 0;
        int32_t clips = 0;
    } lastQueries;

private:
    void UpdateFollowView();
    void UpdateKeyholeView();
    void UpdateHeadView();
    void FollowMount(CHLOGrunt* soldier, CHLOVehicle* mountVehicle);
    void FollowOnFoot(CHLOGrunt* soldier);
    void SetChaseFrame(const _MATRIX* frame);
    void LeaveKeyholeView();
    void EmptyHeadHistory();
    void HeadPosition(FVEC3& out);

    // Holds the view frame for the camera manager, which takes its reference frames from an
    // instance's world matrix.
    CEnvInstance* m_frameHolder = nullptr;
};

constexpr int kViewportCameraCount = 4;
// Viewport i's player camera, or null (no level, or no such viewport).
extern CPlayerCamera* g_pViewportCameras[kViewportCameraCount];
// The table's entry, or null for an index outside it.
CPlayerCamera* GetViewportCamera(int32_t viewport);
// Frees every player camera of the table and clears local player 0's camera field.
void DeleteViewportCameras();
// The prone eye lift of the head view (starts at 4).
extern float g_proneEyeLift;
