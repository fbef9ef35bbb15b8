/*
 * Paints the overlays that lie on top of a rendered view: flash, fade, noise, letterbox bars,
 * caption, night vision, drifting motes and lens flare. The setters mostly record a colour and a
 * start time; Update moves the letterbox and expires the flash, and Draw works out the strength of
 * each running effect from the clocks and paints it. Flash and caption follow the game clock,
 * while fade, letterbox and noise follow the real clock. Night vision, motes and the sun flare
 * have their own entry points, which Draw does not call. Plain shapes go through DrawQuad and
 * textured noise through DrawNoise, and both put back the fog and shader mode they change.
 */
#include "render/ScreenEffects.h"

#include <cmath>
#include <cstdio>

#include "Core/Clock.h"
#include "Core/FastTrig.h"
#include "Core/RandomTables.h"
#include "Core/Angles.h"
#include "render/Colour.h"
#include "render/Lights.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/SceneWorld.h"
#include "render/SpriteRender.h"
#include "render/TextRender.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"

CScreenEffects* g_pScreenEffects = nullptr;
CScreenEffects* g_pViewportEffects[4] = {};

namespace {

// The draw calls pass this struct as raw memory with its size as the stride, so field order and
// types must keep matching kScreenFvf.
struct QuadVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

// Packs the channels as alpha, red, green, blue from the top byte down. Clamping first keeps an
// out-of-range channel from spilling into its neighbour: Pack(300, -5, 16, 255) gives 0xFFFF0010.
uint32_t Pack(int red, int green, int blue, int alpha)
{
    auto clamp = [](int value) { return static_cast<uint32_t>(value < 0 ? 0 : (value > 255 ? 255 : value)); };
    return clamp(alpha) << 24 | clamp(red) << 16 | clamp(green) << 8 | clamp(blue);
}

// With no clock the time reads 0, so start times and elapsed times are both 0 and the timers stand
// still.
uint32_t GameNow() { return g_pGameClock ? g_pGameClock->GetMilliseconds() : 0; }
uint32_t RealNow() { return g_pRealClock ? g_pRealClock->GetMilliseconds() : 0; }
float RealFrameTime() { return g_pRealClock ? g_pRealClock->GetFrameTime() : 0.0f; }

CLights* WorldLights() { return g_pRenderDevice ? g_pRenderDevice->GetLights() : nullptr; }

// StandardFlareElements reports a count of 7 as a literal, so a change in the number of rows here
// must be made there too.
const FlareElement kStandardFlare[7] = {
    {71, -0.1f, 0.1f, 0.8f, 0.0f, 0.0f, 1.0f}, {78, 0.0f, 2.0f, 0.6f, 0.6f, 0.6f, 1.0f},
    {76, 0.166f, 6.0f, 0.4f, 0.4f, 0.4f, 1.0f}, {79, 0.5f, 3.0f, 0.6f, 0.6f, 0.6f, 1.0f},
    {71, 0.666f, 1.3f, 0.3f, 0.2f, 0.0f, 1.0f}, {80, 0.833f, 1.8f, 1.0f, 1.0f, 1.0f, 1.0f},
    {71, 1.0f, 0.1f, 0.6f, 0.6f, 0.6f, 1.0f},
};

}  // namespace

// Null when the index is outside the four slots or when nothing is stored in the slot, so callers
// must test the result.
CScreenEffects* CurrentViewportEffects()
{
    const int index = GetSceneWorld()->GetCurrentViewportIndex();
    return (index >= 0 && index < 4) ? g_pViewportEffects[index] : nullptr;
}

const FlareElement* CScreenEffects::StandardFlareElements(int* count)
{
    if (count) *count = 7;
    return kStandardFlare;
}

CScreenEffects::CScreenEffects() { Reset(); }

// Switches the overlays off without any ramp and drops the viewport override. The noise texture,
// the motes and the flare set-up are not touched, so they need no reloading after a reset.
void CScreenEffects::Reset()
{
    m_flashActive = 0;
    m_fadeActive = 0;
    m_letterboxState = LETTERBOX_CLOSED;
    m_letterboxAmount = 0.0f;
    m_tint = 0;
    m_nightVision = 0;
    m_greyOverlay = 0;
    m_noiseOn = 0;
    m_noiseRamping = 0;
    m_captionActive = 0;
    m_viewport = nullptr;
}

void CScreenEffects::LoadNoise()
{
    if (CTextureManager* textures = CSpriteRender::GetTextureManager()) m_noise = textures->AddTexture("Noise", 0);
}

// A flash asked for while another is active is dropped. The active flag is cleared by Update once
// the duration has passed, so new flashes depend on Update being called.
void CScreenEffects::Flash(uint32_t durationMs, int red, int green, int blue)
{
    if (m_flashActive) return;
    m_flashActive = 1;
    m_flashStart = GameNow();
    m_flashDuration = durationMs;
    m_flashColour[0] = static_cast<uint8_t>(red);
    m_flashColour[1] = static_cast<uint8_t>(green);
    m_flashColour[2] = static_cast<uint8_t>(blue);
}

// Direction 1 uncovers the picture and 0 covers it. The duration is not part of the sameness test:
// repeating a running fade with another duration changes nothing. A finished fade-out is still
// active, so asking for it again does not replay it.
void CScreenEffects::StartFade(int direction, uint32_t durationMs, int red, int green, int blue)
{
    const uint8_t colour[3] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
    // The same fade asked for again keeps its timer running.
    if (m_fadeActive && m_fadeDirection == direction && m_fadeColour[0] == colour[0] &&
        m_fadeColour[1] == colour[1] && m_fadeColour[2] == colour[2]) {
        return;
    }
    m_fadeActive = 1;
    m_fadeDirection = direction;
    m_fadeStart = RealNow();
    m_fadeDuration = durationMs;
    for (int i = 0; i < 3; ++i) m_fadeColour[i] = colour[i];
}

void CScreenEffects::FadeIn(uint32_t durationMs, int red, int green, int blue)
{
    StartFade(1, durationMs, red, green, blue);
}

void CScreenEffects::FadeOut(uint32_t durationMs, int red, int green, int blue)
{
    // Red 0 with green and blue at -1 means plain black. Without this line the casts to bytes
    // would turn each -1 into 255 and the fade would end in cyan.
    if (red == 0 && green == -1 && blue == -1) green = blue = 0;
    StartFade(0, durationMs, red, green, blue);
}

// A completed fade-out keeps covering the view until this call, a different fade or a reset. A
// running fade-in is left alone, since it ends by itself in Draw.
void CScreenEffects::EndFadeOut()
{
    if (m_fadeActive && m_fadeDirection == 0) m_fadeActive = 0;
}

// The state names the direction of travel and the start time gives the position along it, so each
// case sets both. The amount itself is only recomputed in Update.
void CScreenEffects::ToggleLetterbox()
{
    const uint32_t now = RealNow();
    const uint32_t elapsed = now - m_letterboxStart;
    // A reversed ramp starts where the amount stands now, so that the bars never jump.
    const uint32_t reversedStart = now - (kLetterboxRampMs - (elapsed < kLetterboxRampMs ? elapsed : kLetterboxRampMs));
    switch (m_letterboxState) {
    case LETTERBOX_CLOSED:
        m_letterboxState = LETTERBOX_OPENING;
        m_letterboxStart = now;
        break;
    case LETTERBOX_OPENING:
        m_letterboxState = LETTERBOX_CLOSING;
        m_letterboxStart = reversedStart;
        break;
    case LETTERBOX_OPEN:
        m_letterboxState = LETTERBOX_CLOSING;
        m_letterboxStart = now;
        break;
    default:
        m_letterboxState = LETTERBOX_OPENING;
        m_letterboxStart = reversedStart;
        break;
    }
}

// Toggles only when the bars are not already open or heading the wanted way, so repeating the same
// request does not restart or reverse the ramp.
void CScreenEffects::SetLetterbox(int on)
{
    if (on) {
        if (m_letterboxState == LETTERBOX_CLOSED || m_letterboxState == LETTERBOX_CLOSING) ToggleLetterbox();
    } else if (m_letterboxState == LETTERBOX_OPENING || m_letterboxState == LETTERBOX_OPEN) {
        ToggleLetterbox();
    }
}

void CScreenEffects::SetNoise(int on)
{
    const int rising = on ? 1 : 0;
    // Requests that match the current direction end here, so a ramp in progress keeps its start
    // time.
    if (rising == m_noiseOn) return;
    // Turning back part-way starts the new ramp where the level stands, so the overlay never jumps.
    const float level = GetNoiseLevel();
    // The share of the new ramp that counts as done. Switched off at level 0.7, done is 0.3, and
    // GetNoiseLevel then returns 1 - 0.3 = 0.7 at once. The level has to be read before m_noiseOn
    // changes, because that flag decides how it is computed.
    const float done = rising ? level : 1.0f - level;
    m_noiseStart = RealNow() - static_cast<uint32_t>(done * static_cast<float>(kNoiseRampMs) + 0.5f);
    m_noiseOn = rising;
    m_noiseRamping = 1;
}

// The level is derived from the clock at each call and nothing is stored. The ramping flag stays
// set after the ramp ends; the clamp then holds the result at exactly 1 when on and 0 when off.
float CScreenEffects::GetNoiseLevel() const
{
    if (!m_noiseRamping) return m_noiseOn ? 1.0f : 0.0f;
    float e = static_cast<float>(RealNow() - m_noiseStart) / static_cast<float>(kNoiseRampMs);
    if (e > 1.0f) e = 1.0f;
    return m_noiseOn ? e : 1.0f - e;
}

// Turns elapsed real time into the letterbox amount, which Draw reads as a share of the screen
// height for each bar. Opening and closing change to their resting state here, not in Draw.
void CScreenEffects::Update()
{
    const uint32_t elapsed = RealNow() - m_letterboxStart;
    switch (m_letterboxState) {
    case LETTERBOX_OPENING: {
        // The factor 0.002 per millisecond makes the ramp 500 ms long. After 250 ms e is 0.5 and
        // each bar takes 0.075 of the height, half of the full 0.15.
        const float e = static_cast<float>(elapsed) * 0.002f;
        if (e >= 1.0f) {
            m_letterboxState = LETTERBOX_OPEN;
            m_letterboxAmount = 0.15f;
        } else {
            m_letterboxAmount = e * 0.15f;
        }
        break;
    }
    case LETTERBOX_OPEN:
        m_letterboxAmount = 0.15f;
        break;
    case LETTERBOX_CLOSING: {
        const float e = 1.0f - static_cast<float>(elapsed) * 0.002f;
        if (e <= 0.0f) {
            m_letterboxState = LETTERBOX_CLOSED;
            m_letterboxAmount = 0.0f;
        } else {
            m_letterboxAmount = e * 0.15f;
        }
        break;
    }
    default:
        m_letterboxAmount = 0.0f;
        break;
    }
    if (m_flashActive && GameNow() - m_flashStart >= m_flashDuration) m_flashActive = 0;
}

// An explicitly set viewport wins over the device's current one. With neither, a 640 by 480 area
// lets the layout code run without a device.
CScreenEffects::Area CScreenEffects::ViewportArea() const
{
    const plat::Viewport* viewport = m_viewport;
    if (!viewport && g_pRenderDevice && g_pRenderDevice->IsReady()) viewport = &g_pRenderDevice->GetCurrentViewport();
    if (!viewport) return Area{0.0f, 0.0f, 640.0f, 480.0f};
    return Area{static_cast<float>(viewport->x), static_cast<float>(viewport->y),
                static_cast<float>(viewport->width), static_cast<float>(viewport->height)};
}

CScreenEffects::Area CScreenEffects::ScreenArea() const
{
    if (!g_pRenderDevice || !g_pRenderDevice->IsReady()) return Area{0.0f, 0.0f, 640.0f, 480.0f};
    return Area{0.0f, 0.0f, static_cast<float>(g_pRenderDevice->GetWidth()),
                static_cast<float>(g_pRenderDevice->GetHeight())};
}

// Returns 1 when something was drawn and 0 for a zero width or height or a missing device. Mode 4
// is used for additive quads, and the unfilled form draws only the outline.
int CScreenEffects::DrawQuad(float x, float y, float width, float height, int red, int green, int blue, int alpha,
                             int filled, int additive)
{
    if (width == 0.0f || height == 0.0f || !g_pRenderDevice) return 0;
    CRenderDevice& device = *g_pRenderDevice;
    const uint32_t colour = Pack(red, green, blue, alpha);
    // The fifth vertex repeats the first so that the line strip closes with four segments. The
    // filled form uses just the first four, as a fan of two triangles.
    QuadVertex v[5] = {{x, y, 0.0f, 1.0f, colour, 0.0f, 0.0f},
                       {x + width, y, 0.0f, 1.0f, colour, 0.0f, 0.0f},
                       {x + width, y + height, 0.0f, 1.0f, colour, 0.0f, 0.0f},
                       {x, y + height, 0.0f, 1.0f, colour, 0.0f, 0.0f},
                       {x, y, 0.0f, 1.0f, colour, 0.0f, 0.0f}};
    // Previous states come back as raw words, and the setters take 0 or 1, so the saved value is
    // reduced to that before it is restored.
    const int fog = device.GetState(plat::RS_FOGENABLE) == 1 ? 1 : 0;
    device.SetFogEnable(0);
    // Plain quads take their alpha from the vertex colour (mode 2): with no texture bound a
    // stage reads opaque white, so mode 1 would make every fade and overlay opaque.
    const int mode = device.SetShaderMode(additive ? 4 : 2);
    const uint32_t lighting = device.SetLighting(0);
    device.ClearTexture(0);
    device.SetVertexShader(CRenderDevice::kScreenFvf);
    if (filled) {
        device.DrawFanUP(2, v, sizeof(QuadVertex));
    } else {
        device.DrawLineStripUP(4, v, sizeof(QuadVertex));
    }
    device.SetLighting(lighting == 1 ? 1 : 0);
    device.SetShaderMode(mode);
    device.SetFogEnable(fog);
    return 1;
}

// Both arrays hold red, green, blue, alpha. The outline goes second so that the fill does not
// cover it.
void CScreenEffects::DrawFramedQuad(float x, float y, float width, float height, const int fill[4],
                                    const int outline[4], int additive)
{
    DrawQuad(x, y, width, height, fill[0], fill[1], fill[2], fill[3], 1, additive);
    DrawQuad(x, y, width, height, outline[0], outline[1], outline[2], outline[3], 0, additive);
}

// Takes corners and a packed colour in the layout that Pack produces, and hands on a size and
// separate channels: 0x80FF0000 becomes red 255, green 0, blue 0, alpha 128. Equal left and right,
// or top and bottom, draw nothing.
void CScreenEffects::DrawRect(float left, float top, float right, float bottom, uint32_t colour, int filled,
                              int additive)
{
    DrawQuad(left, top, right - left, bottom - top, colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF,
             colour >> 24 & 0xFF, filled, additive);
}

void CScreenEffects::DrawLine(float x0, float y0, float x1, float y1, int red, int green, int blue, int alpha)
{
    if (!g_pRenderDevice) return;
    CRenderDevice& device = *g_pRenderDevice;
    const uint32_t colour = Pack(red, green, blue, alpha);
    QuadVertex v[2] = {{x0, y0, 0.0f, 1.0f, colour, 0.0f, 0.0f}, {x1, y1, 0.0f, 1.0f, colour, 0.0f, 0.0f}};
    // An opaque line can use mode 1; any other alpha needs mode 2, which takes alpha from the
    // vertex colour.
    const int mode = device.SetShaderMode(alpha == 255 ? 1 : 2);
    const uint32_t lighting = device.SetLighting(0);
    device.ClearTexture(0);
    device.SetVertexShader(CRenderDevice::kScreenFvf);
    device.DrawLinesUP(1, v, sizeof(QuadVertex));
    device.SetLighting(lighting == 1 ? 1 : 0);
    device.SetShaderMode(mode);
}

// Returns 1 only for a point in front of the camera and, when the device is ready, inside its
// viewport. With a camera present the screen position is written before those tests, so it is
// filled in even when the result is 0.
int CScreenEffects::ProjectToScreenPoint(const FVEC3& point, FVEC3& screen, float* rhw)
{
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    if (!camera) return 0;
    camera->ProjectToScreen(point, screen, rhw);
    if (camera->IsBehind(point)) return 0;
    if (g_pRenderDevice && g_pRenderDevice->IsReady()) {
        return g_pRenderDevice->IsPointInViewport(screen.x, screen.y) ? 1 : 0;
    }
    return 1;
}

int CScreenEffects::ProjectToScreen(const FVEC3& point, float* x, float* y)
{
    FVEC3 screen;
    const int result = ProjectToScreenPoint(point, screen, nullptr);
    // Either output may be null. They are written whatever the result, so callers must check the
    // return value before using the position.
    if (x) *x = screen.x;
    if (y) *y = screen.y;
    return result;
}

// A linear congruential step; the top 24 bits give an offset in 0 ... 0.5.
float CScreenEffects::NextOwnNoiseOffset()
{
    // The state wraps modulo 2^32. After the shift 24 bits remain, which a float holds exactly, so
    // the largest result stays just below 0.5.
    m_ownNoiseState = m_ownNoiseState * 1664525u + 1013904223u;
    return static_cast<float>(m_ownNoiseState >> 8) * (0.5f / 16777216.0f);
}

// Covers the viewport area with 128-pixel tiles, each showing a randomly placed half-by-half
// window of the noise texture. New offsets on every call make the grain flicker. LoadNoise has to
// run first to supply the texture.
void CScreenEffects::DrawNoise(uint32_t colour, int shaderMode, NoiseOffsets offsets)
{
    if (!g_pRenderDevice) return;
    CRenderDevice& device = *g_pRenderDevice;
    const Area area = ViewportArea();
    device.SelectPage(0, m_noise);
    const int fog = device.GetState(plat::RS_FOGENABLE) == 1 ? 1 : 0;
    device.SetFogEnable(0);
    const int mode = device.SetShaderMode(shaderMode);
    device.SetVertexShader(CRenderDevice::kScreenFvf);
    // Tiles are not cut to fit: an area of 640 by 480 takes 5 columns and 4 rows, and the last row
    // reaches 32 pixels past the bottom edge.
    for (float y = area.y; y < area.y + area.height; y += 128.0f) {
        for (float x = area.x; x < area.x + area.width; x += 128.0f) {
            const bool own = offsets == NoiseOffsets::Own;
            // Own offsets advance a private sequence, so that overlay draws no values from the
            // shared random source. They stay below 0.5, so adding 0.5 for the far corner keeps
            // the window inside the texture.
            const float u = own ? NextOwnNoiseOffset() : RandFloat(0.5f);
            const float v = own ? NextOwnNoiseOffset() : RandFloat(0.5f);
            QuadVertex quad[4] = {{x, y, 0.0f, 0.5f, colour, u, v},
                                  {x + 128.0f, y, 0.0f, 0.5f, colour, u + 0.5f, v},
                                  {x + 128.0f, y + 128.0f, 0.0f, 0.5f, colour, u + 0.5f, v + 0.5f},
                                  {x, y + 128.0f, 0.0f, 0.5f, colour, u, v + 0.5f}};
            device.DrawFanUP(2, quad, sizeof(QuadVertex));
        }
    }
    device.SetShaderMode(mode);
    device.SetFogEnable(fog);
}

// Swaps the lights to their night-vision colours and, if a slot is reserved for it, adds a green
// light there. Slot 255 means there is none.
void CScreenEffects::NightVisionOn()
{
    if (!m_nightVision) return;
    CLights* lights = WorldLights();
    if (!lights) return;
    lights->NightVisionColours();
    const int slot = lights->GetNightVisionSlot();
    if (slot == 255) return;
    lights->SetAmbient(slot, CColour(0.0f, 0.5f, 0.0f, 1.0f));
    lights->SetDiffuse(slot, CColour(0.0f, 1.0f, 0.0f, 1.0f), 0.0f);
}

void CScreenEffects::NightVisionOff()
{
    // The restore works only while the flag is still set. Clearing m_nightVision before this call
    // would leave the lights in their night-vision colours.
    if (!m_nightVision) return;
    CLights* lights = WorldLights();
    if (!lights) return;
    lights->RestoreAllColours();
    const int slot = lights->GetNightVisionSlot();
    if (slot == 255) return;
    lights->SetAmbient(slot, CColour(0.0f, 0.0f, 0.0f, 0.0f));
    lights->SetDiffuse(slot, CColour(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
}

void CScreenEffects::DrawNightVision()
{
    if (!m_nightVision || GetSceneWorld()->GetGameMode() != 3) return;
    const Area area = ViewportArea();
    // Bit 0 of the world's flags selects a fixed green, independent of the hour.
    if (GetSceneWorld()->GetFlags() & 1) {
        DrawNoise(0xFF007F00, 4, NoiseOffsets::GameTable);
        DrawQuad(area.x, area.y, area.width, area.height, 0, 32, 0, 128, 1, 1);
        return;
    }
    const float h = GetSceneWorld()->GetTimeOfDay();
    float c = 0.0f;
    // Brightness peaks at noon and falls linearly to 0 at 6 and 18 hours, staying 0 through the
    // night. At 9 hours the distance is 0.5, so c is 0.5 and then 0.25 after halving: g is 63, l
    // is 191 and the quad's alpha is 96. At midnight they are 0, 127 and 64.
    if (h > 6.0f && h < 18.0f) {
        const float distance = std::fabs(h - 12.0f) / 6.0f;
        c = 1.0f - (distance < 1.0f ? distance : 1.0f);
    }
    c *= 0.5f;
    const int g = static_cast<int>(255.0f * c);
    const int l = static_cast<int>(255.0f * (c + 0.5f));
    DrawNoise(Pack(g, l, g, 255), 4, NoiseOffsets::GameTable);
    DrawQuad(area.x, area.y, area.width, area.height, g, l, g, static_cast<int>(64.0f + 128.0f * c), 1, 1);
}

// Picks only the sideways and vertical offsets. The caller sets z, because InitMotes spreads the
// depths while DrawMotes sends a mote back to the far end.
void CScreenEffects::RespawnMote(Mote& mote)
{
    mote.x = RandFloatRange(-150.0f, 150.0f);
    mote.y = RandFloatRange(-150.0f, 150.0f);
}

void CScreenEffects::InitMotes(int sprite)
{
    m_moteSprite = sprite;
    for (int i = 0; i < kMotes; ++i) {
        // Spaces the depths evenly from -300 up to just under 300, so the motes do not all wrap
        // around in the same frame.
        m_motes[i].z = static_cast<float>(i) / static_cast<float>(kMotes) * 600.0f - 300.0f;
        RespawnMote(m_motes[i]);
        m_motes[i].angle = RandFloat(360.0f);
    }
    m_moteFade = 1.0f;
}

void CScreenEffects::DrawMotes()
{
    const float dt = GameFrameTime();
    // While the followed instance has flag 0x200, the motes fade out at a rate of 1 per unit of
    // frame time. Once the fade reaches 0 the function returns early, so hidden motes stop moving
    // and resume from where they were.
    if (GetSceneWorld()->GetCameraTargetFlags() & 0x200) {
        m_moteFade -= dt;
        if (m_moteFade <= 0.0f) {
            m_moteFade = 0.0f;
            return;
        }
    } else {
        m_moteFade += dt;
        if (m_moteFade > 1.0f) m_moteFade = 1.0f;
    }
    CSpriteRender* sprites = GetSceneWorld()->GetEffectSprites();
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    if (!sprites || !camera || !g_pRenderDevice) return;
    CRenderDevice& device = *g_pRenderDevice;
    device.SetShaderMode(3);
    // With the depth test off, the motes draw over the scene whatever their distance.
    const uint32_t depth = device.SetZEnable(0);
    const uint32_t lighting = device.SetLighting(0);
    device.SetStencilEnable(0);
    const float red = m_nightVision ? 0.45f : 0.9f;
    const float green = m_nightVision ? 1.0f : 0.9f;
    const float blue = m_nightVision ? 0.35f : 1.0f;
    for (Mote& mote : m_motes) {
        mote.z -= 300.0f * dt;
        mote.angle += 50.0f * dt;
        if (mote.angle >= 360.0f) mote.angle -= 360.0f;
        // A mote that leaves at -300 re-enters at 300 with a new x and y, so the same track is not
        // repeated. At 300 units per unit of time the full crossing takes 2.
        if (mote.z < -300.0f) {
            mote.z = 300.0f;
            RespawnMote(mote);
        }
        const float d2 = mote.x * mote.x + mote.y * mote.y + mote.z * mote.z;
        // Opacity falls with the square of the distance: 0.75 at 150 units and 0 at 300. Motes
        // farther out, such as those in the corners of the box, are moved but not drawn.
        float a = 1.0f - d2 / (300.0f * 300.0f);
        if (d2 < 150.0f * 150.0f) {
            const float w = std::sqrt(d2) / 150.0f - 0.1f;
            if (w > 0.0f) a *= w * 0.9f;
        }
        if (a <= 0.0f) continue;
        sprites->SetColour(Pack(static_cast<int>(red * 255.0f), static_cast<int>(green * 255.0f),
                                static_cast<int>(blue * 255.0f), static_cast<int>(255.0f * a * m_moteFade * m_moteAlpha)));
        // The offsets are added along the world axes, so the cloud follows the camera's position
        // but does not turn with it.
        const FVEC3 at{camera->position.x + mote.x, camera->position.y + mote.y, camera->position.z + mote.z};
        sprites->DrawBillboardRotated(m_moteSprite, at, mote.angle, 800.0f);
    }
    device.SetZEnable(depth == 1 ? 1 : 0);
    device.SetLighting(lighting == 1 ? 1 : 0);
}

void CScreenEffects::SetFlareColour(float red, float green, float blue, float alpha)
{
    m_flareColour[0] = red;
    m_flareColour[1] = green;
    m_flareColour[2] = blue;
    m_flareColour[3] = alpha;
}

// Keeps the pointer and does not copy the elements, so the array must outlive its use here. Null
// forces the count to 0, which makes DrawFlare return early. The call also resets colour and
// maximum, and switches the sun flare on from level 0.
void CScreenEffects::SetFlareElements(const FlareElement* elements, int count, float fadeSpeed)
{
    m_flareElements = elements;
    m_flareCount = elements ? count : 0;
    m_flareFadeSpeed = fadeSpeed;
    m_flareMaximum = 1.0f;
    SetFlareColour(1.0f, 1.0f, 1.0f, 1.0f);
    m_sunFlare = 1;
    m_sunFlareLevel = 0.0f;
}

// Moves the flare's level one frame towards visible or hidden, draws it if needed and returns the
// new level, which the caller must pass back next time. Kind 1 gives 0 at night.
float CScreenEffects::DrawFlareFor(const FVEC3& lightPosition, float level, float scale, int kind)
{
    if (kind == 1 && GetSceneWorld()->IsNight()) return 0.0f;
    FVEC3 screen;
    const bool onScreen = ProjectToScreenPoint(lightPosition, screen, nullptr) != 0;
    bool clear = false;
    // The sight ray is cast only for a point on screen; an off-screen light counts as blocked and
    // its level decays.
    if (onScreen) {
        const FVEC3 eye = GetSceneWorld()->GetViewportCameraPosition(GetSceneWorld()->GetCurrentViewportIndex());
        clear = GetSceneWorld()->CastRay(eye, lightPosition) != 0;
    }
    const float frame = RealFrameTime();
    if (clear) {
        // Flares appear twice as fast as they fade: with speed 2 and a frame of 0.05 the level
        // gains 0.2 or loses 0.1. A light that becomes blocked therefore dims over several frames
        // instead of vanishing.
        level += frame * m_flareFadeSpeed * 2.0f;
    } else if (level > 0.0f) {
        level -= frame * m_flareFadeSpeed;
    }
    if (level < 0.0f) level = 0.0f;
    if (level > m_flareMaximum) level = m_flareMaximum;
    if (!onScreen || (!clear && level <= 0.0f)) return level;
    DrawFlare(screen, level, scale);
    return level;
}

void CScreenEffects::DrawFlare(const FVEC3& screen, float level, float scale)
{
    CSpriteRender* sprites = GetSceneWorld()->GetEffectSprites();
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    if (!sprites || !g_pRenderDevice || m_flareCount <= 0) return;
    CRenderDevice& device = *g_pRenderDevice;
    const Area area = ViewportArea();
    const float cx = area.x + area.width * 0.5f, cy = area.y + area.height * 0.5f;
    // A field of view narrower than the reference enlarges the flare: reference 60 over current 30
    // doubles it. A missing camera or a zero field of view leaves the size unchanged and avoids
    // dividing by zero.
    const float fovScale = (camera && camera->GetFov() != 0.0f) ? camera->GetReferenceFov() / camera->GetFov() : 1.0f;
    const float sizeScale = fovScale * scale;
    const uint32_t lighting = device.SetLighting(0);
    const int mode = sprites->SetShaderMode(4);
    const uint32_t depth = device.SetZEnable(0);
    const uint32_t depthWrite = device.SetZWriteEnable(0);
    const uint32_t stencil = device.SetStencilEnable(0);
    const float previousScaleX = sprites->GetScaleX(), previousScaleY = sprites->GetScaleY();
    const int previousMode = sprites->GetScaleMode();
    const uint32_t previousColour = sprites->GetRequestedColour();
    sprites->SetScale(100.0f);
    for (int k = 0; k < m_flareCount; ++k) {
        const FlareElement& e = m_flareElements[k];
        // Elements lie on the line from the light through the centre of the view: 0 is on the
        // light, 0.5 at the centre, 1 mirrored beyond it. With the light at x 100 and the centre
        // at 320, these give 100, 320 and 540.
        const float px = screen.x + 2.0f * (cx - screen.x) * e.position;
        const float py = screen.y + 2.0f * (cy - screen.y) * e.position;
        auto channel = [&](float factor, float elementFactor) {
            return static_cast<int>(255.0f * factor * level * elementFactor);
        };
        sprites->SetColour(Pack(channel(m_flareColour[0], e.red), channel(m_flareColour[1], e.green),
                                channel(m_flareColour[2], e.blue), channel(m_flareColour[3], e.alpha)));
        const float size = sizeScale * e.scale;
        if (size == 1.0f) {
            sprites->Draw(e.sprite, static_cast<int>(px), static_cast<int>(py));
        } else {
            const float halfWidth = size * static_cast<float>(sprites->GetHeight(e.sprite)) * 0.5f;
            const float halfHeight = size * static_cast<float>(sprites->GetWidth(e.sprite)) * 0.5f;
            sprites->DrawStretched(e.sprite, static_cast<int>(px - halfWidth), static_cast<int>(py - halfHeight),
                                   static_cast<int>(px + halfWidth), static_cast<int>(py + halfHeight));
        }
    }
    // The getters return factors while the setters take percentages, hence the multiplication by
    // 100. The sprite renderer is shared, so scale, colour and mode must be put back for its next
    // user.
    sprites->SetScaleXY(previousScaleX * 100.0f, previousScaleY * 100.0f, previousMode);
    sprites->SetColour(previousColour);
    device.SetStencilEnable(stencil == 1 ? 1 : 0);
    device.SetZWriteEnable(depthWrite == 1 ? 1 : 0);
    device.SetZEnable(depth == 1 ? 1 : 0);
    sprites->SetShaderMode(mode);
    device.SetLighting(lighting == 1 ? 1 : 0);
}

void CScreenEffects::DrawSunFlare()
{
    if (!m_sunFlare) return;
    CLights* lights = WorldLights();
    if (!lights || lights->GetSunSlot() == 255) return;
    FVEC3 direction;
    AnglesToDirection(lights->GetAngles(lights->GetSunSlot()), direction);
    // The sun has only a direction, so a point a million units back against it stands in for its
    // position, for both the projection and the sight ray.
    const FVEC3 point = Vec3Scale(direction, -1000000.0f);
    m_sunFlareLevel = DrawFlareFor(point, m_sunFlareLevel, 1.0f, 1);
}

// The order of the blocks is the order of the layers: tint, flash, fade, noise, grey overlay,
// bars, caption. The bars and the caption come after the fade, so a full fade-out does not hide
// them.
void CScreenEffects::Draw()
{
    if (!g_pRenderDevice) return;
    CRenderDevice& device = *g_pRenderDevice;
    const int fog = device.GetState(plat::RS_FOGENABLE) == 1 ? 1 : 0;
    device.SetFogEnable(0);
    const Area area = ViewportArea();
    if (m_tint) DrawQuad(area.x, area.y, area.width, area.height, 96, 96, 0, 0, 1, 1);
    if (m_flashActive) {
        const uint32_t elapsed = GameNow() - m_flashStart;
        float p = m_flashDuration ? static_cast<float>(elapsed) / static_cast<float>(m_flashDuration) : 1.0f;
        if (p > 1.0f) p = 1.0f;
        // Half a sine wave takes the flash from 0 to full strength at mid-time and back to 0. A
        // zero duration gives p = 1, where the sine is about 0, so nothing visible is added.
        const float s = FastSin(p * kPi);
        DrawQuad(area.x, area.y, area.width, area.height, static_cast<int>(s * m_flashColour[0]),
                 static_cast<int>(s * m_flashColour[1]), static_cast<int>(s * m_flashColour[2]),
                 static_cast<int>(s * 255.0f), 1, 1);
    }
    if (m_fadeActive) {
        float t = 1.0f;
        if (m_fadeDuration) {
            t = static_cast<float>(RealNow() - m_fadeStart) / static_cast<float>(m_fadeDuration);
            if (t > 1.0f) t = 1.0f;
        }
        // A quarter cosine wave shapes both directions. Half-way through, either fade has an alpha
        // of about 180; a fade-in ends at 0 and a fade-out at 255.
        const float alpha = m_fadeDirection ? 255.0f * FastCos(t * kPi * 0.5f) : 255.0f * FastCos((1.0f - t) * kPi * 0.5f);
        DrawQuad(area.x, area.y, area.width, area.height, m_fadeColour[0], m_fadeColour[1], m_fadeColour[2],
                 static_cast<int>(alpha + 0.5f), 1, 0);
        // Only a fade-in switches itself off. A fade-out stays active so that the view remains
        // covered.
        if (m_fadeDirection && t >= 1.0f) m_fadeActive = 0;
    }
    const float noise = GetNoiseLevel();
    if (noise > 0.0f) {
        const uint32_t alpha = static_cast<uint32_t>(noise * 255.0f + 0.5f);
        DrawNoise((alpha << 24) | 0xCCCCCCu, 4, NoiseOffsets::Own);
    }
    if (m_greyOverlay && !m_nightVision) {
        DrawNoise(0xFFCCCCCC, 4, NoiseOffsets::GameTable);
        DrawQuad(area.x, area.y, area.width, area.height, 8, 8, 8, 128, 1, 1);
    }
    if (m_letterboxAmount > 0.0f) {
        // The bars belong to the screen, not to one viewport.
        const Area screen = ScreenArea();
        // At the full amount of 0.15 a screen 480 high gets two bars of 72 pixels.
        const float bar = screen.height * m_letterboxAmount;
        DrawQuad(screen.x, screen.y, screen.width, bar, 1, 1, 1, 255, 1, 0);
        DrawQuad(screen.x, screen.y + screen.height - bar, screen.width, bar, 1, 1, 1, 255, 1, 0);
    }
    if (m_captionActive) {
        const uint32_t now = GameNow();
        const uint32_t elapsed = now - m_captionStart;
        // Testing for the end first also keeps a zero duration from reaching the division below.
        if (elapsed >= m_captionDuration) {
            m_captionActive = 0;
        } else {
            float f = static_cast<float>(elapsed) * 0.001f;
            if (f > 1.0f) f = 1.0f;
            const float part = static_cast<float>(elapsed) / static_cast<float>(m_captionDuration);
            // During the first 1000 ms the strip slides down from 26 pixels above the area's top
            // edge to 70 below it, then stays there.
            const float top = area.y + 22.0f + (2.0f * f - 1.0f) * 48.0f;
            const float height = static_cast<float>(m_font ? m_font->GetLineHeight() : 16) + 9.0f;
            DrawQuad(0.0f, top, area.width, height, 1, 1, 1, static_cast<int>(255.0f * FastSin(part * kPi)), 1, 0);
            // The strip's opacity follows half a sine wave over the caption's life, and the text
            // shows only in the middle three fifths, when the backing is dark enough to carry it.
            if (m_font && part > 0.2f && part < 0.8f) {
                m_font->SetColour(0xFFE5E5E5);
                const int margin = static_cast<int>(area.width * 0.075f);
                TextRectangle rect{margin, static_cast<int>(top), static_cast<int>(area.width) - margin,
                                   static_cast<int>(top + height)};
                m_font->PrintWrapped(m_caption, &rect, 1, 1, 1, 0x7FFFFFFF);
            }
        }
    }
    device.SetFogEnable(fog);
}
