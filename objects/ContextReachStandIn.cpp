/*
 * Answers what a soldier can reach or do nearby, for climbing, picking up, stealing and doors.
 * Most questions first look for a function installed in g_contextReach and otherwise use the
 * soldier's own search or fields. The searches reject a null soldier before either path, while the
 * theft and the pick-up hand their arguments to an installed function unchecked.
 */
#include "objects/ContextReachStandIn.h"

#include "objects/HLODoor.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"

ContextReachQueries g_contextReach;

CEnvInstance* GruntFindClimbBox(CHLOGrunt* soldier) {
    if (soldier == nullptr) return nullptr;
    if (g_contextReach.climbBox) return g_contextReach.climbBox(soldier);
    return soldier->FindClimbBoxInView();
}

CHLO* GruntFindItemToPickUp(CHLOGrunt* soldier) {
    if (soldier == nullptr) return nullptr;
    if (g_contextReach.itemToPickUp) return g_contextReach.itemToPickUp(soldier);
    return soldier->FindNearestPickup();
}

CHLOGrunt* GruntFindPickpocketVictim(CHLOGrunt* soldier) {
    if (soldier == nullptr) return nullptr;
    if (g_contextReach.pickpocketVictim) return g_contextReach.pickpocketVictim(soldier);
    return soldier->FindPickpocketVictim();
}

CHLODoor* GruntDoorAtHand(CHLOGrunt* soldier) {
    if (soldier == nullptr) return nullptr;
    if (g_contextReach.doorAtHand) return g_contextReach.doorAtHand(soldier);
    return soldier->NearestDoor;
}

// needsPicking must point at a real int, as it is written before any test. An installed answer is
// asked only about a door that is locked.
int GruntCanUnlockDoor(CHLOGrunt* soldier, CHLODoor* door, int* needsPicking) {
    *needsPicking = 0;
    if (soldier == nullptr || door == nullptr || (door->DoorFlags & CHLODoor::kLocked) == 0) return 0;
    if (g_contextReach.canUnlockDoor) return g_contextReach.canUnlockDoor(soldier, door, needsPicking);
    const CHLO* const item = soldier->GetCurrentItem();
    return item != nullptr && door->CanUnlockWith(item, needsPicking) ? 1 : 0;
}

// Takes no installed answer: the result comes from the door's flags and the current item alone.
int GruntCanLockDoor(CHLOGrunt* soldier, CHLODoor* door) {
    if (soldier == nullptr || door == nullptr) return 0;
    if ((door->DoorFlags & CHLODoor::kLocked) != 0 || (door->DoorFlags & CHLODoor::kClosed) == 0) return 0;
    const CHLO* const item = soldier->GetCurrentItem();
    return item != nullptr && door->KeyFits(item) ? 1 : 0;
}

int32_t GruntStealItem(CHLOGrunt* soldier, CHLOGrunt* victim) {
    if (g_contextReach.stealItem) return g_contextReach.stealItem(soldier, victim);
    if (soldier == nullptr || victim == nullptr || victim->PocketItem == nullptr) return -1;
    // The identifier is read before the theft, so the result does not depend on what StealItem
    // leaves in the victim's pocket.
    const int32_t item = victim->PocketItem->ID;
    soldier->StealItem(victim);
    return item;
}

int GruntPickUpItem(CHLOGrunt* soldier, CHLO* item) {
    if (g_contextReach.pickUp) return g_contextReach.pickUp(soldier, item);
    return soldier != nullptr ? soldier->PickUpItem(AsInventory(item)) : 0;
}
