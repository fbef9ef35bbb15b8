// What lies over a viewport once its world is drawn: fades, flashes, letterbox bars, the
// night-vision view, a grey overlay, a tint, a caption bar, dust motes around the camera, lens
// flares and debug meters; and the 2-D primitives (filled and outlined quads, lines) that the
// HUD, the GUI and the text renderer use.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "platform/gfx/GfxTypes.h"

class CTextRender;
class CTexturePage;

struct FlareElement {
    int sprite = 0;
    float position = 0.0f;
    float scale = 1.0f;
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
};

class CScreenEffects {
public:
    enum LetterboxState : int { LETTERBOX_CLOSED = 0, LETTERBOX_OPENING = 1, LETTERBOX_OPEN = 2, LETTERBOX_CLOSING = 3 };
    static constexpr int kMotes = 15;
    static constexpr uint32_t kLetterboxRampMs = 500;
    static constexpr int kCaptionLength = 256;
    static constexpr uint32_t kNoiseRampMs = 500;

    CScreenEffects();
    void Reset();
    void LoadNoise();
    void SetFont(CTextRender* font) { m_font = font; }
    void SetViewport(const plat::Viewport* viewport) { m_viewport = viewport; }

    void Flash(uint32_t durationMs, int red, int green, int blue);
    void FadeIn(uint32_t durationMs, int red, int green, int blue);
    void FadeOut(uint32_t durationMs, int red, int green, int blue);
    // A fade-out holds its colour until a fade-in replaces it; a new stage ends it so that it is
    // not drawn under the last stage's fade (a fade-in runs on to its end).
    void EndFadeOut();
    void ToggleLetterbox();
    void SetLetterbox(int on);
    void SetTint(int on) { m_tint = on; }
    void SetGreyOverlay(int on) { m_greyOverlay = on; }
    void SetNightVision(int on) { m_nightVision = on; }
    int IsNightVision() const { return m_nightVision; }
    // Starts the screen-noise overlay rising (1) or falling (0) over kNoiseRampMs; a ramp already
    // under way turns back from where it stands.
    void SetNoise(int on);
    // The overlay's strength now, 0 (none) to 1 (full).
    float GetNoiseLevel() const;
    int IsNoiseOn() const { return m_noiseOn; }
    // The overlay off at once, no ramp: the level's view it lay over is gone (a result screen, the
    // level's end), and it must not stay over the screens that follow.
    void ClearNoise() { m_noiseOn = m_noiseRamping = 0; }
    void Update();

    void NightVisionOn();
    void NightVisionOff();
    void DrawNightVision();
    void DrawMotes();
    void DrawSunFlare();
    void Draw();

    // Screen-space primitives; colours are 0-255 per channel.
    static int DrawQuad(float x, float y, float width, float height, int red, int green, int blue, int alpha,
                        int filled, int additive);
    static void DrawFramedQuad(float x, float y, float width, float height, const int fill[4], const int outline[4],
                               int additive);
    static void DrawRect(float left, float top, float right, float bottom, uint32_t colour, int filled,
                         int additive);
    static void DrawLine(float x0, float y0, float x1, float y1, int red, int green, int blue, int alpha);

    // 1 only for a point in front of the camera that lands inside the device's viewport.
    static int ProjectToScreen(const FVEC3& point, float* x, float* y);
    static int ProjectToScreenPoint(const FVEC3& point, FVEC3& screen, float* rhw);

    float DrawFlareFor(const FVEC3& lightPosition, float level, float scale, int kind);
    void SetFlareMaximum(float level) { m_flareMaximum = level; }
    void SetFlareColour(float red, float green, float blue, float alpha);
    void SetFlareElements(const FlareElement* elements, int count, float fadeSpeed);
    void SetSunFlare(int on) { m_sunFlare = on; }
    // The table the level start gives every instance.
    static const FlareElement* StandardFlareElements(int* count);
    void InitMotes(int sprite);

    // Read by tests and the HUD.
    float GetLetterboxAmount() const { return m_letterboxAmount; }
    int GetLetterboxState() const { return m_letterboxState; }
    int IsFlashActive() const { return m_flashActive; }
    int IsFadeActive() const { return m_fadeActive; }
    uint32_t GetFadeStart() const { return m_fadeStart; }
    int IsCaptionActive() const { return m_captionActive; }
    float GetSunFlareLevel() const { return m_sunFlareLevel; }
    float GetMoteFade() const { return m_moteFade; }

private:
    struct Mote {
        float x, y, z, angle;
    };
    struct Area {
        float x, y, width, height;
    };
    Area ViewportArea() const;
    // The whole screen (the chosen mode), whatever viewport is current.
    Area ScreenArea() const;
    void StartFade(int direction, uint32_t durationMs, int red, int green, int blue);
    // Where the noise tiles take their texture offsets: the night-vision and grey noise from the
    // game's random table, the screen-noise overlay from the effects' own sequence, so that drawing
    // the overlay (over however many tiles the screen holds) leaves the game's draws alone.
    enum class NoiseOffsets { GameTable, Own };
    void DrawNoise(uint32_t colour, int shaderMode, NoiseOffsets offsets);
    float NextOwnNoiseOffset();
    void DrawFlare(const FVEC3& screen, float level, float scale);
    static void RespawnMote(Mote& mote);

    // Flash.
    int m_flashActive = 0;
    uint32_t m_flashStart = 0;
    uint32_t m_flashDuration = 0;
    uint8_t m_flashColour[3] = {};
    // Letterbox.
    float m_letterboxAmount = 0.0f;
    int m_letterboxState = LETTERBOX_CLOSED;
    uint32_t m_letterboxStart = 0;
    int m_tint = 0;
    // Fade.
    int m_fadeActive = 0;
    int m_fadeDirection = 0;
    uint32_t m_fadeStart = 0;
    uint32_t m_fadeDuration = 0;
    uint8_t m_fadeColour[3] = {};
    // Debug meters.
    int m_barX = 16, m_barY = 16, m_barStep = 18, m_barWidth = 64, m_barHeight = 16;
    CTextRender* m_font = nullptr;
    CTexturePage* m_noise = nullptr;
    int m_nightVision = 0;
    int m_greyOverlay = 0;
    // Screen noise: rising or falling since the start (real ms); off at rest.
    int m_noiseOn = 0;
    int m_noiseRamping = 0;
    uint32_t m_noiseStart = 0;
    uint32_t m_ownNoiseState = 1;
    // Caption.
    int m_captionActive = 0;
    uint32_t m_captionStart = 0;
    uint32_t m_captionDuration = 0;
    char16_t m_caption[kCaptionLength] = {};
    // Flares.
    const FlareElement* m_flareElements = nullptr;
    int m_flareCount = 0;
    float m_flareFadeSpeed = 1.0f;
    float m_flareMaximum = 1.0f;
    float m_flareColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int m_sunFlare = 0;
    float m_sunFlareLevel = 0.0f;
    // Motes.
    int m_moteSprite = -1;
    float m_moteFade = 0.0f;
    float m_moteAlpha = 0.5f;
    Mote m_motes[kMotes] = {};
    const plat::Viewport* m_viewport = nullptr;
};

// The full-screen instance and the per-viewport instances (null until the game-system
// start-up makes them).
extern CScreenEffects* g_pScreenEffects;
extern CScreenEffects* g_pViewportEffects[4];
// The screen effects of the viewport being drawn (null when none).
CScreenEffects* CurrentViewportEffects();
