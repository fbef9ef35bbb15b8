/*
 * Loads waypoints from text into an array and moves followers along them on a spline. Read parses
 * and stores the records, then checks their links in one pass, since a link may name a later
 * record. InitWaypointQueue walks those links to fill a window of four, and FollowWaypointQueue
 * advances along it frame by frame, shifting the window at the end of a segment. A branch is drawn
 * at random when a waypoint enters the queue, so the choice holds while it stays there. The
 * percentage of a record decides how its link word is read everywhere.
 */
#include "world/WaypointManager.h"

#include "Core/Clock.h"
#include "Core/CrtRandom.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/TextScan.h"
#include "Core/VectorUtil.h"

#include <cstring>

CWaypointManager* g_pWaypointManager = nullptr;

namespace waypointmanager {

constexpr size_t kWordSize = 32;  // tokens and names of at most 31 characters
// The position and direction queries return its address for a bad index, so callers get a readable
// vector instead of null.
const FVEC3 kNoVector{0.0f, 0.0f, 0.0f};

// A 3-bit field read as a signed value, so that the default 7 reads -1.
int32_t SignedThreeBits(uint32_t bits)
{
    // Flipping bit 2 and subtracting 4 extends the sign: 7 becomes 3 - 4 = -1, 3 becomes 7 - 4 =
    // 3, and 4 becomes 0 - 4 = -4.
    return static_cast<int32_t>((bits & 7u) ^ 4u) - 4;
}

int16_t LowHalf(int32_t word)
{
    // Going through a signed 16-bit type makes a stored 0xFFFF come back as -1, the mark for no
    // waypoint.
    return static_cast<int16_t>(static_cast<uint32_t>(word) & 0xFFFFu);
}

int16_t HighHalf(int32_t word)
{
    return static_cast<int16_t>(static_cast<uint32_t>(word) >> 16);
}

int32_t MakeLink(int32_t next, int32_t alternative)
{
    // The mask keeps a next of -1 from filling the upper half: -1 and 7 pack to 0x0007FFFF, and 5
    // and 7 to 0x00070005.
    return static_cast<int32_t>((static_cast<uint32_t>(next) & 0xFFFFu) |
                                (static_cast<uint32_t>(alternative) << 16));
}

// Reads one word; false at the end of the text.
bool ReadWaypointWord(const char** cursor, const char* end, char (&word)[kWordSize])
{
    if (*cursor >= end) {
        word[0] = '\0';
        return false;
    }
    sscanf1(cursor, "%s", word);
    // An empty word counts as the end too, which covers text that has only blank space left.
    return word[0] != '\0';
}

// The four spline points of a queue. An entry that is -1 (the route ends) stands on the last
// valid entry before it, so that a mover reaching the end of a route stays there. False when
// the queue holds no valid waypoint.
bool SplinePoints(const _WAYPOINTQUEUE& queue, int32_t count, int32_t (&points)[4])
{
    // An index outside the count is treated like -1. Entries 3, 4, -1, -1 give 3, 4, 4, 4.
    int32_t lastValid = -1;
    for (int i = 0; i < 4; ++i) {
        const int32_t entry = queue.entries[i];
        if (entry >= 0 && entry < count) lastValid = entry;
        points[i] = lastValid;
    }
    int first = 0;
    while (first < 4 && points[first] == -1) ++first;
    if (first == 4) return false;
    // Leading gaps take the first valid point instead: -1, 3, 4, 5 gives 3, 3, 4, 5.
    for (int i = 0; i < first; ++i) points[i] = points[first];
    return true;
}

}  // namespace waypointmanager

bool CWaypointManager::CheckIndex(int32_t index, const char* caller) const
{
    if (index >= 0 && index < m_count) return true;
    DebugMessage("%s: waypoint index %d outside the %d waypoints", caller, index, m_count);
    return false;
}

// Unlike the other queries it reports nothing and answers null, so it suits callers that probe an
// index. The pointer is into the array and dies when Read replaces that array.
const _WAYPOINT* CWaypointManager::GetWaypoint(int32_t index) const
{
    return index >= 0 && index < m_count ? &m_waypoints[static_cast<size_t>(index)] : nullptr;
}

void CWaypointManager::SetCount(int32_t count)
{
    // The records stay in memory, and AddWaypoint fills again from the new count.
    if (count < 0) count = 0;
    if (count > m_count) count = m_count;  // only ever shortens: the records past it are not read
    m_count = count;
}

int32_t CWaypointManager::AddWaypoint(const FVEC3& position, const FVEC3& direction)
{
    // The second test matters before the first Read, when the capacity already says 800 but the
    // array is still empty.
    if (m_count >= m_capacity || static_cast<size_t>(m_count) >= m_waypoints.size()) return -1;
    _WAYPOINT& waypoint = m_waypoints[static_cast<size_t>(m_count)];
    // Clears what an earlier level may have left in the slot, the name hash included.
    waypoint = _WAYPOINT{};
    waypoint.position = position;
    waypoint.direction = direction;
    waypoint.nextLink = -1;
    waypoint.waitTime = 0;
    waypoint.modes = 0x3F;  // both modes 7 (-1), not occupied
    waypoint.percentage = 0;
    return m_count++;
}

int CWaypointManager::Read(const char** cursor, const char* end, int32_t version, int32_t keep)
{
    using namespace waypointmanager;

    int32_t capacity = DEFAULT_CAPACITY;
    // Files before version 85 carry no capacity and use the default of 800.
    if (version >= 85) sscanf1(cursor, "%d", &capacity);
    if (capacity < 0 || capacity > MAX_CAPACITY) {
        const int32_t bounded = capacity < 0 ? 0 : MAX_CAPACITY;
        DebugMessage("waypoint section: capacity %d outside 0..%d, %d used", capacity, MAX_CAPACITY, bounded);
        capacity = bounded;
    }
    // A restart keeps the array, unless the file now asks for more room than it has.
    if (!keep || m_waypoints.size() < static_cast<size_t>(capacity) + 1) {
        MEM_OWNER("WaypointManager", "CWaypointManager::Read");
        // Swapping with an empty vector releases the old storage before the new is allocated.
        // Pointers from GetPosition, GetDirection or GetWaypoint are invalid after this.
        std::vector<_WAYPOINT>().swap(m_waypoints);
        m_waypoints.resize(static_cast<size_t>(capacity) + 1);
    }
    // The capacity follows the file even when a larger array is kept, so the array's size may
    // exceed it.
    m_capacity = capacity;
    m_count = 0;

    int32_t dropped = 0;
    char word[kWordSize];
    bool ended = false;
    if (!ReadWaypointWord(cursor, end, word)) ended = true;
    while (!ended && std::strcmp(word, "ENDWAYPTS") != 0) {
        const bool newForm = std::strcmp(word, "NEWENVWAYPT") == 0;
        if (!newForm && std::strcmp(word, "ENVWAYPT") != 0) {
            // Only the one word is skipped, and the search for a known keyword goes on with the
            // next.
            DebugMessage("waypoint section: unknown word \"%s\" skipped", word);
        } else {
            // A fresh record for each waypoint, so fields that an older version lacks keep their
            // defaults: both modes -1 and no branch.
            _WAYPOINT record;
            int32_t index = 0;
            int32_t unused = 0;
            char name[kWordSize];
            sscanf1(cursor, "%d", &index);
            // The value is read only to move the cursor past it; without that, the fields after it
            // would be read out of place.
            if (newForm && version >= 10) sscanf1(cursor, "%d", &unused);
            ReadLabelledString(cursor, nullptr, name, sizeof name);
            sscanf1(cursor, "%f %f %f", &record.position.x, &record.position.y, &record.position.z);
            if (newForm) {
                if (version >= 14)
                    sscanf1(cursor, "%f %f %f", &record.direction.x, &record.direction.y, &record.direction.z);
                sscanf1(cursor, "%d %d", &record.waitTime, &record.nextLink);
                if (version >= 68) {
                    int32_t mode = 0;
                    int32_t secondMode = 0;
                    sscanf1(cursor, "%d %d", &mode, &secondMode);
                    // Masking to three bits stores -1 as 7: mode 2 with second mode -1 packs to 2
                    // + 56 = 0x3A. The occupied bit starts clear.
                    record.modes = static_cast<uint8_t>((mode & 7) | ((secondMode & 7) << 3));
                }
                if (version >= 82) {
                    int32_t percentage = 0;
                    sscanf1(cursor, "%d", &percentage);
                    record.percentage = static_cast<uint8_t>(percentage);
                }
                if (version >= 88) sscanf1(cursor, "%d", &unused);
            } else {
                // The old form has a link but no wait time, direction, modes or percentage.
                sscanf1(cursor, "%d", &record.nextLink);
            }
            record.nameHash = CalcHashNoCase(name);

            // Tested after the whole record is parsed, so the cursor stands at the next keyword
            // even when the waypoint is dropped.
            if (m_count >= m_capacity) {
                ++dropped;
            } else {
                // The number in the file is only compared. The place in the array is what counts,
                // and links are followed by that place.
                if (index != m_count)
                    DebugMessage("waypoint section: waypoint \"%s\" has index %d, stored at %d", name, index, m_count);
                // Can't answer -1 here: the count was just found below the capacity, and the array
                // holds more than that. The assignment that follows brings in the fields
                // AddWaypoint doesn't take.
                const int32_t at = AddWaypoint(record.position, record.direction);
                m_waypoints[static_cast<size_t>(at)] = record;
            }
        }
        if (!ReadWaypointWord(cursor, end, word)) ended = true;
    }
    if (ended) DebugMessage("waypoint section: the text ends before \"ENDWAYPTS\"");
    if (dropped > 0)
        DebugMessage("waypoint section: %d waypoints beyond the capacity of %d dropped", dropped, m_capacity);
    CheckLinks();
    return 1;
}

// Links are checked once the whole section is read, since they may point forwards.
void CWaypointManager::CheckLinks()
{
    using namespace waypointmanager;
    // A link of -1 is valid and ends the route.
    auto valid = [this](int32_t link) { return link == -1 || (link >= 0 && link < m_count); };
    for (int32_t i = 0; i < m_count; ++i) {
        _WAYPOINT& waypoint = m_waypoints[static_cast<size_t>(i)];
        // A non-zero percentage means the link word holds two 16-bit indices; with zero, the whole
        // word is a single index.
        if (waypoint.percentage != 0) {
            int32_t next = LowHalf(waypoint.nextLink);
            int32_t alternative = HighHalf(waypoint.nextLink);
            if (!valid(next) || !valid(alternative)) {
                DebugMessage("waypoint section: waypoint %d links to %d or %d, beyond the %d waypoints", i, next,
                             alternative, m_count);
                if (!valid(next)) next = -1;
                if (!valid(alternative)) alternative = -1;
                // Only the bad half is replaced. With 100 waypoints, links 5 and 900 become 5 and
                // -1, and since the percentage is kept, the branch can still draw the -1 and end
                // the route there.
                waypoint.nextLink = MakeLink(next, alternative);
            }
        } else if (!valid(waypoint.nextLink)) {
            DebugMessage("waypoint section: waypoint %d links to %d, beyond the %d waypoints", i, waypoint.nextLink,
                         m_count);
            waypoint.nextLink = -1;
        }
    }
}

const FVEC3* CWaypointManager::GetPosition(int32_t index) const
{
    if (!CheckIndex(index, "GetPosition")) return &waypointmanager::kNoVector;
    return &m_waypoints[static_cast<size_t>(index)].position;
}

const FVEC3* CWaypointManager::GetDirection(int32_t index) const
{
    if (!CheckIndex(index, "GetDirection")) return &waypointmanager::kNoVector;
    return &m_waypoints[static_cast<size_t>(index)].direction;
}

int32_t CWaypointManager::GetWaitTime(int32_t index) const
{
    if (!CheckIndex(index, "GetWaitTime")) return 0;
    return m_waypoints[static_cast<size_t>(index)].waitTime;
}

void CWaypointManager::SetWaitTime(int32_t index, int32_t value)
{
    if (!CheckIndex(index, "SetWaitTime")) return;
    m_waypoints[static_cast<size_t>(index)].waitTime = value;
}

int32_t CWaypointManager::GetMode(int32_t index) const
{
    // A mode that was never set also reads -1, so the result alone doesn't tell a bad index from
    // an unset mode.
    if (!CheckIndex(index, "GetMode")) return -1;
    return waypointmanager::SignedThreeBits(m_waypoints[static_cast<size_t>(index)].modes);
}

int32_t CWaypointManager::GetSecondMode(int32_t index) const
{
    if (!CheckIndex(index, "GetSecondMode")) return -1;
    // After the shift the occupied bit lies at bit 3, where the three-bit mask drops it.
    return waypointmanager::SignedThreeBits(static_cast<uint32_t>(m_waypoints[static_cast<size_t>(index)].modes) >> 3);
}

int32_t CWaypointManager::HasMode(int32_t index) const
{
    if (!CheckIndex(index, "HasMode")) return 0;
    const int32_t mode = waypointmanager::SignedThreeBits(m_waypoints[static_cast<size_t>(index)].modes);
    // Only 0 to 3 count; the stored values 4 to 7 read as -4 to -1 and answer 0.
    return mode >= 0 && mode <= 3 ? 1 : 0;
}

void CWaypointManager::SetOccupied(int32_t index, int32_t flag)
{
    if (!CheckIndex(index, "SetOccupied")) return;
    _WAYPOINT& waypoint = m_waypoints[static_cast<size_t>(index)];
    // Rewrites bit 6 alone, leaving both modes intact. Just the lowest bit of flag is used, so 2
    // clears it.
    waypoint.modes = static_cast<uint8_t>((waypoint.modes & ~0x40u) | ((static_cast<uint32_t>(flag) & 1u) << 6));
}

int32_t CWaypointManager::IsOccupied(int32_t index) const
{
    if (!CheckIndex(index, "IsOccupied")) return 0;
    return (m_waypoints[static_cast<size_t>(index)].modes >> 6) & 1;
}

void CWaypointManager::SetLinks(int32_t index, int32_t next, int32_t alternative, int32_t percentage)
{
    if (!CheckIndex(index, "SetLinks")) return;
    _WAYPOINT& waypoint = m_waypoints[static_cast<size_t>(index)];
    // A branch needs both links and a non-zero percentage. Otherwise the alternative is dropped
    // and next is stored as a full word, which is why the percentage must be zeroed with it.
    if (next != -1 && alternative != -1 && percentage != 0) {
        waypoint.nextLink = waypointmanager::MakeLink(next, alternative);
        waypoint.percentage = static_cast<uint8_t>(percentage);
    } else {
        waypoint.nextLink = next;
        waypoint.percentage = 0;
    }
}

int32_t CWaypointManager::FindWaypoint(uint32_t nameHash) const
{
    // A linear search in which the first of several equal hashes wins. The caller's hash must be
    // made without regard to case, as Read does.
    for (int32_t i = 0; i < m_count; ++i)
        if (m_waypoints[static_cast<size_t>(i)].nameHash == nameHash) return i;
    return -1;
}

// Two calls for the same branching waypoint can give different answers, so a caller that needs a
// stable route must keep the result, as the queue does.
int32_t CWaypointManager::GetNextWaypoint(int32_t index) const
{
    if (!CheckIndex(index, "GetNextWaypoint")) return -1;
    const _WAYPOINT& waypoint = m_waypoints[static_cast<size_t>(index)];
    if (waypoint.percentage == 0) return waypoint.nextLink;
    // Draws run from 0 to 99. With a percentage of 30, 0 to 30 take the next link and 31 to 99 the
    // alternative.
    const int r = CrtRand() % 100;
    return r > waypoint.percentage ? waypointmanager::HighHalf(waypoint.nextLink)
                                   : waypointmanager::LowHalf(waypoint.nextLink);
}

void CWaypointManager::InitWaypointQueue(int32_t start, _WAYPOINTQUEUE& queue) const
{
    queue.startTime = 0;
    queue.progress = 0.0f;
    // Clears the full mark alone; other bits in the flags survive a new start.
    queue.flags = static_cast<uint8_t>(queue.flags & ~WPQF_FULL);
    for (int32_t& entry : queue.entries) entry = -1;
    if (start == -1) return;
    int32_t current = start;
    // Stops at the fourth entry, so a circular route is no trouble. A route of 3 then 4 leaves 3,
    // 4, -1, -1 with the full mark clear.
    for (int i = 0; i < 4 && current != -1; ++i) {
        queue.entries[i] = current;
        if (i == 3) queue.flags |= WPQF_FULL;
        else current = GetNextWaypoint(current);
    }
}

// Shifts the window by one waypoint and looks up a single new one. Entries 3, 4, 5, -1 become 4,
// 5, -1, -1; once the route has ended, -1 keeps moving in.
void CWaypointManager::AdvanceWaypointQueue(_WAYPOINTQUEUE& queue) const
{
    const int32_t last = queue.entries[3];
    queue.entries[0] = queue.entries[1];
    queue.entries[1] = queue.entries[2];
    queue.entries[2] = last;
    queue.entries[3] = last == -1 ? -1 : GetNextWaypoint(last);
    if (queue.entries[3] == -1) queue.flags = static_cast<uint8_t>(queue.flags & ~WPQF_FULL);
    queue.startTime = 0;
    queue.progress = 0.0f;
}

int32_t CWaypointManager::FollowWaypointQueue(_WAYPOINTQUEUE& queue, FVEC3& out) const
{
    int32_t points[4];
    // Fails before the queue's time and progress are touched.
    if (!waypointmanager::SplinePoints(queue, m_count, points)) return 0;

    if (queue.startTime == 0) queue.startTime = GameMilliseconds();
    // A third of the frame time, so a 0.03 s frame adds 0.01 whatever the distance between the
    // points.
    queue.progress += GameFrameTime() * (1.0f / 3.0f);
    // One call passes at most one segment, and progress beyond 1 is dropped, since advancing sets
    // it to 0.
    if (queue.progress >= 1.0f) {
        // A route that has no further segment is never advanced past its last waypoint.
        if (queue.entries[2] != -1) {
            AdvanceWaypointQueue(queue);
            queue.startTime = GameMilliseconds();
            // The window has moved, so the points taken above belong to the finished segment and
            // must be taken again.
            waypointmanager::SplinePoints(queue, m_count, points);
        } else {
            // Holding at 1 keeps the result on the third spline point, which SplinePoints has set
            // to the last valid waypoint.
            queue.progress = 1.0f;
        }
    }
    CatmullRomPoint(*GetPosition(points[0]), *GetPosition(points[1]), *GetPosition(points[2]),
                    *GetPosition(points[3]), queue.progress, out);
    return 1;
}
