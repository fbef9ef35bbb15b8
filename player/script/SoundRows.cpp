// Sound rows that are built: sample look-ups, raw samples and the music voice.
#include "player/script/ScriptRows.h"

#include "media/sound/Sound.h"

uint32_t script::SoundGetId(const char* name) {
    return g_pSoundManager && name ? g_pSoundManager->GetSampleId(name, 0, 1) : 0;
}

uint32_t script::SoundGetIdAny(const char* name) {
    return g_pSoundManager && name ? g_pSoundManager->GetSampleId(name, 0xffff, 0) : 0;
}

int32_t script::SoundPlaySample(uint32_t sampleId) {
    return g_pSoundManager ? static_cast<int32_t>(g_pSoundManager->PlaySample3D(sampleId, nullptr, 1000.0f, 0)) : 0;
}

uint32_t script::SoundStartSampleEmitter(uint32_t sampleId) {
    return g_pSoundManager ? g_pSoundManager->StartSampleEmitter(sampleId, nullptr, 400.0f, 1.0f) : 0;
}

void script::SoundReleaseEmitter2(uint32_t* emitter) {
    // A stale handle (a timer restored from a save, an emitter already gone) is left alone.
    if (emitter && g_pSoundManager && g_pSoundManager->FindEmitter(*emitter) != nullptr)
        g_pSoundManager->ReleaseEmitter(emitter);
}

void script::SoundPlayMusicSampleA(uint32_t sampleId) {
    if (g_pSoundManager) g_pSoundManager->PlayMusicSample(sampleId);
}

void script::SoundPlayMusicSampleB(uint32_t sampleId) {
    if (g_pSoundManager) g_pSoundManager->PlayMusicSampleLooped(sampleId);
}

void script::SoundStopMusic() {
    if (g_pSoundManager) g_pSoundManager->StopMusic();
}
