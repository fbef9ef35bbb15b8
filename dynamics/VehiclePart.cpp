/*
 * Reads a hinged part from its record cells, swings it toward its open or closed angle at a
 * bounded rate and builds its matrix local to the body. Read leaves the part closed and at rest,
 * so Move does nothing until moving is set; LocalMatrix uses the angle Move has reached.
 */
#include "dynamics/VehiclePart.h"

#include <algorithm>
#include <cmath>

#include "dynamics/DynDataRecord.h"
#include "dynamics/DynMaths.h"
#include "dynamics/VehiclePose.h"
#include "world/EnvInstance.h"

void VehiclePart::Read(const CDynDataRecord& record, int base, const CEnvInstance* main) {
    constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    *this = VehiclePart{};
    position = VehicleBodyAxes(record, base, 0.01f);
    openAngle = record.F(base + 3) * kDegToRad;
    closedAngle = record.F(base + 4) * kDegToRad;
    FVEC3 turnAxis{record.F(base + 5), record.F(base + 6), record.F(base + 7)};
    if (Vec3NormaliseReturnLength(turnAxis) == 0.0f) {
        turnAxis = FVEC3{0.0f, 1.0f, 0.0f};
    }
    axis = turnAxis;
    angle = closedAngle;
    instance = record.Instance(base + 9);
    if (instance != nullptr && main != nullptr) {
        instance->CopyStateFlags(*main);
    }
}

void VehiclePart::Move(float dt) {
    if (moving == 0) {
        return;
    }
    const float step = 1.5f * dt;
    const float d = (target != 0 ? openAngle : closedAngle) - angle;
    const float delta = std::clamp(d, -step, step);
    angle += delta;
    // The clamp returns d itself when it lies within the step, so this exact comparison holds on
    // the last step. With dt 0.1 the step is 0.15 rad, and a remaining 0.1 is taken whole.
    if (delta == d) {
        moving = 0;
    }
}

void VehiclePart::LocalMatrix(const float c[3], float out[16]) const {
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    for (int i = 0; i < 16; ++i) {
        out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    QuaternionToMatrix(plat::PhysQuat{std::cos(half), axis.x * s, axis.y * s, axis.z * s}, out);
    out[12] = position.x + c[0];
    out[13] = position.y - c[1];
    out[14] = position.z - c[2];
}
