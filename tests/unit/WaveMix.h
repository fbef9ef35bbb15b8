// Reading what OpenAL Soft's wave writer recorded, for the tests of real sound output: the
// stereo float mix, levels, a tone's frequency and the strength of one frequency in a window.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Core/ByteStream.h"

namespace wavemix {

inline std::string& WaveFolder() {
    static std::string folder;
    return folder;
}

inline void RemoveWaveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(WaveFolder(), ignored);
}

// Points OpenAL Soft at its wave writer once per process (it reads its configuration once, so
// every test of the process that listens to the mix shares this one file); the path of the mix.
inline std::string WaveOutputPath() {
    static std::string path;
    if (path.empty()) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("ostwick-openal-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        WaveFolder() = folder.string();
        std::atexit(RemoveWaveFolder);
        path = (folder / "mix.wav").string();
        const std::string config = (folder / "alsoft.conf").string();
        std::ofstream(config) << "drivers=wave\n[wave]\nfile=" << path << "\n";
        setenv("ALSOFT_CONF", config.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
    }
    return path;
}

struct Mix {
    std::vector<float> left, right;
    // The first frame louder than the threshold, from `from` on.
    size_t FindSound(size_t from = 0, float threshold = 0.01f) const {
        for (size_t i = from; i < left.size(); ++i) {
            if (std::fabs(left[i]) > threshold || std::fabs(right[i]) > threshold) return i;
        }
        return left.size();
    }
    // One past the last frame louder than the threshold (0 when there is none).
    size_t FindSoundEnd(float threshold = 0.01f) const {
        for (size_t i = left.size(); i > 0; --i) {
            if (std::fabs(left[i - 1]) > threshold || std::fabs(right[i - 1]) > threshold) return i;
        }
        return 0;
    }
};

// Reads the stereo float WAV the writer left: the "data" chunk to the file's end.
inline Mix ReadWave(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    Mix mix;
    ByteReader file(bytes.data(), bytes.size());
    if (file.U32() != 0x46464952u) return mix;  // "RIFF"
    file.Skip(8);
    uint16_t channels = 0, bits = 0;
    while (file.Remaining() >= 8) {
        const uint32_t tag = file.U32();
        const uint32_t size = file.U32();
        if (tag == 0x20746D66u) {  // "fmt "
            const size_t start = file.Position();
            file.U16();
            channels = file.U16();
            file.Skip(10);
            bits = file.U16();
            file.Seek(start + size);
        } else if (tag == 0x61746164u) {  // "data": may be unsized while being written
            break;
        } else {
            file.Skip(size);
        }
    }
    if (channels != 2 || bits != 32) return mix;
    while (file.Remaining() >= 8) {
        mix.left.push_back(file.F32());
        mix.right.push_back(file.F32());
    }
    return mix;
}

// The frequency of a tone from its rising zero crossings, interpolated, over [from, to).
inline double MeasureFrequency(const std::vector<float>& s, size_t from, size_t to) {
    double first = -1.0, last = -1.0;
    int periods = -1;
    for (size_t i = from + 1; i < to && i < s.size(); ++i) {
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            const double at = (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0.0) first = at;
            last = at;
            ++periods;
        }
    }
    return periods > 0 ? periods * 44100.0 / (last - first) : 0.0;
}

inline double LevelDb(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to && i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
    return 10.0 * std::log10(sum / static_cast<double>(to - from) + 1e-30);
}

// Measures for a mix that a real-time mixer may have left gaps in (a feeder that fell behind on
// a busy machine): the median of the periods between rising zero crossings, and the median level
// of 10 ms blocks. A gap is one long period, or a few quiet blocks, and moves neither median.
inline double MedianFrequency(const std::vector<float>& s, size_t from, size_t to) {
    std::vector<double> periods;
    double last = -1.0;
    for (size_t i = from + 1; i < to && i < s.size(); ++i) {
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            const double at = (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (last >= 0.0) periods.push_back(at - last);
            last = at;
        }
    }
    if (periods.empty()) return 0.0;
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return 44100.0 / periods[periods.size() / 2];
}

inline double MedianLevelDb(const std::vector<float>& s, size_t from, size_t to) {
    constexpr size_t kBlock = 441;
    std::vector<double> levels;
    for (size_t at = from; at + kBlock <= to && at + kBlock <= s.size(); at += kBlock) levels.push_back(LevelDb(s, at, at + kBlock));
    if (levels.empty()) return -300.0;
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

// The power of one frequency over [from, to) (Goertzel), in dB; tells chords apart by a note.
inline double ToneDb(const std::vector<float>& s, size_t from, size_t to, double hertz) {
    const double w = 2.0 * 3.14159265358979323846 * hertz / 44100.0;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    size_t n = 0;
    for (size_t i = from; i < to && i < s.size(); ++i, ++n) {
        const double s0 = s[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 10.0 * std::log10(power / (static_cast<double>(n) * n + 1e-30) + 1e-30);
}

}  // namespace wavemix
