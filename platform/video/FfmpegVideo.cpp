/*
 * Plays real media files through the FFmpeg libraries. Open sets up the demuxer, the picture
 * decoder and, when a track plays, a sound decoder with its resampler. One demuxer feeds both
 * sides: DecodePicture and ReadSound pull through ReadPacket, which queues video packets and
 * decodes sound packets at once, so neither side loses what the other reads past. CopyPicture
 * scales and converts the last decoded picture, and RewindStreams resets queues, decoders and end
 * flags together.
 */
#include "platform/video/FfmpegVideo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sound/SoundDevice.h"
#include "platform/video/SyntheticVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat {

namespace {

constexpr int kFfmpegIoBufferBytes = 32768;
// Video packets read ahead while looking for sound: past this the sound waits for the pictures.
constexpr size_t kFfmpegMaxQueuedPackets = 1024;

// Read callback for a clip held in memory. The library expects AVERROR_EOF, not 0, once the bytes
// are used up. With 100 bytes in all and position 90, a request for 32768 returns 10.
int FfmpegReadMemory(void* opaque, uint8_t* buffer, int bytes) {
    auto* source = static_cast<FfmpegVideo::MemorySource*>(opaque);
    const size_t left = source->size - source->position;
    const size_t count = std::min(left, static_cast<size_t>(std::max(bytes, 0)));
    if (count == 0) return AVERROR_EOF;
    std::memcpy(buffer, source->bytes + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

// Seek callback. AVSEEK_SIZE asks for the length and must not move the position; AVSEEK_FORCE is
// only a hint, so it is masked off before whence is compared.
int64_t FfmpegSeekMemory(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<FfmpegVideo::MemorySource*>(opaque);
    const int64_t size = static_cast<int64_t>(source->size);
    if (whence & AVSEEK_SIZE) return size;
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<int64_t>(source->position); break;
    case SEEK_END: base = size; break;
    default: return -1;
    }
    // Bounding the offset by the size first keeps base + offset from overflowing. A target equal
    // to size is allowed: the next read then reports the end.
    if (offset > size || offset < -size) return -1;
    const int64_t target = base + offset;
    if (target < 0 || target > size) return -1;
    source->position = static_cast<size_t>(target);
    return target;
}

// The libraries' own messages would flood the output on damaged files; failures are reported
// through the open's error text instead.
void FfmpegQuietOnce() {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)quiet;
}

AVPixelFormat FfmpegTargetFormat(GfxFormat format) {
    switch (format) {
    case FMT_R5G6B5: return AV_PIX_FMT_RGB565LE;
    case FMT_X1R5G5B5: return AV_PIX_FMT_RGB555LE;
    default: return AV_PIX_FMT_BGRA;  // 0xAARRGGBB words in memory, opaque
    }
}

AVCodecContext* FfmpegOpenDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    // One thread: decoding stays deterministic and light on a shared machine.
    context->thread_count = 1;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

}  // namespace

FfmpegVideo::FfmpegVideo(const VideoOpenOptions& options) : VideoClipCommon(options) {}

// StopSound comes first, while the queues and decoders that ReadSound uses still exist. The FFmpeg
// free calls accept null, so a clip whose open failed halfway goes the same way.
FfmpegVideo::~FfmpegVideo() {
    StopSound();
    ClearQueues();
    av_frame_free(&m_picture);
    av_frame_free(&m_soundFrame);
    sws_freeContext(m_sws);
    swr_free(&m_swr);
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    avformat_close_input(&m_format);
    // avformat_close_input leaves a caller's own AVIOContext alone, so it is freed by hand, after
    // the demuxer that reads through it. The buffer is taken from m_io because the library may
    // have replaced the one first given.
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

std::unique_ptr<VideoClip> FfmpegVideo::Open(const std::string& path, const uint8_t* bytes, size_t size,
                                             const VideoOpenOptions& options, std::string& error) {
    FfmpegQuietOnce();
    std::unique_ptr<FfmpegVideo> clip(new FfmpegVideo(options));
    if (!clip->OpenStreams(path, bytes, size, error)) return nullptr;
    // The playing track must be settled before its decoder can be opened. Until OpenSoundDecoder
    // sets m_audioStream, ReadSound returns 0 and uses up no packets.
    clip->StartSound(options.soundTrack);
    if (clip->PlayingTrack() >= 0 && !clip->OpenSoundDecoder(clip->PlayingTrack())) {
        // A track that cannot be decoded plays as silence; the pictures still run.
        clip->m_audioStream = -1;
    }
    // The track's first seconds, now that they can be decoded.
    clip->ResetSound();
    return clip;
}

// Goes from demuxer to stream choice, decoder and frame count, and fills m_info last. A failure
// returns at once with the reason; the destructor frees what was made so far.
bool FfmpegVideo::OpenStreams(const std::string& path, const uint8_t* bytes, size_t size, std::string& error) {
    m_format = avformat_alloc_context();
    if (!m_format) {
        error = "out of memory";
        return false;
    }
    AVDictionary* openOptions = nullptr;
    if (path.empty()) {
        m_memory.bytes = bytes;
        m_memory.size = bytes ? size : 0;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kFfmpegIoBufferBytes));
        if (buffer) {
            m_io = avio_alloc_context(buffer, kFfmpegIoBufferBytes, 0, &m_memory, FfmpegReadMemory, nullptr,
                                      FfmpegSeekMemory);
        }
        if (!m_io) {
            av_free(buffer);
            error = "out of memory";
            return false;
        }
        m_format->pb = m_io;
    } else {
        // Local files only: a file's content must not make the libraries open other protocols.
        av_dict_set(&openOptions, "protocol_whitelist", "file", 0);
    }
    const int opened = avformat_open_input(&m_format, path.empty() ? nullptr : path.c_str(), nullptr, &openOptions);
    av_dict_free(&openOptions);
    if (opened < 0) {
        // avformat_open_input frees the context on failure.
        error = "not a video file the media libraries can open";
        return false;
    }
    if (avformat_find_stream_info(m_format, nullptr) < 0) {
        error = "the file's streams cannot be read";
        return false;
    }
    m_videoStream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_videoStream < 0) {
        error = "the file holds no video stream";
        return false;
    }
    // A track number is a position in m_audioStreams, and the value there is the stream index:
    // with streams video, audio, audio, track 1 is stream 2.
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        if (m_format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) m_audioStreams.push_back(static_cast<int>(i));
    }
    AVStream* stream = m_format->streams[m_videoStream];
    const int width = stream->codecpar->width, height = stream->codecpar->height;
    if (width <= 0 || height <= 0) {
        error = "the video has no picture size";
        return false;
    }
    if (width > kVideoMaxSide || height > kVideoMaxSide) {
        error = "the video is " + std::to_string(width) + " x " + std::to_string(height) + ", larger than " +
                std::to_string(kVideoMaxSide) + " on a side";
        return false;
    }
    m_video = FfmpegOpenDecoder(stream);
    if (!m_video) {
        error = "no decoder for the video stream";
        return false;
    }
    m_picture = av_frame_alloc();
    m_soundFrame = av_frame_alloc();
    if (!m_picture || !m_soundFrame) {
        error = "out of memory";
        return false;
    }
    const AVRational rate = av_guess_frame_rate(m_format, stream, nullptr);
    double frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    if (!(frameRate > 0.0 && frameRate <= 1000.0)) frameRate = 25.0;
    // The frame count comes from the cheapest source that has one: the container's own number,
    // then duration times rate (10 seconds at 25 a second give 250), then a count of the packets.
    // A stream's duration is in its own time base, the container's in AV_TIME_BASE units.
    uint64_t frames = stream->nb_frames > 0 ? static_cast<uint64_t>(stream->nb_frames) : 0;
    if (frames == 0) {
        double seconds = 0.0;
        if (stream->duration > 0 && stream->time_base.den > 0) seconds = stream->duration * av_q2d(stream->time_base);
        else if (m_format->duration > 0) seconds = static_cast<double>(m_format->duration) / AV_TIME_BASE;
        if (seconds > 0.0 && seconds < 1e7) frames = static_cast<uint64_t>(std::llround(seconds * frameRate));
    }
    if (frames == 0) frames = CountVideoPackets();
    if (frames == 0) {
        error = "the video has no frames";
        return false;
    }
    m_info.width = width;
    m_info.height = height;
    m_info.frameRate = frameRate;
    m_info.frameCount = static_cast<uint32_t>(std::min<uint64_t>(frames, UINT32_MAX));
    m_info.audioTracks = static_cast<int>(m_audioStreams.size());
    return true;
}

// Reads the file to its end, taking each video packet as one frame, then seeks back. It calls
// av_read_frame itself because ReadPacket would queue the packets and set m_endOfFile.
uint32_t FfmpegVideo::CountVideoPackets() {
    uint32_t count = 0;
    AVPacket* packet = av_packet_alloc();
    if (!packet) return 0;
    while (av_read_frame(m_format, packet) >= 0) {
        if (packet->stream_index == m_videoStream && count < UINT32_MAX) ++count;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    av_seek_frame(m_format, -1, 0, AVSEEK_FLAG_BACKWARD);
    return count;
}

// m_audioStream is set before the checks, so a caller that gets false from them must put it back
// to -1, as Open does.
bool FfmpegVideo::OpenSoundDecoder(int track) {
    if (track < 0 || track >= static_cast<int>(m_audioStreams.size())) return false;
    m_audioStream = m_audioStreams[static_cast<size_t>(track)];
    m_audio = FfmpegOpenDecoder(m_format->streams[m_audioStream]);
    if (!m_audio || m_audio->sample_rate <= 0 || m_audio->ch_layout.nb_channels <= 0) return false;
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    const int made = swr_alloc_set_opts2(&m_swr, &stereo, AV_SAMPLE_FMT_S16, static_cast<int>(kSoundMixRate),
                                         &m_audio->ch_layout, m_audio->sample_fmt, m_audio->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&stereo);
    return made >= 0 && swr_init(m_swr) >= 0;
}

void FfmpegVideo::ClearQueues() {
    for (AVPacket* packet : m_videoPackets) av_packet_free(&packet);
    m_videoPackets.clear();
    m_sound.clear();
    m_soundRead = 0;
}

// Appends each frame the packet yields to m_sound as interleaved stereo. A null packet marks the
// end of the stream and makes the decoder give out the frames it still holds.
void FfmpegVideo::DecodeSoundPacket(AVPacket* packet) {
    if (!m_audio || !m_swr) return;
    if (avcodec_send_packet(m_audio, packet) < 0 && packet) return;
    while (avcodec_receive_frame(m_audio, m_soundFrame) >= 0) {
        // Makes room for what the resampler still holds plus this frame, rounded up with 16 to
        // spare. With no delay, 1024 samples at 48000 Hz become 941 at 44100, so 957 are reserved;
        // the vector is cut back afterwards to what was written.
        const int64_t delay = swr_get_delay(m_swr, m_soundFrame->sample_rate > 0 ? m_soundFrame->sample_rate : 1);
        const int outFrames =
            static_cast<int>(av_rescale_rnd(delay + m_soundFrame->nb_samples, kSoundMixRate,
                                            m_audio->sample_rate, AV_ROUND_UP)) + 16;
        if (outFrames > 0 && outFrames < (1 << 24)) {
            const size_t start = m_sound.size();
            m_sound.resize(start + static_cast<size_t>(outFrames) * 2);
            uint8_t* out = reinterpret_cast<uint8_t*>(m_sound.data() + start);
            const int got = swr_convert(m_swr, &out, outFrames, const_cast<const uint8_t**>(m_soundFrame->extended_data),
                                        m_soundFrame->nb_samples);
            m_sound.resize(start + static_cast<size_t>(std::max(got, 0)) * 2);
        }
        av_frame_unref(m_soundFrame);
    }
}

// True means a packet was used up, not that it was video: it may have been sound or a stream that
// is not played. Callers therefore check their own queue again after each call.
bool FfmpegVideo::ReadPacket() {
    if (m_endOfFile) return false;
    AVPacket* packet = av_packet_alloc();
    if (!packet) return false;
    if (av_read_frame(m_format, packet) < 0) {
        av_packet_free(&packet);
        m_endOfFile = true;
        // A read error is treated like the end of the file. Draining the sound decoder here puts
        // the track's last samples into m_sound before ReadSound sees the false.
        if (m_audioStream >= 0 && !m_audioFlushed) {
            m_audioFlushed = true;
            DecodeSoundPacket(nullptr);
        }
        return false;
    }
    if (packet->stream_index == m_videoStream) {
        m_videoPackets.push_back(packet);
        return true;
    }
    if (packet->stream_index == m_audioStream) DecodeSoundPacket(packet);
    av_packet_free(&packet);
    return true;
}

// Asks the decoder first and feeds it only when it answers AVERROR(EAGAIN), since a packet may
// yield no picture or several. Video packets that ReadSound read ahead are used before new ones
// are read.
bool FfmpegVideo::DecodePicture() {
    m_havePicture = false;
    for (;;) {
        av_frame_unref(m_picture);
        const int received = avcodec_receive_frame(m_video, m_picture);
        if (received >= 0) {
            m_havePicture = true;
            return true;
        }
        if (received != AVERROR(EAGAIN)) return false;  // the decoder is drained or broken
        if (m_videoPackets.empty() && !ReadPacket()) {
            if (!m_endOfFile) return false;
            if (m_videoPackets.empty()) {
                if (m_videoFlushed) return false;
                // The null packet starts draining: pictures held back for reordering come out in
                // this and later calls, until the decoder reports its end and the loop returns
                // false. The flag keeps this to once per pass through the file.
                m_videoFlushed = true;
                avcodec_send_packet(m_video, nullptr);
                continue;
            }
        }
        if (m_videoPackets.empty()) continue;
        AVPacket* packet = m_videoPackets.front();
        m_videoPackets.pop_front();
        // A damaged packet is skipped: the next one may decode.
        avcodec_send_packet(m_video, packet);
        av_packet_free(&packet);
    }
}

// Scales the decoded picture to the size in m_info, so the output keeps its size even if the
// stream's pictures change theirs. A picture clipped away entirely counts as copied.
bool FfmpegVideo::CopyPicture(uint8_t* dest, int pitch, int rows, int x, int y, GfxFormat format) {
    if (!m_havePicture || m_picture->width <= 0 || m_picture->height <= 0) return false;
    const AVPixelFormat target = FfmpegTargetFormat(format);
    const int width = m_info.width, height = m_info.height;
    m_sws = sws_getCachedContext(m_sws, m_picture->width, m_picture->height, static_cast<AVPixelFormat>(m_picture->format),
                                 width, height, target, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws) return false;
    const int bytesPerPixel = target == AV_PIX_FMT_BGRA ? 4 : 2;
    // The pitch limits how many pixels a row can hold: with a pitch of 1280 at 4 bytes a pixel and
    // x = 100, 220 of 320 columns are copied.
    const int columns = std::min(width, pitch / bytesPerPixel - x);
    const int lines = std::min(height, rows - y);
    if (columns <= 0 || lines <= 0) return true;
    uint8_t* start = dest + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytesPerPixel;
    if (columns == width && lines == height) {
        // The whole picture fits: converted straight into the caller's memory.
        uint8_t* planes[4] = {start, nullptr, nullptr, nullptr};
        int strides[4] = {pitch, 0, 0, 0};
        return sws_scale(m_sws, m_picture->data, m_picture->linesize, 0, m_picture->height, planes, strides) > 0;
    }
    // The scaler writes full rows, which would run past the destination here, so the picture goes
    // to m_scratch and only its visible part is copied on.
    const int scratchPitch = width * bytesPerPixel;
    m_scratch.resize(static_cast<size_t>(scratchPitch) * height);
    uint8_t* planes[4] = {m_scratch.data(), nullptr, nullptr, nullptr};
    int strides[4] = {scratchPitch, 0, 0, 0};
    if (sws_scale(m_sws, m_picture->data, m_picture->linesize, 0, m_picture->height, planes, strides) <= 0) return false;
    for (int row = 0; row < lines; ++row) {
        std::memcpy(start + static_cast<size_t>(row) * pitch, m_scratch.data() + static_cast<size_t>(row) * scratchPitch,
                    static_cast<size_t>(columns) * bytesPerPixel);
    }
    return true;
}

// The seek alone is not enough. A drained decoder gives no more pictures until it is flushed,
// swr_init drops samples held in the resampler, and ReadPacket refuses to read while m_endOfFile
// is set.
void FfmpegVideo::RewindStreams() {
    ClearQueues();
    av_seek_frame(m_format, -1, 0, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(m_video);
    if (m_audio) avcodec_flush_buffers(m_audio);
    if (m_swr) swr_init(m_swr);
    m_endOfFile = false;
    m_videoFlushed = false;
    m_audioFlushed = false;
    m_havePicture = false;
}

// Reads ahead until enough samples are there, leaving the video packets met on the way for
// DecodePicture. At the queue limit it returns fewer frames, even 0, so a short result does not
// have to mean the end of the track.
size_t FfmpegVideo::ReadSound(int16_t* stereo, size_t frames) {
    if (m_audioStream < 0) return 0;
    const size_t wanted = frames * 2;
    while (m_sound.size() - m_soundRead < wanted && m_videoPackets.size() < kFfmpegMaxQueuedPackets && ReadPacket()) {
    }
    const size_t count = std::min(wanted, m_sound.size() - m_soundRead) / 2 * 2;
    if (count) std::memcpy(stereo, m_sound.data() + m_soundRead, count * sizeof(int16_t));
    m_soundRead += count;
    if (m_soundRead == m_sound.size()) {
        m_sound.clear();
        m_soundRead = 0;
    } else if (m_soundRead > (1u << 20)) {
        // Samples already handed out are removed only past 1048576, about 12 seconds of stereo at
        // 44100 Hz, so that the rest is not moved on each call.
        m_sound.erase(m_sound.begin(), m_sound.begin() + static_cast<std::ptrdiff_t>(m_soundRead));
        m_soundRead = 0;
    }
    return count / 2;
}

}  // namespace plat
