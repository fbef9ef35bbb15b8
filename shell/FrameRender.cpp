#include "shell/FrameRender.h"

#include "ai/nav/RoutingData.h"
#include "Core/Clock.h"
#include "Core/InputState.h"
#include "Core/Matrix.h"
#include "Core/MemTrack.h"
#include "Core/ServiceTrace.h"
#include "media/movie/OverlaySpriteList.h"
#include "player/LocalPlayer.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "objects/PlayerObject.h"
#include "player/PlayerCamera.h"
#include "player/PlayerShareTimer.h"
#include "player/LocalPlayer.h"
#include "player/WeaponSight.h"
#include "player/camera/KeyMap.h"
#include "render/Primitives.h"
#include "media/camera/CameraManager.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "render/ShadowVolume.h"
#include "render/SpriteRender.h"
#include "shell/GameLinks.h"
#include "shell/GamePause.h"
#include "render/TextDisplayRenderer.h"
#include "shell/GameSystem.h"
#include "shell/InterfaceMode.h"
#include "shell/Kelm.h"
#include "shell/LineRing.h"
#include "shell/MessageRing.h"
#include "shell/ScreenText.h"
#include "shell/TextItems.h"
#include "shell/Shell.h"
#include "shell/Terminal.h"
#include "shell/WorldText.h"
#include "shell/screens/GuiSetup.h"
#include "world/AATracerManager.h"
#include "world/EmitterManager.h"
#include "world/ParticleManager.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIFont.h"
#include "shell/gui/GUIFontManager.h"
#include "shell/gui/GUITextRenderer.h"
#include "world/EnvInstance.h"
#include "render/Lights.h"
#include "world/Environment.h"
#include "world/WorldRenderPass.h"

int32_t g_renderOn = 1;
int32_t g_currentViewport = 0;
int32_t g_keyholeView = 0;

namespace framerender {

// A line of the soldiers' developer display: in the in-game text font when one is set, else in
// the GUI's first font.
void PrintDebugLine(const char16_t* line, int32_t x, int32_t y)
{
    if (g_pTextDisplayFont != nullptr) {
        g_pTextDisplayFont->PrintW(line, x, y);
        return;
    }
    CGUITextRenderer* text = nullptr;
    for (int slot = 0; g_pGUI != nullptr && text == nullptr && slot < CGUIFontManager::kMaxFonts; ++slot) {
        const CGUIFont* font = g_pGUI->Fonts().Get(slot);
        text = font != nullptr ? font->GetTextRender() : nullptr;
    }
    if (text == nullptr) return;
    GUIRect rect;
    rect.left = x;
    rect.top = y;
    rect.right = x + 1024;
    rect.bottom = y + 64;
    text->SetColour(0xFFFFFFFFu);
    text->PrintFormatted(line, &rect, 0x11, 0, 0, nullptr, 0, nullptr, -1);
}

}  // namespace framerender

namespace {

constexpr int kPointerSprite = 86;
constexpr int kMaxViewportEffects = 4;
constexpr float kScreenFov = 60.0f;
constexpr float kScreenNear = 8.0f;
constexpr float kScreenFar = 6400.0f;
constexpr float kTextSpriteScale = 70.0f;
constexpr float kKeyholeExtraWidth = 20.0f;
constexpr float kKeyholeSwayX = -20.0f;
constexpr float kKeyholeSwayY = 10.0f;
constexpr float kKeyholeOverlap = 32.0f;
constexpr int kKeyholeShaderMode = 1;
// The shader mode the overlays over a viewport's world are drawn in, lighting off.
constexpr int kOverlayShaderMode = 6;
// The environment's flags bit that fills the air around the camera with dust motes.
constexpr uint32_t kEnvironmentDustMotes = 0x8;

// The light set the world is lit with: the environment's, else the device's.
CLights* frameLights() {
    CLights* const lights = g_pEnvironment != nullptr ? g_pEnvironment->GetLights() : nullptr;
    if (lights != nullptr) return lights;
    return g_pRenderDevice != nullptr ? g_pRenderDevice->GetLights() : nullptr;
}

void pointScreenEffects() {
    if (g_pScreenEffects) g_pScreenEffects->SetViewport(&g_pRenderDevice->GetFullScreenViewport());
    const int count = g_pRenderDevice->GetViewportCount();
    for (int i = 0; i < count && i < kMaxViewportEffects; ++i) {
        if (g_pViewportEffects[i]) g_pViewportEffects[i]->SetViewport(&g_pRenderDevice->GetViewport(i));
    }
}

void drawViewport(int32_t viewport) {
    g_pRenderDevice->SetViewport(g_pRenderDevice->GetViewport(viewport));
    if (g_pRenderCamera) g_pRenderCamera->SetViewport(&g_pRenderDevice->GetViewport(viewport));
    if (g_pCameraManager) g_pCameraManager->ApplyViewportCamera(viewport);
    if (g_pRenderCamera) CHLODoor::ChooseDrawnCopies(g_pRenderCamera->position);
    g_pRenderDevice->Clear(1);

    // The player's own body is neither drawn nor in the way of this viewport's queries from the
    // player's eyes; its collision and enabled states are put back as they were (a body that was
    // already disabled stays so).
    const CPlayerCamera* const playerCamera = GetViewportCamera(viewport);
    const int32_t mode = playerCamera != nullptr ? playerCamera->mode : 0;
    const bool hidePlayer = mode == PLAYER_CAMERA_HEAD || mode == PLAYER_CAMERA_KEYHOLE;
    LocalPlayerUnitState player;
    CEnvInstance* const body = hidePlayer && LocalPlayerUnit(viewport, &player) ? player.instance : nullptr;
    int wasCollidable = 1;
    const bool wasDisabled = body != nullptr && (body->flags & INSTF_DISABLED) != 0;
    if (hidePlayer) ServiceTrace("HidePlayerInstance %d", viewport);
    if (body) {
        body->Disable();
        wasCollidable = body->SetCollidable(0, 0);
    }

    // The viewport's night vision turns the lights green for its world pass only.
    CScreenEffects* const effects = viewport < kMaxViewportEffects ? g_pViewportEffects[viewport] : nullptr;
    if (effects) effects->NightVisionOn();
    renderViewportWorld(viewport);
    if (effects) effects->NightVisionOff();

    if (body) {
        if (!wasDisabled) body->Enable();
        body->SetCollidable(wasCollidable, 0);
    }
    if (hidePlayer) ServiceTrace("ShowPlayerInstance %d", viewport);
    g_pRenderDevice->SetZEnable(1);
    g_pRenderDevice->SetAlphaBlend(1);
    if (viewport < kMaxViewportEffects && g_pViewportEffects[viewport]) g_pViewportEffects[viewport]->Draw();
}

}  // namespace

void renderViewportWorld(int32_t viewport) {
    g_currentViewport = viewport;
    // The world's own passes (zones, instances, decals, the late pass) come with the world's
    // drawing; the frame records which viewport it asked for.
    ServiceTrace("RenderViewportWorld %d", viewport);
    CScreenEffects* const effects = viewport < kMaxViewportEffects ? g_pViewportEffects[viewport] : nullptr;
    if (g_pEnvironment != nullptr && g_pRenderCamera != nullptr) {
        // The lights follow the clock (pulses, fades, timed lamps, the night-vision lamp at the
        // eye) before anything of this view is lit with them.
        if (CLights* const lights = frameLights()) lights->Update(g_pRenderCamera->position, g_pRenderCamera->angles);
        RenderWorldViewport(*g_pEnvironment, viewport, *g_pRenderCamera);
        if (effects) effects->DrawSunFlare();
        g_pRenderDevice->SetShaderMode(kOverlayShaderMode);
        g_pRenderDevice->SetLighting(0);
        if (g_interfaceMode == IM_PLAY && effects) effects->DrawNightVision();
        // Local player 0's weapon sight, in the first viewport only and only while playing, over the scene.
        if (viewport == 0 && g_interfaceMode == IM_PLAY && g_localPlayers[0].camera != nullptr) {
            const PlayerShareTimer playerShare;
            drawWeaponSight(g_localPlayers[0], *g_pRenderCamera);
        }
        RenderShadowStencilPass();
        if ((g_pEnvironment->GetFlags() & kEnvironmentDustMotes) != 0 && effects) effects->DrawMotes();
        _MATRIX identity;
        identity.Identity();
        g_pRenderDevice->SetWorldMatrix(identity);
    }
    if (KeyMapRouteMarkersOn()) DrawRouteMarkers(viewport);
    if (viewport == 0 && g_keyholeView && !IsHudSuppressed() && g_pRenderDevice) {
        const CPlayerCamera* const playerCamera = GetViewportCamera(0);
        drawKeyholeOverlay(g_pRenderDevice->GetViewport(0), playerCamera != nullptr ? playerCamera->keyholeLook[0] : 0.0f);
    }
}

void renderFrame(int32_t renderOn) {
    if (!g_pRenderDevice) return;
    pointScreenEffects();
    // The water layers scroll and wobble with the game clock.
    g_pRenderDevice->UpdateWaterMatrices();
    g_pRenderDevice->BeginScene();

    if (!renderOn) {
        g_pRenderDevice->Clear(1);
        // A line that blinks once a second of game time.
        const uint32_t milliseconds = g_pGameClock ? g_pGameClock->GetMilliseconds() : 0;
        AppendDebugText("%s", milliseconds % 1000 < 500 ? "Rendering OFF...\n" : "\n");
    } else {
        const int count = g_pRenderDevice->GetViewportCount();
        for (int32_t i = 0; i < count; ++i) drawViewport(i);
        if (g_pScreenEffects) g_pScreenEffects->Draw();

        // The moving effects stand still and vanish while the game is paused. (Particles are
        // drawn by each viewport's world pass; here the ring moves on.)
        if (g_pGameClock && g_pGameClock->IsRunning()) {
            ServiceTrace("FrameEffects");
            if (g_pAATracerManager) g_pAATracerManager->Update();
            UpdateLevelEmitters();
            for (CLineRing* ring : g_pLineRings) {
                if (ring) ring->Update();
            }
            if (g_pParticleManager) g_pParticleManager->Update();
        }

        g_pRenderDevice->SetFullScreenViewport();
        if (g_pRenderCamera) {
            ServiceTrace("ScreenProjection 60 8 6400");
            g_pRenderCamera->SetViewport(&g_pRenderDevice->GetFullScreenViewport());
            g_pRenderCamera->SetProjection(kScreenFov, kScreenNear, kScreenFar);
            g_pRenderCamera->ApplyProjectionMatrix();
        }

        g_pRenderDevice->SetAlphaBlend(1);
        // Cut-scene overlays lie over the world and under the texts and the GUI; they count down
        // in game time, so a paused game holds them.
        const bool running = g_pGameClock && g_pGameClock->IsRunning();
        g_overlaySpriteList.Update(running ? g_pGameClock->GetFrameTime() : 0.0f);
        ServiceTrace("DrawTexts");
        if (g_pWorldText) g_pWorldText->Draw();
        if (g_pScreenText) {
            if (g_gameState == GS_INGAME) AddTextItemsTo(*g_pScreenText);
            g_pScreenText->Draw();
        }
        if (g_gameState == GS_INGAME) RenderGUIFrame();
        // The developer display lies over the GUI, in its fonts' screen space; the GUI may leave
        // blending off, and the glyphs need it.
        if (g_gameState == GS_INGAME) {
            g_pRenderDevice->SetAlphaBlend(1);
            DrawSoldierDebugText(&framerender::PrintDebugLine);
        }
        g_pRenderDevice->SetAlphaBlend(1);
        // The terminal and the message ring print in the in-game font at 70 percent; its scale is
        // set back after them, so the texts drawn before them next frame keep their own.
        const float fontScale = g_pTextDisplayFont ? g_pTextDisplayFont->GetSpriteScale() : 100.0f;
        if (g_pTextDisplayFont) g_pTextDisplayFont->SetSpriteScale(kTextSpriteScale);
        if (g_guiHidden != 1 && g_pTerminal) g_pTerminal->Draw();
        if (g_pMessageRing) {
            g_pMessageRing->Update();
            g_pMessageRing->Draw();
        }
        if (g_pTextDisplayFont) g_pTextDisplayFont->SetSpriteScale(fontScale);
    }

    drawSoftwarePointer();
    g_pRenderDevice->EndScene();
    g_pRenderDevice->Present();
    // The frame's dynamic lights (a lamp, a brake light, a blast's flash) have been drawn; their
    // owners add them again next frame, so the slots are given back now.
    CLights* const lights = g_pEnvironment != nullptr ? g_pEnvironment->GetLights() : nullptr;
    if (lights != nullptr) lights->CleanDynamicLists();
    if (g_pRenderDevice->GetLights() != nullptr && g_pRenderDevice->GetLights() != lights) {
        g_pRenderDevice->GetLights()->CleanDynamicLists();
    }
}

void drawKeyholeOverlay(const plat::Viewport& viewport, float sway) {
    CSpriteRender* sheet = g_pKeyHoleSprites;
    if (!sheet || !g_pRenderDevice || sheet->GetSpriteCount() < 2) return;
    const float spriteHeight = static_cast<float>(sheet->GetHeight(0));
    // A sheet whose sprite has no height has nothing to stretch.
    if (spriteHeight <= 0.0f) return;
    ServiceTrace("DrawKeyhole %.1f", sway);
    const float left = static_cast<float>(viewport.x);
    const float top = static_cast<float>(viewport.y);
    const float width = static_cast<float>(viewport.width);
    const float height = static_cast<float>(viewport.height);
    const float half = static_cast<float>(sheet->GetWidth(0)) / spriteHeight * height + kKeyholeExtraWidth;
    const float centreX = left + width * 0.5f + sway * kKeyholeSwayX;
    const float shiftY = sway * kKeyholeSwayY;
    const int holeLeft = static_cast<int>(centreX - half);
    const int holeRight = static_cast<int>(centreX + half);
    const int holeTop = static_cast<int>(top + shiftY);
    const int holeBottom = static_cast<int>(top + height + shiftY);

    g_pRenderDevice->SetAlphaBlend(1);
    sheet->SetShaderMode(kKeyholeShaderMode);
    sheet->SetColour(0xFFFFFFFF);
    for (int pass = 0; pass < 2; ++pass) {
        sheet->DrawStretched(0, holeLeft, holeTop, static_cast<int>(centreX), holeBottom);
        sheet->DrawStretched(1, static_cast<int>(centreX), holeTop, holeRight, holeBottom);
    }
    // Black over the rest of the viewport, overlapping the halves' edges.
    const float right = left + width;
    const float bottom = top + height;
    CScreenEffects::DrawQuad(left, top, centreX - half + kKeyholeOverlap - left, height, 0, 0, 0, 255, 1, 0);
    CScreenEffects::DrawQuad(centreX + half - kKeyholeOverlap, top, right - (centreX + half - kKeyholeOverlap), height, 0,
                             0, 0, 255, 1, 0);
    if (shiftY > 0.0f) CScreenEffects::DrawQuad(left, top, width, shiftY + kKeyholeOverlap, 0, 0, 0, 255, 1, 0);
    if (shiftY < 0.0f) {
        CScreenEffects::DrawQuad(left, bottom + shiftY - kKeyholeOverlap, width, kKeyholeOverlap - shiftY, 0, 0, 0, 255,
                                 1, 0);
    }
}

void drawSoftwarePointer() {
    if (!g_pointerShown || !g_pRenderDevice || !g_pEffectSprites) return;
    const int blend = g_pRenderDevice->SetAlphaBlend(1);
    const int filtering = g_pRenderDevice->SetBilinearFiltering(1);
    const uint32_t z = g_pRenderDevice->SetZEnable(0);
    g_pEffectSprites->SetColour(0xFFFFFFFF);
    ServiceTrace("DrawPointer %d %d", g_Input.mouseX, g_Input.mouseY);
    g_pEffectSprites->Draw(kPointerSprite, g_Input.mouseX, g_Input.mouseY);
    g_pRenderDevice->SetZEnable(static_cast<int>(z));
    g_pRenderDevice->SetBilinearFiltering(filtering);
    g_pRenderDevice->SetAlphaBlend(blend);
}

void InitialiseViewportCameras() {
    const int count = g_pRenderDevice ? g_pRenderDevice->GetViewportCount() : 0;
    for (int32_t i = 0; i < count && i < kViewportCameraCount; ++i) {
        CPlayerCamera*& entry = g_pViewportCameras[i];
        // A table the last level did not empty is not leaked.
        MEM_OWNER("FrameRender", "InitialiseViewportCameras");
        delete entry;
        MEM_OWNER("FrameRender", "InitialiseViewportCameras");
        entry = new CPlayerCamera(i);
        entry->camera = GetViewportCameraId(i);
        ServiceTrace("CPlayerCamera::Create %d camera %d", i, entry->camera);
    }

    // Player 0 looks through viewport 0 and plays the first soldier of its side still active.
    // From here on that side is the player's: the level's objects were built while no side was
    // (they set themselves up as the other side), and every rule that asks who the player's
    // side is finds it from now on, also after a load, which starts the level the same way.
    g_localSide = static_cast<uint8_t>(kLocalPlayerList);
    g_localPlayers[0].camera = g_pViewportCameras[0];
    AssignLocalPlayerUnit(&g_localPlayers[0], GameLinks().FirstActiveSoldier(kLocalPlayerList));

    // Player 0 always plays; the others only while counted.
    for (int32_t i = 0; i < count && i < kViewportCameraCount && i < kMaxLocalPlayers; ++i) {
        if (i > 0 && i >= g_localPlayerCount) break;
        CPlayerCamera* const camera = g_pViewportCameras[i];
        CHLO* const unit = g_localPlayers[i].controlledUnit;
        if (!camera || !unit) continue;
        camera->anchorJoint = kPlayerCameraAnchorJoint;
        camera->headFrame = 1;
        camera->SetTarget(unit);
        camera->SetMode(PLAYER_CAMERA_FOLLOW);
    }
}
