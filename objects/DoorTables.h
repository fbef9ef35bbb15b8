// The two tables doors keep for the routes: the route links that pass through doors (filled at the
// level start from the route markers) and the units a door has blocked. The router asks
// routeDoorFilter whether a link through a door may be used.
#pragma once

#include <cstdint>

class CHLODoor;
class CHLOUnit;

struct DoorLinkEntry {
    int32_t marker = 0;
    int32_t link = 0;  // the marker's link slot 0..4
    CHLODoor* door = nullptr;
};
constexpr int kDoorLinkCount = 128;
struct DoorLinkTable {
    DoorLinkEntry entries[kDoorLinkCount];
    int32_t count = 0;
};
extern DoorLinkTable g_doorLinks;

// A free entry has no unit; side is the door's IsBehind of the unit when it was blocked.
struct BlockedUnitEntry {
    CHLOUnit* unit = nullptr;
    CHLODoor* door = nullptr;
    int32_t side = 0;
};
constexpr int kBlockedUnitCount = 32;
extern BlockedUnitEntry g_blockedUnits[kBlockedUnitCount];

// The route-marker link flag of a link that passes through a door.
constexpr uint8_t kMarkerLinkThroughDoor = 0x40;

// The level start, after the routing data: every marker link through a door, in both directions,
// found by a ray between the two markers. Stops at the table's size with a report.
void BuildDoorLinks();
// The level start's name for it.
void FillLinkObjectTable();
// The door on a marker's link, or null.
CHLODoor* FindDoorOnLink(int32_t marker, int32_t link);
// Forgets the door's links and lets routes pass where it stood (the links lose the door bit).
void RemoveDoorLinks(const CHLODoor* door);
void ClearDoorLinks();

// The router's filter for a link through a door: 1 with no entry for exactly (marker, link slot)
// or a null door, 0 when the door is locked or stands in the blocked-unit table, 1 otherwise.
int32_t routeDoorFilter(int32_t marker, int32_t linkSlot);

// 1 when added: not without a unit or a door, not for a dead unit, not twice, not when full.
int AddBlocked(CHLOUnit* unit, CHLODoor* door, int32_t side);
void RemoveBlocked(const CHLOUnit* unit, const CHLODoor* door);
void ClearBlockedForDoor(const CHLODoor* door);
void ClearAllBlocked();
// 1 and the n-th (0-based) entry of the door.
int GetBlockedEntry(const CHLODoor* door, int n, BlockedUnitEntry** entry);
int IsBlockedAt(const CHLOUnit* unit, const CHLODoor* door);
// Frees the door's entries whose unit stands farther than 1.5 door radii from the door.
void PruneBlocked(const CHLODoor* door);
// A unit being deleted: no entry keeps it.
void ForgetBlockedUnit(const CHLOUnit* unit);
