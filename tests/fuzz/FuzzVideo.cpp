// Video clips through the media libraries' backend: opened from memory with the sound track the
// first byte picks, played onto the null sound device, and the first frames decoded and copied
// in two pixel formats, as the video player does.
#include "FuzzSupport.h"

#include <algorithm>
#include <vector>

#include "platform/sound/NullSound.h"
#include "platform/video/Video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    static plat::SoundDevice* sound = [] {
        plat::SoundDevice* device = nullptr;
        plat::CreateNullSoundDevice(plat::NullSoundConfig(), &device);
        return device;
    }();
    fuzz::Input input(data, size);
    plat::VideoOpenOptions options;
    options.soundTrack = input.Byte() % 8;
    options.sound = sound;
    std::string error;
    auto clip = plat::OpenVideoMemory(input.Rest(), input.RestSize(), options, error);
    if (!clip) return 0;
    clip->SetVolume(clip->PlayingTrack(), plat::kVideoFullVolume / 2);
    clip->Pause(false);
    const int pitch = clip->Width() * 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * clip->Height());
    const uint32_t frames = std::min<uint32_t>(clip->FrameCount(), 6) + 1;
    for (uint32_t i = 0; i < frames; ++i) {
        clip->FrameDue();
        if (clip->DecodeFrame()) {
            clip->CopyToBuffer(pixels.data(), pitch, clip->Height(), 0, 0, plat::FMT_A8R8G8B8);
            clip->CopyToBuffer(pixels.data(), pitch / 2, clip->Height() / 2, 1, 1, plat::FMT_R5G6B5);
        }
        clip->NextFrame();
    }
    return 0;
}
