// The key actions a mapping of the developer key map can name: switches of the game, the clock,
// the weather and the sky, the screen, and commands to the current player's soldier.
#include <cmath>
#include <cstring>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "ai/DetectionMonitor.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/camera/KeyMap.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "shell/Cheat.h"
#include "shell/GamePause.h"
#include "shell/InterfaceMode.h"
#include "shell/LevelStart.h"
#include "shell/Terminal.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/Sky.h"
#include "world/Weather.h"

namespace keyactions {

int32_t g_routeMarkers = 0;
int32_t g_platform = 1;
// Index into g_localPlayers of the player most soldier commands act on; Leap uses player 0
// instead.
int32_t g_currentPlayer = 0;
float g_weatherYaw = 0.0f;
// Holds the colour that GreenBackground replaced, and means something only while the green is on.
uint32_t g_savedClearColour = 0;
int32_t g_shown[3] = {1, 1, 1};  // vehicles, dogs, soldiers

constexpr float kTimeScaleStep = 0.025f;
constexpr float kSlowest = 0.1f;
constexpr float kFastest = 10.0f;
constexpr uint32_t kRenderFlagTest = 0x80;
constexpr uint32_t kRenderFlagGreen = 0x40;
constexpr uint32_t kGreenClearColour = 0xFF00CC00u;
constexpr int32_t kCompleteLevelEvent = 19;

// An index outside the array falls back to player 0, so the reference is valid in every case. The
// player's controlledUnit may still be null.
CLocalPlayer& Current() {
    return g_localPlayers[g_currentPlayer >= 0 && g_currentPlayer < kMaxLocalPlayers ? g_currentPlayer : 0];
}

CHLOGrunt* CurrentSoldier() { return AsGrunt(Current().controlledUnit); }

CPlayerCamera* Camera0() { return GetViewportCamera(0); }

// Soldier n of the player's side's active list; null when there is none or it is the player's own.
CHLOGrunt* SideSoldier(int n) {
    if (g_pHLOManager == nullptr) return nullptr;
    CHLO* object = g_pHLOManager->GetActiveList(kLocalPlayerList, HLOT_SOLDIER);
    // The player's own soldier takes up a place in the count. With a list of own, A, B, an n of 0
    // gives null, 1 gives A and 2 gives B; a list that ends before n gives null too.
    for (int i = 0; object != nullptr && i < n; ++i) object = object->Next;
    if (object == nullptr || object == Current().controlledUnit) return nullptr;
    return AsGrunt(object);
}

void StepTimeScale(float step) {
    if (g_pGameClock == nullptr) return;
    float scale = g_pGameClock->GetTimeScale() + step;
    // The limits keep the scale above zero, so repeated steps cannot stop the clock or run it
    // backwards. From 0.11 a step down would give 0.085 and is raised to 0.1.
    if (scale < kSlowest) scale = kSlowest;
    if (scale > kFastest) scale = kFastest;
    g_pGameClock->SetTimeScale(scale);
}

void StepWeatherIntensity(float step) {
    if (g_pWeather != nullptr) g_pWeather->SetIntensity(g_pWeather->GetIntensity() + step);
}

void TurnWeather(float step) {
    // The yaw is kept from 0 up to but not including 360: one degree left of 0 becomes 359. It
    // advances even without weather, and a later call applies the sum. It is never read from the
    // weather, so the first call replaces whatever direction was set there.
    g_weatherYaw += step;
    while (g_weatherYaw < 0.0f) g_weatherYaw += 360.0f;
    while (g_weatherYaw >= 360.0f) g_weatherYaw -= 360.0f;
    if (g_pWeather == nullptr) return;
    const FVEC3 angles{0.0f, g_weatherYaw, 0.0f};
    FVEC3 direction;
    AnglesToDirection(angles, direction);
    g_pWeather->SetDirection(direction);
}

void SetSound(int on) {
    if (g_pSoundManager != nullptr) g_pSoundManager->EnableSound(on);
}

CSky* Sky() { return g_pEnvironment != nullptr ? g_pEnvironment->GetSky() : nullptr; }

void StepTimeOfDay(float step) {
    CSky* sky = Sky();
    if (sky == nullptr) return;
    float hours = sky->GetTimeOfDay() + step;
    // Passing either end jumps to the other end and drops the excess: 0.05 less 0.1 gives 24, and
    // 23.95 plus 0.1 gives 0.
    if (hours < 0.0f) hours = 24.0f;
    if (hours > 24.0f) hours = 0.0f;
    sky->SetTimeOfDay(hours);
}

// Every active object of the type in every player list gets its instance enabled or disabled.
void ShowType(int index, int32_t type) {
    // The flag flips first and is then applied to each object, so objects that differed before end
    // up alike. It flips even without an object manager.
    g_shown[index] = g_shown[index] != 0 ? 0 : 1;
    if (g_pHLOManager == nullptr) return;
    for (int player = 0; player < g_pHLOManager->GetPlayerCount(); ++player) {
        for (CHLO* object = g_pHLOManager->GetActiveList(player, type); object != nullptr; object = object->Next) {
            // An object without an instance has nothing to enable or disable, but the walk must go
            // on to the next one.
            if (object->Instance == nullptr) continue;
            if (g_shown[index] != 0) object->Instance->Enable();
            else object->Instance->Disable();
        }
    }
}

void StepExperience(int32_t step) {
    CHLOGrunt* soldier = CurrentSoldier();
    if (soldier == nullptr) return;
    int32_t level = soldier->ExperienceLevel + step;
    // Levels are held to 0 to 9; a step past either end changes nothing.
    if (level < 0) level = 0;
    if (level > 9) level = 9;
    soldier->ExperienceLevel = level;
}

void FlipMonitorWord(int index) {
    // Only the lowest bit flips, so the other bits of the word survive.
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->debugWords[index] ^= 1;
}

void FollowSoldier(int n) {
    CHLOGrunt* leader = CurrentSoldier();
    CHLOGrunt* soldier = SideSoldier(n);
    // The current player's soldier is the leader and comes first. SideSoldier refuses that same
    // soldier, so nobody is made his own leader.
    if (leader != nullptr && soldier != nullptr) CHLOGrunt::SetLeader(leader, soldier);
}

void Leap(float forward, float up) {
    CHLOGrunt* soldier = AsGrunt(g_localPlayers[0].controlledUnit);
    // The ground test keeps a repeated key from starting a second leap in mid-air.
    if (soldier != nullptr && soldier->Probe.IsOnGround()) soldier->Leap(forward, up);
}

// ---- The handlers ----

void Slower() { StepTimeScale(-kTimeScaleStep); }
void Faster() { StepTimeScale(kTimeScaleStep); }
// Cycles 1, 2, 3 and back to 1.
void Platform() { g_platform = g_platform >= 3 ? 1 : g_platform + 1; }
void CompleteLevel() { TellLevel(kCompleteLevelEvent); }
void SoundOff() { SetSound(0); }
void SoundOn() { SetSound(1); }
void SoundSwitch() {
    if (g_pSoundManager == nullptr) return;
    // EnableSound hands back the earlier setting, which is how the state is read. The sound is
    // therefore switched on for a moment and then set to the opposite of what it was: an earlier 0
    // ends as 1.
    const int previous = g_pSoundManager->EnableSound(1);
    g_pSoundManager->EnableSound(previous != 0 ? 0 : 1);
}
void Gui() { g_guiHidden = g_guiHidden != 0 ? 0 : 1; }
void TerminalHistory() {
    if (g_pTerminal != nullptr) g_pTerminal->ToggleHistory();
}
void RouteMarkers() { g_routeMarkers = g_routeMarkers != 0 ? 0 : 1; }
void Pause() {
    if (isGamePaused()) setGamePaused(0, 0);
    else setGamePaused(1, PAUSE_KEEP_REAL_CLOCK);
}
// The pause state decides both settings, so the orbit is set to match the pause rather than
// flipped on its own.
void PauseAndOrbit() {
    CPlayerCamera* camera = Camera0();
    if (isGamePaused()) {
        setGamePaused(0, 0);
        if (camera != nullptr) camera->deathOrbit = 0;
    } else {
        setGamePaused(1, PAUSE_KEEP_REAL_CLOCK | PAUSE_LETTERBOX);
        if (camera != nullptr) camera->deathOrbit = 1;
    }
}
void SingleStep() {
    g_frameStep = g_frameStep != 0 ? 0 : 1;
    // Leaving step mode also lifts a pause, so the game runs on instead of staying frozen.
    if (g_frameStep == 0 && isGamePaused()) setGamePaused(0, 0);
}
void PlayerDamageOn() { g_playerSideVulnerable = 1; }
void RenderFlagTest() {
    // The exclusive or flips this one flag and leaves the other render flags as they are.
    if (g_pEnvironment != nullptr) g_pEnvironment->SetRenderFlags(g_pEnvironment->GetRenderFlags() ^ kRenderFlagTest);
}
void GreenBackground() {
    if (g_pEnvironment == nullptr) return;
    const uint32_t flags = g_pEnvironment->GetRenderFlags() ^ kRenderFlagGreen;
    g_pEnvironment->SetRenderFlags(flags);
    if (g_pRenderDevice == nullptr) return;
    // SetClearColour returns the colour it replaces. That is saved when the green goes on and
    // given back when it goes off, so the two calls must alternate.
    if (flags & kRenderFlagGreen) g_savedClearColour = g_pRenderDevice->SetClearColour(kGreenClearColour);
    else g_pRenderDevice->SetClearColour(g_savedClearColour);
}
void WeatherIntensityDown() { StepWeatherIntensity(-0.01f); }
void WeatherIntensityUp() { StepWeatherIntensity(0.01f); }
void WeatherFull() {
    if (g_pWeather != nullptr) g_pWeather->SetIntensity(1.0f);
}
void WeatherHalf() {
    if (g_pWeather != nullptr) g_pWeather->SetIntensity(0.5f);
}
void WeatherOff() {
    if (g_pWeather != nullptr) g_pWeather->SetIntensity(0.0f);
}
void WeatherLeft() { TurnWeather(-1.0f); }
void WeatherRight() { TurnWeather(1.0f); }
// A step of 0 sends the stored yaw to the weather again without turning it.
void WeatherApply() { TurnWeather(0.0f); }
void Suicide() {
    CHLOGrunt* soldier = CurrentSoldier();
    // One more than the life left, so the damage exceeds it whatever its value: a life of 80 takes
    // 81.
    if (soldier != nullptr) soldier->TakeDamage(soldier->Life + 1.0f, nullptr, 0);
}
void Hurt() {
    // Accepts any unit the player controls, while Suicide needs a soldier.
    if (CHLOUnit* unit = Current().controlledUnit != nullptr && Current().controlledUnit->IsUnit()
                            ? static_cast<CHLOUnit*>(Current().controlledUnit)
                            : nullptr) {
        unit->TakeDamage(4.0f, nullptr, 0);
    }
}
void ExperienceDown() { StepExperience(-1); }
void ExperienceUp() { StepExperience(1); }
// With two players this goes 0, 1, 0; with one or none it stays at 0.
void NextPlayer() { g_currentPlayer = g_currentPlayer + 1 >= g_localPlayerCount ? 0 : g_currentPlayer + 1; }
void Earlier() { StepTimeOfDay(-0.1f); }
void Later() { StepTimeOfDay(0.1f); }
void MouseInvert() { Current().mouseInvert = Current().mouseInvert != 0 ? 0 : 1; }
void Noise() {
    // The noise and the camera orbit are flipped separately, each from its own present state.
    if (g_pScreenEffects != nullptr) g_pScreenEffects->SetNoise(g_pScreenEffects->IsNoiseOn() ? 0 : 1);
    if (CPlayerCamera* camera = Camera0()) camera->deathOrbit = camera->deathOrbit != 0 ? 0 : 1;
}
void Fog() {
    CSky* sky = Sky();
    if (sky == nullptr) return;
    // Alternates between fog from the camera on and fog that starts further out. With a far
    // distance of 1000 the near one goes from 0 to 550, and at the next press back to 0.
    const float nearDistance = sky->GetFogNear() >= 100.0f ? 0.0f : 0.55f * sky->GetFogFar();
    sky->SetFogDistances(nearDistance, sky->GetFogFar());
}
void UnlimitedAmmunition() {
    g_cheatFlagC = g_cheatFlagC != 0 ? 0 : 1;
    CHLOGrunt* soldier = CurrentSoldier();
    // Switching on also fills the held item at once. Switching off leaves its quantity alone.
    if (g_cheatFlagC != 0 && soldier != nullptr && soldier->CurrentItem != nullptr) {
        CHLOInventory::InitQuantity(soldier->CurrentItem);
    }
}
void MonitorSwitch1() { FlipMonitorWord(0); }
void MonitorSwitch2() { FlipMonitorWord(1); }
void MonitorSwitch3() { FlipMonitorWord(2); }
void OtherSideAI() {
    if (g_pDetectionMonitor == nullptr) return;
    g_pDetectionMonitor->otherSideAIOn = g_pDetectionMonitor->otherSideAIOn != 0 ? 0 : 1;
    // Only switching off goes further: the soldiers in every player list, the player's own side
    // included, lose their primary target, so none keeps one chosen earlier.
    if (g_pDetectionMonitor->otherSideAIOn != 0 || g_pHLOManager == nullptr) return;
    for (int player = 0; player < g_pHLOManager->GetPlayerCount(); ++player) {
        for (CHLO* object = g_pHLOManager->GetActiveList(player, HLOT_SOLDIER); object != nullptr; object = object->Next) {
            if (CHLOGrunt* soldier = AsGrunt(object)) soldier->SetPrimaryTarget(nullptr);
        }
    }
}
// Shares its name with the two-argument Leap. The table's &Leap picks this one because a
// KeyHandler takes no arguments.
void Leap() { Leap(217.5f, 350.357177734375f); }
void Jump() { Leap(0.0f, 478.53662109375f); }
// The level is asked first (event 44) and told of the throw (event 4) by the soldier's own drop.
void Throw() {
    CHLOGrunt* soldier = CurrentSoldier();
    // Acts on the item in hand, and does nothing when the hands are empty.
    if (soldier != nullptr && soldier->CurrentItem != nullptr) soldier->DropItem(soldier->CurrentItem, nullptr, 0);
}
void CameraMode() {
    CPlayerCamera* camera = Camera0();
    if (camera == nullptr) return;
    // Only the follow mode leads to the free camera. From any other mode the camera returns to
    // following, provided there is a unit, and the target is set before the mode that uses it.
    if (camera->mode == PLAYER_CAMERA_FOLLOW) {
        camera->SetMode(PLAYER_CAMERA_FREE);
    } else if (Current().controlledUnit != nullptr) {
        camera->SetTarget(Current().controlledUnit);
        camera->SetMode(PLAYER_CAMERA_FOLLOW);
    }
}
void ShowVehicles() { ShowType(0, HLOT_VEHICLE); }
void ShowDogs() { ShowType(1, HLOT_ANIMAL); }
void ShowSoldiers() { ShowType(2, HLOT_SOLDIER); }
// Flips the three types one by one, so a mixed state stays mixed with each part reversed.
void ShowAll() {
    ShowVehicles();
    ShowDogs();
    ShowSoldiers();
}
void Birds() {
    if (g_pHLOManager == nullptr) return;
    for (int player = 0; player < g_pHLOManager->GetPlayerCount(); ++player) {
        for (CHLO* object = g_pHLOManager->GetActiveList(player, HLOT_BIRD); object != nullptr; object = object->Next) {
            if (object->Instance == nullptr) continue;
            // Birds have no shared flag as in ShowType. Each one is flipped by its own
            // INSTF_DISABLED bit, so birds in different states swap them.
            if (object->Instance->flags & INSTF_DISABLED) object->Instance->Enable();
            else object->Instance->Disable();
        }
    }
}
// The number is the place in the side's list, counted from 0 and including the player's own
// soldier.
void Follow0() { FollowSoldier(0); }
void Follow1() { FollowSoldier(1); }
void Follow2() { FollowSoldier(2); }
void Follow3() { FollowSoldier(3); }
void CheatEntry() {
    if (g_pCheat != nullptr) g_pCheat->SetTyping(1);
}

struct NamedAction {
    const char* name;
    KeyHandler handler;
};

// Ties the names a key mapping may use to their handlers. A new action needs a row here to be
// found, and its name must be unique because the search stops at the first match.
const NamedAction kActions[] = {
    {"slower", &Slower},
    {"faster", &Faster},
    {"platform", &Platform},
    {"complete_level", &CompleteLevel},
    {"sound_off", &SoundOff},
    {"sound_on", &SoundOn},
    {"sound_switch", &SoundSwitch},
    {"gui", &Gui},
    {"terminal", &TerminalHistory},
    {"route_markers", &RouteMarkers},
    {"pause", &Pause},
    {"pause_orbit", &PauseAndOrbit},
    {"single_step", &SingleStep},
    {"player_damage_on", &PlayerDamageOn},
    {"render_flag_80", &RenderFlagTest},
    {"green_background", &GreenBackground},
    {"weather_intensity_down", &WeatherIntensityDown},
    {"weather_intensity_up", &WeatherIntensityUp},
    {"weather_full", &WeatherFull},
    {"weather_half", &WeatherHalf},
    {"weather_off", &WeatherOff},
    {"weather_left", &WeatherLeft},
    {"weather_right", &WeatherRight},
    {"weather_apply", &WeatherApply},
    {"suicide", &Suicide},
    {"hurt", &Hurt},
    {"experience_down", &ExperienceDown},
    {"experience_up", &ExperienceUp},
    {"next_player", &NextPlayer},
    {"earlier", &Earlier},
    {"later", &Later},
    {"mouse_invert", &MouseInvert},
    {"noise", &Noise},
    {"fog", &Fog},
    {"unlimited_ammunition", &UnlimitedAmmunition},
    {"monitor_switch_1", &MonitorSwitch1},
    {"monitor_switch_2", &MonitorSwitch2},
    {"monitor_switch_3", &MonitorSwitch3},
    {"other_side_ai", &OtherSideAI},
    {"leap", &Leap},
    {"jump", &Jump},
    {"throw", &Throw},
    {"camera", &CameraMode},
    {"show_vehicles", &ShowVehicles},
    {"show_dogs", &ShowDogs},
    {"show_soldiers", &ShowSoldiers},
    {"show_all", &ShowAll},
    {"birds", &Birds},
    {"follow_0", &Follow0},
    {"follow_1", &Follow1},
    {"follow_2", &Follow2},
    {"follow_3", &Follow3},
    {"cheat_entry", &CheatEntry},
};

}  // namespace keyactions

// The comparison is exact, including case. An unknown or null name gives null, so the caller must
// test the result before calling it.
KeyHandler FindKeyAction(const char* name) {
    if (name == nullptr) return nullptr;
    for (const keyactions::NamedAction& action : keyactions::kActions) {
        if (std::strcmp(action.name, name) == 0) return action.handler;
    }
    return nullptr;
}

// Puts back only the variables kept here. It does not touch the weather or enable hidden
// instances, so it changes no object by itself.
void KeyActionsReset() {
    using namespace keyactions;
    g_routeMarkers = 0;
    g_platform = 1;
    g_currentPlayer = 0;
    g_weatherYaw = 0.0f;
    for (int32_t& shown : g_shown) shown = 1;
}

int32_t KeyMapRouteMarkersOn() { return keyactions::g_routeMarkers; }
// Returns the stored index as it is, without the range check that Current applies.
int32_t KeyMapCurrentPlayer() { return keyactions::g_currentPlayer; }
