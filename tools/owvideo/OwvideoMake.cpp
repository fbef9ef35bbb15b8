/*
 * Turns a short text description into a video clip with synthetic pictures and sound.
 * ParseClipDesc fills a ClipDesc, and WriteClip takes that to a finished file: it sets up the
 * container and its streams, then asks ClipPicture for one picture at a time and ClipSound for
 * each track as a whole. Pictures pass through a colour conversion and the MPEG-4 encoder, while
 * sound goes into the container as plain samples. All streams must exist before the header is
 * written, and the trailer comes last. A ClipWriter owns the library objects, so WriteClip can
 * return at any failing step.
 */
#include "OwvideoMake.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/video/SyntheticVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace owvideo {

namespace {

constexpr double kOwvideoTwoPi = 6.283185307179586;
// Samples per channel in one sound packet, about 46 ms at 22050 Hz.
constexpr int kOwvideoSoundPacket = 1024;

// Frees what the writer made, whichever way it ends.
struct ClipWriter {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    // The library's free calls accept null, so this works however far the setup got. The container
    // goes last: its file is closed first, because freeing the container does not close it, and
    // the streams are freed along with it.
    ~ClipWriter() {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Moves every packet the encoder has ready into the container. It is called after each picture and
// once more after the end of input is signalled.
bool DrainVideo(ClipWriter& writer, AVStream* stream, std::string& error) {
    for (;;) {
        const int got = avcodec_receive_packet(writer.video, writer.packet);
        // Neither case is an error: the encoder wants another picture, or it has been emptied
        // after the last one.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) {
            error = "the picture encoder failed";
            return false;
        }
        // The encoder counts time in pictures, while the container settles on its own unit when
        // the header is written. At 25 pictures a second, picture 3 becomes 120 in a stream that
        // counts milliseconds.
        av_packet_rescale_ts(writer.packet, writer.video->time_base, stream->time_base);
        writer.packet->stream_index = stream->index;
        // The call takes over the packet's data and leaves the packet blank, which is why one
        // packet can serve all pictures and sounds.
        if (av_interleaved_write_frame(writer.format, writer.packet) < 0) {
            error = "cannot write a picture";
            return false;
        }
    }
}

}  // namespace

// Directives overwrite the defaults in desc, so the later of two equal ones wins, while each track
// line adds a track. Parsing stops at the first bad line, and desc then keeps what the lines
// before it set.
bool ParseClipDesc(const std::string& text, ClipDesc& desc, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number in the message matches the text.
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        bool ok = true;
        if (key == "size") {
            // The limits are tested only once both numbers have been read. Sizes must be even
            // because the 4:2:0 pictures written later store colour at half the width and height.
            ok = static_cast<bool>(words >> desc.width >> desc.height) && desc.width >= 16 && desc.height >= 16 &&
                 desc.width <= 8192 && desc.height <= 8192 && desc.width % 2 == 0 && desc.height % 2 == 0;
        } else if (key == "rate") {
            ok = static_cast<bool>(words >> desc.rate) && desc.rate >= 1.0 && desc.rate <= 120.0;
        } else if (key == "frames") {
            // Read as a signed number so that "-5" is turned down by the range test; read straight
            // into an unsigned field it would wrap to a huge count.
            long frames = 0;
            ok = static_cast<bool>(words >> frames) && frames >= 1 && frames <= 100000;
            desc.frames = static_cast<uint32_t>(frames);
        } else if (key == "sound") {
            ok = static_cast<bool>(words >> desc.soundRate >> desc.channels) && desc.soundRate >= 8000 &&
                 desc.soundRate <= 96000 && (desc.channels == 1 || desc.channels == 2);
        } else if (key == "track") {
            std::string kind;
            TrackDesc track;
            ok = static_cast<bool>(words >> kind);
            if (ok && kind == "tone") ok = static_cast<bool>(words >> track.hz) && track.hz > 0.0 && track.hz < 20000.0;
            else if (ok && kind == "tune") track.tune = true;
            else ok = false;
            if (ok) desc.tracks.push_back(track);
        } else {
            ok = false;
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

uint32_t ClipBarColour(int bar) {
    static const uint32_t kBars[8] = {0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00,
                                      0xFFFF00FF, 0xFFFF0000, 0xFF0000FF, 0xFF000000};
    // A number outside 0 to 7 gets the nearest bar's colour instead of reading past the table.
    return kBars[std::clamp(bar, 0, 7)];
}

std::vector<uint32_t> ClipPicture(const ClipDesc& desc, uint32_t frame) {
    const int w = desc.width, h = desc.height;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0xFF202020u);
    const int barsBottom = h * 2 / 3;
    // Each bar is an eighth of the width: at 320 pixels, x 39 is still bar 0, x 40 is bar 1 and x
    // 319 is bar 7.
    for (int y = 0; y < barsBottom; ++y)
        for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = ClipBarColour(x * 8 / w);
    const int box = std::max(4, (h - barsBottom) / 3);
    const int travel = std::max(0, w - box);
    // Frame 1 puts the box at the left edge and the last frame at the right one: with 25 frames
    // and 294 pixels of travel, frame 13 gives 147. A clip of one frame would divide by zero, so
    // its box stays at the left.
    const int left = desc.frames > 1 ? static_cast<int>(static_cast<int64_t>(travel) * (frame - 1) / (desc.frames - 1)) : 0;
    const int top = barsBottom + (h - barsBottom - box) / 4;
    for (int y = top; y < std::min(h, top + box); ++y)
        for (int x = left; x < std::min(w, left + box); ++x) pixels[static_cast<size_t>(y) * w + x] = 0xFFFFFFFFu;
    // One step of digit size per 60 lines of height, and at least 1 for small pictures.
    const int scale = std::max(1, h / 60);
    plat::DrawVideoNumber(pixels.data(), w, h, 4, h - 6 * scale, scale, frame);
    return pixels;
}

std::vector<int16_t> ClipSound(const ClipDesc& desc, const TrackDesc& track) {
    // The length comes from the picture side, so sound and pictures end together: 25 frames at 25
    // a second and 22050 Hz make 22050 samples.
    const size_t count = static_cast<size_t>(std::llround(desc.frames / desc.rate * desc.soundRate));
    std::vector<int16_t> samples(count);
    // The tune: a rising phrase of quarter-second notes, each with a short fade in and out.
    static const double kTuneHz[8] = {261.63, 329.63, 392.00, 523.25, 392.00, 329.63, 293.66, 349.23};
    const double noteSeconds = 0.25;
    // The phase is carried from sample to sample rather than computed from the time, so the wave
    // does not jump where the tune changes its note.
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / desc.soundRate;
        double hz = track.hz, gain = 0.4;
        if (track.tune) {
            // At 0.6 s this is note 2 (392 Hz), 0.1 s into it. After eight notes, or 2 s, the tune
            // starts over.
            const size_t note = static_cast<size_t>(t / noteSeconds);
            hz = kTuneHz[note % 8];
            const double within = t - static_cast<double>(note) * noteSeconds;
            // The smallest of the three wins: a 10 ms rise, the full level, a 20 ms fall. At 0.24
            // s into a note the last is 0.01 / 0.02, so the gain is halved to 0.175. Without the
            // fades the note changes would click.
            gain = 0.35 * std::min({1.0, within / 0.01, (noteSeconds - within) / 0.02});
        }
        phase += kOwvideoTwoPi * hz / desc.soundRate;
        if (phase > kOwvideoTwoPi) phase -= kOwvideoTwoPi;
        // The gain is at most 0.4, so the value stays within about 13107 and fits 16 bits.
        samples[i] = static_cast<int16_t>(std::lround(32767.0 * gain * std::sin(phase)));
    }
    return samples;
}

bool WriteClip(const ClipDesc& desc, const std::string& path, std::string& error) {
    ClipWriter writer;
    if (avformat_alloc_output_context2(&writer.format, nullptr, "matroska", path.c_str()) < 0 || !writer.format) {
        error = "cannot make the container";
        return false;
    }
    // Keeps changing data such as random identifiers out of the container, so that equal
    // descriptions can give equal files.
    writer.format->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* pictureCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!pictureCodec) {
        error = "no MPEG-4 picture encoder in the media libraries";
        return false;
    }
    AVStream* videoStream = avformat_new_stream(writer.format, nullptr);
    writer.video = avcodec_alloc_context3(pictureCodec);
    if (!videoStream || !writer.video) {
        error = "out of memory";
        return false;
    }
    // The rate becomes a fraction, 29.97 for instance 2997/100. The encoder's time unit is its
    // inverse, so a picture's time stamp is simply its index.
    const AVRational rate = av_d2q(desc.rate, 100000);
    writer.video->width = desc.width;
    writer.video->height = desc.height;
    writer.video->pix_fmt = AV_PIX_FMT_YUV420P;
    writer.video->time_base = av_inv_q(rate);
    writer.video->framerate = rate;
    writer.video->gop_size = 12;
    writer.video->thread_count = 1;
    // Quality is held constant at quantiser 2, with no bit rate to aim for; the library wants the
    // value scaled by its lambda factor.
    writer.video->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    writer.video->global_quality = FF_QP2LAMBDA * 2;
    // Such a container keeps the codec's setup data in its header. The flag must be set before the
    // encoder is opened, and the parameters copied after, so that the stream receives that data.
    if (writer.format->oformat->flags & AVFMT_GLOBALHEADER) writer.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(writer.video, pictureCodec, nullptr) < 0 ||
        avcodec_parameters_from_context(videoStream->codecpar, writer.video) < 0) {
        error = "cannot open the picture encoder";
        return false;
    }
    videoStream->time_base = writer.video->time_base;
    videoStream->avg_frame_rate = rate;

    std::vector<AVStream*> soundStreams;
    std::vector<std::vector<int16_t>> sounds;
    // The sound has no encoder, so the stream's parameters are filled in by hand. For one channel
    // at 22050 Hz the block is 2 bytes and the bit rate 352800.
    for (const TrackDesc& track : desc.tracks) {
        AVStream* stream = avformat_new_stream(writer.format, nullptr);
        if (!stream) {
            error = "out of memory";
            return false;
        }
        stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        stream->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        stream->codecpar->sample_rate = desc.soundRate;
        av_channel_layout_default(&stream->codecpar->ch_layout, desc.channels);
        stream->codecpar->bits_per_coded_sample = 16;
        stream->codecpar->block_align = 2 * desc.channels;
        stream->codecpar->bit_rate = static_cast<int64_t>(desc.soundRate) * 16 * desc.channels;
        stream->time_base = AVRational{1, desc.soundRate};
        soundStreams.push_back(stream);
        sounds.push_back(ClipSound(desc, track));
    }
    // Opening empties an existing file, so it waits until the encoder and streams are set up; a
    // failure before this leaves the old file as it was.
    if (avio_open(&writer.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        error = "cannot write " + path;
        return false;
    }
    if (avformat_write_header(writer.format, nullptr) < 0) {
        error = "cannot write the container's header";
        return false;
    }
    writer.frame = av_frame_alloc();
    writer.packet = av_packet_alloc();
    if (!writer.frame || !writer.packet) {
        error = "out of memory";
        return false;
    }
    writer.frame->format = AV_PIX_FMT_YUV420P;
    writer.frame->width = desc.width;
    writer.frame->height = desc.height;
    // The buffer is sized from the format, width and height, which must be set first.
    if (av_frame_get_buffer(writer.frame, 0) < 0) {
        error = "out of memory";
        return false;
    }
    // A 0xAARRGGBB word lies in little-endian memory as B, G, R, A, hence the BGRA source. The
    // size stays the same; only the colour format changes.
    writer.sws = sws_getContext(desc.width, desc.height, AV_PIX_FMT_BGRA, desc.width, desc.height, AV_PIX_FMT_YUV420P,
                                SWS_BILINEAR | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!writer.sws) {
        error = "cannot convert pictures";
        return false;
    }
    // Pictures and sound are written in time order: before each picture, the sound up to its time.
    std::vector<size_t> soundDone(sounds.size(), 0);
    // Continues each track from soundDone up to the given time, so repeated calls neither skip nor
    // repeat a sample.
    auto writeSoundUpTo = [&](double seconds) {
        for (size_t t = 0; t < sounds.size(); ++t) {
            const size_t until = std::min(sounds[t].size(), static_cast<size_t>(seconds * desc.soundRate));
            while (soundDone[t] < until) {
                // Packets are full except at a track's end, so a call may run a little past its
                // time: 0.5 s at 22050 Hz asks for 11025 samples and writes 11 packets, 11264
                // samples.
                const size_t count = std::min<size_t>(kOwvideoSoundPacket, sounds[t].size() - soundDone[t]);
                if (av_new_packet(writer.packet, static_cast<int>(count * 2 * desc.channels)) < 0) return false;
                auto* out = reinterpret_cast<int16_t*>(writer.packet->data);
                // The track is mono; each sample is repeated for every channel, side by side.
                for (size_t i = 0; i < count; ++i)
                    for (int c = 0; c < desc.channels; ++c) out[i * desc.channels + c] = sounds[t][soundDone[t] + i];
                writer.packet->pts = writer.packet->dts = static_cast<int64_t>(soundDone[t]);
                writer.packet->duration = static_cast<int64_t>(count);
                writer.packet->stream_index = soundStreams[t]->index;
                av_packet_rescale_ts(writer.packet, AVRational{1, desc.soundRate}, soundStreams[t]->time_base);
                if (av_interleaved_write_frame(writer.format, writer.packet) < 0) return false;
                soundDone[t] += count;
            }
        }
        return true;
    };
    for (uint32_t n = 1; n <= desc.frames; ++n) {
        // The sound runs half a second ahead of the picture: picture 1 is preceded by sound up to
        // 0.5 s, picture 26 at rate 25 by sound up to 1.5 s.
        if (!writeSoundUpTo((n - 1) / desc.rate + 0.5)) {
            error = "cannot write sound";
            return false;
        }
        const std::vector<uint32_t> picture = ClipPicture(desc, n);
        // The encoder may still hold the last picture's data; in that case the frame gets a buffer
        // of its own before it is overwritten.
        if (av_frame_make_writable(writer.frame) < 0) {
            error = "out of memory";
            return false;
        }
        const uint8_t* source[4] = {reinterpret_cast<const uint8_t*>(picture.data()), nullptr, nullptr, nullptr};
        const int strides[4] = {desc.width * 4, 0, 0, 0};
        sws_scale(writer.sws, source, strides, 0, desc.height, writer.frame->data, writer.frame->linesize);
        writer.frame->pts = n - 1;
        if (avcodec_send_frame(writer.video, writer.frame) < 0 || !DrainVideo(writer, videoStream, error)) {
            // DrainVideo leaves its own message; a refused frame leaves none, so one is filled in
            // here.
            if (error.empty()) error = "the picture encoder failed";
            return false;
        }
    }
    // A null frame signals the end, and the encoder then hands out the pictures it has kept back.
    avcodec_send_frame(writer.video, nullptr);
    // The time lies beyond any length the description allows, so each track is written to its last
    // sample.
    if (!DrainVideo(writer, videoStream, error) || !writeSoundUpTo(1e12)) {
        if (error.empty()) error = "cannot write sound";
        return false;
    }
    // The trailer comes after the last packet, as it writes out what the container still holds and
    // completes the file.
    if (av_write_trailer(writer.format) < 0) {
        error = "cannot finish " + path;
        return false;
    }
    return true;
}

}  // namespace owvideo
