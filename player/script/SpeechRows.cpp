// Unit speech and the speech queues: a unit says one line under its own sound key (at its position
// or flat) and a soldier's face talks with it; the level's queues of lines spoken in turn are the
// speech queues of media/movie. The talking face of a line comes from the level's face-talk table
// (row 663), else the default talking face.
#include "player/script/ScriptRows.h"

#include "media/anim/TmKeyAnimManager.h"
#include "media/movie/SpeechQueue.h"
#include "media/sound/Sound.h"
#include "objects/HLO.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "player/script/ScriptHandles.h"
#include "player/script/ScriptLevelState.h"
#include "player/script/UnitRowHelpers.h"
#include "world/EnvInstance.h"

namespace speechrows {

constexpr int kSayPriority = 7;
constexpr int kSpeakFlatPriority = 15;
// The default talking face is the second key animation loaded (row 7 loads it after the idle face).
constexpr int kDefaultTalkingFace = 1;

CHLO* ObjectById(int32_t id) { return g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(id) : nullptr; }

// A unit that can speak now: it exists, is active, alive and conscious, and says nothing yet.
CHLO* Speaker(int32_t id) {
    CHLO* object = ObjectById(id);
    if (object == nullptr || (object->Flags & HLOF_ACTIVE) == 0) return nullptr;
    if (object->IsUnit()) {
        const CHLOUnit& unit = *static_cast<const CHLOUnit*>(object);
        if (unit.IsAlive() == 0 || unitrows::IsUnconscious(unit)) return nullptr;  // out cold: says nothing
    }
    if (g_pSoundManager != nullptr && g_pSoundManager->IsSoundPlaying(object->SoundKey)) return nullptr;
    return object;
}

void Say(int32_t unit, int32_t speechId, OwSoundBank* bank, const float* range, OwKeyAnim* face, int priority) {
    CHLO* speaker = Speaker(unit);
    if (speaker == nullptr) return;
    if (g_pSoundManager != nullptr) {
        FVEC3 position{};
        const FVEC3* at = nullptr;
        if (range != nullptr && speaker->Instance != nullptr) {
            speaker->Instance->GetPosition(position);
            at = &position;
        }
        g_pSoundManager->PlaySound3D(ToGame(bank), speechId, at, range != nullptr ? *range : 0.0f, speaker->SoundKey,
                                     priority);
    }
    // The face talks even when the sound was refused.
    if (speaker->Type == HLOT_SOLDIER)
        CHLOGrunt::PlayFaceAnim(face != nullptr ? ToGame(face) : script::FaceForSpeech(speechId), speaker);
}

}  // namespace speechrows

CTmKeyAnim* script::FaceForSpeech(int32_t speechId) {
    const int32_t id = speechId & 0xFFFF;
    if (const FaceTalkEntry* table = g_scriptLevelState.faceTalkTable) {
        // A table without its end entry is read no further than the most a level may pass.
        for (int i = 0; i < kFaceTalkTableMost && table[i].speechId >= 0; ++i)
            if (table[i].speechId == id) return ToGame(table[i].keyAnim);
    }
    return g_pTmKeyAnimManager != nullptr ? g_pTmKeyAnimManager->GetAnim(speechrows::kDefaultTalkingFace) : nullptr;
}

void script::UnitSay(int32_t unit, int32_t speechId, OwSoundBank* bank, float range, OwKeyAnim* face) {
    speechrows::Say(unit, speechId, bank, &range, face, speechrows::kSayPriority);
}

void script::UnitSayFlat(int32_t unit, int32_t speechId, OwSoundBank* bank, OwKeyAnim* face) {
    speechrows::Say(unit, speechId, bank, nullptr, face, speechrows::kSayPriority);
}

void script::UnitStopSpeech(int32_t unit) {
    const CHLO* object = speechrows::ObjectById(unit);
    if (object != nullptr && g_pSoundManager != nullptr) g_pSoundManager->StopSound(object->SoundKey);
}

void script::UnitSayDefault(int32_t unit, int32_t speechId, OwSoundBank* bank, float range) {
    UnitSpeak(unit, speechId, bank, range, nullptr);
}

void script::UnitSayFlatDefault(int32_t unit, int32_t speechId, OwSoundBank* bank) {
    UnitSpeakFlat(unit, speechId, bank, nullptr);
}

void script::UnitSpeak(int32_t unit, int32_t speechId, OwSoundBank* bank, float range, OwKeyAnim* face) {
    UnitSay(unit, speechId, bank, range, face);
}

void script::UnitSpeakFlat(int32_t unit, int32_t speechId, OwSoundBank* bank, OwKeyAnim* face) {
    speechrows::Say(unit, speechId, bank, nullptr, face, speechrows::kSpeakFlatPriority);
}

// -1 when every queue is taken (the queues' own "none" would name a live queue to a level) and
// when there is no sound manager to speak through.
int32_t script::SpeechQueueCreate() {
    if (g_pSoundManager == nullptr) return -1;
    const int queue = SpeechQueueAlloc();
    return queue == kSpeechQueueNone ? -1 : queue;
}

void script::SpeechQueueAddUnitLine(int32_t queue, int32_t unit, int32_t speechId, OwSoundBank* bank, float range,
                                    int32_t value, int32_t mode) {
    if (queue < 0 || queue >= kSpeechQueueCount) return;
    CHLO* speaker = speechrows::ObjectById(unit);
    if (speaker == nullptr) return;
    SpeechQueueAddLine(queue, speaker, ToGame(bank), speechId & 0xFFFF, range, static_cast<uint32_t>(value),
                       FaceForSpeech(speechId), mode);
}

void script::SpeechQueuePlay(int32_t queue) {
    if (queue >= 0 && queue < kSpeechQueueCount) SpeechQueueStart(queue);
}

void script::SpeechQueueStop(int32_t queue) {
    if (queue >= 0 && queue < kSpeechQueueCount) SpeechQueueCancel(queue);
}
