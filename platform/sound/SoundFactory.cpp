/*
 * Chooses the sound backend at run time: OSTWICK_SOUND decides first, otherwise OpenAL is tried
 * unless the run is headless, and the null device takes over when OpenAL cannot be made.
 */
#include <cstdio>

#include "platform/os/Os.h"
#include "platform/sound/NullSound.h"
#include "platform/sound/OpenAlSound.h"

namespace plat {

SoundResult CreateSoundDevice(SoundDevice** device) {
    if (!device) return SoundResult::InvalidParam;
    *device = nullptr;
    const std::string choice = EnvText("OSTWICK_SOUND");
    if (!choice.empty() && choice != "openal" && choice != "null") {
        std::fprintf(stderr, "Ostwick: OSTWICK_SOUND=%s is not a backend (openal or null)\n", choice.c_str());
    }
    const NullSoundConfig config = NullSoundConfigFromEnvironment();
    // An unknown value matches neither name, so after its message it acts like an unset one. An
    // explicit "openal" is tried even on a headless run.
    const bool wantOpenAl = choice == "openal" || (choice != "null" && !IsHeadless());
    if (wantOpenAl) {
        std::string reason;
        if (SoundDevice* openal = CreateOpenAlSoundDevice(config.free3DBuffers, reason)) {
            *device = openal;
            return SoundResult::Ok;
        }
        // Said once per process: a machine without a sound card plays the game silently.
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "Ostwick: no audio device (%s): sound runs on the null device\n", reason.c_str());
        }
    }
    return CreateNullSoundDevice(config, device);
}

}  // namespace plat
