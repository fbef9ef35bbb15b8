// owvideo: makes video clips with the media libraries from a readable description, prints what
// the game's player sees of a clip, and decodes frames through the game's video layer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "OwvideoMake.h"
#include "platform/video/Video.h"

extern "C" {
#include <libavutil/md5.h>
}

namespace {

const char kOwvideoUsage[] =
    "usage: owvideo make DESC -o CLIP\n"
    "       owvideo info CLIP\n"
    "       owvideo frames CLIP [--count N] [--md5]\n"
    "\n"
    "make    writes a clip from the description DESC, one directive a line ('#' starts a comment):\n"
    "          size W H        picture size (even, 16 to 8192; 320 240; the game refuses\n"
    "                          clips above 4096 on a side)\n"
    "          rate R          frames a second (25)\n"
    "          frames N        frame count (25)\n"
    "          sound HZ CH     sample rate and channels (1 or 2) of the tracks (22050 1)\n"
    "          track tone HZ   an audio track playing a sine tone\n"
    "          track tune      an audio track playing a short synthesised tune over and over\n"
    "        The picture: colour bars (white, yellow, cyan, green, magenta, red, blue, black)\n"
    "        across the top two thirds, a white box moving left to right and the frame number.\n"
    "        The container is the same whatever the name (the game opens clips by content).\n"
    "info    prints the size, frame count, frame rate and audio tracks as the game's player sees\n"
    "frames  decodes N frames (all; past the last the clip starts over) through the game's video layer as A8R8G8B8 and prints, per\n"
    "        frame, its number and the MD5 digest of its pixels (--md5) or its first pixel\n"
    "\n"
    "Exit status: 0 done, 1 failed (reported on stderr), 2 bad usage.\n";

// Returns the bad-usage status, so callers can return its result directly.
int OwvideoUsage() {
    std::cerr << kOwvideoUsage;
    return 2;
}

// The description is parsed in full before WriteClip is called, so a mistake in it does not touch
// the output file. Reading, parsing and writing failures all give 1, as 2 is kept for bad command
// lines.
int OwvideoMake(const std::string& descPath, const std::string& out) {
    std::ifstream in(descPath);
    if (!in) {
        std::cerr << "owvideo: cannot read " << descPath << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    owvideo::ClipDesc desc;
    std::string error;
    if (!owvideo::ParseClipDesc(text.str(), desc, error)) {
        std::cerr << "owvideo: " << descPath << ": " << error << "\n";
        return 1;
    }
    if (!owvideo::WriteClip(desc, out, error)) {
        std::cerr << "owvideo: " << error << "\n";
        return 1;
    }
    return 0;
}

// The reason for a failure is printed here, so callers only test for null and return 1. The caller
// owns the clip, which is closed when its pointer goes out of scope.
std::unique_ptr<plat::VideoClip> OwvideoOpen(const std::string& path) {
    std::string error;
    plat::VideoOpenOptions options;
    auto clip = plat::OpenVideo(path, options, error);
    if (!clip) std::cerr << "owvideo: " << path << ": " << error << "\n";
    return clip;
}

int OwvideoInfo(const std::string& path) {
    const auto clip = OwvideoOpen(path);
    if (!clip) return 1;
    const plat::VideoInfo& info = clip->Info();
    std::printf("size %d x %d\nframes %u\nrate %.3f\naudio tracks %d\n", info.width, info.height, info.frameCount,
                info.frameRate, info.audioTracks);
    return 0;
}

// For each frame the order is fixed: note the number, decode, copy the pixels out, print, then
// step on. The first frame that fails ends the run with 1, after the earlier ones have been
// printed.
int OwvideoFrames(const std::string& path, long count, bool md5) {
    const auto clip = OwvideoOpen(path);
    if (!clip) return 1;
    // A count of 0 or less means the whole clip. That is main's default, and also what a count
    // that is not a number turns into. A larger one is capped at a million.
    const uint32_t frames = count > 0 ? static_cast<uint32_t>(std::min<long>(count, 1000000)) : clip->FrameCount();
    // Four bytes a pixel with no padding between rows, so the digest covers pixels alone: 320 x
    // 240 gives a pitch of 1280 and 307200 bytes.
    const int pitch = clip->Width() * 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * clip->Height());
    for (uint32_t i = 0; i < frames; ++i) {
        // Taken from the clip, not from i: once the clip starts over, i goes on while the printed
        // numbers repeat. It is read before decoding so that the error message can name the frame
        // too.
        const uint32_t number = clip->CurrentFrame();
        if (!clip->DecodeFrame() || !clip->CopyToBuffer(pixels.data(), pitch, clip->Height(), 0, 0, plat::FMT_A8R8G8B8)) {
            std::cerr << "owvideo: frame " << number << " cannot be decoded\n";
            return 1;
        }
        if (md5) {
            uint8_t digest[16];
            av_md5_sum(digest, pixels.data(), pixels.size());
            std::printf("%u ", number);
            for (uint8_t byte : digest) std::printf("%02x", byte);
            std::printf("\n");
        } else {
            uint32_t first = 0;
            // Copying the bytes reads them as one word without relying on the buffer's alignment.
            // On a little-endian machine it prints as alpha, red, green, blue.
            std::memcpy(&first, pixels.data(), 4);
            std::printf("%u %08x\n", number, first);
        }
        clip->NextFrame();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Each command needs an operand, so argv[2] can be used below without another check.
    if (argc < 3) return OwvideoUsage();
    const std::string command = argv[1];
    if (command == "make") {
        if (argc != 5 || std::strcmp(argv[3], "-o") != 0) return OwvideoUsage();
        return OwvideoMake(argv[2], argv[4]);
    }
    if (command == "info") {
        if (argc != 3) return OwvideoUsage();
        return OwvideoInfo(argv[2]);
    }
    if (command == "frames") {
        long count = 0;
        bool md5 = false;
        // Options follow the clip in either order, and the last --count wins. A --count without a
        // number after it falls through to the usage text, as does an unknown word.
        for (int i = 3; i < argc; ++i) {
            const std::string option = argv[i];
            if (option == "--md5") md5 = true;
            else if (option == "--count" && i + 1 < argc) count = std::atol(argv[++i]);
            else return OwvideoUsage();
        }
        return OwvideoFrames(argv[2], count, md5);
    }
    return OwvideoUsage();
}
