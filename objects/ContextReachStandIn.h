// Stand-in for the soldier's reach tests that the player's context actions ask, until the objects
// and AI issues write them: CHLOGrunt::FindClimbBox, CanMountLadder,
// FindTakeInventoryPartner, FindGiveInventoryPartner, CanReload, CanUnlockDoor and CanLockDoor.
// The item in reach and its pick-up, the pocket to pick and its theft are the soldier's own
// (`FindNearestPickup`, `PickUpItem`, `FindPickpocketVictim`, `StealItem`) unless a test installs
// its answers; the guard checking the soldier's papers is always the soldier's own
// (`FindNearestHostileBusy`). Each answer reads the record's existing fields where they hold it
// (the nearby door, the current item against the door's keys), else answers "nothing in reach"
// once reported pending; a test or a tool installs its own answers through g_contextReach.
#pragma once

#include <cstdint>

class CEnvInstance;
class CHLO;
class CHLODoor;
class CHLOGrunt;

struct ContextReachQueries {
    CEnvInstance* (*climbBox)(CHLOGrunt* soldier) = nullptr;
    CHLO* (*itemToPickUp)(CHLOGrunt* soldier) = nullptr;
    CHLOGrunt* (*pickpocketVictim)(CHLOGrunt* soldier) = nullptr;
    CHLODoor* (*doorAtHand)(CHLOGrunt* soldier) = nullptr;
    int (*canUnlockDoor)(CHLOGrunt* soldier, CHLODoor* door, int* needsPicking) = nullptr;
    // The item the soldier takes from the victim (its identifier), -1 when it had nothing.
    int32_t (*stealItem)(CHLOGrunt* soldier, CHLOGrunt* victim) = nullptr;
    // Puts the item into the soldier's inventory; 1 when it was taken.
    int (*pickUp)(CHLOGrunt* soldier, CHLO* item) = nullptr;
};
extern ContextReachQueries g_contextReach;

CEnvInstance* GruntFindClimbBox(CHLOGrunt* soldier);
CHLO* GruntFindItemToPickUp(CHLOGrunt* soldier);
CHLOGrunt* GruntFindPickpocketVictim(CHLOGrunt* soldier);
// The door the soldier stands at (the soldier's nearby-door field).
CHLODoor* GruntDoorAtHand(CHLOGrunt* soldier);
// A locked door the soldier's current item opens; needsPicking tells a lock pick from a key.
int GruntCanUnlockDoor(CHLOGrunt* soldier, CHLODoor* door, int* needsPicking);
// An unlocked, closed door whose key the soldier holds.
int GruntCanLockDoor(CHLOGrunt* soldier, CHLODoor* door);
int32_t GruntStealItem(CHLOGrunt* soldier, CHLOGrunt* victim);
int GruntPickUpItem(CHLOGrunt* soldier, CHLO* item);
