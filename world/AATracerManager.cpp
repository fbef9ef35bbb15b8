/*
 * Runs the level's tracer guns from their text section to the rounds they fire. Read drops the old
 * guns, sizes a new array from the announced count and lets each gun take its position from the
 * same cursor, so the order in the text is the order in the array. Update then moves each gun's
 * aim and counts down to its next round, which goes to the shared projectile manager.
 */
#include "world/AATracerManager.h"

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "Core/TextScan.h"
#include "world/ProjectileManager.h"
#include "world/Trail.h"

#include <algorithm>
#include <cctype>

CAATracerManager* g_pAATracerManager = nullptr;

namespace aatracermanager {

// The shortest gun record: three numbers of at least one character and a blank.
constexpr long kShortestGun = 6;

}  // namespace aatracermanager

int CAATracer::Init(const char** cursor)
{
    sscanf1(cursor, "%f%f%f", &position.x, &position.y, &position.z);
    countdown = RandFloatRange(1.5f, 4.0f);
    shotsLeft = RandIntRange(2, 10);
    aimOffset.y = 100000.0f;
    aimOffset.x = RandFloatRange(-50000.0f, 50000.0f);
    aimOffset.z = RandFloatRange(-50000.0f, 50000.0f);
    aimDrift.x = RandFloatRange(-40000.0f, 40000.0f);
    aimDrift.y = 0.0f;
    aimDrift.z = RandFloatRange(-40000.0f, 40000.0f);
    return 1;
}

void CAATracer::Update(float dt)
{
    // The offset moves by the drift left from the previous frame; the drift itself changes
    // afterwards. The height stays at 100000, since Init sets the vertical drift to 0.
    aimOffset = Vec3Add(aimOffset, Vec3Scale(aimDrift, dt));
    // At a limit the drift is zeroed as well as the offset held, so the next random step alone
    // decides whether the aim turns back.
    if (aimOffset.x < -kAimLimit || aimOffset.x > kAimLimit) {
        aimOffset.x = aimOffset.x < 0.0f ? -kAimLimit : kAimLimit;
        aimDrift.x = 0.0f;
    }
    if (aimOffset.z < -kAimLimit || aimOffset.z > kAimLimit) {
        aimOffset.z = aimOffset.z < 0.0f ? -kAimLimit : kAimLimit;
        aimDrift.z = 0.0f;
    }
    aimDrift.x += RandFloatRange(-kDriftStep * dt, kDriftStep * dt);
    aimDrift.z += RandFloatRange(-kDriftStep * dt, kDriftStep * dt);
    aimDrift.x = std::clamp(aimDrift.x, -kDriftLimit, kDriftLimit);
    aimDrift.z = std::clamp(aimDrift.z, -kDriftLimit, kDriftLimit);

    countdown -= dt;
    if (!(countdown < 0.0f)) return;
    _PROJECTILEINFO round;
    round.Clear();
    round.start = position;
    round.target = Vec3Add(position, aimOffset);
    round.speed = kRoundSpeed;
    round.kind = CProjectile::KIND_DIRECT;
    round.flags = CProjectile::FLAG_TIMED | CProjectile::FLAG_TRAIL;
    round.trailRed = 1.0f;
    round.trailGreen = 0.6941177f;
    round.trailBlue = 0.2078431f;
    round.trailAlpha = 0.5f;
    if (CProjectile* p = g_pProjectileManager != nullptr ? g_pProjectileManager->Fire(round) : nullptr; p != nullptr) {
        p->SetLifetime(kRoundLifeMs);
        if (CTrail* trail = p->trail; trail != nullptr) {
            trail->flags |= CTrail::FLAG_BRIGHT | CTrail::FLAG_DRAW_BIT1;
            trail->width = kRoundTrailWidth;
            // A fifth of the length in whole numbers, but at least 1: 20 becomes 4, while 4 would
            // become 0.
            trail->length = static_cast<uint8_t>(std::max(trail->length / 5, 1));
        }
    }
    // shotsLeft counts the rounds still to follow this one: a draw of 3 gives four rounds before
    // the next long pause.
    if (shotsLeft > 0) {
        --shotsLeft;
        countdown = kBurstSpacing;
    } else {
        shotsLeft = RandIntRange(2, 10);
        countdown = RandFloatRange(1.5f, 4.0f);
    }
}

void CAATracerManager::Update()
{
    const float dt = GameFrameTime();
    for (int32_t i = 0; i < m_count; ++i) m_tracers[i].Update(dt);
}

CAATracerManager::~CAATracerManager() { Purge(); }

void CAATracerManager::Purge()
{
    delete[] m_tracers;
    m_tracers = nullptr;
    m_count = 0;
}

int CAATracerManager::Read(const char** cursor, const char* end, int32_t /*version*/)
{
    Purge();
    char keyword[64];
    int32_t count = 0;
    sscanf1(cursor, "%s %d", keyword, &count);
    if (count <= 0) return 1;
    // The text left bounds the count before anything is allocated: 23 characters give 23 / 6 + 1 =
    // 4 guns, the extra one allowing for a last record without its closing blank.
    const long room = (end - *cursor) / aatracermanager::kShortestGun + 1;
    if (count > room) {
        DebugMessage("Tracer section: %d guns announced, the text holds at most %ld", count, room);
        count = static_cast<int32_t>(room);
    }
    MEM_OWNER("AATracerManager", "CAATracerManager::Read");
    m_tracers = new CAATracer[static_cast<size_t>(count)];
    m_count = count;
    for (int32_t i = 0; i < count; ++i) m_tracers[i].Init(cursor);
    return 1;
}
