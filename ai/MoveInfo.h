// Stand-in for the AI subsystem's route state of a unit (CMoveInfo) until the routing issue lands:
// the route status, the reversed bit, the router's answer flag, the nearest route marker (none
// while no markers exist), two route-search records, and a route of steering points that the
// stand-in router fills with one point (the straight line to an accepted target).
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"

// Route status (the low three bits of the status word).
constexpr uint32_t MOVE_HAS_NO_ROUTE = 0;
constexpr uint32_t MOVE_HAS_ROUTE = 1;
constexpr uint32_t MOVE_INACTIVE = 2;
constexpr uint32_t MOVE_WAITING_FOR_ROUTE = 3;
constexpr uint32_t MOVE_STATUS_BITS = 0x7;
constexpr uint32_t MOVE_REVERSED = 0x8;

// A route request's state: "reset" is state 2 with both words 0.
struct RouteSearchRecord {
    int32_t state = 2;
    int32_t words[2] = {};
    void Reset() { *this = RouteSearchRecord{}; }
};

class CMoveInfo {
public:
    uint32_t GetStatus() const { return m_status & MOVE_STATUS_BITS; }
    void SetStatus(uint32_t status) { m_status = (m_status & ~MOVE_STATUS_BITS) | (status & MOVE_STATUS_BITS); }
    void ClearStatus() { m_status &= ~MOVE_STATUS_BITS; }
    int IsReversed() const { return (m_status & MOVE_REVERSED) != 0 ? 1 : 0; }
    void SetReversed(int on) { m_status = on ? (m_status | MOVE_REVERSED) : (m_status & ~MOVE_REVERSED); }
    uint32_t GetStatusWord() const { return m_status; }
    void SetStatusWord(uint32_t word) { m_status = word; }

    // The route: its steering points and the index of the current one.
    // markers: the route marker of each point (optional; -1 none).
    void SetRoute(const std::vector<FVEC3>& points, const FVEC3& destination,
                  const std::vector<int32_t>& markers = {});
    void ClearRoute();
    // The current steering point; null without a route.
    const FVEC3* GetWaypoint() const;
    // The steering point after the current one; null when the current one is the last.
    const FVEC3* GetNextPoint() const;
    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    int GetCurrentIndex() const { return m_current; }
    void SetCurrentIndex(int index) { m_current = index; }
    int IsOnLastPoint() const { return !m_points.empty() && m_current + 1 >= static_cast<int>(m_points.size()); }
    // Moves to the next steering point; 1 when the route thereby ended (no point left).
    int Advance();
    const FVEC3& GetDestination() const { return m_destination; }

    // Route markers: the current one (-1 none), the nearest one and whether it is valid.
    int32_t GetCurrentMarker() const { return MarkerAt(m_current); }
    int32_t GetNextMarker() const { return MarkerAt(m_current + 1); }
    int HasNearestMarker() const { return m_nearestValid; }
    int32_t GetNearestMarker() const { return m_nearestMarker; }
    void SetNearestMarker(int32_t marker) { m_nearestMarker = marker, m_nearestValid = 1; }
    void ClearNearestMarker() { m_nearestMarker = -1, m_nearestValid = 0; }
    int32_t GetNearestDynamicIndex() const { return -1; }

    // The router's answer flag: set when a requested route came back.
    int32_t answered = 0;
    void ResetProgress() { m_current = 0; }

    RouteSearchRecord searches[2];

private:
    uint32_t m_status = 0;
    std::vector<FVEC3> m_points;
    int m_current = 0;
    FVEC3 m_destination{};
    std::vector<int32_t> m_markers;
    int32_t MarkerAt(int index) const {
        return index >= 0 && index < static_cast<int>(m_markers.size()) ? m_markers[static_cast<size_t>(index)] : -1;
    }
    int32_t m_nearestMarker = -1;
    int32_t m_nearestValid = 0;
};
