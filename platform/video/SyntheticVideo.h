// The synthetic video backend: flat-coloured numbered frames and sine-tone tracks, made on the
// fly, for tests and for running without video files.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/video/VideoClipCommon.h"

namespace plat {

class SyntheticVideo final : public VideoClipCommon {
public:
    SyntheticVideo(const SyntheticClip& clip, const VideoOpenOptions& options);
    ~SyntheticVideo() override;

    // The picture of frame n as 0xAARRGGBB words, row after row (the layer's reference picture).
    static std::vector<uint32_t> Picture(int width, int height, uint32_t frame);

protected:
    bool DecodePicture() override;
    void SkipPicture() override {}
    bool CopyPicture(uint8_t* dest, int pitch, int rows, int x, int y, GfxFormat format) override;
    void RewindStreams() override { m_soundFrame = 0; }
    size_t ReadSound(int16_t* stereo, size_t frames) override;

private:
    SyntheticClip m_clip;
    std::vector<uint32_t> m_picture;
    uint64_t m_soundFrame = 0;
};

// Draws a number in white digits of a 3 x 5 font, each dot `scale` pixels square, its top left at
// (left, top) of a picture of 0xAARRGGBB words; whatever falls outside is cut off.
void DrawVideoNumber(uint32_t* pixels, int width, int height, int left, int top, int scale, uint32_t number);

// Copies 0xAARRGGBB pixels into rows of another format (see VideoClip::CopyToBuffer).
void CopyVideoPixels(const uint32_t* source, int width, int height, uint8_t* dest, int pitch, int rows, int x, int y,
                     GfxFormat format);

}  // namespace plat
