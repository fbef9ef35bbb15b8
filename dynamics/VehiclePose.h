// How the body-driven vehicle kinds (tank, train) hand a physics step's pose to their models: the
// main instance follows the body's transform turned by the manager's quarter turn and is relinked
// into its zone; track, wheel and part instances follow matrices local to the body.
#pragma once

#include "Core/Vector.h"
#include "dynamics/DynDataRecord.h"
#include "platform/physics/Physics.h"
#include "world/EnvInstance.h"

struct CDynModelOwner;

// A data triple (a, b, c) at the cell, scaled, as the body-space (c, b, a).
FVEC3 VehicleBodyAxes(const CDynDataRecord& record, int cell, float scale);

// Fills what every kind's wheel record takes from its cells: flags, radius (at wheel cell
// radiusCell: 1, or 2 for the taxiing plane, whose files lack cell 1), position (body axes) and
// instance, whose state flags follow the main instance; the owner is the vehicle.
template <class Wheel, class Owner>
void VehicleReadWheels(const CDynDataRecord& record, int firstCell, int radiusCell, Wheel* wheels, int count,
                       Owner* owner, const CEnvInstance* mainInstance) {
    for (int i = 0; i < count; ++i) {
        const int base = firstCell + kDynWheelCells * i;
        Wheel& w = wheels[i];
        w.flags = record.I(base);
        w.radius = record.F(base + radiusCell) * 0.01f;
        w.position = VehicleBodyAxes(record, base + 4, 0.01f);
        w.instance = record.Instance(base + 12);
        w.owner = owner;
        if (w.instance != nullptr && mainInstance != nullptr) {
            w.instance->CopyStateFlags(*mainInstance);
        }
    }
}
// The rows of a placement turned by the angles (degrees) taken as (x, y - quarter turn, sign x z).
void VehiclePlacementRows(const FVEC3& degrees, float thirdSign, float R[9]);
// Puts the body at the position (world units) plus c, turned by the angles (degrees) taken as
// (x, y - quarter turn, -z).
void VehiclePlaceBody(plat::PhysBody* body, const FVEC3& position, const FVEC3& degrees, const float c[3]);
// Puts the body at the position (world units) plus c with the rows; returns the start point.
plat::PhysVec3 VehiclePlaceBodyRows(plat::PhysBody* body, const FVEC3& position, const float R[9], const float c[3]);
// The crush logic of a vehicle's world contacts: every touched instance whose owner is no obstacle
// drops the group (0); with a positive impact each touched instance's damage handler is told and
// its answer kept, and a vehicle falling for over a second takes the fall impact through its own
// handler (answer 1). The answer after the last contact is returned.
int VehicleCrushContacts(const plat::PhysPairResult& result, float impact, CEnvInstance* vehicle, bool falling,
                         float fallImpact);
// The body's rotation as angles in degrees, 90 added to the yaw; zeros without a body.
void VehicleBodyAngles(const plat::PhysBody* body, FVEC3& out);
// Takes a vehicle's body (left without an owner) or joint out of its world when that world still
// stands (live); the pointer is cleared either way, as a gone world took the body with it.
void VehicleDestroyBody(bool live, plat::PhysBody*& body);
void VehicleDestroyJoint(bool live, plat::PhysJoint*& joint);
// Keeps a wheel body at its place on a vehicle's body that turns about P (metres) from the rotation
// whose inverse is given to the next: the wheel takes the next rotation, and its instance (when
// there is one) moves to the wheel's new place.
void VehicleTurnWheelBody(plat::PhysBody* wheel, CEnvInstance* wheelInstance, const plat::PhysVec3& P,
                          const plat::PhysQuat& inverse, const plat::PhysQuat& next);

// Gives a physics object's instance its model matrix (the turn of the matrix; its translation in
// metres is not used) and moves it to the position (world units). The instance's place before the
// move is the one it stood at, so that its children move with it by what it moved.
void DynSetInstancePose(CEnvInstance* instance, const float matrix[16], const FVEC3& position);

// Places the main instance by the body transform; its model origin lies at -c from the body's
// centre of mass (c in body axes). Returns the zone the environment relinked it into (or null)
// and writes it into the hull record. An exploded pose is reported on the standard output.
CEnvInstance* VehiclePoseMainInstance(CEnvInstance* instance, const float bodyTransform[16], const float c[3],
                                      CDynModelOwner& hullContact);
// Places an instance by a matrix local to the body.
void VehiclePlaceOnBody(CEnvInstance* target, const float local[16], const float bodyTransform[16]);
// The instance's always-drawn state bit follows whether the main instance sits in a zone.
void VehicleFollowRelink(CEnvInstance* target, const CEnvInstance* zone);
// A wheel's matrix local to the body: its spin about the body's z axis at the wheel's place.
void VehicleWheelLocal(float spin, const float position[3], const float c[3], float out[16]);
// Copies the main instance's matrix and position to a follower (a track or a running gear).
void VehicleFollowMain(CEnvInstance* follower, CEnvInstance* main);
