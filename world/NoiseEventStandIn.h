// Stand-in for the noise-event manager (its request record and AddEvent) until the ground and
// movement work brings the real one: blasts post their noise through it under the owner's names.
// It keeps every request for the tests and the tools and stores nothing else; the real owner
// deletes it.
#pragma once

#include <cstdint>
#include <vector>

class CHLO;

struct NoiseEventRequest {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t valueA = 0;
    uint32_t duration = 0;  // ms
    float radius = 0.0f;
    CHLO* source = nullptr;
    int32_t kind = 0;
    int32_t forced = 0;
};

class CNoiseEventManager {
public:
    // 1: the request is kept.
    int AddEvent(const NoiseEventRequest& request);
    void Clear() { m_requests.clear(); }
    const std::vector<NoiseEventRequest>& Requests() const { return m_requests; }

private:
    std::vector<NoiseEventRequest> m_requests;
};

// The one manager; null until the game makes it.
extern CNoiseEventManager* g_pNoiseEventManager;
