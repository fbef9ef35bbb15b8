/*
 * Holds a unit's route as steering points and an index that Advance moves along them. The index
 * may stand one past the last point, so the getters check it and answer null there.
 */
#include "ai/MoveInfo.h"

void CMoveInfo::SetRoute(const std::vector<FVEC3>& points, const FVEC3& destination,
                         const std::vector<int32_t>& markers)
{
    m_points = points;
    m_markers = markers;
    m_current = 0;
    m_destination = destination;
    SetStatus(points.empty() ? MOVE_HAS_NO_ROUTE : MOVE_HAS_ROUTE);
}

void CMoveInfo::ClearRoute()
{
    m_points.clear();
    m_markers.clear();
    m_current = 0;
    // Clears only the status bits; the reversed bit survives.
    ClearStatus();
}

const FVEC3* CMoveInfo::GetWaypoint() const
{
    return m_current >= 0 && m_current < static_cast<int>(m_points.size()) ? &m_points[m_current] : nullptr;
}

const FVEC3* CMoveInfo::GetNextPoint() const
{
    const int next = m_current + 1;
    return next >= 0 && next < static_cast<int>(m_points.size()) ? &m_points[next] : nullptr;
}

int CMoveInfo::Advance()
{
    // With two points the index goes 0, 1, 2 and stays at 2, so further calls keep returning 1.
    if (m_current < static_cast<int>(m_points.size())) ++m_current;
    return m_current >= static_cast<int>(m_points.size()) ? 1 : 0;
}
