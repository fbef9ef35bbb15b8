// The level's waypoints: named points read from the ".env" waypoint section, which patrols,
// vehicles, aircraft and cameras follow. Everything else refers to a waypoint by its index in
// file order. Every query checks its index: a bad one is reported and answered neutrally.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"

struct _WAYPOINT {
    uint32_t nameHash = 0;  // CalcHashNoCase of the name
    FVEC3 position;
    FVEC3 direction;
    // Low half the next index, high half the alternative; -1 in both means no next waypoint.
    int32_t nextLink = -1;
    int32_t waitTime = 0;   // milliseconds
    // Bits 0-2 the mode, bits 3-5 the second mode (both signed 3-bit), bit 6 occupied.
    uint8_t modes = 0x3F;
    uint8_t percentage = 0;  // 0: does not branch
};

// A route window of four waypoints that moving things follow as a spline.
struct _WAYPOINTQUEUE {
    int32_t entries[4] = {-1, -1, -1, -1};
    uint32_t startTime = 0;  // game milliseconds; 0 = not started
    float progress = 0.0f;   // 0..1 from the second entry to the third
    uint8_t flags = 0;
};
constexpr uint8_t WPQF_FULL = 0x2;  // the queue holds four waypoints

class CWaypointManager {
public:
    static constexpr int32_t DEFAULT_CAPACITY = 800;
    // Indexes are kept in 16 bits, so no more waypoints can be addressed.
    static constexpr int32_t MAX_CAPACITY = 32767;

    CWaypointManager() = default;

    // Reads the waypoint section at the cursor, up to "ENDWAYPTS" or the end of the text (end),
    // whichever comes first. keep 1 (a level restart) keeps the array unless the file asks for
    // a larger one. Returns 1.
    int Read(const char** cursor, const char* end, int32_t version, int32_t keep);

    // Appends a waypoint with no links at the count and returns its index, -1 when full.
    int32_t AddWaypoint(const FVEC3& position, const FVEC3& direction);

    const FVEC3* GetPosition(int32_t index) const;
    const FVEC3* GetDirection(int32_t index) const;
    int32_t GetWaitTime(int32_t index) const;
    void SetWaitTime(int32_t index, int32_t value);
    int32_t GetMode(int32_t index) const;
    int32_t GetSecondMode(int32_t index) const;
    int32_t HasMode(int32_t index) const;
    void SetOccupied(int32_t index, int32_t flag);
    int32_t IsOccupied(int32_t index) const;
    int32_t IsBranching(int32_t index) const {
        if (!CheckIndex(index, "IsBranching")) return 0;
        return m_waypoints[static_cast<size_t>(index)].percentage != 0 ? 1 : 0;
    }
    void SetLinks(int32_t index, int32_t next, int32_t alternative, int32_t percentage);
    int32_t FindWaypoint(uint32_t nameHash) const;
    int32_t GetNextWaypoint(int32_t index) const;

    void InitWaypointQueue(int32_t start, _WAYPOINTQUEUE& queue) const;
    void AdvanceWaypointQueue(_WAYPOINTQUEUE& queue) const;
    // Moves along the queue by the game clock's frame (3 seconds a segment) and gives the point
    // on the spline. Returns 0 (out unchanged) when the queue holds no waypoint.
    int32_t FollowWaypointQueue(_WAYPOINTQUEUE& queue, FVEC3& out) const;

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    // The level shut-down forgets the waypoints; the array stays for the next level.
    void SetCount(int32_t count);
    const _WAYPOINT* GetWaypoint(int32_t index) const;

private:
    bool CheckIndex(int32_t index, const char* caller) const;
    void CheckLinks();

    std::vector<_WAYPOINT> m_waypoints;  // capacity + 1 records
    int32_t m_count = 0;
    int32_t m_capacity = DEFAULT_CAPACITY;
};

// Made by the game-system initialiser; null before and after.
extern CWaypointManager* g_pWaypointManager;
