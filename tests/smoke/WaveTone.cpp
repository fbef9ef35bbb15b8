// Prints the frequency of the tone in a recorded mix (stereo float WAV), measured
// on the left channel over half a second from the first sound on (a little later, past any
// start-up click), for the smoke tests that listen to the program's output. Exit 1 when the file
// holds less than a tenth of a second of sound.
#include <algorithm>
#include <cstdio>
#include <string>

#include "WaveMix.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostwick_wave_tone WAV\n");
        return 2;
    }
    const wavemix::Mix mix = wavemix::ReadWave(argv[1]);
    constexpr size_t kSettle = 1024;
    constexpr size_t kShortest = 4410;
    constexpr size_t kLongest = 22050;
    const size_t from = mix.FindSound() + kSettle;
    if (from >= mix.left.size() || mix.left.size() - from < kShortest) {
        std::fprintf(stderr, "ostwick_wave_tone: %s holds %zu frames, too little sound to measure\n", argv[1],
                      mix.left.size());
        return 1;
    }
    std::printf("%.2f\n", wavemix::MeasureFrequency(mix.left, from, std::min(mix.left.size(), from + kLongest)));
    return 0;
}
