// A hinged part of a vehicle (a hatch or a canopy): its place on the body, its open and closed
// angles about its own axis, and which way it is moving. The tank and the taxiing plane keep these.
#pragma once

#include "Core/Vector.h"

class CDynDataRecord;
class CEnvInstance;

struct VehiclePart {
    FVEC3 position;  // metres, body axes
    float openAngle = 0.0f;
    float closedAngle = 0.0f;
    FVEC3 axis{0.0f, 1.0f, 0.0f};
    CEnvInstance* instance = nullptr;
    int target = 0;  // 1 open, 0 closed
    int moving = 0;
    float angle = 0.0f;

    // From the record's part cells at base (position, open and closed angle in degrees, axis, the
    // instance slot); a zero axis turns about up. The instance copies the main instance's state.
    void Read(const CDynDataRecord& record, int base, const CEnvInstance* main);
    // Turns toward the target angle by at most 1.5 rad/s x dt; stops on reaching it.
    void Move(float dt);
    // The part's matrix local to the body for the centre of mass c.
    void LocalMatrix(const float c[3], float out[16]) const;
};
