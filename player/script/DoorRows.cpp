// The door rows: a level moves, opens, closes, locks and unlocks its doors, reads whether one
// stands open and keeps a mode word on it. Each finds the door by identifier on every call and
// does nothing (0, or null) for an identifier that names no door.
#include "objects/HLODoor.h"
#include "player/LevelEvents.h"
#include "player/script/ScriptHandles.h"
#include "player/script/ScriptRows.h"

namespace doorrows {

// Locking and unlocking tell the level, which answers as it answers any event.
int32_t SetLocked(int32_t id, bool locked) {
    CHLODoor* door = CHLODoor::Find(id);
    if (door == nullptr) return 0;
    if (locked) door->DoorFlags |= CHLODoor::kLocked;
    else door->DoorFlags &= ~CHLODoor::kLocked;
    LevelEventBlock block(EvDoorChanged::code);
    block[EvDoorChanged::door] = door->ID;
    block[EvDoorChanged::state] = locked ? DOOR_LOCKED : DOOR_UNLOCKED;
    block[EvDoorChanged::operatorUnit] = -1;
    return block.Send();
}

}  // namespace doorrows

// A door still swinging (bit 0) is jammed for the script: it finishes its movement first.
void script::DoorMove(int32_t door, float amount) { doorscript::DoorMove(door, amount); }

OwHLO* script::DoorSetFlags(int32_t door, int32_t clearMask, int32_t setMask) {
    return ToScript(doorscript::DoorSetFlags(door, clearMask, setMask));
}

int32_t script::DoorClose(int32_t door, int32_t parameter) { return doorscript::DoorClose(door, parameter); }
int32_t script::DoorOpen(int32_t door) { return doorscript::DoorOpen(door); }
int32_t script::DoorLock(int32_t door) { return doorrows::SetLocked(door, true); }
int32_t script::DoorUnlock(int32_t door) { return doorrows::SetLocked(door, false); }
int32_t script::DoorIsOpen(int32_t door) { return doorscript::DoorIsOpen(door); }
int32_t script::DoorGetMode(int32_t door) { return doorscript::DoorGetMode(door); }

OwHLO* script::DoorSetMode(int32_t door, int32_t value) {
    CHLODoor* found = CHLODoor::Find(door);
    if (found == nullptr) return nullptr;
    found->Mode = value;
    return ToScript(found);
}
