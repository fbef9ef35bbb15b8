/*
 * Plays a clip that is nothing but a frame counter: Update moves it on between two callbacks until
 * it reaches the synthetic frame count, then finishes or starts over. That count is shared by all
 * players and read on each Update, so changing it also affects a clip already open. Play has no
 * effect until Open has succeeded.
 */
#include "media/video/Video.h"

#include "Core/MemTrack.h"
#include "Core/ServiceTrace.h"

CVideo* g_pVideo = nullptr;

namespace {

int32_t s_syntheticVideoFrames = 0;

}  // namespace

void CVideo::SetSyntheticFrames(int32_t frames) { s_syntheticVideoFrames = frames > 0 ? frames : 0; }

CVideo* CVideo::Create() {
    TraceStandInCall("video player", "CVideo::Create");
    MEM_OWNER("Video", "CVideo::Create");
    return new CVideo;
}

int CVideo::Open(const char* path) {
    TraceStandInCall("video player", "CVideo::Open %s", path ? path : "");
    // The state is left alone, so Play must follow to start the clip.
    m_frame = 0;
    m_open = s_syntheticVideoFrames > 0 ? 1 : 0;
    return m_open;
}

void CVideo::Close() {
    TraceStandInCall("video player", "CVideo::Close");
    m_open = 0;
    state = kStopped;
}

void CVideo::Update() {
    if (state != kPlaying || !m_open) return;
    if (frameCallback) frameCallback(callbackUser, 0);
    ++m_frame;
    if (frameCallback) frameCallback(callbackUser, 1);
    // Tested after the second callback, so the last frame gets both: a 3-frame clip ends in its
    // third Update.
    if (m_frame >= s_syntheticVideoFrames) {
        if (loop) {
            m_frame = 0;
        } else {
            state = kFinished;
        }
    }
}

void CVideo::Play() {
    TraceStandInCall("video player", "CVideo::Play");
    if (m_open) state = kPlaying;
}

void CVideo::Stop() {
    TraceStandInCall("video player", "CVideo::Stop");
    state = kStopped;
}

void CVideo::Pause() {
    TraceStandInCall("video player", "CVideo::Pause");
    // The frame counter is kept, so Play carries on from the same frame.
    if (state == kPlaying) state = kPaused;
}
