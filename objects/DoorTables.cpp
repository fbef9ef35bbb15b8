/*
 * Keeps two fixed tables that connect doors with route finding: which marker links pass through
 * which door, and which units a door has blocked. BuildDoorLinks fills the first by casting rays
 * along links that carry the door bit, so the markers and the door instances must exist before it
 * runs. The second fills and empties entry by entry, a null unit marking a free slot.
 * routeDoorFilter reads both and closes a link whose door is locked or has a blocked unit. The
 * tables hold plain pointers, so doors and units have to be taken out before they are deleted.
 */
#include "objects/DoorTables.h"

#include <algorithm>

#include "Core/DebugMessage.h"
#include "ai/nav/RouteMarker.h"
#include "objects/HLODoor.h"
#include "objects/Unit.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

DoorLinkTable g_doorLinks;
BlockedUnitEntry g_blockedUnits[kBlockedUnitCount];

namespace doortables {

constexpr float kRayLift = 20.0f;
constexpr uint32_t kDoorRayMask = 0x800;
constexpr float kPruneRadii = 1.5f;

// The table is a global that other code can write, so the count is clamped and the loops stay
// inside the 128 entries.
int32_t Count() { return std::clamp(g_doorLinks.count, 0, kDoorLinkCount); }

bool Recorded(int32_t marker, int32_t link)
{
    for (int32_t i = 0; i < Count(); ++i) {
        if (g_doorLinks.entries[i].marker == marker && g_doorLinks.entries[i].link == link) return true;
    }
    return false;
}

bool Add(int32_t marker, int32_t link, CHLODoor* door)
{
    if (g_doorLinks.count >= kDoorLinkCount) return false;
    g_doorLinks.entries[g_doorLinks.count++] = DoorLinkEntry{marker, link, door};
    return true;
}

// The slot of the neighbour's link back to the marker, -1 when it has none.
int32_t LinkBack(uint16_t neighbour, int32_t marker)
{
    const CRouteMarker* other = g_pMarkerManager->GetMarker(neighbour);
    if (other == nullptr) return -1;
    const uint16_t slot = other->GetLinkIndex(static_cast<uint16_t>(marker));
    return slot == kNoMarker ? -1 : slot;
}

// Takes the door bit off the link from a to b, when there is one.
void ClearDoorBit(uint16_t a, uint16_t b)
{
    CRouteMarker* marker = g_pMarkerManager->GetMarker(a);
    if (marker == nullptr) return;
    const uint16_t slot = marker->GetLinkIndex(b);
    // Only the door bit goes, the other bits of the link stay: a kind of 0x41 becomes 0x01.
    if (slot != kNoMarker) marker->links[slot].kind &= static_cast<uint16_t>(~kMarkerLinkThroughDoor);
}

}  // namespace doortables

void ClearDoorLinks() { g_doorLinks = DoorLinkTable{}; }

void BuildDoorLinks()
{
    using namespace doortables;
    ClearDoorLinks();
    if (g_pEnvironment == nullptr) return;
    bool reported = false;
    if (g_pMarkerManager == nullptr) return;
    const int32_t markers = static_cast<int32_t>(g_pMarkerManager->GetCount());
    for (int32_t m = 0; m < markers; ++m) {
        const CRouteMarker* marker = g_pMarkerManager->GetMarker(static_cast<uint32_t>(m));
        for (int32_t slot = 0; slot < kMarkerLinks; ++slot) {
            const CRouteLink& link = marker->links[slot];
            if (link.neighbour == kNoMarker || (link.kind & kMarkerLinkThroughDoor) == 0) continue;
            const CRouteMarker* neighbour = g_pMarkerManager->GetMarker(link.neighbour);
            // A link already entered as the way back of an earlier marker is skipped, which saves
            // a second ray and a double entry.
            if (neighbour == nullptr || Recorded(m, slot)) continue;
            // Both ends are raised by 20 so that the ray runs above the markers' own positions.
            const FVEC3 from = Vec3Add(marker->position, FVEC3{0, kRayLift, 0});
            const FVEC3 to = Vec3Add(neighbour->position, FVEC3{0, kRayLift, 0});
            _HITINFO* hit = nullptr;
            // Only a result of 0 goes on to look at the hit, and the link counts only when the
            // instance that was hit belongs to a door.
            if (g_pEnvironment->CastRay(nullptr, from, to, kDoorRayMask, nullptr, &hit, nullptr) != 0) continue;
            CHLODoor* door = hit != nullptr && hit->instance != nullptr ? CHLODoor::AsDoor(hit->instance->owner) : nullptr;
            if (door == nullptr) continue;
            const int32_t back = LinkBack(link.neighbour, m);
            // Both directions are entered or neither. With 127 entries a two-way link would need
            // 129 and is left out, while a later one-way link still fits as number 128. The loop
            // therefore goes on, and the report is made once.
            if (g_doorLinks.count + (back >= 0 ? 2 : 1) > kDoorLinkCount) {
                if (!reported) DebugMessage("Door links: more than %d, the rest are not recorded", kDoorLinkCount);
                reported = true;
                continue;
            }
            Add(m, slot, door);
            if (back >= 0 && !Recorded(link.neighbour, back)) Add(link.neighbour, back, door);
        }
    }
}

void FillLinkObjectTable() { BuildDoorLinks(); }

CHLODoor* FindDoorOnLink(int32_t marker, int32_t link)
{
    for (int32_t i = 0; i < doortables::Count(); ++i) {
        const DoorLinkEntry& entry = g_doorLinks.entries[i];
        if (entry.marker == marker && entry.link == link) return entry.door;
    }
    return nullptr;
}

// Squeezes the table in place: entries of other doors move down in their order, and the door's own
// are dropped after their links lose the door bit. Removing A from A, B, A leaves B in slot 0,
// clears slots 1 and 2 and sets the count to 1.
void RemoveDoorLinks(const CHLODoor* door)
{
    if (door == nullptr) return;
    int32_t kept = 0;
    const int32_t count = doortables::Count();
    for (int32_t i = 0; i < count; ++i) {
        const DoorLinkEntry entry = g_doorLinks.entries[i];
        if (entry.door != door) {
            // kept never passes i, so this overwrites only entries that have already been read.
            g_doorLinks.entries[kept++] = entry;
            continue;
        }
        const CRouteMarker* marker =
            g_pMarkerManager != nullptr ? g_pMarkerManager->GetMarker(static_cast<uint32_t>(entry.marker)) : nullptr;
        if (marker != nullptr && entry.link >= 0 && entry.link < kMarkerLinks) {
            const uint16_t neighbour = marker->links[entry.link].neighbour;
            if (neighbour != kNoMarker) {
                // The bit is cleared from both sides, even if only one direction was recorded. A
                // later BuildDoorLinks then passes over the link.
                doortables::ClearDoorBit(static_cast<uint16_t>(entry.marker), neighbour);
                doortables::ClearDoorBit(neighbour, static_cast<uint16_t>(entry.marker));
            }
        }
    }
    for (int32_t i = kept; i < count; ++i) g_doorLinks.entries[i] = DoorLinkEntry{};
    g_doorLinks.count = kept;
}

// The question carries no unit, so one blocked unit closes the door's links for everyone who asks,
// until its entry is freed.
int32_t routeDoorFilter(int32_t marker, int32_t linkSlot)
{
    const CHLODoor* door = nullptr;
    bool found = false;
    for (int32_t i = 0; i < doortables::Count() && !found; ++i) {
        const DoorLinkEntry& entry = g_doorLinks.entries[i];
        if (entry.marker == marker && entry.link == linkSlot) {
            door = entry.door;
            found = true;
        }
    }
    if (door == nullptr) return 1;
    if ((door->DoorFlags & CHLODoor::kLocked) != 0) return 0;
    for (const BlockedUnitEntry& entry : g_blockedUnits) {
        if (entry.unit != nullptr && entry.door == door) return 0;
    }
    return 1;
}

int AddBlocked(CHLOUnit* unit, CHLODoor* door, int32_t side)
{
    if (unit == nullptr || door == nullptr || unit->Life <= 0.0f) return 0;
    // The test is for this pair only, so a unit may have entries at several doors at once.
    if (IsBlockedAt(unit, door)) return 0;
    for (BlockedUnitEntry& entry : g_blockedUnits) {
        if (entry.unit != nullptr) continue;
        entry = BlockedUnitEntry{unit, door, side};
        return 1;
    }
    return 0;
}

// Freeing resets the whole entry. A null unit or door can match only entries that are already
// free, because AddBlocked refuses both, so such a call changes nothing.
void RemoveBlocked(const CHLOUnit* unit, const CHLODoor* door)
{
    for (BlockedUnitEntry& entry : g_blockedUnits) {
        if (entry.unit == unit && entry.door == door) entry = BlockedUnitEntry{};
    }
}

void ClearBlockedForDoor(const CHLODoor* door)
{
    for (BlockedUnitEntry& entry : g_blockedUnits) {
        if (entry.door == door) entry = BlockedUnitEntry{};
    }
}

void ClearAllBlocked()
{
    for (BlockedUnitEntry& entry : g_blockedUnits) entry = BlockedUnitEntry{};
}

// Counts only the door's own entries: with the slots free, D, E, D, asking for n = 1 at door D
// gives slot 3. The pointer leads into the table itself. Freeing an entry moves the later ones
// down by one, so a caller that frees while counting must not advance n.
int GetBlockedEntry(const CHLODoor* door, int n, BlockedUnitEntry** out)
{
    int seen = 0;
    for (BlockedUnitEntry& entry : g_blockedUnits) {
        if (entry.unit == nullptr || entry.door != door) continue;
        if (seen++ == n) {
            if (out != nullptr) *out = &entry;
            return 1;
        }
    }
    return 0;
}

int IsBlockedAt(const CHLOUnit* unit, const CHLODoor* door)
{
    for (const BlockedUnitEntry& entry : g_blockedUnits) {
        if (entry.unit != nullptr && entry.unit == unit && entry.door == door) return 1;
    }
    return 0;
}

void PruneBlocked(const CHLODoor* door)
{
    if (door == nullptr || door->Instance == nullptr) return;
    const float reach = doortables::kPruneRadii * door->Instance->GetWorldSphere().w;
    for (BlockedUnitEntry& entry : g_blockedUnits) {
        if (entry.unit == nullptr || entry.door != door) continue;
        FVEC3 at;
        entry.unit->GetPosition(&at);
        // The comparison uses squares to avoid a root, and height counts too. A door with a sphere
        // radius of 80 has a reach of 120, so a unit is dropped once its squared distance exceeds
        // 14400; at exactly 120 it stays.
        const FVEC3 d = Vec3Sub(at, door->Position);
        if (Vec3Dot(d, d) > reach * reach) entry = BlockedUnitEntry{};
    }
}

void ForgetBlockedUnit(const CHLOUnit* unit)
{
    for (BlockedUnitEntry& entry : g_blockedUnits) {
        if (entry.unit == unit) entry = BlockedUnitEntry{};
    }
}
