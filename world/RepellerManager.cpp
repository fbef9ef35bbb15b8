/*
 * Keeps repellers in an array allocated once and filled from the front, and tests points against
 * the first m_count entries. Only Clear takes entries out of use; one that is merely switched off
 * keeps its place and is passed over by Contains.
 */
#include "world/RepellerManager.h"

#include <cmath>

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"

CRepellerManager* g_pRepellerManager = nullptr;

CRepellerManager::CRepellerManager(int32_t capacity) {
    // m_capacity stays 0 here, so AddRepeller refuses every call and the null array is never
    // indexed.
    if (capacity <= 0) return;
    MEM_OWNER("Repellers", "CRepellerManager::CRepellerManager");
    m_repellers = new Repeller[static_cast<size_t>(capacity)];
    m_capacity = capacity;
}

CRepellerManager::~CRepellerManager() {
    MEM_OWNER("Repellers", "CRepellerManager::~CRepellerManager");
    delete[] m_repellers;
}

int CRepellerManager::AddRepeller(const FVEC3& centre, float size) {
    if (m_count >= m_capacity) {
        DebugMessage("Repellers: all %d in use, one at %.1f %.1f %.1f is not added", m_capacity, centre.x, centre.y,
                     centre.z);
        return 0;
    }
    Repeller& r = m_repellers[m_count++];
    r.flags = REPELLER_ACTIVE;
    r.centre = centre;
    r.radius = 1.5f * size;
    return 1;
}

void CRepellerManager::Clear() {
    for (int32_t i = 0; i < m_capacity; ++i) m_repellers[i].flags &= ~REPELLER_ACTIVE;
    m_count = 0;
}

int CRepellerManager::Contains(const Repeller& repeller, const FVEC3& point) {
    if ((repeller.flags & REPELLER_ACTIVE) == 0) return 0;
    const FVEC3 d = Vec3Sub(point, repeller.centre);
    const float r = repeller.radius;
    // A cheap box test that spares far points the length calculation.
    if (std::fabs(d.x) > r || std::fabs(d.y) > r || std::fabs(d.z) > r) return 0;
    // A point exactly at the radius is outside: size 10 gives radius 15, and a point 15 away is
    // not contained.
    return Vec3Length(d) < r ? 1 : 0;
}

int CRepellerManager::IsRepelled(const FVEC3& point) const {
    for (int32_t i = 0; i < m_count; ++i) {
        if (Contains(m_repellers[i], point)) return 1;
    }
    return 0;
}
