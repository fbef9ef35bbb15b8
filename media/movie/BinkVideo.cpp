/*
 * Plays a video file to the screen through the render device. Open starts the decoder paused and
 * gives it one drawing target: a texture, or a plain image surface when no texture could be made.
 * Play, Stop and Pause move the state that gates Update. Each Update with a frame due decodes it
 * into that target, draws it as a scaled quad or a centred copy, and presents it. The texture,
 * surface and decoder last until Close, which Open and the destructor also call.
 */
#include "media/movie/BinkVideo.h"

#include <algorithm>
#include <string>

#include "Core/DebugMessage.h"
#include "Core/Locale.h"
#include "media/sound/Sound.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/os/Os.h"
#include "platform/video/Video.h"
#include "render/RenderDevice.h"
#include "shell/GameSystem.h"

namespace {

// Positions are screen pixels, already transformed. The field order has to match kScreenFvf, which
// DrawTexture sets before it draws.
struct BinkVideoVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
// Seven four-byte fields make 28. DrawFanUP steps through the quad by this size, so padding or an
// added field would shift what it reads.
static_assert(sizeof(BinkVideoVertex) == 28, "screen vertices are 28 bytes");

}  // namespace

CBinkVideo::CBinkVideo() = default;

CBinkVideo::~CBinkVideo() { Close(); }

// The override wins over the shared device. The result can be null, so callers test it.
CRenderDevice* CBinkVideo::RenderDevice() const {
    return renderDeviceOverride ? renderDeviceOverride : ReadyRenderDevice();
}

plat::SoundDevice* CBinkVideo::SoundDevice() const {
    if (soundDeviceOverride) return soundDeviceOverride;
    return g_pSoundManager ? g_pSoundManager->GetDevice() : nullptr;
}

// Without a sound manager the volume is full. A volumeKind of 0 follows the sound volume, any
// other value the music volume.
float CBinkVideo::ChosenVolume() const {
    if (!g_pSoundManager) return 1.0f;
    return volumeKind == 0 ? g_pSoundManager->GetSoundVolume() : g_pSoundManager->GetMusicVolume();
}

// Picks the smallest power of two from 256 to 2048 that holds the side: 480 gives 512, 640 gives
// 1024. A side above 2048 gives 0, which makes MakeTexture give up, so Open falls back to a
// surface.
int CBinkVideo::TextureSide(int videoSide) {
    for (int side = 256; side <= 2048; side *= 2) {
        if (side >= videoSide) return side;
    }
    return 0;
}

// Returns 1 when the decoder opened, even if neither texture nor surface could be made; Update
// then draws nothing. The frame callback is dropped here, so it has to be set after Open.
int CBinkVideo::Open(const char* path) {
    frameCallback = nullptr;
    ClearRect();
    // A second Open without Close would strand the first video's surface and texture.
    Close();
    soundTrack = VideoTrackForLanguage(g_pLocale ? g_pLocale->GetCurrentLanguage() : 0);
    soundSystemSet = 1;
    plat::VideoOpenOptions options;
    options.soundTrack = soundTrack;
    options.sound = SoundDevice();
    if (clock) {
        options.clock = clock;
        options.clockFrequency = clockFrequency;
    }
    const std::string file = path ? plat::ResolvePath(path) : std::string();
    std::string error;
    bink = plat::OpenVideo(file, options, error);
    if (!bink) {
        DebugMessage("Video \"%s\" cannot be played: %s", path ? path : "", error.c_str());
        return 0;
    }
    if (bink->TrackFellBack()) {
        DebugMessage("Video \"%s\" has no sound track %d: it plays track %d", path, soundTrack, bink->PlayingTrack());
    }
    if (CRenderDevice* device = RenderDevice()) {
        MakeTexture(device);
        if (!texture) MakeSurface(device);
    }
    bink->Pause(true);
    // The decoder takes an integer level where 16000 stands for a volume of 1.0, so 0.5 becomes
    // 8000.
    bink->SetVolume(bink->PlayingTrack(), static_cast<int>(16000.0f * ChosenVolume()));
    return 1;
}

// Tries a rectangle first, then a square of the larger side: a 640 by 480 video asks for 1024 by
// 512, then 1024 by 1024. On failure texture is left null, which is how Open knows to make a
// surface.
void CBinkVideo::MakeTexture(CRenderDevice* device) {
    plat::GfxDevice* gfx = device->GetGfxDevice();
    const int width = TextureSide(bink->Width()), height = TextureSide(bink->Height());
    if (!gfx || width == 0 || height == 0) return;
    if (gfx->CreateTexture(width, height, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &texture) != plat::GFX_OK) {
        texture = nullptr;
        const int side = std::max(width, height);
        if (gfx->CreateTexture(side, side, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &texture) != plat::GFX_OK) {
            texture = nullptr;
            return;
        }
        textureWidth = textureHeight = side;
        return;
    }
    textureWidth = width;
    textureHeight = height;
}

void CBinkVideo::MakeSurface(CRenderDevice* device) {
    plat::GfxDevice* gfx = device->GetGfxDevice();
    if (!gfx) return;
    // DrawSurface copies into the render target without drawing, so the surface takes the back
    // buffer's format when it is one of these three.
    uint32_t format = device->GetPresentParameters().backBufferFormat;
    if (format != plat::FMT_R5G6B5 && format != plat::FMT_X1R5G5B5 && format != plat::FMT_A8R8G8B8)
        format = plat::FMT_X8R8G8B8;
    if (gfx->CreateImageSurface(bink->Width(), bink->Height(), format, &surface) != plat::GFX_OK) {
        surface = nullptr;
        return;
    }
    surfaceWidth = static_cast<uint32_t>(bink->Width());
    surfaceHeight = static_cast<uint32_t>(bink->Height());
}

// Clearing the pointers makes a repeated call harmless. The playing state is left as it was.
void CBinkVideo::Close() {
    if (surface) surface->Release();
    if (texture) texture->Release();
    surface = nullptr;
    texture = nullptr;
    textureWidth = textureHeight = 0;
    surfaceWidth = surfaceHeight = 0;
    bink.reset();
}

void CBinkVideo::Play() {
    if (state == VIDEO_PLAYING) return;
    if (bink) bink->Pause(false);
    state = VIDEO_PLAYING;
}

// Returns 1 only if the state changed. Like Pause, it halts the decoder without rewinding.
int CBinkVideo::Stop() {
    if (state == VIDEO_STOPPED) return 0;
    if (bink) bink->Pause(true);
    state = VIDEO_STOPPED;
    return 1;
}

void CBinkVideo::Pause() {
    if (state == VIDEO_PAUSED) return;
    if (bink) bink->Pause(true);
    state = VIDEO_PAUSED;
}

void CBinkVideo::SetVolume() {
    // The volume goes to the track that plays: with language 2 or 3 that is not track 0.
    if (bink) bink->SetVolume(bink->PlayingTrack(), static_cast<int>(16000.0f * ChosenVolume()));
}

VideoClipSummary CBinkVideo::Summary() const {
    VideoClipSummary summary;
    if (!bink) return summary;
    summary.width = bink->Width();
    summary.height = bink->Height();
    summary.frameCount = bink->FrameCount();
    summary.track = bink->PlayingTrack();
    return summary;
}

// A custom rectangle holds left, top, width and height as fractions of the viewport. Otherwise the
// video is fitted inside the viewport with its proportions kept.
VideoScreenRect CBinkVideo::QuadRect(float viewportWidth, float viewportHeight) const {
    VideoScreenRect r;
    if (useRect) {
        r.left = viewportWidth * rect[0];
        r.top = viewportHeight * rect[1];
        r.right = r.left + viewportWidth * rect[2];
        r.bottom = r.top + viewportHeight * rect[3];
        return r;
    }
    const float videoWidth = bink ? static_cast<float>(bink->Width()) : viewportWidth;
    const float videoHeight = bink ? static_cast<float>(bink->Height()) : viewportHeight;
    float width = viewportWidth, height = viewportHeight;
    // The axis with the larger ratio fills the viewport. For 640 by 272 on 800 by 600, 0.8 beats
    // 0.45, so the width is 800 and the height 272 * 800 / 640 = 340.
    if (!(videoWidth / viewportWidth > videoHeight / viewportHeight)) {
        width = videoWidth * viewportHeight / videoHeight;
    } else {
        height = videoHeight * viewportWidth / videoWidth;
    }
    // The quad is centred and drawn in one pixel on each side: in that example top is 131 and
    // bottom 469.
    r.left = (viewportWidth - width) * 0.5f + 1.0f;
    r.top = (viewportHeight - height) * 0.5f + 1.0f;
    r.right = r.left + width - 2.0f;
    r.bottom = r.top + height - 2.0f;
    return r;
}

// Returns 1 only when a frame was drawn and presented. The callback gets 0 before decoding and 1
// after drawing, while the scene is still open; a failed lock or a missing device returns between
// the two.
int CBinkVideo::Update() {
    if (!bink || state != VIDEO_PLAYING || !bink->FrameDue()) return 0;
    CRenderDevice* device = RenderDevice();
    if (frameCallback) frameCallback(callbackUser, 0);
    // A frame that cannot be decoded (a damaged file) leaves the last one standing; the video
    // still runs to its end.
    const bool decoded = bink->DecodeFrame();
    bool locked = false;
    if (texture) {
        plat::LockedRect bits;
        if (texture->LockRect(0, bits, nullptr, 0) == plat::GFX_OK) {
            locked = true;
            if (decoded) bink->CopyToBuffer(bits.bits, bits.pitch, textureHeight, 0, 0, plat::FMT_A8R8G8B8);
            texture->UnlockRect(0);
        }
    } else if (surface) {
        plat::LockedRect bits;
        if (surface->LockRect(bits, nullptr, 0) == plat::GFX_OK) {
            locked = true;
            if (decoded) {
                bink->CopyToBuffer(bits.bits, bits.pitch, static_cast<int>(surfaceHeight), 0, 0,
                                   static_cast<plat::GfxFormat>(surface->Format()));
            }
            surface->UnlockRect();
        }
    }
    if (!locked || !device) return 0;

    plat::GfxSurface* target = device->GetRenderTarget();
    // The scene is ended below only if it was begun here, so a caller's open scene stays open.
    const bool began = !device->IsInScene();
    if (began) device->BeginScene();
    device->SetClearColour(clearColour);
    device->SetShaderMode(1);
    device->SetAlphaBlend(0);
    device->Clear(1);
    // The texture is stretched and needs filtering; the surface is copied pixel for pixel. The old
    // setting is put back after the draw.
    const int filtering = device->SetBilinearFiltering(texture ? 1 : 0);
    if (texture) {
        DrawTexture(device);
    } else {
        DrawSurface(device);
    }
    device->SetBilinearFiltering(filtering);
    // Kept as the stage sequencer expects: the video finishes on reaching its second-to-last
    // frame, without advancing.
    if (!loop && bink->CurrentFrame() == bink->FrameCount() - 1) {
        // Later Updates return at once, since they need VIDEO_PLAYING. With loop set this branch
        // is not taken.
        state = VIDEO_FINISHED;
    } else {
        bink->NextFrame();
    }
    if (frameCallback) frameCallback(callbackUser, 1);
    if (began) device->EndScene();
    if (target) target->Release();
    device->Present();
    return 1;
}

void CBinkVideo::DrawTexture(CRenderDevice* device) {
    const plat::Viewport& viewport = device->GetCurrentViewport();
    const VideoScreenRect r = QuadRect(static_cast<float>(viewport.width), static_cast<float>(viewport.height));
    // The frame fills only the texture's top left corner: 640 of 1024 gives u = 0.625, 480 of 512
    // gives v = 0.9375.
    const float u = static_cast<float>(bink->Width()) / static_cast<float>(textureWidth);
    const float v = static_cast<float>(bink->Height()) / static_cast<float>(textureHeight);
    BinkVideoVertex quad[4] = {
        {r.left, r.top, 0.5f, 0.5f, 0xFFFFFFFFu, 0.0f, 0.0f},
        {r.right, r.top, 0.5f, 0.5f, 0xFFFFFFFFu, u, 0.0f},
        {r.right, r.bottom, 0.5f, 0.5f, 0xFFFFFFFFu, u, v},
        {r.left, r.bottom, 0.5f, 0.5f, 0xFFFFFFFFu, 0.0f, v},
    };
    device->SetTexture(0, texture);
    device->SetVertexShader(CRenderDevice::kScreenFvf);
    device->DrawFanUP(2, quad, sizeof(BinkVideoVertex));
}

// Copies the frame unscaled and centred, cropping what does not fit. QuadRect is not consulted, so
// a custom rectangle has no effect here.
void CBinkVideo::DrawSurface(CRenderDevice* device) {
    plat::GfxSurface* target = device->GetRenderTarget();
    if (!target) return;
    const plat::Viewport& viewport = device->GetCurrentViewport();
    plat::Rect source{0, 0, static_cast<int32_t>(surfaceWidth), static_cast<int32_t>(surfaceHeight)};
    plat::Point destination;
    const int32_t viewportWidth = static_cast<int32_t>(viewport.width);
    const int32_t viewportHeight = static_cast<int32_t>(viewport.height);
    if (viewportWidth > source.right) {
        destination.x = (viewportWidth - source.right) / 2;
    } else {
        // Left must be worked out while source.right still holds the full width: 1024 on a
        // viewport of 800 gives left 112 and right 912. The vertical case below works the same
        // way.
        source.left = (source.right - viewportWidth) / 2;
        source.right = source.left + viewportWidth;
    }
    if (viewportHeight > source.bottom) {
        destination.y = (viewportHeight - source.bottom) / 2;
    } else {
        source.top = (source.bottom - viewportHeight) / 2;
        source.bottom = source.top + viewportHeight;
    }
    device->GetGfxDevice()->CopyRects(surface, &source, 1, target, &destination);
    target->Release();
}
