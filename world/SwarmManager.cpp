/*
 * Moves and draws clouds of members held in a fixed array of slots, where a slot is free while its
 * member pointer is null. Creating a swarm allocates and scatters its members; each step then
 * turns, speeds up or slows and moves them, and the draw builds camera-facing triangles from their
 * positions in one shared vertex buffer. Stepping and drawing pass the same visibility test, so a
 * swarm out of view or too far off stands still until it is seen again. The global manager has to
 * exist before the update function has any effect.
 */
#include "world/SwarmManager.h"

#include "Core/Angles.h"
#include "Core/BSphere.h"
#include "Core/Clock.h"
#include "Core/Matrix.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "world/Environment.h"
#include "world/WorldRenderPass.h"
#include "world/RegionManager.h"

#include <cmath>

CSwarmManager* g_pSwarmManager = nullptr;

namespace swarmmanager {

// Swarms farther than 2000 units from the camera are left alone.
constexpr float kNearSquared = 4000000.0f;
// A share of the swarm's radius: with radius 10, a member within 4 units of the centre starts to
// coast.
constexpr float kCoastRadius = 0.4f;
// Multiplies the squared radius and is not squared again: radius 10 gives 150, a distance of about
// 12.2 units.
constexpr float kFleeRadiusSquared = 1.5f;
constexpr float kAgree = 10.0f;
constexpr float kSpeedUp = 1.6666666f;
// Braking is much quicker: from top speed down to the 0.6 floor takes 0.4 / 10 = 0.04 seconds.
constexpr float kSlowDown = 10.0f;
constexpr float kSlowest = 0.6f;
constexpr float kPull = 0.1f;
constexpr int kShaderMode = 3;
constexpr uint32_t kWorldFvf = 0x142;


}  // namespace swarmmanager

CSwarmManager::CSwarmManager() {
    MEM_OWNER("SwarmManager", "CSwarmManager::CSwarmManager");
    // Three vertices per member; one buffer serves all swarms, as each piece is drawn before the
    // next one overwrites it.
    m_vertices = new SpriteVertex3D[kMembersPerDraw * 3];
    Init();
}

CSwarmManager::~CSwarmManager() {
    for (Swarm& swarm : m_swarms) FreeSlot(swarm);
    MEM_OWNER("SwarmManager", "CSwarmManager::~CSwarmManager");
    delete[] m_vertices;
}

// The null pointer is what marks the slot as free for CreateSwarm. Empty slots may pass through
// here too, since deleting a null pointer does nothing.
void CSwarmManager::FreeSlot(Swarm& swarm) {
    MEM_OWNER("SwarmManager", "CSwarmManager::FreeSlot");
    delete[] swarm.members;
    swarm.members = nullptr;
    swarm.memberCount = 0;
    swarm.active = 0;
}

void CSwarmManager::Init() {
    for (Swarm& swarm : m_swarms) FreeSlot(swarm);
}

int CSwarmManager::CreateSwarm(const SwarmDescription& description) {
    if (description.memberCount <= 0) return -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        Swarm& swarm = m_swarms[slot];
        if (swarm.members != nullptr) continue;
        MEM_OWNER("SwarmManager", "CSwarmManager::CreateSwarm");
        swarm.members = new SwarmMember[static_cast<size_t>(description.memberCount)];
        swarm.memberCount = description.memberCount;
        swarm.centre = description.centre;
        swarm.radius = description.radius;
        // The slot only borrows the sheet: FreeSlot does not delete it.
        swarm.sheet = g_pEnvironment != nullptr ? g_pEnvironment->GetEffectSpriteSheet() : nullptr;
        swarm.sprite = description.sprite;
        swarm.scale = description.scale;
        swarm.colour = description.colour;
        swarm.mode = 0;
        swarm.active = 1;
        const float r = description.radius;
        for (int i = 0; i < swarm.memberCount; ++i) {
            SwarmMember& member = swarm.members[i];
            // Each axis is drawn on its own, so the members start in a cube with sides of twice
            // the radius, and its corners lie outside the sphere.
            member.position = Vec3Add(description.centre,
                                      FVEC3{RandFloatRange(-r, r), RandFloatRange(-r, r), RandFloatRange(-r, r)});
            member.angles = FVEC3{RandFloat(360.0f), RandFloat(360.0f), RandFloat(360.0f)};
            member.coastUntil = 0;
            member.topSpeed = description.topSpeed +
                              RandFloatRange(-description.topSpeedVariation, description.topSpeedVariation);
            member.speed = member.topSpeed;
        }
        return slot;
    }
    return -1;
}

void CSwarmManager::SetMode(int swarm, int32_t mode) {
    if (swarm >= 0 && swarm < kSlots) m_swarms[swarm].mode = mode;
}

void CSwarmManager::SetActive(int swarm, int32_t active) {
    if (swarm >= 0 && swarm < kSlots) m_swarms[swarm].active = active;
}

int CSwarmManager::IsVisible(const Swarm& swarm, const CRenderCamera* camera) {
    if (swarm.members == nullptr || swarm.active == 0 || camera == nullptr) return 0;
    // Compares squares to spare a root; at exactly 2000 units the swarm already counts as too far.
    if (Vec3LengthSq(Vec3Sub(swarm.centre, camera->position)) >= swarmmanager::kNearSquared) return 0;
    BSPHERE sphere;
    // The sphere is the swarm's fixed one, not fitted to the members, so a member that strays
    // outside it vanishes with the rest once the sphere leaves the view.
    sphere.centre = swarm.centre;
    sphere.radius = swarm.radius;
    return camera->GetFrustum()->TestSphere(sphere) != 0 ? 1 : 0;
}

void CSwarmManager::Update() { Step(GameFrameTime(), GameMilliseconds()); }

void CSwarmManager::Step(float seconds, uint32_t now) {
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    for (Swarm& swarm : m_swarms) {
        if (IsVisible(swarm, camera)) StepSwarm(swarm, seconds, now);
    }
}

void CSwarmManager::StepSwarm(Swarm& swarm, float seconds, uint32_t now) {
    // One strength per swarm and step, between 2 and 10 degrees; each member then draws its own
    // turn within it.
    const float wobble = RandFloatRange(2.0f, 10.0f);
    const float coastSquared = swarmmanager::kCoastRadius * swarm.radius * swarmmanager::kCoastRadius * swarm.radius;
    const float fleeSquared = swarmmanager::kFleeRadiusSquared * swarm.radius * swarm.radius;
    for (int i = 0; i < swarm.memberCount; ++i) {
        SwarmMember& m = swarm.members[i];
        m.angles.x += RandFloatRange(-wobble, wobble);
        m.angles.y += RandFloatRange(-wobble, wobble);
        m.angles.z += RandFloatRange(-wobble, wobble);
        FVEC3 d;
        AnglesToDirection(m.angles, d);
        // Zero means steering. An end time that passed while the swarm was out of view is cleared
        // here on its first step back.
        if (m.coastUntil != 0 && now > m.coastUntil) m.coastUntil = 0;
        if (m.coastUntil == 0) {
            FVEC3 t = Vec3Sub(swarm.centre, m.position);
            // Tested before the mode, so even a fleeing member coasts once it is this near the
            // centre.
            if (Vec3LengthSq(t) <= coastSquared) {
                // A member that has stopped cannot coast by its speed; it steers again next frame.
                const float coastMs = m.speed > 0.0f ? 1000.0f * swarm.radius / m.speed : 0.0f;
                // Coasts for the time it takes to cover one radius: radius 100 at speed 50 gives
                // 2000 milliseconds. Until then the member keeps its speed and only the wobble
                // turns it.
                m.coastUntil = now + static_cast<uint32_t>(coastMs);
            } else {
                // Turning the offset round makes the steering below aim away from the centre.
                if (swarm.mode == 1 && Vec3LengthSq(t) < fleeSquared) t = Vec3Scale(t, -1.0f);
                // The offset keeps its full length here, so the test depends on distance as well
                // as on heading.
                const bool agree = std::fabs(t.x - d.x) <= swarmmanager::kAgree &&
                                   std::fabs(t.y - d.y) <= swarmmanager::kAgree &&
                                   std::fabs(t.z - d.z) <= swarmmanager::kAgree;
                if (agree) {
                    m.speed += seconds * m.topSpeed * swarmmanager::kSpeedUp;
                    if (m.speed > m.topSpeed) m.speed = m.topSpeed;
                } else {
                    m.speed -= seconds * m.topSpeed * swarmmanager::kSlowDown;
                    if (m.speed < swarmmanager::kSlowest * m.topSpeed) m.speed = swarmmanager::kSlowest * m.topSpeed;
                    // Only a small part of the difference is added: over 0.02 seconds, a gap of
                    // 100 on one axis changes d by 0.2.
                    d = Vec3Add(d, Vec3Scale(Vec3Sub(t, d), swarmmanager::kPull * seconds));
                    // Storing the angles carries the turn into the next step, which rebuilds d
                    // from them.
                    DirectionToAngles(d, m.angles);
                }
            }
        }
        m.position = Vec3Add(m.position, Vec3Scale(d, seconds * m.speed));
    }
}

void CSwarmManager::Render() {
    // Reset before the early return, so a frame without a camera or device reports 0 draw calls.
    m_drawCalls = 0;
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    CRenderDevice* device = WorldRenderDevice();
    if (camera == nullptr || device == nullptr) return;
    _MATRIX turn;
    turn.Identity();
    // Undoing the camera's pitch and yaw makes the triangles face it; its roll is not taken into
    // account.
    turn.RotateX(-camera->angles.x);
    turn.RotateY(-camera->angles.y);
    for (Swarm& swarm : m_swarms) {
        if (!IsVisible(swarm, camera)) continue;
        const SpriteRecord* record = swarm.sheet != nullptr ? swarm.sheet->GetSprite(swarm.sprite) : nullptr;
        const SpriteUV* uv = swarm.sheet != nullptr ? swarm.sheet->GetSpriteUV(swarm.sprite) : nullptr;
        const float halfWidth = (record != nullptr ? record->width : 1.0f) * swarm.scale * 0.5f;
        const float height = (record != nullptr ? record->height : 1.0f) * swarm.scale;
        const SpriteUV box = uv != nullptr ? *uv : SpriteUV{0.0f, 0.0f, 1.0f, 1.0f};
        // Top middle, bottom right, bottom left: a sprite 2 wide and 4 high at scale 1 gives (0,
        // 2), (1, -2) and (-1, -2).
        const FVEC3 corners[3] = {{0.0f, height * 0.5f, 0.0f}, {halfWidth, -height * 0.5f, 0.0f},
                                  {-halfWidth, -height * 0.5f, 0.0f}};
        const float us[3] = {(box.left + box.right) * 0.5f, box.right, box.left};
        const float vs[3] = {box.top, box.bottom, box.bottom};
        FVEC3 turned[3];
        // Turned once per swarm; each member then only adds its position.
        for (int c = 0; c < 3; ++c) turn.TransformNormal(corners[c], turned[c]);

        const uint32_t lighting = device->SetLighting(0);
        const int shaderMode = device->SetShaderMode(swarmmanager::kShaderMode);
        if (swarm.sheet != nullptr && swarm.sprite >= 0) swarm.sheet->BindTexture(swarm.sprite);
        device->SetVertexShader(swarmmanager::kWorldFvf);
        _MATRIX identity;
        identity.Identity();
        // The vertices are already in world space, so the world matrix must not move them again.
        device->SetWorldMatrix(identity);
        // The vertex area holds 1,024 members: a larger swarm is drawn in pieces of that size.
        for (int first = 0; first < swarm.memberCount; first += kMembersPerDraw) {
            // The last piece takes the remainder: 2500 members are drawn as 1024, 1024 and 452.
            const int count = swarm.memberCount - first < kMembersPerDraw ? swarm.memberCount - first : kMembersPerDraw;
            for (int i = 0; i < count; ++i) {
                const FVEC3& p = swarm.members[first + i].position;
                for (int c = 0; c < 3; ++c) {
                    m_vertices[3 * i + c] = SpriteVertex3D{p.x + turned[c].x, p.y + turned[c].y, p.z + turned[c].z,
                                                           swarm.colour, us[c], vs[c]};
                }
            }
            device->DrawTrianglesUP(static_cast<uint32_t>(count), m_vertices, sizeof(SpriteVertex3D));
            ++m_drawCalls;
        }
        // Puts back the shader mode and lighting kept above; the vertex format and world matrix
        // stay as set here.
        device->SetShaderMode(shaderMode);
        device->SetLighting(lighting != 0 ? 1 : 0);
    }
}

void CreateSwarmManager() {
    if (g_pSwarmManager != nullptr) return;
    MEM_OWNER("SwarmManager", "CreateSwarmManager");
    g_pSwarmManager = new CSwarmManager;
}

void DeleteSwarmManager() {
    MEM_OWNER("SwarmManager", "DeleteSwarmManager");
    delete g_pSwarmManager;
    g_pSwarmManager = nullptr;
}

void UpdateSwarms() {
    if (g_pSwarmManager != nullptr) g_pSwarmManager->Update();
}
