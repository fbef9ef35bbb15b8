#include "objects/ShoutAlarmStandIn.h"

#include <unordered_map>

#include "Core/Clock.h"
#include "media/sound/Sound.h"
#include "objects/HLOFactory.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "world/NoiseEventManager.h"

namespace shoutalarm {

constexpr int32_t kOwnCall = 0xFFFF;
constexpr int32_t kAlarmSound = 3;
constexpr uint32_t kCallInterval = 2000;
constexpr float kSoundRange = 800.0f;
constexpr int32_t kSoundPriority = 7;
constexpr uint32_t kNoiseDuration = 4000;
constexpr float kNoiseRadius = 10000.0f;
// Above the kind of a unit's reaction call, so that an alarm replaces a reaction a hearer holds.
constexpr int32_t kNoiseKind = 3;
constexpr int32_t kAlarmFlags = 2;

// The last call of each unit by identifier; a time after now belongs to an earlier run.
std::unordered_map<int32_t, uint32_t> s_lastCall;

// The ring index of the noise the unit has just posted, -1 when none.
int32_t PostedNoise(const CHLO* source, uint32_t now)
{
    if (g_pNoiseEventManager == nullptr) return -1;
    for (uint32_t i = 0; i < g_pNoiseEventManager->GetCapacity(); ++i) {
        const NoiseEvent* e = g_pNoiseEventManager->GetEvent(i);
        if (e != nullptr && e->state == NOISE_LIVE && e->source == source && e->startTime == now) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace shoutalarm

int ShoutAlarm(CHLOUnit& unit, CHLO* target, int32_t speech)
{
    using namespace shoutalarm;
    ReportPendingOperation("CHLOUnit::ShoutAlarm (the soldiers' offence lines)", "soldier speech");
    if (target == nullptr) return 0;
    const uint32_t now = GameMilliseconds();
    int32_t sound = speech;
    if ((speech & 0xFFFF) == kOwnCall) {
        auto last = s_lastCall.find(unit.ID);
        if (last != s_lastCall.end() && now >= last->second && now - last->second < kCallInterval) return 0;
        sound = kAlarmSound;
    }
    s_lastCall[unit.ID] = now;
    FVEC3 here, there;
    unit.GetPosition(&here);
    target->GetPosition(&there);
    if (g_pSoundManager != nullptr) g_pSoundManager->PlaySound3D(unit.SoundBank, sound, &here, kSoundRange, unit.SoundKey, kSoundPriority);
    NoiseEventRequest noise;
    noise.x = there.x, noise.y = there.y, noise.z = there.z;
    noise.duration = kNoiseDuration;
    noise.radius = kNoiseRadius;
    noise.source = &unit;
    noise.kind = kNoiseKind;
    noise.forced = kAlarmFlags;
    int32_t ring = -1;
    if (g_pNoiseEventManager != nullptr && g_pNoiseEventManager->AddEvent(noise)) {
        unit.LastNoiseTime = now;
        ring = PostedNoise(&unit, now);
    }
    MovementObserve(&unit, "shout", "alarm at");
    TellLevelAlarmNoise(unit.ID, NoiseHandleOf(ring));
    return 1;
}

void ResetShoutAlarms() { shoutalarm::s_lastCall.clear(); }
