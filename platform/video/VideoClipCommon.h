// What both video backends share: the frame clock (the sound track's play position while a
// track plays, else the counter), the current frame number, pause, and the streaming buffer the
// chosen sound track plays through. A backend supplies the pictures and the track's samples.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/video/Video.h"

namespace plat {

class SoundBuffer;

class VideoClipCommon : public VideoClip {
public:
    ~VideoClipCommon() override;

    const VideoInfo& Info() const override { return m_info; }
    uint32_t CurrentFrame() const override { return m_current; }
    void Pause(bool paused) override;
    bool IsPaused() const override { return m_paused; }
    void SetVolume(int track, int level) override;
    int PlayingTrack() const override { return m_playingTrack; }
    bool TrackFellBack() const override { return m_trackFellBack; }
    bool FrameDue() override;
    bool DecodeFrame() override;
    bool CopyToBuffer(void* dest, int pitch, int rows, int x, int y, GfxFormat format) override;
    void NextFrame() override;

    // The play position in seconds from the start of the clip (the frame clock).
    double PlaySeconds();

protected:
    explicit VideoClipCommon(const VideoOpenOptions& options);
    // Called by the backend once m_info is known: picks the track to play (a missing one falls
    // back to the first) and, when one plays and a sound device was given, makes its buffer and
    // fills it ahead. Sets m_playingTrack.
    void StartSound(int requestedTrack);
    // Frees the sound buffer; a backend calls it first in its destructor, before its decoder goes.
    void StopSound();
    // Fills the sound buffer again from the start of the track: a backend whose decoder is
    // ready only after StartSound calls it, or the ring would begin with its silence.
    void ResetSound();

    // Decodes picture m_current into the backend's frame store.
    virtual bool DecodePicture() = 0;
    // Steps over picture m_current without keeping it (it was never decoded).
    virtual void SkipPicture() = 0;
    // Copies the stored picture, converted, as CopyToBuffer describes (arguments already checked).
    virtual bool CopyPicture(uint8_t* dest, int pitch, int rows, int x, int y, GfxFormat format) = 0;
    // Starts pictures and sound over from the start of the clip.
    virtual void RewindStreams() = 0;
    // Writes up to `frames` stereo 16-bit frames at 44100 Hz of the playing track; fewer at its end.
    virtual size_t ReadSound(int16_t* stereo, size_t frames) = 0;

    VideoInfo m_info;

private:
    int64_t ReadClock() const;
    void PumpSound();

    VideoOpenOptions m_options;
    uint32_t m_current = 1;
    bool m_decoded = false;
    bool m_paused = true;
    int m_playingTrack = -1;
    bool m_trackFellBack = false;
    // The counter clock: seconds played before the last resume and the counter at that resume.
    double m_clockBefore = 0.0;
    int64_t m_resumedAt = 0;
    // The sound track's ring: bytes written into it and bytes its cursor has passed, in total.
    SoundBuffer* m_buffer = nullptr;
    uint32_t m_ringBytes = 0;
    uint64_t m_written = 0;
    uint64_t m_played = 0;
    uint32_t m_lastCursor = 0;
    std::vector<int16_t> m_pcm;
};

}  // namespace plat
