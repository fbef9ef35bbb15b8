/*
 * Turns timed emitter records into particles. Read fills the slots from level text,
 * ResolveGroundInstances then ties unattached ones to the instance beneath them, and Update counts
 * each running emitter down and hands it to Spawn, which asks the particle manager for one
 * particle and dresses it from the record. The flags word is the shared state: its active and
 * reserved bits decide whether a slot is in use, while others steer visibility, growth, colour and
 * saving. ClearAll belongs before a new level's Read, and RestoreActive before Load, since Load
 * touches just the slots its records name.
 */
#include "world/EmitterManager.h"

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "Core/TextScan.h"
#include "render/RenderDevice.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/Particle.h"
#include "world/ParticleManager.h"
#include "world/RegionManager.h"
#include "world/WorldLinks.h"

#include <cstring>

CEmitterManager* g_pEmitterManager = nullptr;

namespace emittermanager {

constexpr size_t kTokenSize = 64;  // tokens of at most 63 characters
constexpr float kShortestInterval = 0.2f;
CEmitterManager::KindGrowthQuery g_kindGrowth = nullptr;

// The token is emptied first, so at the end of the text the caller gets "" rather than the
// previous word. In Read that ends the record loop and then fails the end-word test.
void Token(const char** cursor, const char* end, char (&token)[kTokenSize])
{
    token[0] = '\0';
    if (TextLeft(*cursor, end)) sscanf1(cursor, "%s", token);
}

constexpr float kNearFogFactor = 1.4f;
constexpr float kColourJitter = 0.04f;
constexpr int kMostCameras = 8;

// Unseen: neither flagged to always run nor attached to (or standing on) an instance drawn in
// the last frame.
bool IsUnseen(const _EMITTER& e)
{
    // The always-run bit is tested first, so such an emitter is never held back by its instance.
    // With neither an attached nor a ground instance there is nothing to watch, and the emitter
    // counts as seen.
    if (e.flags & EMITF_ALWAYS) return false;
    const CEnvInstance* watched = e.attached != nullptr ? e.attached : e.ground;
    return watched != nullptr && watched->FramesSinceRendered() > 1;
}

// True when a viewport camera is within 1.4 times the fog end of the point (squared distances).
bool IsNearACamera(const FVEC3& point)
{
    float fogEnd = 0.0f;
    if (g_pRenderDevice != nullptr) {
        uint32_t colour = 0;
        float start = 0.0f, density = 0.0f;
        g_pRenderDevice->GetFog(colour, start, fogEnd, density);
    }
    // The factor multiplies the squared distance: a fog end of 100 gives 14000, a reach of about
    // 118 units. Without a render device the fog end stays 0, no distance is below it, and nothing
    // spawns.
    const float reach = kNearFogFactor * fogEnd * fogEnd;
    FVEC3 cameras[kMostCameras];
    const int count = WorldLinks().GetCameraPositions(cameras, kMostCameras);
    for (int i = 0; i < count; ++i) {
        const FVEC3 d = Vec3Sub(point, cameras[i]);
        if (Vec3Dot(d, d) < reach) return true;
    }
    return false;
}

// Refuses negative indices as well, which is what lets the callers cast the index to size_t
// afterwards.
bool CheckIndex(int32_t index, int32_t count, const char* operation)
{
    if (index >= 0 && index < count) return true;
    DebugMessage("Emitters: %s of emitter %d refused: there are %d", operation, index, count);
    return false;
}

}  // namespace emittermanager

CEmitterManager::CEmitterManager(int32_t count)
{
    MEM_OWNER("EmitterManager", "CEmitterManager::CEmitterManager");
    m_emitters.assign(static_cast<size_t>(count > 0 ? count : 0), _EMITTER{});
    // One entry more than there are emitters, because GetNameList writes an empty terminator after
    // the last name even when every slot is in use.
    m_names.assign(m_emitters.size() + 1, EmitterName{});
    ClearAll();
}

void CEmitterManager::ClearAll()
{
    // The array keeps its size and the records keep names, times and colours. Zero flags are what
    // free a slot: FindEmitter and Update pass over it and GetFreeEmitter may take it.
    for (_EMITTER& e : m_emitters) {
        e.region = nullptr;
        e.flags = 0;
        e.attached = nullptr;
        // The ground instance belongs to the level being left; an emitter started later must not
        // ask a freed instance whether it was drawn.
        e.ground = nullptr;
        e.unsetWords[0] = e.unsetWords[1] = 0;
    }
}

int CEmitterManager::Read(const char** cursor, const char* end, int32_t version)
{
    using namespace emittermanager;
    // Succeeds without moving the cursor, so the caller can go on with whatever stands there.
    if (version < 38) return 1;
    char token[kTokenSize];
    Token(cursor, end, token);
    if (std::strcmp(token, "<EMIT>") != 0) {
        DebugMessage("Emitter section: \"%s\" where \"<EMIT>\" must stand", token);
        return 0;
    }
    size_t slot = 0;
    Token(cursor, end, token);
    while (token[0] == '*') {
        // Records beyond the array are still parsed in full, into this throwaway, so the cursor
        // reaches the next "*" or the end word and the section can still succeed.
        _EMITTER scratch;
        const bool keep = slot < m_emitters.size();
        if (!keep)
            DebugMessage("Emitter section: more than %zu emitters; the record is dropped", m_emitters.size());
        _EMITTER& e = keep ? m_emitters[slot] : scratch;
        sscanf1(cursor, "%f", &e.startDelay);
        e.countdown = e.startDelay;
        sscanf1(cursor, "%f %f %f %d", &e.position.x, &e.position.y, &e.position.z, &e.kind);
        sscanf1(cursor, "%f %f %f", &e.velocityFrom.x, &e.velocityFrom.y, &e.velocityFrom.z);
        sscanf1(cursor, "%f %f %f", &e.velocityTo.x, &e.velocityTo.y, &e.velocityTo.z);
        sscanf1(cursor, "%f %f %f", &e.size, &e.endSizeFrom, &e.endSizeTo);
        bool growsFromKind = false;
        if (version >= 53) {
            int32_t regionHash = 0;
            sscanf1(cursor, "%f %d", &e.growthRate, &regionHash);
            // A hash of 0 means no region. The lookup happens here, once, so the regions must
            // already be loaded; a region not found leaves the emitter spawning from its position.
            e.region = regionHash != 0 && g_pRegionManager != nullptr
                           ? g_pRegionManager->FindRegion(static_cast<uint32_t>(regionHash))
                           : nullptr;
        } else {
            e.region = nullptr;
            e.growthRate = 0.0f;
            growsFromKind = g_kindGrowth != nullptr && g_kindGrowth(e.kind, &e.growthRate) != 0;
        }
        sscanf1(cursor, "%f %f", &e.lifetimeFrom, &e.lifetimeTo);
        sscanf1(cursor, "%f", &e.activeTime);
        e.activeTimeLeft = e.activeTime;
        sscanf1(cursor, "%f %f", &e.intervalFrom, &e.intervalTo);
        char instanceName[kTokenSize];
        Token(cursor, end, instanceName);
        int32_t flags = 0;
        sscanf1(cursor, "%d", &flags);
        e.flags = static_cast<uint32_t>(flags);
        // For files before version 53 the kind decides growth, and the growing bit stored in the
        // file is overwritten either way.
        if (version < 53) e.flags = (e.flags & ~EMITF_GROWING) | (growsFromKind ? EMITF_GROWING : 0u);
        ReadLabelledString(cursor, nullptr, e.name, sizeof e.name);
        e.nameHash = CalcHash(e.name);
        sscanf1(cursor, "%f %f %f %f", &e.red, &e.green, &e.blue, &e.alpha);

        e.attached = nullptr;
        bool found = true;
        if (std::strcmp(instanceName, "-NULL_OBJECT-") != 0) {
            e.attached = g_pEnvironment != nullptr ? g_pEnvironment->FindInstance(instanceName) : nullptr;
            found = e.attached != nullptr;
        }
        // The floor applies to untimed emitters only. A timed one may keep an interval of 0 and
        // then spawns in every update until its time is up.
        if ((e.flags & EMITF_TIMED) == 0) {
            if (e.intervalFrom < kShortestInterval) {
                DebugMessage("Emitter \"%s\": delay %.3f raised to %.1f", e.name, e.intervalFrom, kShortestInterval);
                e.intervalFrom = kShortestInterval;
            }
            if (e.intervalTo < kShortestInterval) {
                DebugMessage("Emitter \"%s\": delay %.3f raised to %.1f", e.name, e.intervalTo, kShortestInterval);
                e.intervalTo = kShortestInterval;
            }
        }
        // The file's active bit is copied over its initially-active bit, so RestoreActive can
        // later bring back the state the level started with.
        e.flags = (e.flags & ~EMITF_INITIALLYACTIVE) | ((e.flags & EMITF_ACTIVE) != 0 ? EMITF_INITIALLYACTIVE : 0u);
        e.flags |= EMITF_FROMFILE;
        // The record keeps its slot despite the bad kind, so the indices of the emitters after it
        // do not shift.
        if (e.kind < 0 || e.kind >= kEmitterKinds) {
            DebugMessage("Emitter \"%s\": kind %d is no particle kind; it never spawns", e.name, e.kind);
            e.flags |= EMITF_BADKIND;
        }
        if (!found) {
            // The slot is left to the next record, as the file format has always done.
            DebugMessage("Emitter \"%s\": instance \"%s\" not found; the emitter is dropped", e.name, instanceName);
            // Since slot does not advance, the next record overwrites this one. If none follows,
            // the zero flags leave the slot free.
            e.flags = 0;
        } else if (keep) {
            ++slot;
        }
        Token(cursor, end, token);
    }
    if (std::strcmp(token, "</EMIT>") != 0) {
        DebugMessage("Emitter section: \"%s\" where \"</EMIT>\" must stand", token);
        return 0;
    }
    return 1;
}

_EMITTER* CEmitterManager::GetEmitter(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_emitters.size()) return nullptr;
    return &m_emitters[static_cast<size_t>(index)];
}

_EMITTER* CEmitterManager::FindEmitter(uint32_t nameHash)
{
    // An emitter that is stopped and not reserved is not found, even if its name matches. Among
    // equal names the lowest index wins.
    for (_EMITTER& e : m_emitters) {
        if ((e.flags & (EMITF_ACTIVE | EMITF_RESERVED)) != 0 && e.nameHash == nameHash) return &e;
    }
    return nullptr;
}

void CEmitterManager::ResolveGroundInstances()
{
    for (_EMITTER& e : m_emitters) {
        // An attached emitter already has an instance to watch, and IsUnseen would prefer that one
        // anyway.
        if ((e.flags & (EMITF_ACTIVE | EMITF_RESERVED)) == 0 || e.attached != nullptr) continue;
        e.ground = g_pEnvironment != nullptr ? g_pEnvironment->FindSurfaceAt(e.position, nullptr) : nullptr;
    }
}

_EMITTER* CEmitterManager::GetFreeEmitter()
{
    for (_EMITTER& e : m_emitters) {
        if ((e.flags & (EMITF_ACTIVE | EMITF_RESERVED)) != 0) continue;
        // The assignment drops every other bit, the from-file one included, so a slot taken at run
        // time is not written by Save. Region, kind, colours and times keep their previous values
        // until the caller sets them.
        e.flags = EMITF_ACTIVE;
        e.attached = nullptr;
        e.ground = nullptr;
        e.countdown = 0.0f;
        e.startDelay = 0.0f;
        return &e;
    }
    return nullptr;
}

int CEmitterManager::Start(int32_t index)
{
    if (!emittermanager::CheckIndex(index, GetCount(), "start")) return 0;
    _EMITTER& e = m_emitters[static_cast<size_t>(index)];
    // Starting an emitter that already runs rewinds it: the full active time and the start delay
    // apply again.
    e.flags |= EMITF_ACTIVE;
    e.activeTimeLeft = e.activeTime;
    e.countdown = e.startDelay;
    e.unsetWords[0] = e.unsetWords[1] = 0;
    return 1;
}

int CEmitterManager::Stop(int32_t index, int killParticles)
{
    if (!emittermanager::CheckIndex(index, GetCount(), "stop")) return 0;
    // Only the value 1 kills the particles; with any other the live ones run out their own time.
    if (killParticles == 1 && g_pParticleManager != nullptr)
        g_pParticleManager->KillEmitterParticles(static_cast<uint8_t>(index));
    m_emitters[static_cast<size_t>(index)].flags &= ~EMITF_ACTIVE;
    return 1;
}

int CEmitterManager::SetAlwaysRun(int32_t index)
{
    if (!emittermanager::CheckIndex(index, GetCount(), "always-run setting")) return 0;
    m_emitters[static_cast<size_t>(index)].flags |= EMITF_ALWAYS;
    return 1;
}

void CEmitterManager::Update(float dt)
{
    for (size_t i = 0; i < m_emitters.size(); ++i) {
        _EMITTER& e = m_emitters[i];
        // An unseen emitter is skipped before any subtraction, so its active time and countdown
        // stand still until it is seen again.
        if ((e.flags & EMITF_ACTIVE) == 0 || emittermanager::IsUnseen(e)) continue;
        if (e.flags & EMITF_TIMED) {
            // The test comes before the subtraction, so the frame that crosses zero still runs.
            // With 0.05 s left and frames of 0.02 s, the time goes to 0.03, 0.01 and -0.01, and
            // the fourth update switches the emitter off.
            if (e.activeTimeLeft < 0.0f) {
                e.flags &= ~EMITF_ACTIVE;
                continue;
            }
            e.activeTimeLeft -= dt;
        }
        e.countdown -= dt;
        if (e.countdown >= 0.0f) continue;
        // At most one particle per emitter and update, however long the frame was.
        Spawn(e, static_cast<int32_t>(i));
    }
}

void CEmitterManager::Spawn(_EMITTER& e, int32_t index)
{
    using namespace emittermanager;
    if ((e.flags & EMITF_BADKIND) != 0 || g_pParticleManager == nullptr) return;
    FVEC3 point = e.position;
    const bool inRegion =
        e.region != nullptr && g_pRegionManager != nullptr && g_pRegionManager->RandomPointIn(e.region, point) != 0;
    // For an attached emitter the position is in the instance's own space. A random region point
    // takes precedence and is used untransformed.
    if (!inRegion && e.attached != nullptr) e.attached->LocalToWorldPoint(nullptr, e.position, point);
    // A refused spawn leaves the countdown negative: the emitter tries again next frame.
    if (!IsNearACamera(point)) return;
    CParticle* p = g_pParticleManager->AddParticle(point, static_cast<uint32_t>(e.kind), nullptr);
    if (p == nullptr) return;

    // Marks the particle as this emitter's, the same one-byte index that Stop passes to
    // KillEmitterParticles.
    p->emitterIndex = static_cast<uint8_t>(index);
    if (e.flags & EMITF_ALTBLEND) p->flags |= CParticle::FLAG_ALT_BLEND;
    // The countdown is set anew, not added to, so time overrun is dropped. It is set only once a
    // particle exists, so a full particle pool also means a retry next frame.
    e.countdown = RandFloatRange(e.intervalFrom, e.intervalTo);

    FVEC3 velocity;
    velocity.x = RandFloatRange(e.velocityFrom.x, e.velocityTo.x);
    velocity.y = RandFloatRange(e.velocityFrom.y, e.velocityTo.y);
    velocity.z = RandFloatRange(e.velocityFrom.z, e.velocityTo.z);
    if (e.attached != nullptr && (e.flags & EMITF_WORLDVELOCITY) == 0) {
        const FVEC3 local = velocity;
        e.attached->LocalToWorldVector(nullptr, local, velocity);
    }
    // The vector is not normalised: it carries the whole velocity, and the speed of 1 leaves its
    // length unchanged.
    p->direction = velocity;
    p->speed = 1.0f;

    if (e.flags & EMITF_COLOURED) {
        float red = e.red, green = e.green, blue = e.blue;
        // One draw per channel, so the hue shifts as well as the brightness. A red of 0.98 can
        // come out anywhere from 0.94 to 1.02.
        if (e.flags & EMITF_JITTER) {
            red += RandFloatRange(-kColourJitter, kColourJitter);
            green += RandFloatRange(-kColourJitter, kColourJitter);
            blue += RandFloatRange(-kColourJitter, kColourJitter);
        }
        p->SetColour(red, green, blue, e.alpha);
    }
    p->SetSize(e.size);
    // Lifetimes are in seconds, the duration in whole milliseconds: 1.5 becomes 1500.
    p->SetDuration(static_cast<uint32_t>(RandFloatRange(e.lifetimeFrom, e.lifetimeTo) * 1000.0f));
    p->flags |= CParticle::FLAG_MOVING;
    if (e.flags & EMITF_GROWING) {
        p->SetEndSize(RandFloatRange(e.endSizeFrom, e.endSizeTo));
        p->flags |= CParticle::FLAG_GROWING;
        if (e.flags & EMITF_GROWTHFROMSIZES) {
            // Takes no arguments and so works from the particle's own state; keep it after the
            // size, duration and end size are set.
            p->ComputeGrowthRate();
        } else {
            p->growthRate = e.growthRate;
        }
    } else {
        // Cleared explicitly, so the emitter's flag decides about growth whatever AddParticle left
        // set.
        p->flags &= ~static_cast<uint32_t>(CParticle::FLAG_GROWING);
    }
}

uint32_t CEmitterManager::Save(ByteWriter& out, uint32_t maxRecords) const
{
    uint32_t written = 0;
    for (size_t i = 0; i < m_emitters.size() && written < maxRecords; ++i) {
        const _EMITTER& e = m_emitters[i];
        if ((e.flags & EMITF_FROMFILE) == 0) continue;
        // A record is 1 index byte, 3 zeros and three 4-byte values, 16 in all, which must stay
        // equal to kSaveRecordSize and match the order in Load.
        out.U8(static_cast<uint8_t>(i));
        out.Zeros(3);
        out.F32(e.countdown);
        out.F32(e.activeTimeLeft);
        out.U32(e.flags & ~EMITF_BADKIND);
        ++written;
    }
    // Unused records are marked by their first byte; the rest is zeros so equal states save equally.
    for (uint32_t i = written; i < maxRecords; ++i) {
        out.U8(kNoRecord);
        out.Zeros(kSaveRecordSize - 1);
    }
    return written;
}

uint32_t CEmitterManager::Load(ByteReader& in, uint32_t maxRecords)
{
    uint32_t applied = 0;
    for (uint32_t r = 0; r < maxRecords && in.CanRead(1, kSaveRecordSize); ++r) {
        const uint8_t index = in.U8();
        // Only the marker byte has been read at this point, so the reader stops one byte into the
        // free record.
        if (index == kNoRecord) break;
        in.Skip(3);
        const float countdown = in.F32();
        const float activeTimeLeft = in.F32();
        const uint32_t flags = in.U32();
        if (index >= m_emitters.size()) {
            DebugMessage("Emitters: saved record %u names emitter %u; there are %zu; it is skipped", r, index,
                         m_emitters.size());
            // All 16 bytes are already consumed here, so the next record is read from its proper
            // start.
            continue;
        }
        _EMITTER& e = m_emitters[index];
        e.activeTimeLeft = activeTimeLeft;
        e.countdown = countdown;
        // Whether the kind can spawn is this program's knowledge, not the save's.
        e.flags = (flags & ~EMITF_BADKIND) | (e.flags & EMITF_BADKIND);
        ++applied;
    }
    return applied;
}

void CEmitterManager::RestoreActive()
{
    for (_EMITTER& e : m_emitters) {
        // Only the active bit changes; countdown and remaining time stay as they are. Emitters
        // without the initially-active bit, such as those taken at run time, are switched off.
        e.flags = (e.flags & ~EMITF_ACTIVE) | ((e.flags & EMITF_INITIALLYACTIVE) != 0 ? EMITF_ACTIVE : 0u);
    }
}

void StartLevelEmitters()
{
    if (g_pEmitterManager != nullptr) g_pEmitterManager->ResolveGroundInstances();
}

void UpdateLevelEmitters()
{
    if (g_pEmitterManager != nullptr) g_pEmitterManager->Update(GameFrameTime());
}
