// Tells which of the given tones a recorded mix (stereo float WAV) holds, for the smoke tests
// that listen for particular sounds among everything else a level plays: a tone counts as heard
// when some 0.19 s window holds it clearly above the quiet floor and well above the frequencies
// just beside it (other sounds spread over many frequencies; a tone stands out at its own).
// Prints "HZ heard at SECONDS" or "HZ not heard" per tone; exit 1 when any is not heard.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "WaveMix.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ostwick_wave_heard WAV HZ [HZ...]\n");
        return 2;
    }
    const wavemix::Mix mix = wavemix::ReadWave(argv[1]);
    std::vector<float> both(mix.left.size());
    for (size_t i = 0; i < both.size(); ++i) both[i] = 0.5f * (mix.left[i] + mix.right[i]);
    constexpr size_t kWindow = 8192;
    constexpr size_t kHop = 2048;
    constexpr double kFloorDb = -60.0;
    constexpr double kAboveBesideDb = 12.0;
    constexpr double kBesideHz = 30.0;
    int missing = 0;
    for (int a = 2; a < argc; ++a) {
        const double hertz = std::atof(argv[a]);
        if (hertz <= kBesideHz || hertz >= 20000.0) {
            std::fprintf(stderr, "ostwick_wave_heard: %s is no tone to listen for\n", argv[a]);
            return 2;
        }
        long heardAt = -1;
        for (size_t from = 0; from + kWindow <= both.size() && heardAt < 0; from += kHop) {
            const size_t to = from + kWindow;
            const double tone = wavemix::ToneDb(both, from, to, hertz);
            if (tone < kFloorDb) continue;
            const double below = wavemix::ToneDb(both, from, to, hertz - kBesideHz);
            const double above = wavemix::ToneDb(both, from, to, hertz + kBesideHz);
            if (tone - below >= kAboveBesideDb && tone - above >= kAboveBesideDb) heardAt = static_cast<long>(from);
        }
        if (heardAt >= 0) {
            std::printf("%s heard at %.2f\n", argv[a], static_cast<double>(heardAt) / 44100.0);
        } else {
            std::printf("%s not heard\n", argv[a]);
            ++missing;
        }
    }
    return missing == 0 ? 0 : 1;
}
