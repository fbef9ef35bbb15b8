// Up to 16 swarms: clouds of small flying things, each member drawn as one textured triangle,
// that wander around a centre, coast for a while when they come near it and turn back when they
// stray. Level scripts make them (often inside a region), switch them and set their mode; the
// in-game frame steps the visible ones and the environment's late pass draws them. Swarms
// persist across levels: only Init (at creation) and the destructor empty the slots.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "render/SpriteRender.h"

class CRenderCamera;
class CSpriteRender;

struct SwarmMember {
    FVEC3 position;
    FVEC3 angles;  // pitch, yaw, roll in degrees
    uint32_t coastUntil = 0;
    float speed = 0.0f;
    float topSpeed = 0.0f;
};

struct SwarmDescription {
    FVEC3 centre;
    float radius = 0.0f;
    int32_t memberCount = 0;
    float topSpeed = 0.0f;
    float topSpeedVariation = 0.0f;
    int32_t sprite = -1;
    uint32_t colour = 0xFFFFFFFFu;
    float scale = 1.0f;
};

struct Swarm {
    int32_t memberCount = 0;
    FVEC3 centre;
    float radius = 0.0f;
    SwarmMember* members = nullptr;
    CSpriteRender* sheet = nullptr;
    int32_t sprite = -1;
    float scale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
    int32_t mode = 0;  // 0 head for the centre; 1 flee while within sqrt(1.5) x radius
    int32_t active = 0;
};

class CSwarmManager {
public:
    static constexpr int kSlots = 16;
    // The vertex area holds this many members; a larger swarm is drawn in pieces of it.
    static constexpr int kMembersPerDraw = 1024;

    CSwarmManager();
    ~CSwarmManager();
    CSwarmManager(const CSwarmManager&) = delete;
    CSwarmManager& operator=(const CSwarmManager&) = delete;

    void Init();
    // The slot made, or -1 when every slot holds a swarm (or the description has no members).
    int CreateSwarm(const SwarmDescription& description);
    void SetMode(int swarm, int32_t mode);
    void SetActive(int swarm, int32_t active);
    const Swarm* GetSwarm(int swarm) const { return swarm >= 0 && swarm < kSlots ? &m_swarms[swarm] : nullptr; }

    // The per-frame step with the game clock; Step with the seconds and the time given.
    void Update();
    void Step(float seconds, uint32_t now);
    // Draws the visible active swarms as the current render camera sees them.
    void Render();
    // 1 when the swarm is near enough the camera and in its view to be stepped and drawn.
    static int IsVisible(const Swarm& swarm, const CRenderCamera* camera);
    uint32_t GetDrawCalls() const { return m_drawCalls; }

private:
    void StepSwarm(Swarm& swarm, float seconds, uint32_t now);
    void FreeSlot(Swarm& swarm);

    Swarm m_swarms[kSlots];
    SpriteVertex3D* m_vertices = nullptr;
    uint32_t m_drawCalls = 0;
};

extern CSwarmManager* g_pSwarmManager;

// The game's swarm manager: made at start-up, stepped by the in-game frame.
void CreateSwarmManager();
void DeleteSwarmManager();
void UpdateSwarms();
