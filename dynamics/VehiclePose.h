// How the body-driven vehicle kinds (tank, train) hand a physics step's pose to their models: the
// main instance follows the body's transform turned by the manager's quarter turn and is relinked
// into its zone; track, wheel and part instances follow matrices local to the body.
#pragma once

class CEnvInstance;
struct CDynModelOwner;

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
