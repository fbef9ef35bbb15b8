// Writes the camera section of an environment text at any file version from a description,
// emitting or leaving out each field by its version, on its own (it shares nothing with the
// reader). Tools and test fixtures use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Vector.h"

struct CameraPathDesc {
    uint32_t mode = 0;
    int32_t startWaypoint = -1;
    float delay = 0.0f;
    float offset = 0.0f;
    float speed = 0.0f;            // speed, or the duration in ms for a timed path
    std::vector<int32_t> rail;     // rail form (flag 0x2000000 from version 47)
    float railRadius2 = 0.0f;
};

struct CameraDesc {
    std::string keyword = "CAMFREE";  // CAMFREE, CAMTARGPOS, CAMTARGOBJ or CAMCHASEOBJ
    std::string name;
    uint32_t flags = 0;
    std::string zone = "UNDEFINED";
    FVEC3 position;
    FVEC3 angles;          // CAMFREE
    FVEC3 target;          // CAMTARGPOS
    std::string object = "UNDEFINED";  // CAMTARGOBJ below version 97, CAMCHASEOBJ
    int32_t objectId = -1;             // CAMTARGOBJ from version 97
    std::string secondObject = "UNDEFINED";  // CAMCHASEOBJ with flag 0x4000000
    FVEC3 lookOffset;
    FVEC3 chaseOffset;
    CameraPathDesc path;
    CameraPathDesc targetPath;
    float dollyDelay = 0.0f;
    FVEC3 dollyDirection;
    float dollyStart = 0.0f, dollyEnd = 0.0f, dollyDuration = 0.0f;
    float zoomDelay = 0.0f, fov = 70.0f, zoomStart = 0.0f, zoomTarget = 0.0f, zoomDuration = 0.0f;
    float shakeDelay = 0.0f, shakeAmplitude = 0.0f, shakeDuration = 0.0f;
    float switchDistance = 0.0f;
    std::vector<int32_t> regions;
    float holdTime = 0.0f;
};

struct CameraSectionDesc {
    // Up to version 20: the single player view.
    std::string playerZone = "UNDEFINED";
    FVEC3 playerPosition;
    FVEC3 playerAngles;
    std::vector<CameraDesc> cameras;
    // From version 84 the count written (-1: the number of cameras).
    int32_t count = -1;
};

std::string WriteCameraSection(const CameraSectionDesc& section, int32_t version);
