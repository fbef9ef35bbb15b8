// A unit's route state: the route it follows as route-marker indices in a 500-entry buffer, the
// point it steers to, its destination, its nearest marker, and the two incremental scans that
// find the nearest visible marker to the unit and to its destination. Every soldier, vehicle and
// dog embeds one; the buffer is allocated once at level start.
#pragma once

#include <cstdint>
#include <memory>

#include "Core/Vector.h"

class CEnvInstance;
class CRouter;

// Route status (flag bits 3..5), as the debug texts name them.
constexpr uint32_t MOVE_HAS_NO_ROUTE = 0;
constexpr uint32_t MOVE_HAS_ROUTE = 1;
constexpr uint32_t MOVE_INACTIVE = 2;
constexpr uint32_t MOVE_WAITING_FOR_ROUTE = 3;
constexpr uint32_t MOVE_FOLLOWING_ROUTE = 4;
constexpr uint8_t MOVEF_SCAN_PHASE = 0x07;
constexpr uint8_t MOVEF_ROUTE_STATUS = 0x38;
constexpr uint8_t MOVEF_AIMED = 0x40;
constexpr uint8_t MOVEF_NEAREST_VALID = 0x80;
// The route status held in a flags word (as saved).
inline uint32_t MoveRouteStatusOf(uint32_t flags) { return (flags & MOVEF_ROUTE_STATUS) >> 3; }

// SetRoute flags.
constexpr uint32_t ROUTEF_NO_END_ENTRY = 1;
constexpr uint32_t ROUTEF_FROM_START = 2;
constexpr uint32_t ROUTEF_END_AT_MARKER = 4;
constexpr uint32_t ROUTEF_NO_COST = 8;

constexpr uint32_t kRouteEntries = 500;
constexpr uint16_t kRouteToPoint = 0xFFFF;
// Markers examined per scan call by the movement code.
constexpr uint32_t kScanBudget = 200;
// Routes SetRoute had to cut to fit the buffer, since the program started.
extern uint32_t g_routesCut;

// A unit's route request's state: "reset" is state 2 with both words 0.
struct RouteSearchRecord {
    int32_t state = 2;
    int32_t words[2] = {};
    void Reset() { *this = RouteSearchRecord{}; }
};

struct CRouteScan {
    uint32_t complete = 0;
    uint16_t nearest = 0xFFFF;
    float nearestDistanceSq = 1e14f;
    uint16_t nearestVisible = 0xFFFF;
    float visibleDistanceSq = 1e14f;
    FVEC3 scanPoint{};
    uint16_t cursor = 0;
    FVEC3 startPoint{};
    CEnvInstance* surface = nullptr;
    void Reset();
};

class CMoveInfo {
public:
    CMoveInfo();
    ~CMoveInfo();
    CMoveInfo(const CMoveInfo&) = delete;
    CMoveInfo& operator=(const CMoveInfo&) = delete;

    // The 500-entry route buffer, made once; whether a buffer exists.
    int AllocMemory();
    int HasRouteBuffer() const { return m_route != nullptr ? 1 : 0; }
    void Reset();

    // A route without markers straight to the point.
    void SetDirectRoute(const FVEC3& point);
    // Copies the router's result path into the route. 1 when the path was longer than the buffer
    // and was cut to end at its last kept marker (the route is then partial).
    int SetRoute(const FVEC3& start, const FVEC3& end, uint32_t flags, const CRouter* router = nullptr);
    // 1 when the route is finished.
    int Advance(int recordVisited);
    void SteerToMarker(uint16_t entry);
    // The steering point while a route is set, else null.
    const FVEC3* GetWaypoint() const { return RouteStatus() != MOVE_HAS_NO_ROUTE ? &m_steering : nullptr; }
    uint16_t GetCurrentMarker() const { return m_length > 0 ? Entry(m_position) : 0xFFFF; }
    FVEC3 GetRoutePoint(uint32_t index) const;
    int GetNextRoutePoint(FVEC3* out) const;
    int32_t GetMarkerAfter(uint16_t marker) const;
    uint16_t GetMarkerBefore(uint16_t marker) const;
    int IsOnLastLeg() const;
    void SetRouteStatus(uint32_t status) { m_flags = static_cast<uint8_t>((m_flags & ~MOVEF_ROUTE_STATUS) | ((status & 7u) << 3)); }
    uint32_t RouteStatus() const { return MoveRouteStatusOf(m_flags); }
    void SetScanPhase(uint32_t phase) { m_flags = static_cast<uint8_t>((m_flags & ~MOVEF_SCAN_PHASE) | (phase & 7u)); }
    uint32_t GetScanPhase() const { return m_flags & MOVEF_SCAN_PHASE; }
    uint32_t GetLength() const { return m_length; }
    uint32_t GetPosition() const { return m_position; }
    uint16_t GetEntry(uint32_t index) const { return index < m_length ? Entry(index) : 0xFFFF; }
    const FVEC3& GetDestination() const { return m_destination; }
    const FVEC3& GetRandomOffset() const { return m_randomOffset; }
    uint16_t GetLastVisited() const { return m_lastVisited; }

    void SetNearestMarker(uint16_t marker, const FVEC3& position);
    void ClearNearestMarker();
    int HasNearestMarker() const { return (m_flags & MOVEF_NEAREST_VALID) != 0 ? 1 : 0; }
    uint16_t GetNearestMarker() const { return m_nearest; }
    float GetNearestDistance() const { return m_nearestDistance; }
    uint16_t GetNearestDynamicIndex() const { return HasNearestMarker() ? m_nearest : 0xFFFF; }
    void UpdateNearestMarker(const FVEC3& position);
    void ResetProgress();

    void RequestScan(const FVEC3& target, uint16_t startMarker, uint16_t goalMarker);
    int ScanForNearestMarker(CEnvInstance* instance, const FVEC3& position, uint32_t budget, int which);
    uint16_t GetScanResult(int which, int visibleOnly) const;
    int IsScanValid(int which, const FVEC3* position) const;
    void ResetScan(int which) { Scan(which).Reset(); }
    const CRouteScan& GetScan(int which) const { return which == 1 ? m_destinationScan : m_sourceScan; }
    uint16_t GetSourceMarker() const { return m_sourceMarker; }
    uint16_t GetGoalMarker() const { return m_goalMarker; }
    void SetSourceMarker(uint16_t marker) { m_sourceMarker = marker; }
    void SetGoalMarker(uint16_t marker) { m_goalMarker = marker; }
    // The point the route ends at (the movement order's target, or where confinement cut it).
    void SetRouteDestination(const FVEC3& point) { m_destination = point; }
    // Cuts the route before the entry; a route cut to nothing steers to its destination.
    void CutRoute(uint32_t length);

    // The movement code's names for the same state.
    uint32_t GetStatus() const { return RouteStatus(); }
    void ClearStatus() { SetRouteStatus(MOVE_HAS_NO_ROUTE); }
    uint32_t GetStatusWord() const { return m_flags; }
    void SetStatusWord(uint32_t word) { m_flags = static_cast<uint8_t>(word); }
    int IsReversed() const { return (m_flags & MOVEF_AIMED) != 0 ? 1 : 0; }
    void SetReversed(int on) { m_flags = static_cast<uint8_t>(on ? (m_flags | MOVEF_AIMED) : (m_flags & ~MOVEF_AIMED)); }
    void ClearRoute();
    int Advance() { return Advance(0); }
    // The point after the steering point; null on the last leg.
    const FVEC3* GetNextPoint() const;
    int32_t GetNextMarker() const { return m_position + 1 < m_length ? Entry(m_position + 1) : -1; }
    int IsOnLastPoint() const { return IsOnLastLeg(); }
    int GetCurrentIndex() const { return static_cast<int>(m_position); }
    void SetCurrentIndex(int index);

    // The movement orders' answer flag: set when a requested route came back.
    int32_t answered = 0;

private:
    uint16_t Entry(uint32_t index) const { return m_route != nullptr && index < kRouteEntries ? m_route[index] : 0xFFFF; }
    CRouteScan& Scan(int which) { return which == 1 ? m_destinationScan : m_sourceScan; }

    FVEC3 m_destination{};
    FVEC3 m_steering{};
    std::unique_ptr<uint16_t[]> m_route;
    FVEC3 m_randomOffset{};
    uint32_t m_position = 0;
    uint32_t m_length = 0;
    // The progress record of the unit's walk (cleared by Reset and ResetProgress).
    uint32_t m_progressCount = 0;
    uint16_t m_progressWords[3] = {};
    float m_bestDistances[2] = {};
    uint32_t m_progressMarks[2] = {};
    uint32_t m_progressEnabled = 1;
    uint8_t m_flags = 0;
    uint16_t m_sourceMarker = 0;
    uint16_t m_goalMarker = 0;
    uint16_t m_lastVisited = 0;
    CRouteScan m_sourceScan;
    CRouteScan m_destinationScan;
    uint16_t m_nearest = 0;
    float m_nearestDistance = 3.4028235e38f;
    mutable FVEC3 m_nextPoint{};
};
