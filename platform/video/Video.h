// The video layer: opens a full-motion video clip, keeps its frames in step with its sound
// track, decodes the current frame, copies it into a locked surface or texture and plays the
// chosen sound track through the sound layer. Shaped after the calls the video player makes, one
// to one: choose the track (an open option), open, close (the destructor), pause and resume, set
// a track's volume, ask whether a frame is due, decode it, copy it, go to the next frame, and
// read the width, height, frame count and current frame number (counted from 1).
//
// Two backends: the media libraries, which open any file by its content whatever its name, and
// a synthetic one that draws a known pattern (a colour per frame with its number drawn in) and
// plays tones, for tests and machines without video files. OSTWICK_VIDEO=synthetic makes
// OpenVideo use the synthetic backend for every path.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace plat {

class SoundDevice;

// Clips larger than this on a side are refused at open: a hostile file cannot ask for a huge
// surface.
constexpr int kVideoMaxSide = 4096;
// The level that plays a track at full volume (linear gain, clamped to 0..1).
constexpr int kVideoFullVolume = 16000;

struct VideoOpenOptions {
    // The sound track to play: the n-th audio stream of the file in stream order. A file without
    // it plays its first track (the clip says so through TrackFellBack); a file without audio is
    // silent.
    int soundTrack = 0;
    // Where the track plays, as a streaming buffer of the clip's own; null: silent, and frames
    // are timed by the clock alone.
    SoundDevice* sound = nullptr;
    // Reads a counter in ticks of `clockFrequency` a second; empty: the platform's counter.
    std::function<int64_t()> clock;
    int64_t clockFrequency = 10'000'000;
};

struct VideoInfo {
    int width = 0;
    int height = 0;
    uint32_t frameCount = 0;
    double frameRate = 0.0;
    int audioTracks = 0;
};

// An open clip. Made paused on frame 1.
class VideoClip {
public:
    virtual ~VideoClip() = default;

    virtual const VideoInfo& Info() const = 0;
    int Width() const { return Info().width; }
    int Height() const { return Info().height; }
    uint32_t FrameCount() const { return Info().frameCount; }
    // The frame the next decode or copy shows, counted from 1.
    virtual uint32_t CurrentFrame() const = 0;

    // Pauses (true) or resumes (false) the clock and the sound track.
    virtual void Pause(bool paused) = 0;
    virtual bool IsPaused() const = 0;
    // Sets the volume of a track in levels of kVideoFullVolume; tracks that do not play ignore it.
    virtual void SetVolume(int track, int level) = 0;
    // The track that plays (-1: none) and whether it stands in for a missing one.
    virtual int PlayingTrack() const = 0;
    virtual bool TrackFellBack() const = 0;

    // True when the current frame's time has come: against the sound track's play position
    // while a track plays, else against the clock. Never while paused. Also keeps the sound
    // track's buffer filled.
    virtual bool FrameDue() = 0;
    // Decodes the current frame (again a no-op when it already is). False when it cannot be had.
    virtual bool DecodeFrame() = 0;
    // Copies the decoded frame, converted to `format` (A8R8G8B8, X8R8G8B8, R5G6B5 or X1R5G5B5),
    // into memory of `rows` rows of `pitch` bytes, starting at pixel (x, y); whatever falls
    // outside is cut off. False when nothing is decoded or the format is not one of these.
    virtual bool CopyToBuffer(void* dest, int pitch, int rows, int x, int y, GfxFormat format) = 0;
    // Goes to the next frame; after the last, back to the first with its sound from the start.
    virtual void NextFrame() = 0;
};

// A synthetic clip: frame n is a flat colour (SyntheticVideoColour) with n drawn in white
// digits at the top left; each track plays a sine tone of its frequency.
struct SyntheticClip {
    int width = 320;
    int height = 240;
    uint32_t frameCount = 30;
    double frameRate = 30.0;
    std::vector<double> toneHz;  // one per audio track
};

// The colour of synthetic frame n (from 1), as 0xAARRGGBB.
uint32_t SyntheticVideoColour(uint32_t frame);

// Opens a clip through the media libraries (or the synthetic backend when OSTWICK_VIDEO says
// so, with the clip RegisterSyntheticVideo gave the path's file name, else the default clip).
// Null with the reason in `error` when the file cannot be opened, has no video stream or
// frames, or is larger than kVideoMaxSide on a side.
std::unique_ptr<VideoClip> OpenVideo(const std::string& path, const VideoOpenOptions& options, std::string& error);
// The same from memory (the bytes must outlive the clip).
std::unique_ptr<VideoClip> OpenVideoMemory(const uint8_t* bytes, size_t size, const VideoOpenOptions& options,
                                           std::string& error);
std::unique_ptr<VideoClip> OpenSyntheticVideo(const SyntheticClip& clip, const VideoOpenOptions& options,
                                              std::string& error);
// The clip the synthetic backend uses for a file name (compared without case or folder).
void RegisterSyntheticVideo(const std::string& fileName, const SyntheticClip& clip);
// "ffmpeg" or "synthetic": what OpenVideo uses.
const char* VideoBackendName();

}  // namespace plat
