// One camera of the camera manager: what it is, where it stands and looks, and the state of its
// timed motions (paths, dolly, zoom, shake) and automatic switching.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"

class CEnvInstance;

// Camera kinds.
constexpr int32_t CAMKIND_FREE = 0;
constexpr int32_t CAMKIND_TARGPOS = 1;
constexpr int32_t CAMKIND_TARGOBJ = 2;
constexpr int32_t CAMKIND_CHASEOBJ = 3;

// Camera flags.
constexpr uint32_t CAMF_INUSE = 0x1;
constexpr uint32_t CAMF_ACTIVE = 0x2;
constexpr uint32_t CAMF_POSPATH_SPLINE = 0x4;
constexpr uint32_t CAMF_TARGPATH_SPLINE = 0x8;
constexpr uint32_t CAMF_POSPATH_LINEAR = 0x10;
constexpr uint32_t CAMF_TARGPATH_LINEAR = 0x20;
constexpr uint32_t CAMF_SHAKING = 0x40;
constexpr uint32_t CAMF_SHAKE_RETURN = 0x80;
constexpr uint32_t CAMF_DEFAULT = 0x200;
constexpr uint32_t CAMF_ZOOM = 0x400;
constexpr uint32_t CAMF_DOLLY = 0x800;
constexpr uint32_t CAMF_SWITCH_DISTANCE = 0x1000;
constexpr uint32_t CAMF_SWITCH_REGIONS = 0x2000;
constexpr uint32_t CAMF_TARGET_PLAYER = 0x4000;
constexpr uint32_t CAMF_COLLIDE = 0x8000;
constexpr uint32_t CAMF_STOP_AT_CONTACT = 0x40000;
constexpr uint32_t CAMF_RETURN_AFTER_HOLD = 0x80000;
constexpr uint32_t CAMF_SCREEN_NOISE = 0x100000;
constexpr uint32_t CAMF_ONCE_ONLY = 0x200000;
constexpr uint32_t CAMF_USED = 0x800000;
constexpr uint32_t CAMF_CHASE_SMOOTH = 0x1000000;
constexpr uint32_t CAMF_RAIL = 0x2000000;
constexpr uint32_t CAMF_CHASE_SECOND = 0x4000000;
constexpr uint32_t CAMF_HALF_LOOK = 0x8000000;
// The motion flags that making a camera free or re-aiming it clears.
constexpr uint32_t CAMF_MOTION = 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | CAMF_ZOOM | CAMF_DOLLY;

// Path mode bits.
constexpr uint32_t CPATH_LOOP = 0x1;
constexpr uint32_t CPATH_LAST_SHAPES = 0x2;
constexpr uint32_t CPATH_FINISHED = 0x4;
constexpr uint32_t CPATH_ELAPSED = 0x8;
constexpr uint32_t CPATH_TIMED = 0x10;
constexpr uint32_t CPATH_CHAIN = 0x20;
constexpr uint32_t CPATH_FIRST_SHAPES = 0x40;

// A point driven along a waypoint chain or an array of points.
struct CameraPath {
    FVEC3 point;              // the camera position or the target point
    uint32_t mode = 0;
    int32_t count = 0;        // points on the path
    int32_t startWaypoint = -1;
    const FVEC3* points = nullptr;  // the array form (not owned)
    float speed = 0.0f;       // segments per second, or the duration in ms when timed
    float delay = 0.0f;       // ms
    uint32_t startTime = 0;   // game ms; 0 = not started
    float offset = 0.0f;      // ms
    float progress = 0.0f;    // in segments
};

using CameraPointCallback = void (*)(FVEC3& point, intptr_t user);
using CameraChaseCallback = void (*)(FVEC3& eye, FVEC3& lookPoint, intptr_t user);

struct CameraLookSource {
    CameraPointCallback callback = nullptr;
    intptr_t user = 0;
    float weight = 0.0f;
};

struct CameraRecord {
    static constexpr int32_t kMaxLookSources = 8;
    static constexpr int32_t kMaxRegions = 4;

    uint32_t nameHash = 0;
    uint32_t flags = 0;
    int32_t kind = CAMKIND_FREE;
    CEnvInstance* zone = nullptr;
    FVEC3 angles;        // pitch, yaw, roll in degrees
    FVEC3 basePosition;
    CameraPath position;
    CameraPath target;
    FVEC3 lookOffset;
    FVEC3 chaseOffset;
    CEnvInstance* targetObject = nullptr;
    CEnvInstance* orientationObject = nullptr;
    CEnvInstance* secondObject = nullptr;

    uint32_t shakeDuration = 0;
    int32_t shakeMode = 0;  // 0 timed, 1 untimed
    float shakeAmplitude = 0.0f;
    float shakeDelay = 0.0f;
    uint32_t shakeStart = 0;
    FVEC3 shakeBase;
    FVEC3 shakeAngles;
    float swayTimers[2] = {0.0f, 0.0f};
    uint32_t swayLast = 0;
    int32_t swayKind = 0;

    float fov = 70.0f;
    float zoomStart = 0.0f;
    float zoomTarget = 0.0f;
    float zoomDuration = 0.0f;
    float zoomDelay = 0.0f;
    uint32_t zoomStartTime = 0;

    uint32_t savedWord = 0;  // only saved and restored

    float dollyStart = 0.0f;
    float dollyEnd = 0.0f;
    float dollyDuration = 0.0f;
    float dollyDelay = 0.0f;
    uint32_t dollyStartTime = 0;
    FVEC3 dollyDirection;

    CameraLookSource lookSources[kMaxLookSources];
    int32_t lookSourceCount = 0;
    CameraPointCallback lookPointCallback = nullptr;
    intptr_t lookPointUser = 0;
    CameraChaseCallback chaseCallback = nullptr;
    intptr_t chaseUser = 0;

    int32_t regionCount = 0;
    int32_t regions[kMaxRegions] = {0, 0, 0, 0};
    float switchDistance = 0.0f;
    float holdTime = 0.0f;        // ms
    float activationTime = 0.0f;  // game ms
    int32_t previousCamera = 0;

    // Rail of a target-object camera: start waypoints of its chains and the squared radius.
    std::vector<int32_t> rail;
    float railRadius2 = 0.0f;
};
