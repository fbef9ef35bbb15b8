/*
 * Makes video clips out of arithmetic alone, with no file behind them. A picture depends only on
 * its size and frame number, and a sound sample only on its position and the track's frequency, so
 * the same clip gives the same output on each run. DecodePicture draws into m_picture, CopyPicture
 * converts that into the caller's format, and ReadSound moves m_soundFrame forward until a rewind
 * sets it back to 0.
 */
#include "platform/video/SyntheticVideo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/sound/SoundDevice.h"

namespace plat {

namespace {

// Digits 0-9 of a 3 x 5 font, one row of three bits per entry, the top row first.
constexpr uint8_t kSyntheticDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr int kSyntheticDigitScale = 4;
constexpr int kSyntheticDigitLeft = 8;
constexpr int kSyntheticDigitTop = 8;

}  // namespace

// The factors are odd, so each channel takes 256 different values before it repeats, and
// neighbouring frames differ clearly. Frame 1 gives red 73, green 157 and blue 251: 0xFF499DFB.
uint32_t SyntheticVideoColour(uint32_t frame) {
    const uint32_t r = (frame * 53u + 20u) & 0xFFu;
    const uint32_t g = (frame * 97u + 60u) & 0xFFu;
    const uint32_t b = (frame * 151u + 100u) & 0xFFu;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

void DrawVideoNumber(uint32_t* pixels, int width, int height, int left, int top, int scale, uint32_t number) {
    const std::string digits = std::to_string(number);
    for (size_t d = 0; d < digits.size(); ++d) {
        const uint8_t* glyph = kSyntheticDigits[digits[d] - '0'];
        // A digit is three dots wide and steps by four, which leaves a gap of one dot. At scale 4
        // the digits start 16 pixels apart.
        const int x0 = left + static_cast<int>(d) * 4 * scale;
        for (int row = 0; row < 5 * scale; ++row) {
            for (int col = 0; col < 3 * scale; ++col) {
                // Bit 4 is the left dot and bit 1 the right one: a row value of 6 sets the left
                // and middle dots.
                if (!(glyph[row / scale] & (4 >> (col / scale)))) continue;
                const int px = x0 + col, py = top + row;
                if (px >= 0 && py >= 0 && px < width && py < height)
                    pixels[static_cast<size_t>(py) * width + px] = 0xFFFFFFFFu;
            }
        }
    }
}

std::vector<uint32_t> SyntheticVideo::Picture(int width, int height, uint32_t frame) {
    std::vector<uint32_t> picture(static_cast<size_t>(width) * static_cast<size_t>(height), SyntheticVideoColour(frame));
    DrawVideoNumber(picture.data(), width, height, kSyntheticDigitLeft, kSyntheticDigitTop, kSyntheticDigitScale, frame);
    return picture;
}

// Clips at the right and bottom edges; when no columns or rows remain, the loops do not run.
// Pixels are written with memcpy, so the destination needs no alignment.
void CopyVideoPixels(const uint32_t* source, int width, int height, uint8_t* dest, int pitch, int rows, int x, int y,
                     GfxFormat format) {
    const int bytesPerPixel = (format == FMT_R5G6B5 || format == FMT_X1R5G5B5) ? 2 : 4;
    const int columns = std::min(width, pitch / bytesPerPixel - x);
    const int lines = std::min(height, rows - y);
    for (int row = 0; row < lines; ++row) {
        const uint32_t* in = source + static_cast<size_t>(row) * width;
        uint8_t* out = dest + static_cast<size_t>(row + y) * pitch + static_cast<size_t>(x) * bytesPerPixel;
        for (int col = 0; col < columns; ++col) {
            const uint32_t p = in[col];
            const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            if (bytesPerPixel == 4) {
                const uint32_t word = format == FMT_X8R8G8B8 ? (p | 0xFF000000u) : p;
                std::memcpy(out + col * 4, &word, 4);
            } else {
                // Low bits are cut off, not rounded. 0xFF499DFB becomes 0x4CFF in R5G6B5 and
                // 0xA67F in X1R5G5B5, where the unused top bit is set.
                const uint16_t word = format == FMT_R5G6B5
                                          ? static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
                                          : static_cast<uint16_t>(0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
                std::memcpy(out + col * 2, &word, 2);
            }
        }
    }
}

SyntheticVideo::SyntheticVideo(const SyntheticClip& clip, const VideoOpenOptions& options)
    : VideoClipCommon(options), m_clip(clip) {
    // m_info must be filled before StartSound, because ReadSound works out the track's length from
    // it.
    m_info.width = clip.width;
    m_info.height = clip.height;
    m_info.frameCount = clip.frameCount;
    m_info.frameRate = clip.frameRate;
    m_info.audioTracks = static_cast<int>(clip.toneHz.size());
    StartSound(options.soundTrack);
}

SyntheticVideo::~SyntheticVideo() { StopSound(); }

bool SyntheticVideo::DecodePicture() {
    m_picture = Picture(m_info.width, m_info.height, CurrentFrame());
    return true;
}

bool SyntheticVideo::CopyPicture(uint8_t* dest, int pitch, int rows, int x, int y, GfxFormat format) {
    if (m_picture.empty()) return false;
    CopyVideoPixels(m_picture.data(), m_info.width, m_info.height, dest, pitch, rows, x, y, format);
    return true;
}

size_t SyntheticVideo::ReadSound(int16_t* stereo, size_t frames) {
    if (PlayingTrack() < 0) return 0;
    const double hz = m_clip.toneHz[static_cast<size_t>(PlayingTrack())];
    // The tone lasts as long as the pictures: 30 frames at 30 a second give 44100 sound frames at
    // a 44100 Hz mix rate. Past that the count is 0, and the comparison keeps the unsigned
    // subtraction from wrapping.
    const uint64_t total = static_cast<uint64_t>(std::llround(m_info.frameCount / m_info.frameRate * kSoundMixRate));
    const size_t count = static_cast<size_t>(std::min<uint64_t>(frames, total > m_soundFrame ? total - m_soundFrame : 0));
    constexpr double kTwoPi = 6.283185307179586;
    for (size_t i = 0; i < count; ++i) {
        // Time is counted from the start of the track, not of this call, so the sine runs on
        // without a jump between calls.
        const double t = static_cast<double>(m_soundFrame + i) / kSoundMixRate;
        const int16_t v = static_cast<int16_t>(std::lround(12000.0 * std::sin(kTwoPi * hz * t)));
        stereo[i * 2] = v;
        stereo[i * 2 + 1] = v;
    }
    m_soundFrame += count;
    return count;
}

}  // namespace plat
