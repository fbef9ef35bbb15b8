// The video backend on the media libraries (libavformat, libavcodec, libswscale and
// libswresample): files are opened by their content, the picture is converted by libswscale into
// the caller's pixel format, and the chosen audio stream is resampled to 44100 Hz 16-bit stereo.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/VideoClipCommon.h"

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace plat {

class FfmpegVideo final : public VideoClipCommon {
public:
    // Opens a file (path non-empty) or memory; null with the reason on failure.
    static std::unique_ptr<VideoClip> Open(const std::string& path, const uint8_t* bytes, size_t size,
                                           const VideoOpenOptions& options, std::string& error);
    ~FfmpegVideo() override;

    // Where memory-backed reading stands; public for the library's read callbacks.
    struct MemorySource {
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        size_t position = 0;
    };

protected:
    bool DecodePicture() override;
    void SkipPicture() override { DecodePicture(); }
    bool CopyPicture(uint8_t* dest, int pitch, int rows, int x, int y, GfxFormat format) override;
    void RewindStreams() override;
    size_t ReadSound(int16_t* stereo, size_t frames) override;

private:
    explicit FfmpegVideo(const VideoOpenOptions& options);
    bool OpenStreams(const std::string& path, const uint8_t* bytes, size_t size, std::string& error);
    bool OpenSoundDecoder(int track);
    uint32_t CountVideoPackets();
    // Reads one packet: a video packet is queued, a packet of the playing track decoded into
    // m_sound. False at the end of the file or on a read error.
    bool ReadPacket();
    void DecodeSoundPacket(AVPacket* packet);
    void ClearQueues();

    MemorySource m_memory;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    SwsContext* m_sws = nullptr;
    SwrContext* m_swr = nullptr;
    AVFrame* m_picture = nullptr;
    AVFrame* m_soundFrame = nullptr;
    int m_videoStream = -1;
    int m_audioStream = -1;
    std::vector<int> m_audioStreams;
    std::deque<AVPacket*> m_videoPackets;
    bool m_endOfFile = false;
    bool m_videoFlushed = false;
    bool m_audioFlushed = false;
    bool m_havePicture = false;
    std::vector<int16_t> m_sound;  // resampled stereo samples not yet handed out
    size_t m_soundRead = 0;        // samples of m_sound already handed out
    std::vector<uint8_t> m_scratch;
};

}  // namespace plat
