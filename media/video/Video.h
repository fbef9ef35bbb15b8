// Stand-in for the video player until the media subsystem's player exists: it never opens a file,
// so every stage takes its missing-video path, unless a test gives it a synthetic clip of N frames.
// Every call is written to the service trace.
#pragma once

#include <cstdint>

using VideoFrameCallback = void (*)(uint32_t user, int phase);

class CVideo {
public:
    enum State : int32_t { kStopped = 0, kPaused = 1, kFinished = 2, kPlaying = 3 };

    // The one player the game makes at start-up.
    static CVideo* Create();
    virtual ~CVideo() = default;

    // 1 when the file was opened; the stand-in opens only the synthetic clip.
    virtual int Open(const char* path);
    virtual void Close();
    // One frame: the callback with phase 0, the frame, the callback with phase 1. Reaching the
    // clip's end finishes it, or starts it again when it loops.
    virtual void Update();
    virtual void Play();
    virtual void Stop();
    virtual void Pause();

    int32_t state = kPaused;
    int32_t loop = 0;
    VideoFrameCallback frameCallback = nullptr;
    uint32_t callbackUser = 0;
    int32_t volumeKind = 0;
    // What the stage start tells the player besides the fields above.
    int32_t skipAllowed = 0;
    int32_t frontEndMode = 0;
    int32_t modeValue = 0;

    int32_t FramesShown() const { return m_frame; }

    // Tests: the next files opened are clips of this many frames (0: no file opens).
    static void SetSyntheticFrames(int32_t frames);

private:
    int32_t m_open = 0;
    int32_t m_frame = 0;
};

extern CVideo* g_pVideo;
