/*
 * Keeps short-lived noises in a fixed ring of records and works out, for one unit at a time, which
 * of them it hears. Create must succeed first, since the other calls return at once without a
 * ring. AddEvent claims a record by rank, Update ages and spreads the live ones, and
 * NotifyListener passes at most one to the world links. They share a live count that must follow
 * each change of state, because the listener's walk stops by it.
 */
#include "world/NoiseEventManager.h"

#include <new>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemBuffers.h"
#include "world/EnvInstance.h"
#include "world/WorldLinks.h"

CNoiseEventManager* g_pNoiseEventManager = nullptr;

namespace noiseevents {

// How fast a noise spreads, in units per second.
constexpr float kSpreadSpeed = 30000.0f;

}  // namespace noiseevents

int CNoiseEventManager::Create(CLinearBuffer* buffer) {
    // Reset before the checks, so a failed Create leaves no ring behind, even if there was one
    // before.
    m_events = nullptr;
    m_next = 0;
    m_live = 0;
    if (buffer == nullptr || m_capacity == 0) {
        DebugMessage("Noise events: no ring (%s)", buffer == nullptr ? "no buffer" : "no capacity");
        return 0;
    }
    void* memory = buffer->Allocate(sizeof(NoiseEvent) * m_capacity, 4);
    if (memory == nullptr) {
        DebugMessage("Noise events: no room for %u records in %s", m_capacity, buffer->Name());
        return 0;
    }
    m_events = new (memory) NoiseEvent[m_capacity];
    Clear();
    return 1;
}

void CNoiseEventManager::Clear() {
    if (m_events == nullptr) return;
    for (uint32_t i = 0; i < m_capacity; ++i) {
        m_events[i].state = NOISE_FREE;
        m_events[i].forced = 0;
    }
    m_next = 0;
    m_live = 0;
}

int CNoiseEventManager::AddEvent(const NoiseEventRequest& request) {
    if (m_events == nullptr) return 0;
    uint32_t position = m_next;
    uint32_t passed = 0;
    // Stops at the first record that is free or holds an equal or lower kind. A live noise of kind
    // 2 gives way to a request of kind 2, while a request of kind 1 passes it by.
    while (m_events[position].state == NOISE_LIVE && m_events[position].kind > request.kind) {
        if (++passed == m_capacity) break;
        position = position + 1 < m_capacity ? position + 1 : 0;
    }
    if (passed == m_capacity) {
        if (request.kind != NOISE_KIND_BLAST) return 0;
        position = m_next;
    }
    NoiseEvent& e = m_events[position];
    e.position = FVEC3{request.x, request.y, request.z};
    e.valueA = request.valueA;
    e.duration = request.duration;
    e.radius = request.radius;
    e.source = request.source;
    e.kind = request.kind;
    e.forced = request.forced;
    // Must run before the state is set: overwriting a live noise leaves the count as it was.
    if (e.state != NOISE_LIVE) ++m_live;
    e.state = NOISE_LIVE;
    e.startTime = GameMilliseconds();
    e.spread = 0.0f;
    m_next = position + 1 < m_capacity ? position + 1 : 0;
    return 1;
}

void CNoiseEventManager::Update() {
    if (m_events == nullptr) return;
    // One reading serves the whole pass. A noise with duration 500 is still live after 500 ms and
    // retires at 501.
    const uint32_t now = GameMilliseconds();
    const float growth = GameFrameTime() * noiseevents::kSpreadSpeed;
    for (uint32_t i = 0; i < m_capacity; ++i) {
        NoiseEvent& e = m_events[i];
        if (e.state != NOISE_LIVE) continue;
        // Elapsed time as an unsigned difference, so the clock's wrap does not end noises early.
        if (now - e.startTime > e.duration) {
            e.state = NOISE_FREE;
            --m_live;
        }
        if (e.spread < e.radius) {
            e.spread += growth;
            if (e.spread > e.radius) e.spread = e.radius;
        }
    }
}

void CNoiseEventManager::NotifyListener(CHLO* unit) {
    if (m_events == nullptr) return;
    if (unit == nullptr) {
        DebugMessage("Noise events: a listener without a game object is skipped");
        return;
    }
    CWorldLinks& links = WorldLinks();
    uint32_t liveLeft = m_live;
    for (uint32_t i = 0; i < m_capacity && liveLeft != 0; ++i) {
        const NoiseEvent& e = m_events[i];
        if (e.state != NOISE_LIVE) continue;
        --liveLeft;
        if (e.source == unit || links.AcceptsNoise(unit, e) != 1) continue;
        CEnvInstance* model = links.GetModelInstance(unit);
        if (model == nullptr) {
            DebugMessage("Noise events: a listener without a model instance is skipped");
            // The position belongs to the unit, so later records would fail in the same way.
            return;
        }
        FVEC3 at;
        model->GetPosition(at);
        const float distance = Vec3Length(Vec3Sub(at, e.position));
        // A radius of 1000 and a factor of 0.5 reach 500 units; a unit at exactly 500 does not
        // hear it.
        if (links.GetHearingFactor(unit) * e.radius > distance) {
            links.HearNoise(unit, e);
            return;
        }
    }
}
