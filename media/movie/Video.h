// The video player: plays the logos, chapter films and the front end's background as
// full-motion videos with the sound track of the player's language, drawn over the back buffer.
// The stage sequencer opens a video by path, sets its options, starts it with Play, calls Update
// once per frame while it plays and watches `state`.
#pragma once

#include <cstdint>

class CVideo;

// Called with the user word and the phase: 0 before a frame is drawn, 1 after.
using VideoFrameCallback = void (*)(uint32_t user, int phase);

// The video's states.
enum VideoState : int { VIDEO_STOPPED = 0, VIDEO_PAUSED = 1, VIDEO_FINISHED = 2, VIDEO_PLAYING = 3 };

// The sound track a language plays: 0, 1, 3, 2, 4, 5 for languages 0 to 5 (the order the films
// were mastered in), 0 for any other.
int VideoTrackForLanguage(int language);

// What is open: the clip's size and frame count and the sound track that plays (-1: none).
struct VideoClipSummary {
    int width = 0;
    int height = 0;
    uint32_t frameCount = 0;
    int track = -1;
};

class CVideo {
public:
    // Makes the player (the one implementation), memory-tracked as "CVideo::Create".
    static CVideo* Create();
    virtual ~CVideo();

    // Prepares and opens a video file; 1, or 0 when it cannot be opened (reported). The state
    // is left as it was and the video paused: it runs once Play is called.
    virtual int Open(const char* path) = 0;
    virtual void Close() = 0;
    // Draws the next due frame and presents it; 1 when a frame was drawn.
    virtual int Update() = 0;
    virtual void Play() = 0;
    // 0 when already stopped.
    virtual int Stop() = 0;
    virtual void Pause() = 0;
    // The rectangle the frame is scaled into, as fractions of the viewport.
    virtual void SetRect(float x, float y, float width, float height);
    virtual void ClearRect();
    virtual int IsAvailable() { return 1; }
    // Re-applies the volume after the sound or music volume changed.
    virtual void SetVolume() = 0;
    // The open clip, for the headless run's summary; all zero when none is open.
    virtual VideoClipSummary Summary() const { return {}; }

    int state = VIDEO_PAUSED;
    int loop = 0;
    VideoFrameCallback frameCallback = nullptr;
    uint32_t callbackUser = 0;
    float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    int useRect = 0;
    uint32_t clearColour = 0;
    // 0: the sound manager's sound volume; otherwise its music volume.
    int volumeKind = 0;
    // Kept for the shell; the player gives them no effect.
    int frontEndMode = 0;
    int skipAllowed = 0;

protected:
    CVideo() = default;
};

// The player the game initialiser made (null before and after).
extern CVideo* g_pVideo;
