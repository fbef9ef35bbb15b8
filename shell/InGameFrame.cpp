/*
 * Runs a level's frame in one fixed order: the clocks tick, input reaches the players, the world
 * steps, and then sound, script, mission, GUI and cameras work on the result before it is drawn.
 * What must stand still in a pause sits in stepWorld or behind its own check of the game clock,
 * while the rest of inGameFrame goes on. The viewport layout is shared state: resetViewportLayout
 * only marks it, and stepWorld or inGameFrame hands it to the render device and clears the mark.
 * The ambient cursor likewise carries an unfinished walk over the instances from one call to the
 * next.
 */
#include "shell/InGameFrame.h"

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/CrtRandom.h"
#include "Core/EventLog.h"
#include "Core/FrameRateTimer.h"
#include "Core/Input.h"
#include "Core/ServiceTrace.h"
#include "ai/CollectiveManager.h"
#include "ai/DetectionMonitor.h"
#include "ai/NearestSoldierView.h"
#include "ai/SeatTable.h"
#include "ai/nav/RoutingData.h"
#include "dynamics/DynamicsManager.h"
#include "media/cutscene/EMovieManager.h"
#include "media/movie/ConversationManager.h"
#include "media/movie/SpeechQueue.h"
#include "media/camera/CameraManager.h"
#include "media/sound/Sound.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "objects/ImpactRuns.h"
#include "objects/HLO.h"
#include "render/ShadowVolume.h"
#include "objects/HLOManager.h"
#include "objects/HLOSeams.h"
#include "objects/HLOCritter.h"
#include "objects/PlayerObject.h"
#include "objects/TraceMarks.h"
#include "platform/window/Window.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/PlayerManager.h"
#include "player/PlayerShareTimer.h"
#include "player/camera/KeyMap.h"
#include "player/SaveLoadPrompt.h"
#include "player/SpawnSystem.h"
#include "player/SpawnZones.h"
#include "render/Primitives.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "shell/Cheat.h"
#include "shell/EffectTable.h"
#include "shell/FrameRender.h"
#include "shell/GamePause.h"
#include "shell/InterfaceMode.h"
#include "shell/Mission.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"
#include "shell/Terminal.h"
#include "shell/TimerPool.h"
#include "shell/ViewportUpdate.h"
#include "shell/WorldText.h"
#include "shell/screens/GuiSetup.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/NoiseEventManager.h"
#include "world/ParticleManager.h"
#include "world/ProjectileManager.h"
#include "world/TrailManager.h"
#include "world/BlastManager.h"
#include "world/Glass.h"
#include "world/Shrubbery.h"
#include "world/Sky.h"
#include "world/SwarmManager.h"
#include "world/SwitchManager.h"
#include "world/Weather.h"

#include <algorithm>
#include <cmath>

ViewportLayout g_viewportLayout;
CEnvInstance* g_pAmbientCursor = nullptr;

namespace ingameframe {

// An instance that takes no part in the pass (its light is what its draw measures).
constexpr uint32_t kNoSkyVisibility = 0x20000;

// The light a soldier of the player's side stands in, measured every frame whether or not it is
// drawn: the guards' sight of him follows it (the soldier's visibility). A unit whose lighting
// word is set leaves the searchlights and vehicle lights out.
void MeasureLightOf(CHLO* object) {
    // A null object is accepted because a local player may control no unit.
    if (object == nullptr || object->Instance == nullptr) return;
    const CHLOUnit* unit = object->IsUnit() ? static_cast<const CHLOUnit*>(object) : nullptr;
    // The argument is true for an object that is not a unit and for a unit whose LightingWord is
    // 0.
    object->Instance->MeasureLight(unit == nullptr || unit->LightingWord == 0);
}

}  // namespace ingameframe

void updateSkyVisibility() {
    using namespace ingameframe;
    CHLO* player = g_localPlayers[0].controlledUnit;
    // The player's unit is measured outside the loop, so neither a missing object manager nor the
    // kNoSkyVisibility flag leaves it out. The loop then skips it to avoid measuring it twice.
    MeasureLightOf(player);
    if (g_pHLOManager == nullptr) return;
    for (CHLO* soldier = g_pHLOManager->GetActiveList(0, HLOT_SOLDIER); soldier != nullptr; soldier = soldier->Next) {
        if (soldier == player || soldier->Instance == nullptr || (soldier->Instance->flags & kNoSkyVisibility) != 0) continue;
        MeasureLightOf(soldier);
    }
}

namespace {

constexpr int kSpaceKey = 0x39;
constexpr int32_t kTimedRunEvent = EvUnitSurrendered::code;
constexpr uint32_t kGameClockMinimumFrameMs = 60;
constexpr float kKeyholeListenerStep = 30.000002f;
constexpr int kMaxListeners = 4;
constexpr int kAmbientVisits = 16;
constexpr uint32_t kAmbientObjectFlag = 0x200;
constexpr float kAmbientMinimumSize = 300.0f;
constexpr float kAmbientPlayerRange = 2000.0f;
constexpr int kAmbientParticleKind = 19;
// The green byte is zero here, because visitAmbientInstance fills it in for each particle.
constexpr uint32_t kAmbientColour = 0xFF0C0004u;
constexpr float kAmbientTwoPi = 6.2831855f;

float randomFraction() { return static_cast<float>(CrtRand()) / static_cast<float>(CRT_RAND_MAX); }

// The fixed tests on flag and size come before the random draw, so an instance that can never
// spawn uses up no random number.
void visitAmbientInstance(CEnvInstance* instance, const FVEC3& player) {
    const CEnvObject* object = instance->object;
    if (!object || !(object->objectFlags & kAmbientObjectFlag)) return;
    if (object->objectBounds.sphere.radius <= kAmbientMinimumSize) return;
    // Only a draw whose two low bits are both zero passes, which is one in four.
    if ((CrtRand() & 3) != 0) return;
    const FVEC4& sphere = instance->GetWorldSphere();
    const float dx = player.x - sphere.x;
    const float dz = player.z - sphere.z;
    // Squares are compared to save a root, and height is left out. With dx 1200 and dz 1600 the
    // sum is 4,000,000, exactly the limit, and the instance still counts as near.
    if (dx * dx + dz * dz > kAmbientPlayerRange * kAmbientPlayerRange) return;
    const float angle = randomFraction() * kAmbientTwoPi;
    // The point lies at most a quarter of the radius from the centre sideways and exactly a
    // quarter above it. A sphere of radius 400 gives up to 100 sideways and 100 up.
    const float distance = randomFraction() * sphere.w * 0.25f;
    const FVEC3 point{sphere.x + std::cos(angle) * distance, sphere.y + sphere.w * 0.25f,
                      sphere.z + std::sin(angle) * distance};
    const int count = 1 + (CrtRand() & 1);
    for (int i = 0; i < count; ++i) {
        CParticle* particle = g_pParticleManager->AddParticle(point, kAmbientParticleKind);
        // A null particle ends the visit, so a second one is not asked for.
        if (!particle) return;
        const uint32_t green = static_cast<uint32_t>(202 - CrtRand() % 15);
        // Green runs from 188 to 202 and replaces only its own byte: 202 is 0xCA, which gives
        // 0xFF0CCA04.
        particle->SetPackedColour((kAmbientColour & 0xFFFF00FFu) | (green << 8));
    }
}

// The world's step: everything that moves only while the game clock runs.
void stepWorld() {
    if (!g_stageSequencer.HasFlag(SF_NOAMBIENT)) spawnAmbientParticles();
    UpdateWeather();
    if (g_pSwitchManager) g_pSwitchManager->Update();
    if (g_pEnvironment && g_pEnvironment->GetGlassManager())
        g_pEnvironment->GetGlassManager()->Update(g_pGameClock->GetFrameTime());
    if (g_pProjectileManager) g_pProjectileManager->Update();
    // This follows the projectile update, so the heads are tested against where the projectiles
    // are in this frame.
    playNearMissSound();
    if (g_pDynamicsManager) g_pDynamicsManager->Step();
    StandUpSeatedOccupants();
    if (g_pHLOManager) g_pHLOManager->Update();
    ImpactRunUpdate(g_pEffectTable);
    UpdateDetectionMonitor();
    if (g_pWorldText) g_pWorldText->Update();
    // After the noise update, which arrives with the ground and movement work.
    if (g_pBlastManager) g_pBlastManager->Update();
    if (g_pTrailManager) g_pTrailManager->Update();
    if (g_pProjectileManager) g_pProjectileManager->CallUpdateHooks();
    ExpireTraceMarks(g_pTraceMarks, g_pGameClock->GetMilliseconds());
    if (g_pNoiseEventManager) g_pNoiseEventManager->Update();
    UpdateCollectives();
    SpawnSystemUpdate(g_pSpawnTable);
    UpdateSwarms();
    UpdateCritterGroups();
    if (g_pConversationManager) g_pConversationManager->Update();
    UpdateShrubbery();

    ViewportLayout& layout = g_viewportLayout;
    // The split state tested here is still the one from before the request below is taken over.
    if (layout.twoPlayerActive) updateNearestSoldierView(layout);
    bool changed = false;
    // A request takes effect here, once per change. Switching on sends the records as they stand.
    // Switching off with changePending set first resets them to one full-screen viewport, and the
    // block below sends that in the same frame.
    if (layout.twoPlayerRequested != layout.twoPlayerActive) {
        layout.twoPlayerActive = layout.twoPlayerRequested;
        changed = true;
        if (!layout.twoPlayerActive && layout.changePending) {
            EventLogLine("camera", "split off");
            resetViewportLayout();
            layout.changePending = 0;
        }
    }
    // Without a render device applyPending stays set, so the layout is still waiting when a device
    // is there.
    if ((changed || layout.applyPending) && g_pRenderDevice) {
        g_pRenderDevice->SplitViewports(layout.records);
        layout.applyPending = 0;
    }
    UpdateRouteMarkers();
}

}  // namespace

namespace ingameframe {

constexpr float kNearMissRadius = 100.0f;
constexpr int kNearMissEvent = 3418;
constexpr float kNearMissRange = 1000.0f;
constexpr int kNearMissPriority = 7;

}  // namespace ingameframe

const FVEC3* playNearMissSound() {
    // Testing the low bit of the frame counter halves the cost of the search: frames 1, 3 and 5
    // look, frames 2 and 4 answer null.
    if (!g_pGameClock || (g_pGameClock->GetFrameCounter() & 1u) == 0) return nullptr;
    for (int32_t player = 0; player < kMaxLocalPlayers; ++player) {
        LocalPlayerUnitState unit;
        if (!LocalPlayerUnit(player, &unit) || unit.active != 1) continue;
        CProjectile* projectile = nullptr;
        if (!g_pProjectileManager ||
            !g_pProjectileManager->FindProjectileInSphere(BSPHERE{unit.head, ingameframe::kNearMissRadius}, unit.unit,
                                                          &projectile)) {
            continue;
        }
        // A projectile from the player's own side makes no sound, and the search goes on with the
        // next local player.
        if (HLOSide(projectile->shooter) == unit.side) continue;
        if (g_pSoundManager) {
            g_pSoundManager->PlaySound3D(g_pSoundManager->interfaceBank, ingameframe::kNearMissEvent,
                                         &projectile->position, ingameframe::kNearMissRange, 0,
                                         ingameframe::kNearMissPriority);
        }
        // The first hit ends the search, so at most one sound starts per call. The pointer leads
        // into the projectile itself and must not be kept beyond its life. It is returned even
        // when there is no sound manager.
        return &projectile->position;
    }
    return nullptr;
}


// Spreads the walk over many frames. With 40 instances the calls start at the 1st, 17th and 33rd;
// the third wraps after the 40th and leaves the cursor on the 9th. With fewer than 16 instances
// some are visited more than once in a call.
void spawnAmbientParticles() {
    if (!g_pEnvironment || !g_pParticleManager) return;
    CEnvInstance* first = g_pEnvironment->GetFirstInstance();
    if (!first) return;
    FVEC3 player;
    const bool hasPlayer = PlayerPosition(&player);
    CEnvInstance* instance = g_pAmbientCursor ? g_pAmbientCursor : first;
    for (int visit = 0; visit < kAmbientVisits; ++visit) {
        // Without a player position nothing spawns, but the cursor still moves on.
        if (hasPlayer) visitAmbientInstance(instance, player);
        instance = instance->nextInstance ? instance->nextInstance : first;
    }
    g_pAmbientCursor = instance;
}

void updateSoundListeners(bool inGame) {
    // The count is capped at the size of the two arrays below, and is 0 without a render device.
    const int count = g_pRenderDevice ? std::min(g_pRenderDevice->GetViewportCount(), kMaxListeners) : 0;
    FVEC3 positions[kMaxListeners];
    FVEC3 angles[kMaxListeners];
    for (int i = 0; i < count; ++i) {
        // A camera of -1 stands for no manager or no active camera. The listener then sits at the
        // origin with zero angles, and the manager is not touched.
        const int32_t camera = g_pCameraManager ? g_pCameraManager->GetActiveCamera(i) : -1;
        positions[i] = camera >= 0 ? g_pCameraManager->GetCameraPosition(camera) : FVEC3{};
        angles[i] = camera >= 0 ? g_pCameraManager->GetCameraAngles(camera) : FVEC3{};
    }
    if (inGame && g_keyholeView && count > 0) {
        FVEC3 direction;
        AnglesToDirection(angles[0], direction);
        positions[0].x += direction.x * kKeyholeListenerStep;
        positions[0].y += direction.y * kKeyholeListenerStep;
        positions[0].z += direction.z * kKeyholeListenerStep;
    }
    if (!g_pSoundManager) return;
    // The music voice is serviced on its own: without it the music would replay its two-second
    // ring, in the front end as in a level.
    g_pSoundManager->UpdateMusic();
    // With listener updates off, the music intensity is left alone as well.
    if (!g_pSoundManager->GetListenerUpdate()) return;
    g_pSoundManager->Update(count, positions, angles);
    if (inGame) updateMusicIntensity();
}

// Leaves the two-player fields and changePending as they are, so a caller ending a split clears
// those itself.
void resetViewportLayout() {
    for (ViewportSplit& record : g_viewportLayout.records) record = ViewportSplit{};
    g_viewportLayout.records[0] = ViewportSplit{1, 0.0f, 0.0f, 1.0f, 1.0f};
    g_viewportLayout.applyPending = 1;
}

void inGameFrame() {
    // Both clocks are required; without them the whole frame is skipped, drawing included.
    if (!g_pGameClock || !g_pRealClock) return;
    g_pGameClock->Tick(kGameClockMinimumFrameMs);
    g_pRealClock->Tick(0);
    ClearDoorPushPointValid();
    if (g_stageSequencer.IsTimedRun()) g_stageSequencer.UpdateStageTimer();
    ClearDebugText();
    // The renderer's count of the frame's shadow-volume quads starts again.
    CShadowVolume::ResetFrameQuadCount();
    InputUpdate();

    // While a cheat is being typed, the keys belong to it: the player update and the key mappings
    // are skipped, so the letters do not also act as controls.
    if (g_pCheat && g_pCheat->IsTyping()) {
        g_pCheat->Update();
    } else {
        const PlayerShareTimer playerShare;
        // The player update waits until the frame counter reaches 2, but the key mappings run from
        // the start.
        if (g_pGameClock->GetFrameCounter() >= 2) CPlayerManager::Update();
        keyProcessMappings(0);
    }
    // Timers are updated in a pause too, since their manager was given the real clock beside the
    // game clock.
    if (g_pTimerManager) g_pTimerManager->Update();
    updateSkyVisibility();
    // The movies' trigger context, then the movies: the unit local player 0 plays, and every
    // soldier of the player's side that is shown.
    EMovieSetCurrentPlayerHlo(g_localPlayers[0].controlledUnit);
    // The list is rebuilt each frame, so a soldier who has been disabled or has left the active
    // list drops out of it.
    EMovieClearPlayerHlos();
    if (g_pHLOManager) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(kLocalPlayerList, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next) {
            if (hlo->Instance != nullptr && (hlo->Instance->flags & INSTF_DISABLED) == 0) EMovieAddPlayerHlo(hlo);
        }
    }
    if (g_pEMovieManager) g_pEMovieManager->Update();

    // The timer holds a game-clock time. Once that has passed, the game pauses and the timer is
    // cleared, so this happens once per setting. It stands before the world step so that the pause
    // is already in force there.
    if (g_outcomeTimer != kOutcomeTimerNone && g_pGameClock->GetMilliseconds() > g_outcomeTimer) {
        setGamePaused(1, PAUSE_KEEP_REAL_CLOCK);
        g_outcomeTimer = kOutcomeTimerNone;
        if (g_pSoundManager) g_pSoundManager->SetMasterFade(1.0f, 0.0f, 5);
    }

    if (g_pGameClock->IsRunning()) stepWorld();
    // A level whose first frames are held (its intro in movie mode) is drawn in its own viewports
    // all the same: the world step that hands them to the device does not run while the clock
    // stands still, and the loading screen's picture would stay in the rest of the window.
    if (g_viewportLayout.applyPending && g_pRenderDevice) {
        g_pRenderDevice->SplitViewports(g_viewportLayout.records);
        g_viewportLayout.applyPending = 0;
    }

    // Listeners take the camera positions before the viewport and camera updates further down have
    // run for this frame.
    updateSoundListeners(true);
    if (g_pGameClock->IsRunning()) SpeechQueueUpdate();
    if (g_pTerminal) g_pTerminal->Update();
    if (g_pScreenEffects) g_pScreenEffects->Update();

    if (g_pLevelTable) {
        spawnzones::SpawnUpdateZones();
        // A player taken out of play: the camera follows the end and the mission says so once.
        if (PlayerUnitId() >= 0 && PlayerOutOfPlay() == 1) {
            // The camera follows the end twice; its vehicle swing starts again from straight.
            if (CPlayerCamera* const camera = g_localPlayers[0].camera) {
                const PlayerShareTimer playerShare;
                camera->Process();
                camera->Process();
                camera->slew = 0.0f;
            }
            if (g_pMission && g_pMission->state != 1) {
                g_pMission->state = 1;
                ShowMissionStateScreen();
            }
        }
        // The level hears of the timer before its own update runs, so that update can already take
        // it into account.
        if (g_stageSequencer.IsTimedRun() && g_stageSequencer.GetTimerState() == 0) {
            TellLevel(kTimedRunEvent, {PlayerUnitId()});
        }
        CallLevelUpdate();
    }
    // The mission follows the level script and so sees what the script changed in this frame.
    if (g_pMission) g_pMission->UpdateMission();
    if (g_guiHidden != 1) {
        updateSaveLoadPrompts();
        UpdateGUIFrame();
    }
    ExpireScreenMessages();

    // Neither request cuts the frame short. Quitting posts a message to the window and a restart
    // only sets the game state, so the cameras and the drawing below still run.
    if (g_stageSequencer.GetRequest() == SR_QUIT) {
        plat::PostMessage(g_hMainWindow, plat::WM_CLOSE, 0, 0);
    } else if (g_stageSequencer.GetRequest() == SR_RESTART) {
        g_gameState = GS_STAGESTART;
    }

    UpdateSoldierDebugKey();
    // The free look turns by the movement of the frame's mouse read.
    const MouseMovement mouse{static_cast<float>(g_Input.rawMouse.x), static_cast<float>(g_Input.rawMouse.y)};
    const int viewports = g_pRenderDevice ? g_pRenderDevice->GetViewportCount() : 0;
    {
        // The viewports are updated before the camera manager, and both before renderFrame, so the
        // picture shows this frame's view.
        const PlayerShareTimer playerShare;
        for (int viewport = 0; viewport < viewports; ++viewport) updateViewport(viewport, mouse);
    }
    if (g_pCameraManager) g_pCameraManager->Update();
    if (g_pEnvironment) g_pEnvironment->UpdateAnimatedInstances();
    UpdateSkyTimeOfDay();
    renderFrame(g_renderOn);
    if (g_pFrameRateTimer) g_pFrameRateTimer->Update();

    // Frame stepping pauses again at the end of each frame, and space lifts that pause. A press
    // seen in frame 10 lets the world step in frame 11, whose end stops it again.
    if (g_frameStep) {
        setGamePaused(1, PAUSE_KEEP_REAL_CLOCK);
        if (InputIsKeyPressed(kSpaceKey)) setGamePaused(0, 0);
    }
}
