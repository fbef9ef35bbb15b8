/*
 * Throws debris pieces off an instance and keeps a fixed set of records for them. DetachPieces
 * takes a record per piece, launches a projectile with the pool's hooks and links the two; from
 * then on PropPieceUpdate moves and fades the fragment and PropPieceHit handles bounces, landings
 * and the end. The pieces of one call form a chain from the newest, its head, to the oldest, and a
 * full pool gives up the lowest-priority head for a more important piece. AllocatePieces must
 * supply the records before pieces can be thrown, and Restore needs the projectiles in place
 * because it looks each one up.
 */
#include "dynamics/PropPool.h"

#include <algorithm>
#include <new>
#include <vector>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemBuffers.h"
#include "Core/RandomTables.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/Particle.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"
#include "world/Trail.h"

// The projectile hooks are static and reach the pool through this pointer; while it is null they
// emit no smoke and free no records.
CPropPool* g_pPropPool = nullptr;

namespace prop_pool {

constexpr const char* kDefaultDebrisName = "Shard_wood_01";
constexpr float kStartSmokeTimer = 0.01f;
constexpr float kBounceSpeedFactor = 0.6f;
constexpr float kLandingLift = 2.0f;
constexpr float kPuffsPerStrength = 15.0f;

// The save entry's state byte.
constexpr uint8_t kStateInUse = 0x2;
constexpr uint8_t kStateHead = 0x4;
constexpr uint8_t kStateFlagged = 0x1;

// One saved record as read, held aside so that Restore can check it before it touches the pool's
// links.
struct SavedEntry {
    uint32_t priority = 0;
    uint8_t projectile = 0;
    uint8_t next = 0;
    uint8_t code = 0;
    uint8_t state = 0;
};

}  // namespace prop_pool

CPropPool::CPropPool(int32_t capacity, int32_t flaggedLimit)
    : m_capacity(std::clamp(capacity, 0, 255)), m_flaggedLimit(flaggedLimit) {
    // The save entry names records in one byte.
    if (capacity != m_capacity) DebugMessage("prop pool: capacity %d cut to %d", capacity, m_capacity);
    Reset();
}

// The heap hands out raw memory, so each record is constructed in place. The pool does not free
// the block; ForgetPieces just drops the pointer. A capacity of 0 also counts as failure and
// returns 0.
int CPropPool::AllocatePieces(CLinearBuffer* heap) {
    m_pieces = nullptr;
    if (heap != nullptr && m_capacity > 0) {
        void* memory = heap->Allocate(sizeof(PropPiece) * static_cast<size_t>(m_capacity), alignof(PropPiece));
        if (memory != nullptr) {
            m_pieces = static_cast<PropPiece*>(memory);
            for (int32_t i = 0; i < m_capacity; ++i) new (&m_pieces[i]) PropPiece{};
        }
    }
    Reset();
    if (m_pieces == nullptr) DebugMessage("prop pool: no room for %d pieces in the level heap", m_capacity);
    return m_pieces != nullptr ? 1 : 0;
}

void CPropPool::ForgetPieces() {
    m_callCount = 0;
    // Cleared before Reset, so that Reset does not write into records whose heap may already be
    // gone.
    m_pieces = nullptr;
    m_defaultDebris = nullptr;
    Reset();
}

// Only the in-use flag and the projectile link are cleared in the records. Projectiles still
// flying are not released here.
void CPropPool::Reset() {
    if (m_pieces != nullptr) {
        for (int32_t i = 0; i < m_capacity; ++i) {
            m_pieces[i].projectile = nullptr;
            m_pieces[i].flags &= ~PropPiece::kInUse;
        }
    }
    m_inUse = 0;
    m_flaggedCount = 0;
    m_cursor = 0;
    m_lowestHead = nullptr;
    m_lowestFlagged = nullptr;
}

// Without an environment, or when the lookup finds nothing, the default is null and DetachPieces
// throws only when its caller names a debris object.
void CPropPool::LookUpDefaultDebris(const CEnvironment* environment) {
    m_defaultDebris = environment != nullptr ? environment->FindEnvObject(prop_pool::kDefaultDebrisName) : nullptr;
}

// Doubles as the membership test: a pointer outside the record array gives -1, which FreePiece and
// PropPieceHit use to turn down foreign pieces.
int CPropPool::IndexOf(const PropPiece* piece) const {
    if (m_pieces == nullptr || piece < m_pieces || piece >= m_pieces + m_capacity) return -1;
    return static_cast<int>(piece - m_pieces);
}

PropPiece* CPropPool::PieceAt(int index) const {
    return m_pieces != nullptr && index >= 0 && index < m_capacity ? &m_pieces[index] : nullptr;
}

// The save holds a table index, not the priority itself. A base priority that is not in the table
// gets the last code and so comes back from Restore as the table's last value.
uint8_t CPropPool::PriorityCode(uint32_t basePriority) {
    for (int code = 0; code < kPriorityCodes; ++code) {
        if (kPriorityTable[code] == basePriority) return static_cast<uint8_t>(code);
    }
    return kPriorityCodes - 1;
}

// The in-use piece with all the flags and the smallest priority, scanning from the last record
// to the first so that the last record wins ties.
PropPiece* CPropPool::FindLowest(uint32_t requiredFlags) {
    // Reads the records without a null check, so callers need m_pieces set; DetachPieces makes
    // sure of that before it calls TakePiece.
    PropPiece* lowest = nullptr;
    for (int32_t i = m_capacity - 1; i >= 0; --i) {
        PropPiece& piece = m_pieces[i];
        if (!piece.InUse() || (piece.flags & requiredFlags) != requiredFlags) continue;
        if (lowest == nullptr || piece.priority < lowest->priority) lowest = &piece;
    }
    return lowest;
}

// A null cache means "not known", not "none", and triggers a new scan. Code that frees a piece or
// takes away its head flag has to keep this cache in step.
PropPiece* CPropPool::FindLowestHead() {
    if (m_lowestHead == nullptr) m_lowestHead = FindLowest(PropPiece::kChainHead);
    return m_lowestHead;
}

PropPiece* CPropPool::FindLowestFlagged() {
    if (m_lowestFlagged == nullptr) m_lowestFlagged = FindLowest(PropPiece::kFlagged);
    return m_lowestFlagged;
}

// Must run whenever a piece leaves use, or the next eviction could pick a record that is already
// free.
void CPropPool::ForgetCachesOf(const PropPiece* piece) {
    if (m_lowestHead == piece) m_lowestHead = nullptr;
    if (m_lowestFlagged == piece) m_lowestFlagged = nullptr;
}

// Hands out a free record or, when the pool is full, the lowest head if its priority is strictly
// below the one asked for. On the free route the record is counted in m_inUse but not yet marked
// in use; DetachPieces sets the mark or takes the count back. The result is null when nothing can
// be had.
PropPiece* CPropPool::TakePiece(uint32_t& priority, PropPiece* previous) {
    PropPiece* record = nullptr;
    if (m_inUse >= m_capacity) {
        PropPiece* head = FindLowestHead();
        // A head with the current call number belongs to the call now running, so a call does not
        // evict its own pieces to make room for more.
        if (head == nullptr || head->callId == m_callCount) return nullptr;
        // A refusal raises the caller's priority by one for its next try. Against a head of 10, a
        // call asking with 10 is refused, then asks with 11 and wins, provided it already has a
        // piece in flight to keep its loop going.
        if (head->priority >= priority) {
            ++priority;
            return nullptr;
        }
        // The newest piece of the least important group goes; the rest of its group flies on
        // at its base priority under a new head.
        for (PropPiece* rest = head->next; rest != nullptr; rest = rest->next) rest->priority = rest->basePriority;
        if (head->next != nullptr) head->next->flags |= PropPiece::kChainHead;
        // Both caches go, because the group just got a new head and its priorities were set back
        // to their base values.
        m_lowestHead = nullptr;
        m_lowestFlagged = nullptr;
        if (head->projectile != nullptr) {
            head->projectile->Release();
            // Forgotten at once: the launch below may be handed this very projectile record.
            head->projectile = nullptr;
        }
        record = head;
    } else {
        // The search goes round from where the last one stopped, so freed records are reused in
        // turn. The try count bounds it to one lap.
        for (int32_t tried = 0; tried < m_capacity && record == nullptr; ++tried) {
            PropPiece& candidate = m_pieces[m_cursor];
            m_cursor = (m_cursor + 1) % m_capacity;
            if (!candidate.InUse()) record = &candidate;
        }
        if (record == nullptr) return nullptr;
        ++m_inUse;
    }

    record->callId = m_callCount;
    // The new record takes over the head flag and points at the older piece, so the chain keeps
    // one head and runs from newest to oldest.
    if (previous != nullptr) previous->flags &= ~PropPiece::kChainHead;
    record->flags |= PropPiece::kChainHead;
    record->next = previous;
    record->priority = priority;
    // A newcomer replaces the cached head when it is as low or lower. An empty cache is left
    // empty, since the newcomer need not be the lowest of all heads.
    if (m_lowestHead != nullptr && m_lowestHead->priority >= priority) m_lowestHead = record;

    // At the limit, a more important newcomer costs the lowest flagged piece its flag and its
    // projectile's leave to bounce. That piece flies on, but PropPieceHit lets it land at its next
    // hit.
    if (m_flaggedCount == m_flaggedLimit) {
        PropPiece* flagged = FindLowestFlagged();
        if (flagged != nullptr && flagged->priority < priority) {
            if (flagged->projectile != nullptr) flagged->projectile->flags &= ~CProjectile::FLAG_MAY_BOUNCE;
            flagged->flags &= ~PropPiece::kFlagged;
            // The count follows the flag, so that freeing the piece later does not lower it twice.
            --m_flaggedCount;
            m_lowestFlagged = flagged->next;
        }
    } else if (m_lowestFlagged != nullptr && m_lowestFlagged->priority >= priority) {
        m_lowestFlagged = record;
    }
    return record;
}

void CPropPool::ThrowDust(const FVEC3& at) const {
    if (g_pParticleManager == nullptr) return;
    CParticle* dust = g_pParticleManager->AddParticle(at, PT_DUST_SWIRL);
    if (dust == nullptr) return;
    dust->direction.x = RandFloatRange(-10.0f, 10.0f);
    dust->direction.y = RandFloatRange(0.0f, 30.0f);
    dust->direction.z = RandFloatRange(-10.0f, 10.0f);
    dust->speed = 1.0f;
    dust->SetSize(800.0f);
    dust->SetEndSize(RandFloatRange(100.0f, 800.0f));
    const auto lifetime = static_cast<uint32_t>(RandFloatRange(500.0f, 1500.0f));
    if (lifetime != 0) dust->SetLifetime(lifetime);
    dust->flags |= CParticle::FLAG_MOVING;
}

// Returns the number of calls so far, which also serves as the call id that TakePiece stamps on
// records. Without records the number stays as it was; without an instance or any debris object it
// still goes up, though nothing is thrown.
int CPropPool::DetachPieces(CEnvInstance* instance, CEnvObject* debris, int32_t count, int32_t basePriority,
                            int blast, float speedScale, int smoking) {
    if (m_pieces == nullptr) {
        if (!m_reportedNoPieces) {
            DebugMessage("prop pool: pieces asked for before the level's records were taken; none thrown");
            m_reportedNoPieces = true;
        }
        return m_callCount;
    }
    if (debris == nullptr) debris = m_defaultDebris;
    if (debris == nullptr || instance == nullptr) return ++m_callCount;

    FVEC3 position;
    instance->GetPlacedPosition(position);
    FVEC3 centre = position;
    FVEC3 half;
    if (const BoundRecord* bounds = instance->GetObjectBounds(); bounds != nullptr) {
        centre = Vec3Add(position, Vec3Scale(Vec3Add(bounds->minimum, bounds->maximum), 0.5f));
        // Despite its name, speedScale widens or narrows the box the pieces start in and leaves
        // the launch speed alone: an object 200 wide with a scale of 0.5 gives starts within 50 of
        // the centre.
        half = Vec3Scale(Vec3Sub(bounds->maximum, bounds->minimum), 0.5f * speedScale);
    }

    // The cast makes a negative priority a very large one: -1 becomes 4294967295 and outranks
    // every smaller value.
    uint32_t priority = static_cast<uint32_t>(basePriority);
    PropPiece* previous = nullptr;
    FVEC3 start = centre;
    for (int32_t pass = 0; pass < count; ++pass) {
        PropPiece* record = TakePiece(priority, previous);
        // Both are null when no record was given and no piece of this call is flying yet, so the
        // call gives up. Once one flies, a refusal only skips the pass and the next one tries with
        // TakePiece's raised priority.
        if (record == previous) break;
        if (record != nullptr) {
            record->basePriority = static_cast<uint32_t>(basePriority);
            record->smokeTimer = prop_pool::kStartSmokeTimer;
            record->flags |= PropPiece::kInUse;
            record->flags &= ~PropPiece::kSmoking;
            if (smoking != 0) record->flags |= PropPiece::kSmoking;

            start.x = centre.x + half.x * RandFloatRange(-1.0f, 1.0f);
            start.y = centre.y + half.y * RandFloatRange(-1.0f, 1.0f);
            start.z = centre.z + half.z * RandFloatRange(-1.0f, 1.0f);
            FVEC3 angles;
            // The heading points from the centre to the random start, so pieces fly outwards.
            DirectionToAngles(Vec3Sub(start, centre), angles);

            _PROJECTILEINFO launch;
            launch.Clear();
            launch.owner = instance->GetRoot();
            launch.start = start;
            launch.heading = angles.y;
            launch.elevation = 0.0f;
            launch.speed = RandFloatRange(1.0f, 2.5f) * 100.0f;
            launch.kind = kProjectileKind;
            launch.flags = kLaunchFlags;
            launch.trailRed = launch.trailGreen = launch.trailBlue = 1.0f;
            launch.trailAlpha = 0.25f;
            launch.updateHook = &CPropPool::PropPieceUpdate;
            launch.hitHook = &CPropPool::PropPieceHit;
            // A blast doubles the speed from 100 to 250 up to 200 to 500 and throws the piece
            // upwards at 30 to 60 instead of level.
            if (blast != 0) {
                launch.speed *= 2.0f;
                launch.flags = kBlastLaunchFlags;
                launch.elevation = RandFloatRange(30.0f, 60.0f);
            }
            CProjectile* projectile = g_pProjectileManager != nullptr ? g_pProjectileManager->Fire(launch) : nullptr;
            if (projectile == nullptr) {
                // The record goes back; the call's chain gets a head again only from a later piece.
                record->flags &= ~PropPiece::kInUse;
                // Undoes what was counted when the record was taken; previous is left alone, so
                // the failed record does not enter the chain.
                --m_inUse;
                ForgetCachesOf(record);
            } else {
                const float width = RandFloatRange(10.0f, 20.0f);
                if (projectile->trail != nullptr) projectile->trail->width = width;
                projectile->flags |= CProjectile::FLAG_CARRIES_PIECE;
                projectile->SetLifetime(static_cast<uint32_t>(RandIntRange(2500, 3000)));
                // A missing fragment does not stop the launch: the projectile flies on, but
                // PropPieceUpdate then has nothing to fade and emits no smoke.
                CParticle* fragment =
                    g_pParticleManager != nullptr ? g_pParticleManager->AddParticle(start, PT_FRAGMENT, debris) : nullptr;
                if (fragment != nullptr) {
                    fragment->model = debris;
                    fragment->orientationRate.x = RandFloatRange(0.0f, 400.0f);
                    fragment->orientationRate.y = RandFloatRange(0.0f, 400.0f);
                    fragment->orientationRate.z = RandFloatRange(0.0f, 400.0f);
                    fragment->flags |= CParticle::FLAG_TURNING;
                    fragment->SetSize(RandFloatRange(50.0f, 200.0f));
                    fragment->flags |= CParticle::FLAG_LIT;
                    projectile->AttachParticle(fragment);
                }
                // A projectile this record kept from an earlier life is released only while it
                // still carries this piece: by now it may fly for someone else.
                CProjectile* old = record->projectile;
                if (old != nullptr && old != projectile && !old->IsFree() && old->Piece() == record) old->Release();
                // The link goes both ways: the pool reaches the projectile through the record, and
                // the hooks find the record again through userObject.
                record->projectile = projectile;
                projectile->userObject = record;
                previous = record;
            }
        }
        // Dust also rises on a pass whose record was refused or whose launch failed, at the last
        // start point picked.
        ThrowDust(start);
    }
    return ++m_callCount;
}

// Takes a piece out of use and passes the head flag to the next older one, so the group can still
// be found for eviction. The projectile is unlinked, not released. Null, foreign and already free
// pieces do not change the counts.
void CPropPool::FreePiece(PropPiece* piece) {
    if (piece == nullptr || IndexOf(piece) < 0) return;
    if (piece->InUse()) {
        if ((piece->flags & PropPiece::kChainHead) != 0 && piece->next != nullptr) {
            piece->next->flags |= PropPiece::kChainHead;
        }
        if ((piece->flags & PropPiece::kFlagged) != 0) --m_flaggedCount;
        --m_inUse;
        piece->flags &= ~PropPiece::kInUse;
        ForgetCachesOf(piece);
    }
    piece->projectile = nullptr;
}

void CPropPool::EmitSmoke(PropPiece& piece, float strength) {
    // Without strength no timer can run out (and the count of puffs would never end).
    if ((piece.flags & PropPiece::kSmoking) == 0 || strength <= 0.0f || piece.projectile == nullptr) return;
    // Timer and step both scale with strength, so the rate stays at about 15 puffs per second of
    // game time. With strength 0.5 and a frame of 0.1 the timer falls from 0.01 to -0.04, and two
    // steps of 0.033 bring it back above 0: two puffs. Strength shows in the flames' size and
    // lifetime instead.
    piece.smokeTimer -= GameFrameTime() * strength;
    if (piece.smokeTimer > 0.0f) return;
    int puffs = 0;
    const float step = strength / prop_pool::kPuffsPerStrength;
    while (piece.smokeTimer <= 0.0f) {
        piece.smokeTimer += step;
        ++puffs;
    }
    const CProjectile& projectile = *piece.projectile;
    float scale = 1.0f;
    if (projectile.particle != nullptr && projectile.particle->model != nullptr) {
        // A model with a bounding radius of 30 doubles the flame size; without a model the scale
        // stays 1.
        scale = projectile.particle->model->GetBounds().sphere.radius / 15.0f;
    }
    const FVEC3 travel = Vec3Sub(projectile.position, projectile.previousPosition);
    if (g_pParticleManager == nullptr) return;
    for (int k = 0; k < puffs; ++k) {
        // Spreads a frame's puffs over the length of the last move so they do not pile up: two
        // puffs go at the position and half a move further along.
        const FVEC3 at = Vec3Add(projectile.position, Vec3Scale(travel, static_cast<float>(k) / puffs));
        if (CParticle* flame = g_pParticleManager->AddParticle(at, PT_SCALEABLE_FLAME); flame != nullptr) {
            flame->SetSize(RandFloatRange(40.0f, 100.0f) * scale * strength);
            const int lifetime =
                RandIntRange(static_cast<int>(strength * 100.0f), static_cast<int>(strength * 300.0f));
            // Below a strength of 0.01 the lower bound truncates to 0, so a lifetime of 0 can come
            // up and is not set.
            if (lifetime != 0) flame->SetLifetime(static_cast<uint32_t>(lifetime));
        }
        if (RandIntBelow(10) == 0) g_pParticleManager->AddParticle(at, PT_ALPHA_SMOKE);
    }
}

// Runs as the projectile's update hook. The fragment is carried along with the projectile, and
// smoke depends on it, since the strength is worked out only where there is a fragment.
void CPropPool::PropPieceUpdate(CProjectile* projectile) {
    if (projectile == nullptr) return;
    PropPiece* piece = projectile->Piece();
    const uint32_t now = GameMilliseconds();
    if (CParticle* particle = projectile->particle; particle != nullptr) {
        particle->position = projectile->position;
        float fade = 1.0f;
        if (projectile->lifetime != 0) {
            // Falls from 1 at launch towards 0 at the end of the lifetime: 1500 into 3000 gives
            // 0.5. A lifetime of 0 means no fading.
            fade = 1.0f - static_cast<float>(now - projectile->launchTime) / static_cast<float>(projectile->lifetime);
        }
        const float strength = std::clamp(particle->fadeFactor * fade, 0.0f, 1.0f);
        if (piece != nullptr && g_pPropPool != nullptr) g_pPropPool->EmitSmoke(*piece, strength);
        // The strength goes into the top byte of the colour and the low three bytes stay: strength
        // 0.5 with alpha 1 gives 127.
        const auto alphaByte = static_cast<uint32_t>(strength * particle->alpha * 255.0f) & 0xffu;
        particle->colour = (particle->colour & 0x00ffffffu) | alphaByte << 24;
    }
    // The clock's reading itself, not the frame's length: a long-lived piece's priority cycles.
    if (piece != nullptr) piece->priority -= now;
}

// A hit either bounces the piece or lays its fragment down, and in both cases the record stays in
// use. Only a call with a null hit, the end of the piece, gives the record back.
int32_t CPropPool::PropPieceHit(CProjectile* projectile, _HITINFO* hit) {
    if (projectile == nullptr) return 0;
    if (hit != nullptr && hit->instance != nullptr) {
        // Bouncing needs an instance to bounce off, the projectile's flag, which TakePiece may
        // have taken away, and a speed above the threshold. Otherwise the hit counts as a landing.
        if ((projectile->flags & CProjectile::FLAG_MAY_BOUNCE) != 0 && projectile->speed > kBounceSpeed) {
            float heading = 0.0f;
            float elevation = 0.0f;
            ComputeBounceDirection(*hit, projectile->previousPosition, heading, elevation);
            projectile->DetachTrail();
            projectile->Bounce(projectile->position, prop_pool::kBounceSpeedFactor, heading, elevation);
            return 0;
        }
    }
    CParticle* particle = projectile->particle;
    if (hit != nullptr) {
        if (particle != nullptr) {
            // The fragment lies flat where it landed until it fades.
            particle->birthTime = projectile->launchTime;
            // The fragment takes over the projectile's launch time and lifetime, so it ends when
            // the flight would have: landing 1000 into a lifetime of 2500 leaves it 1500.
            particle->lifetime = projectile->lifetime;
            if (projectile->lifetime != 0) particle->flags |= CParticle::FLAG_TIMED;
            particle->flags |= CParticle::FLAG_FADING;
            // Unlinked, not killed: the fragment stays where it landed.
            projectile->particle = nullptr;
            // Stops the tumbling before x and z are levelled, or the fragment would turn out of
            // the flat again. The y angle is kept, so pieces lie in different directions.
            particle->flags &= ~CParticle::FLAG_TURNING;
            particle->orientation.x = 0.0f;
            particle->orientation.z = 0.0f;
            particle->position.y += prop_pool::kLandingLift;
        }
        return 0;
    }
    projectile->DetachParticle();
    PropPiece* piece = projectile->Piece();
    CPropPool* pool = g_pPropPool;
    // The in-use test keeps a piece that FreePiece or an earlier end already freed from lowering
    // the counts a second time.
    if (piece == nullptr || pool == nullptr || pool->IndexOf(piece) < 0 || !piece->InUse()) return 0;
    // Unlike FreePiece the head flag stays: a group whose head ends first has no head from then on.
    piece->flags &= ~PropPiece::kInUse;
    --pool->m_inUse;
    if ((piece->flags & PropPiece::kFlagged) != 0) --pool->m_flaggedCount;
    pool->ForgetCachesOf(piece);
    return 0;
}

// Writes one entry of fixed size per record, free ones included, so an entry's place is its
// record's index. Smoke state and call ids are not saved. The fields must keep the order and
// widths Restore reads, and their total must equal kSaveRecordSize.
bool CPropPool::Save(ByteWriter& out) const {
    for (int32_t i = 0; i < m_capacity; ++i) {
        const PropPiece* piece = m_pieces != nullptr ? &m_pieces[i] : nullptr;
        if (piece == nullptr || !piece->InUse()) {
            // A free record writes zeros throughout, so that saves repeat byte for byte.
            out.Zeros(kSaveRecordSize);
            continue;
        }
        const int projectile = g_pProjectileManager != nullptr ? g_pProjectileManager->IndexOf(piece->projectile) : -1;
        // A link to a piece freed since ends the chain: the restore cuts it, so it is saved cut.
        const int next = piece->next != nullptr && piece->next->InUse() ? IndexOf(piece->next) : i;
        // The state byte combines bits: a piece in use that heads its chain is saved as 0x6.
        uint8_t state = prop_pool::kStateInUse;
        if ((piece->flags & PropPiece::kChainHead) != 0) state |= prop_pool::kStateHead;
        if ((piece->flags & PropPiece::kFlagged) != 0) state |= prop_pool::kStateFlagged;
        out.U32(piece->priority);
        out.U8(static_cast<uint8_t>(projectile >= 0 ? projectile : 0xff));
        // A chain's last piece is saved with its own index as next, which Restore reads as the
        // end.
        out.U8(static_cast<uint8_t>(next >= 0 ? next : i));
        out.U8(PriorityCode(piece->basePriority));
        out.U8(state);
    }
    return out.Ok();
}

// Rebuilds records, counts and caches in passes: read all entries, accept those whose projectile
// flies, link the chains, cut circles. A bad entry costs only its own piece or link.
void CPropPool::Restore(ByteReader& in) {
    m_inUse = 0;
    m_flaggedCount = 0;
    m_lowestHead = nullptr;
    m_lowestFlagged = nullptr;
    if (m_pieces == nullptr) {
        DebugMessage("prop pool: a saved game restored before the level's records were taken; pieces dropped");
        // Skips exactly the block Save wrote, so whatever is read next from the stream still
        // starts at the right place.
        in.Skip(static_cast<size_t>(m_capacity) * kSaveRecordSize);
        return;
    }
    // The whole block is read before any record changes, because an entry may name a later record
    // as its next.
    std::vector<prop_pool::SavedEntry> saved(static_cast<size_t>(m_capacity));
    for (prop_pool::SavedEntry& entry : saved) {
        entry.priority = in.U32();
        entry.projectile = in.U8();
        entry.next = in.U8();
        entry.code = in.U8();
        entry.state = in.U8();
    }
    if (in.Failed()) DebugMessage("prop pool: the saved block is cut short; the missing records are free");

    // First which records are in use: each must name a projectile that exists and flies.
    for (int32_t i = 0; i < m_capacity; ++i) {
        PropPiece& piece = m_pieces[i];
        prop_pool::SavedEntry& entry = saved[static_cast<size_t>(i)];
        piece.flags &= ~(PropPiece::kInUse | PropPiece::kChainHead | PropPiece::kFlagged);
        piece.next = nullptr;
        if ((entry.state & prop_pool::kStateInUse) == 0) continue;
        CProjectile* projectile =
            g_pProjectileManager != nullptr ? g_pProjectileManager->Projectile(entry.projectile) : nullptr;
        if (projectile == nullptr || projectile->IsFree()) {
            DebugMessage("prop pool: saved piece %d names projectile %d, which is not flying; the piece is free", i,
                         entry.projectile);
            entry.state = 0;
            continue;
        }
        // Checked here because the linking pass uses this byte as an index into the records
        // without a further test.
        if (entry.next >= m_capacity) {
            DebugMessage("prop pool: saved piece %d names piece %d as next; the piece is free", i, entry.next);
            entry.state = 0;
            continue;
        }
        if (entry.code >= kPriorityCodes) {
            DebugMessage("prop pool: saved piece %d has priority code %d; read as %d", i, entry.code,
                         kPriorityCodes - 1);
            entry.code = kPriorityCodes - 1;
        }
        piece.flags |= PropPiece::kInUse;
        piece.flags &= ~PropPiece::kSmoking;
        piece.smokeTimer = prop_pool::kStartSmokeTimer;
        piece.priority = entry.priority;
        // Matches no running call's number, so restored pieces can be evicted by the first call
        // that needs room.
        piece.callId = -1;
        piece.projectile = projectile;
        projectile->flags |= CProjectile::FLAG_CARRIES_PIECE;
        projectile->userObject = &piece;
        piece.basePriority = kPriorityTable[entry.code];
        ++m_inUse;
        if ((entry.state & prop_pool::kStateHead) != 0) {
            piece.flags |= PropPiece::kChainHead;
            // The lowest head is found along the way, so the first eviction needs no scan. The
            // strict comparison lets the first record win ties here.
            if (m_lowestHead == nullptr || piece.priority < m_lowestHead->priority) m_lowestHead = &piece;
        }
        if ((entry.state & prop_pool::kStateFlagged) != 0) {
            piece.flags |= PropPiece::kFlagged;
            ++m_flaggedCount;
            if (m_lowestFlagged == nullptr || piece.priority < m_lowestFlagged->priority) m_lowestFlagged = &piece;
        }
    }
    // Then the chains: a link to a free record is cut, and so is the link that closes a cycle.
    for (int32_t i = 0; i < m_capacity; ++i) {
        PropPiece& piece = m_pieces[i];
        const uint8_t next = saved[static_cast<size_t>(i)].next;
        // An entry naming itself ends its chain. Records that were turned down above are no longer
        // in use and get no link.
        if (!piece.InUse() || next == i) continue;
        if (!m_pieces[next].InUse()) {
            DebugMessage("prop pool: saved piece %d names free piece %d as next; its chain ends there", i, next);
            continue;
        }
        piece.next = &m_pieces[next];
    }
    // Walks the chain from each record with a fresh set of marks. For 3 to 5 and back to 3, the
    // walk from 3 marks 3 and 5, finds 3 marked already and cuts the link of 5, leaving 3 to 5.
    // TakePiece follows next until null, so a circle left in place would hang it.
    for (int32_t i = 0; i < m_capacity; ++i) {
        std::vector<bool> seen(static_cast<size_t>(m_capacity), false);
        for (PropPiece* piece = &m_pieces[i]; piece->next != nullptr; piece = piece->next) {
            seen[static_cast<size_t>(IndexOf(piece))] = true;
            if (seen[static_cast<size_t>(IndexOf(piece->next))]) {
                DebugMessage("prop pool: saved chain of piece %d runs in a circle; cut after piece %d", i,
                             IndexOf(piece));
                piece->next = nullptr;
                break;
            }
        }
    }
    // Records a projectile claims that are not in use no longer point at it.
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (!m_pieces[i].InUse()) m_pieces[i].projectile = nullptr;
    }
    m_cursor = 0;
}
