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

std::string VideoFactoryKey(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

struct VideoFactoryRegistry {
    std::mutex lock;
    std::map<std::string, SyntheticVideoSpec> specs;
};

VideoFactoryRegistry& VideoFactorySpecs() {
    static VideoFactoryRegistry registry;
    return registry;
}

bool VideoFactoryUsesSynthetic() { return EnvText("OSTWICK_VIDEO") == "synthetic"; }

}  // namespace

const char* VideoBackendName() { return VideoFactoryUsesSynthetic() ? "synthetic" : "ffmpeg"; }

void RegisterSyntheticVideo(const std::string& fileName, const SyntheticVideoSpec& spec) {
    VideoFactoryRegistry& registry = VideoFactorySpecs();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.specs[VideoFactoryKey(fileName)] = spec;
}

std::unique_ptr<VideoClip> OpenSyntheticVideo(const SyntheticVideoSpec& spec, const VideoOpenOptions& options,
                                              std::string& error) {
    if (spec.width <= 0 || spec.height <= 0 || spec.width > kVideoMaxSide || spec.height > kVideoMaxSide) {
        error = "the video is " + std::to_string(spec.width) + " x " + std::to_string(spec.height) +
                ", not between 1 and " + std::to_string(kVideoMaxSide) + " on a side";
        return nullptr;
    }
    if (spec.frameCount == 0) {
        error = "the video has no frames";
        return nullptr;
    }
    if (!(spec.frameRate > 0.0 && spec.frameRate <= 1000.0)) {
        error = "the video's frame rate is not between 0 and 1000";
        return nullptr;
    }
    return std::make_unique<SyntheticVideo>(spec, options);
}

std::unique_ptr<VideoClip> OpenVideo(const std::string& path, const VideoOpenOptions& options, std::string& error) {
    if (VideoFactoryUsesSynthetic()) {
        SyntheticVideoSpec spec;
        {
            VideoFactoryRegistry& registry = VideoFactorySpecs();
            std::lock_guard<std::mutex> hold(registry.lock);
            const auto found = registry.specs.find(VideoFactoryKey(path));
            if (found != registry.specs.end()) spec = found->second;
        }
        return OpenSyntheticVideo(spec, options, error);
    }
    if (path.empty()) {
        error = "no file name";
        return nullptr;
    }
    return FfmpegVideo::Open(path, nullptr, 0, options, error);
}

std::unique_ptr<VideoClip> OpenVideoMemory(const uint8_t* bytes, size_t size, const VideoOpenOptions& options,
                                           std::string& error) {
    return FfmpegVideo::Open(std::string(), bytes, size, options, error);
}

}  // namespace plat
