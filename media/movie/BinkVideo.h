// The video player on the platform's video layer: each frame is copied into a texture and drawn
// as a screen quad (centred and aspect-fitted, or into the rectangle set), or, for a video too
// large for a texture, copied into an off-screen image surface and from there, centred, into the
// render target.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "media/movie/Video.h"

class CRenderDevice;

namespace plat {
class GfxSurface;
class GfxTexture;
class SoundDevice;
class VideoClip;
}  // namespace plat

// A screen rectangle in pixels.
struct VideoScreenRect {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

class CBinkVideo : public CVideo {
public:
    CBinkVideo();
    ~CBinkVideo() override;

    int Open(const char* path) override;
    void Close() override;
    int Update() override;
    void Play() override;
    int Stop() override;
    void Pause() override;
    void SetVolume() override;
    VideoClipSummary Summary() const override;

    // Where the quad of a video goes in a viewport: into `rect` when useRect is set, else the
    // largest rectangle of the video's aspect that fits, centred, inset by 1 on every side.
    VideoScreenRect QuadRect(float viewportWidth, float viewportHeight) const;
    // The texture side for a video side: 256, 512, 1024 or 2048; 0 above 2048.
    static int TextureSide(int videoSide);

    // For tests and tools: the render device and sound device to use instead of the game's, and
    // the clock the video layer times frames with (empty: the platform's).
    void SetRenderDevice(CRenderDevice* device) { renderDeviceOverride = device; }
    void SetSoundDevice(plat::SoundDevice* device) { soundDeviceOverride = device; }
    void SetClock(std::function<int64_t()> counter, int64_t frequency) {
        clock = std::move(counter);
        clockFrequency = frequency;
    }

    std::unique_ptr<plat::VideoClip> bink;
    plat::GfxSurface* surface = nullptr;
    plat::GfxTexture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    uint32_t surfaceWidth = 0;
    uint32_t surfaceHeight = 0;
    int soundSystemSet = 0;
    int soundTrack = 0;

private:
    CRenderDevice* RenderDevice() const;
    plat::SoundDevice* SoundDevice() const;
    float ChosenVolume() const;
    void MakeTexture(CRenderDevice* device);
    void MakeSurface(CRenderDevice* device);
    void DrawTexture(CRenderDevice* device);
    void DrawSurface(CRenderDevice* device);

    CRenderDevice* renderDeviceOverride = nullptr;
    plat::SoundDevice* soundDeviceOverride = nullptr;
    std::function<int64_t()> clock;
    int64_t clockFrequency = 10'000'000;
};
