/*
 * Gives callers one object through which they reach the mission, placed instances, on-screen
 * timer, difficulty, sound and several blocks of the save chain. GameLinks() hands out the
 * installed object or a built-in default. Most methods test a global manager pointer and forward
 * to it; without that manager, getters answer a fixed fallback and setters do nothing. SaveBlock
 * and RestoreBlock form a pair: for a given block both must pick the same manager, because the
 * blocks follow one another in a single stream.
 */
#include "shell/GameLinks.h"

#include <algorithm>
#include <cmath>

#include "Core/ByteStream.h"
#include "media/camera/CameraManager.h"
#include "media/cutscene/EMovieManager.h"
#include "media/sound/Sound.h"
#include "objects/PlayLevelSettings.h"
#include "shell/Mission.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDScreen.h"
#include "shell/screens/HUDTimerCtrl.h"
#include "world/EmitterManager.h"
#include "world/EnvGameState.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"
#include "world/TrailManager.h"

namespace {

CGameLinks g_defaultLinks;
// Null selects g_defaultLinks. The pointer is not owned: replacing it deletes nothing.
CGameLinks* g_pLinks = nullptr;

}  // namespace

// The choice is made on each call, so a reference kept from before SetGameLinks still names the
// earlier object.
CGameLinks& GameLinks() { return g_pLinks ? *g_pLinks : g_defaultLinks; }

// The object must outlive its installation; passing null brings the default back.
void SetGameLinks(CGameLinks* links) { g_pLinks = links; }

void CGameLinks::ShowMissionEndScreen() {
    if (!g_pMission) return;
    // The outcome is copied before the screen call, which receives no argument of its own.
    g_pMission->state = g_pMission->outcome;
    ShowMissionStateScreen();
}

uint32_t CGameLinks::GetInstanceId(const CEnvInstance* instance) const { return EnvInstanceId(instance); }
CEnvInstance* CGameLinks::FindInstanceById(uint32_t id) const { return EnvFindInstanceById(id); }
int32_t CGameLinks::GetDamageableCount() const { return EnvDamageableCount(); }
bool CGameLinks::GetDamageable(int32_t index, DamageableInfo& info) const { return EnvGetDamageable(index, info); }
void CGameLinks::SetInstanceHealth(CEnvInstance* instance, float health) { EnvSetInstanceHealth(instance, health); }
void CGameLinks::BreakInstance(CEnvInstance* instance) { EnvBreakInstance(instance); }

bool CGameLinks::GetOnScreenTimer(uint32_t& durationMs, uint32_t& startMs) const {
    // On false both outputs keep the caller's values, so they count only after true.
    if (!g_pHUDTimerCtrl || !g_pHUDTimerCtrl->IsRunning()) return false;
    durationMs = g_pHUDTimerCtrl->GetDuration();
    startMs = g_pHUDTimerCtrl->GetStartTime();
    return true;
}

void CGameLinks::SetOnScreenTimer(uint32_t durationMs, uint32_t startMs) { RestartHUDTimer(durationMs, startMs); }

// Without level settings the answer is 1, and SetDifficulty drops its value, so a level set before
// the settings exist is lost.
int32_t CGameLinks::GetDifficulty() const { return g_pPlayLevelSettings ? g_pPlayLevelSettings->GetLevel() : 1; }
void CGameLinks::SetDifficulty(int32_t level) {
    if (g_pPlayLevelSettings) g_pPlayLevelSettings->SetLevel(level);
}

float CGameLinks::GetSoundVolume() const { return g_pSoundManager ? g_pSoundManager->GetSoundVolume() : 1.0f; }
float CGameLinks::GetMusicVolume() const { return g_pSoundManager ? g_pSoundManager->GetMusicVolume() : 1.0f; }
// The volumes come from a save file: kept to 0..1, and a value that is no number leaves the
// volume as it is (the mix would turn it into an undefined buffer volume).
void CGameLinks::SetVolumes(float sound, float music) {
    if (!g_pSoundManager) return;
    // The test comes before the clamp because std::clamp passes a NaN through. Otherwise 1.7
    // becomes 1.0 and -0.2 becomes 0.0; each volume is judged separately, so one bad value does
    // not block the other.
    if (!std::isnan(sound)) g_pSoundManager->SetSoundVolume(std::clamp(sound, 0.0f, 1.0f));
    if (!std::isnan(music)) g_pSoundManager->SetMusicVolume(std::clamp(music, 0.0f, 1.0f));
}
int CGameLinks::IsEnvSoundOn(int index) const { return g_pSoundManager ? g_pSoundManager->IsEnvSoundEnabled(index) : 0; }
void CGameLinks::EnableEnvSound(int index, int on) {
    if (g_pSoundManager) g_pSoundManager->EnableEnvSound(index, on);
}
// A save is read with the output suspended at once, not at the next voice start.
void CGameLinks::SetSoundSuspended(int suspended) {
    if (g_pSoundManager) g_pSoundManager->SetSilent(suspended, 0);
}

bool CGameLinks::SaveBlock(ForeignSaveBlock block, ByteWriter& out, uint32_t count) {
    if (block == FSB_MOVIES && g_pEMovieManager != nullptr) return g_pEMovieManager->Save(out);
    // ---- Effects: trails, the particle ring, the projectiles and the emitters ----
    if (block == FSB_TRAILS && g_pTrailManager != nullptr) return g_pTrailManager->Save(out, count);
    if (block == FSB_PARTICLES && g_pParticleManager != nullptr) return g_pParticleManager->Save(out, count);
    if (block == FSB_PROJECTILES && g_pProjectileManager != nullptr) return g_pProjectileManager->Save(out, count);
    if (block == FSB_EMITTERS && g_pEmitterManager != nullptr) g_pEmitterManager->Save(out, count);
    if (block == FSB_CAMERAS && g_pCameraManager != nullptr) {
        // The chunk has a fixed size, the same one RestoreBlock reads back.
        uint8_t chunk[CCameraManager::kSaveSize];
        g_pCameraManager->Save(chunk);
        return out.Bytes(chunk, sizeof chunk);
    }
    // Also reached when the block's manager is absent: nothing is written, yet the answer is true,
    // so false is left for a block that failed to write.
    return true;
}

void CGameLinks::RestoreBlock(ForeignSaveBlock block, ByteReader& in, uint32_t count) {
    // An absent manager leaves the reader where it stands; the block's bytes are not skipped here.
    if (block == FSB_MOVIES && g_pEMovieManager != nullptr) g_pEMovieManager->Load(in);
    // ---- Effects: trails, the particle ring, the projectiles and the emitters ----
    if (block == FSB_TRAILS && g_pTrailManager != nullptr) g_pTrailManager->Restore(in, count);
    if (block == FSB_PARTICLES && g_pParticleManager != nullptr) g_pParticleManager->Load(in, count);
    if (block == FSB_PROJECTILES && g_pProjectileManager != nullptr) g_pProjectileManager->Restore(in, count);
    if (block == FSB_EMITTERS && g_pEmitterManager != nullptr) {
        g_pEmitterManager->RestoreActive();
        g_pEmitterManager->Load(in, count);
    }
    // A chunk cut short restores nothing (the reader fails; the save chain reports it).
    if (block == FSB_CAMERAS && g_pCameraManager != nullptr) {
        uint8_t chunk[CCameraManager::kSaveSize];
        // The array starts uninitialised, so Load may see it only after a full read.
        if (in.Bytes(chunk, sizeof chunk)) g_pCameraManager->Load(chunk);
    }
}
