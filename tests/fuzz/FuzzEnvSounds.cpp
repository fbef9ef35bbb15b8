// The environment-sound section of an ".env" read as the environment reader hands it over, on a
// started manager (null device, no trace) with one sample in its cache; then frames with a
// listener walking through the yard, so the records read are also played, latched and faded.
#include "FuzzSupport.h"

#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "media/sound/Sound.h"
#include "platform/sound/NullSound.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    // A missing sample's message box goes to stderr only.
    setenv("OSTWICK_HEADLESS", "1", 1);
    const std::string text = fuzz::Text(data, size);

    CHandTimeSource time;
    CClock clock(&time);
    CClock* savedClock = g_pGameClock;
    g_pGameClock = &clock;
    plat::NullSoundConfig config;
    config.counter = [&time] { return time.counter; };
    plat::SoundDevice* device = nullptr;
    plat::CreateNullSoundDevice(config, &device);
    {
        CSoundManager manager(&time);
        manager.InitialiseWithDevice(device, nullptr);
        const char* cursor = text.c_str();
        manager.ReadEnvSounds(&cursor);
        for (int step = 0; step < 12; ++step) {
            time.StepMilliseconds(250);
            clock.Tick();
            const FVEC3 listener{static_cast<float>(step * 400 - 2000), 0.0f, 100.0f};
            const FVEC3 angles{0.0f, static_cast<float>(step * 30), 0.0f};
            manager.Update(1, &listener, &angles);
            if (step == 6) manager.EnableEnvSound(step % 5, 1);
        }
    }
    g_pGameClock = savedClock;
    return 0;
}
