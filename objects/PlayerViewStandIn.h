// Stand-in for the soldier's, vehicle's and door's view queries that the player camera reads,
// until the objects issues write them under their own names: CHLOGrunt::IsIdle, the head and
// torso pitch, CHLOGrunt::GetLadderCameraOffset, CHLOGrunt::CanPeek and the movement probe's
// ground contact; CHLOVehicle::GetCameraSlewTarget, the motorbike lean, rider speed and weapon
// sight point; the door's keyhole point. Each answer reads the record's existing fields where they
// hold it (the pitches, the crew seats and turrets, the door's flags, closed rotation and side, the
// soldier's current item and its record), else answers neutrally; a test installs its own answers
// through g_playerViewQueries.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CHLO;
class CHLOGrunt;
class CHLOVehicle;

struct PlayerViewQueries {
    int (*isIdle)(const CHLOGrunt* soldier) = nullptr;
    float (*headPitch)(const CHLOGrunt* soldier) = nullptr;
    float (*torsoPitch)(const CHLOGrunt* soldier) = nullptr;
    FVEC3 (*ladderCameraOffset)(const CHLOGrunt* soldier) = nullptr;
    int (*canPeek)(CHLOGrunt* soldier, int32_t state) = nullptr;
    int (*hasGroundContact)(const CHLOGrunt* soldier) = nullptr;
    int32_t (*crewRole)(const CHLOVehicle* vehicle, const CHLOGrunt* soldier) = nullptr;
    float (*slewTarget)(const CHLOVehicle* vehicle) = nullptr;
    float (*bikeLean)(const CHLOVehicle* vehicle) = nullptr;
    float (*riderSpeed)(const CHLOVehicle* vehicle) = nullptr;
    float (*gunYaw)(const CHLOVehicle* vehicle, const CHLOGrunt* soldier) = nullptr;
    int (*weaponSightPoint)(const CHLOVehicle* vehicle, const CHLOGrunt* soldier, FVEC3* out) = nullptr;
    int (*doorClosed)(const CHLO* door) = nullptr;
    int (*doorMoving)(const CHLO* door) = nullptr;
    FVEC3 (*doorClosedRotation)(const CHLO* door) = nullptr;
    FVEC3 (*doorKeyholePoint)(const CHLO* door) = nullptr;
    int (*doorIsBehind)(const CHLO* door, const CHLO* soldier) = nullptr;
    int32_t (*currentItemType)(const CHLOGrunt* soldier) = nullptr;
    int (*binocularZoom)(const CHLOGrunt* soldier, float* narrowest, float* widest) = nullptr;
    int (*currentItemInUse)(const CHLOGrunt* soldier) = nullptr;
};
extern PlayerViewQueries g_playerViewQueries;

// Soldier: idle (standing still); pitches in degrees about x (the head's and the torso's);
// the ladder camera offset (none); the peek side test (1 for up; for back, left and right a clear
// 50-unit line from the head joint toward the body's -z, -x or +x; 0 for other values); whether
// the movement probe stands on ground (1).
int GruntIsIdle(const CHLOGrunt* soldier);
float GruntHeadPitch(const CHLOGrunt* soldier);
float GruntTorsoPitch(const CHLOGrunt* soldier);
FVEC3 GruntLadderCameraOffset(const CHLOGrunt* soldier);
int GruntCanPeek(CHLOGrunt* soldier, int32_t state);
int GruntHasGroundContact(const CHLOGrunt* soldier);

// Vehicle: the soldier's crew role (the seat's role; a vehicle without its record: 0 driver in
// seat 0, 2 passenger elsewhere; 3 not aboard);
// the steering slew target (radians, 0); the motorbike lean (degrees, 0); the rider speed (the
// vehicle's speed); the yaw in degrees of the soldier's gun (his seat's turret yaw); the sight point
// of the soldier's weapon (the first point of what hangs on his seat's weapon connector, else the
// top of the vehicle's model above its position).
int32_t VehicleCrewRole(const CHLOVehicle* vehicle, const CHLOGrunt* soldier);
float VehicleCameraSlewTarget(const CHLOVehicle* vehicle);
float VehicleBikeLean(const CHLOVehicle* vehicle);
float VehicleRiderSpeed(const CHLOVehicle* vehicle);
float VehicleGunYaw(const CHLOVehicle* vehicle, const CHLOGrunt* soldier);
int VehicleWeaponSightPoint(const CHLOVehicle* vehicle, const CHLOGrunt* soldier, FVEC3* out);
int VehicleIsMotorbike(const CHLOVehicle* vehicle);
// The weapon index of the soldier's seat (-1 when he is not aboard).
int32_t VehicleSeatWeapon(const CHLOVehicle* vehicle, const CHLOGrunt* soldier);

// Door: closed and moving (its flags), its closed rotation, its keyhole point (its position),
// whether the soldier stands on the side it faces (CHLODoor::IsBehind with the closed rotation);
// an object that is no door: open, still, its own rotation, not behind.
int DoorIsClosed(const CHLO* door);
int DoorIsMoving(const CHLO* door);
FVEC3 DoorClosedRotation(const CHLO* door);
FVEC3 DoorKeyholePoint(const CHLO* door);
int DoorIsBehind(const CHLO* door, const CHLO* soldier);

// The soldier's upper-body state as the peeks ask for it (the field; the state's body comes with
// the soldier's upper-body issue).
void GruntSetUpperBodyState(CHLOGrunt* soldier, int32_t state);

// The statistics type of the soldier's current item (10 radio, 16 binoculars, 17 night-vision
// goggles, 18 laser designator), -1 without one; and the binoculars' zoom range from their record
// (0 for any other item).
int32_t GruntCurrentItemType(const CHLOGrunt* soldier);
int GruntBinocularZoom(const CHLOGrunt* soldier, float* narrowest, float* widest);
// Whether the soldier's current item is in use (its trigger pulled).
int GruntCurrentItemInUse(const CHLOGrunt* soldier);
