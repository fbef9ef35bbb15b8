// The video player's cost per frame: converting a decoded 640 x 480 picture to A8R8G8B8 and
// copying it into a locked texture, against a plain copy of the same number of bytes. The clip is
// made with owvideo (beside this program) in a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/NullGfx.h"
#include "platform/os/Os.h"
#include "platform/video/Video.h"

namespace {

namespace fs = std::filesystem;

// A 640 x 480 clip of a few frames, opened once, with frame 1 decoded.
class BenchClip {
public:
    BenchClip() {
        std::string pattern = (fs::temp_directory_path() / "ostwick-bench-video-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder_ = pattern;
        std::ofstream(folder_ + "/clip.txt") << "size 640 480\nrate 25\nframes 3\n";
        const std::string command = plat::ProgramDirectory() + "/owvideo make " + folder_ + "/clip.txt -o " + folder_ +
                                    "/clip.bik > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        std::string error;
        clip_ = plat::OpenVideo(folder_ + "/clip.bik", {}, error);
        if (clip_ && !clip_->DecodeFrame()) clip_.reset();
    }
    ~BenchClip() {
        clip_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    plat::VideoClip* Clip() const { return clip_.get(); }

private:
    std::string folder_;
    std::unique_ptr<plat::VideoClip> clip_;
};

BenchClip& Clip() {
    static BenchClip clip;
    return clip;
}

// A 1024 x 512 A8R8G8B8 texture on the null device, as the player makes for a 640 x 480 video.
struct BenchTexture {
    plat::NullGfxObject* object = nullptr;
    plat::GfxDevice* device = nullptr;
    plat::GfxTexture* texture = nullptr;
    BenchTexture() {
        object = new plat::NullGfxObject(plat::DefaultNullGfxConfig(), nullptr);
        plat::PresentParameters parameters;
        parameters.backBufferWidth = 640;
        parameters.backBufferHeight = 480;
        parameters.windowed = 1;
        object->CreateDevice(0, plat::DEVTYPE_HAL, nullptr, plat::CREATE_HARDWARE_VERTEXPROCESSING, parameters, &device);
        if (device) device->CreateTexture(1024, 512, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &texture);
    }
    ~BenchTexture() {
        if (texture) texture->Release();
        if (device) device->Release();
        object->Release();
    }
};

void BM_VideoFrameToLockedTexture(benchmark::State& state) {
    plat::VideoClip* clip = Clip().Clip();
    BenchTexture target;
    if (!clip || !target.texture) {
        state.SkipWithError("no clip (owvideo missing?) or no texture");
        return;
    }
    for (auto _ : state) {
        plat::LockedRect locked;
        target.texture->LockRect(0, locked, nullptr, 0);
        clip->CopyToBuffer(locked.bits, locked.pitch, 512, 0, 0, plat::FMT_A8R8G8B8);
        target.texture->UnlockRect(0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480 * 4);
}
BENCHMARK(BM_VideoFrameToLockedTexture)->Unit(benchmark::kMicrosecond);

// The floor: copying the same 640 x 480 x 4 bytes row by row into the same texture.
void BM_PlainCopySameBytes(benchmark::State& state) {
    BenchTexture target;
    if (!target.texture) {
        state.SkipWithError("no texture");
        return;
    }
    const std::vector<uint8_t> source(640 * 480 * 4, 0x5A);
    for (auto _ : state) {
        plat::LockedRect locked;
        target.texture->LockRect(0, locked, nullptr, 0);
        auto* out = static_cast<uint8_t*>(locked.bits);
        for (int row = 0; row < 480; ++row)
            std::memcpy(out + static_cast<size_t>(row) * locked.pitch, source.data() + row * 640 * 4, 640 * 4);
        target.texture->UnlockRect(0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480 * 4);
}
BENCHMARK(BM_PlainCopySameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
