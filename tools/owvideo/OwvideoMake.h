// owvideo's clip maker: reads a clip description and writes the clip with the media libraries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace owvideo {

struct TrackDesc {
    bool tune = false;  // a short synthesised tune, else a tone
    double hz = 440.0;
};

struct ClipDesc {
    int width = 320;
    int height = 240;
    double rate = 25.0;
    uint32_t frames = 25;
    int soundRate = 22050;
    int channels = 1;
    std::vector<TrackDesc> tracks;
};

// Parses the description's text; false with the line and reason in `error`.
bool ParseClipDesc(const std::string& text, ClipDesc& desc, std::string& error);
// The picture of frame n (from 1) as 0xAARRGGBB words: colour bars across the top two thirds,
// a white box moving left to right below them and the frame number at the bottom left.
std::vector<uint32_t> ClipPicture(const ClipDesc& desc, uint32_t frame);
// The colour of bar b (0 to 7) of ClipPicture.
uint32_t ClipBarColour(int bar);
// Samples of one track (mono, the description's sound rate) for the clip's whole length.
std::vector<int16_t> ClipSound(const ClipDesc& desc, const TrackDesc& track);
// Writes the clip (Matroska whatever the file's name; MPEG-4 pictures, 16-bit PCM tracks).
bool WriteClip(const ClipDesc& desc, const std::string& path, std::string& error);

}  // namespace owvideo
