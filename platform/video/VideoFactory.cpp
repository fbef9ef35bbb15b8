/*
 * Chooses where clips come from: the OSTWICK_VIDEO setting sends OpenVideo either to clips
 * registered in memory by file name or to FFmpeg. Registration and lookup share one locked map and
 * the same key function, so they agree on names. Failures return null with the reason in the error
 * text.
 */
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/os/Os.h"
#include "platform/video/FfmpegVideo.h"
#include "platform/video/SyntheticVideo.h"
#include "platform/video/Video.h"

namespace plat {

namespace {

// Folder and letter case do not count: "Movies\\Intro.AVI" becomes "intro.avi", so files of the
// same name in two folders share one entry. The unsigned char parameter matters because tolower is
// undefined for negative values.
std::string VideoFactoryKey(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

struct VideoFactoryRegistry {
    std::mutex lock;
    std::map<std::string, SyntheticClip> clips;
};

VideoFactoryRegistry& SyntheticClipRegistry() {
    // Built on first use, so registering during static initialisation works as well.
    static VideoFactoryRegistry registry;
    return registry;
}

bool VideoFactoryUsesSynthetic() { return EnvText("OSTWICK_VIDEO") == "synthetic"; }

}  // namespace

const char* VideoBackendName() { return VideoFactoryUsesSynthetic() ? "synthetic" : "ffmpeg"; }

void RegisterSyntheticVideo(const std::string& fileName, const SyntheticClip& clip) {
    VideoFactoryRegistry& registry = SyntheticClipRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.clips[VideoFactoryKey(fileName)] = clip;
}

std::unique_ptr<VideoClip> OpenSyntheticVideo(const SyntheticClip& clip, const VideoOpenOptions& options,
                                              std::string& error) {
    if (clip.width <= 0 || clip.height <= 0 || clip.width > kVideoMaxSide || clip.height > kVideoMaxSide) {
        error = "the video is " + std::to_string(clip.width) + " x " + std::to_string(clip.height) +
                ", not between 1 and " + std::to_string(kVideoMaxSide) + " on a side";
        return nullptr;
    }
    if (clip.frameCount == 0) {
        error = "the video has no frames";
        return nullptr;
    }
    // Written as a negated range so that NaN is refused too.
    if (!(clip.frameRate > 0.0 && clip.frameRate <= 1000.0)) {
        error = "the video's frame rate is not between 0 and 1000";
        return nullptr;
    }
    return std::make_unique<SyntheticVideo>(clip, options);
}

std::unique_ptr<VideoClip> OpenVideo(const std::string& path, const VideoOpenOptions& options, std::string& error) {
    if (VideoFactoryUsesSynthetic()) {
        SyntheticClip clip;
        {
            VideoFactoryRegistry& registry = SyntheticClipRegistry();
            // Held only while the clip is copied out. An unregistered name leaves the default
            // clip, which goes through the same checks.
            std::lock_guard<std::mutex> hold(registry.lock);
            const auto found = registry.clips.find(VideoFactoryKey(path));
            if (found != registry.clips.end()) clip = found->second;
        }
        return OpenSyntheticVideo(clip, options, error);
    }
    if (path.empty()) {
        error = "no file name";
        return nullptr;
    }
    if (!FileExists(path)) {
        error = "the file is missing";
        return nullptr;
    }
    return FfmpegVideo::Open(path, nullptr, 0, options, error);
}

std::unique_ptr<VideoClip> OpenVideoMemory(const uint8_t* bytes, size_t size, const VideoOpenOptions& options,
                                           std::string& error) {
    // Goes to FFmpeg whatever OSTWICK_VIDEO says; the empty path goes with the bytes.
    return FfmpegVideo::Open(std::string(), bytes, size, options, error);
}

}  // namespace plat
