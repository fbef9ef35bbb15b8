/*
 * Turns a set of key=value options into float samples, and float samples into 16-bit PCM.
 * Synthesise checks the numbers shared by the recipes, lets one branch per recipe fill the left
 * channel, then multiplies gain, attack, release and decay into it in a last loop. The WAV recipe
 * returns before that loop, keeping the file's own rate and, for a stereo file, filling the right
 * channel. A failure comes back as false with a message, and the output may then hold part of the
 * samples. Nothing is kept between calls, so the same options and rate give the same samples.
 */
#include "OwsoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Core/ByteStream.h"

namespace owsound {

namespace synth {

constexpr double kTwoPi = 6.283185307179586;

// The fallback stands in for a missing key only; a key written with nothing after '=' gives an
// empty string, which Number then treats as absent.
std::string Get(const Options& o, const std::string& key, const std::string& fallback = "") {
    const auto it = o.find(key);
    return it == o.end() ? fallback : it->second;
}

bool Number(const Options& o, const std::string& key, double fallback, double& value, std::string& error) {
    const std::string text = Get(o, key);
    if (text.empty()) {
        value = fallback;
        return true;
    }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "0.5s" fails at the 's'. strtod also accepts "inf" and
    // "nan", and turns 1e999 into infinity, which the last test refuses.
    if (!end || *end != 0 || !std::isfinite(value)) {
        error = key + "=" + text + " is not a number";
        return false;
    }
    return true;
}

// Empty text gives no items and a trailing comma adds none, but "A4,,C4" keeps an empty middle
// item, which a tune refuses as an unknown note.
std::vector<std::string> List(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) items.push_back(item);
    return items;
}

// The phase is in radians and may grow without limit, as floor leaves just the part within the
// cycle. The triangle starts at -1, crosses 0 at a quarter and peaks at 1 halfway; the sine starts
// at 0.
double Wave(const std::string& shape, double phase) {
    const double cycles = phase / kTwoPi;
    const double frac = cycles - std::floor(cycles);
    if (shape == "square") return frac < 0.5 ? 0.8 : -0.8;
    if (shape == "triangle") return frac < 0.5 ? 4.0 * frac - 1.0 : 3.0 - 4.0 * frac;
    return std::sin(phase);
}

// A small generator of our own, so that a seed always gives the same noise.
struct Noise {
    uint32_t state;
    // Unsigned overflow wraps the state at 32 bits. The low 8 bits, the least random in such a
    // generator, are dropped; the other 24 divided by 2^23 give 0 up to just below 2, so the
    // result lies from -1 to just below 1.
    double Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

bool ReadWav(const std::string& path, Synthesised& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ByteReader file(bytes.data(), bytes.size());
    // The comma expression steps over the 4-byte size between the "RIFF" and "WAVE" tags, which
    // are compared as little-endian words.
    if (bytes.empty() || file.U32() != 0x46464952u || (file.Skip(4), file.U32()) != 0x45564157u) {
        error = path + " is not a WAV file";
        return false;
    }
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    while (file.Remaining() >= 8) {
        const uint32_t tag = file.U32();
        const uint32_t size = file.U32();
        if (tag == 0x20746D66u) {
            const size_t start = file.Position();
            const uint16_t format = file.U16();
            channels = file.U16();
            rate = file.U32();
            file.Skip(6);
            bits = file.U16();
            if (format != 1 || bits != 16 || (channels != 1 && channels != 2) || rate == 0 || rate > 65535) {
                error = path + ": only 16-bit PCM, mono or stereo, up to 65535 Hz";
                return false;
            }
            // Seeking by the chunk's stated size passes over the extra bytes of a longer format
            // chunk, which some writers add after the 16 read here.
            file.Seek(start + size);
        } else if (tag == 0x61746164u) {
            // Data ahead of the format chunk leaves channels at 0; stopping here avoids a division
            // by zero and ends in the message below.
            if (channels == 0) break;
            // A size larger than the file is cut to what remains, and a partial last frame is
            // dropped: 10 bytes of stereo make 2 frames.
            const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(size, file.Remaining()) / (2u * channels));
            for (uint32_t i = 0; i < frames; ++i) {
                out.left.push_back(file.I16() / 32768.0f);
                if (channels == 2) out.right.push_back(file.I16() / 32768.0f);
            }
            out.rate = rate;
            return true;
        } else {
            // RIFF pads chunks to an even length, so a 5-byte chunk is followed by one more byte.
            file.Skip(size + (size & 1));
        }
    }
    error = path + ": no format or data chunk";
    return false;
}

}  // namespace synth

// Counts semitones from A4: "C#5" is 12 + 1 - 9 = 4 above it, about 554.4 Hz. The octave is a
// single digit from 0 to 8 that must end the name.
double NoteFrequency(const std::string& note) {
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') return 0.0;
    int semitone = kSemitone[note[0] - 'A'];
    size_t at = 1;
    if (note[at] == '#') ++semitone, ++at;
    else if (note[at] == 'b') --semitone, ++at;
    if (at >= note.size() || note[at] < '0' || note[at] > '8' || at + 1 != note.size()) return 0.0;
    const int octave = note[at] - '0';
    const int fromA4 = (octave - 4) * 12 + semitone - 9;
    return 440.0 * std::pow(2.0, fromA4 / 12.0);
}

std::vector<short> ToPcm(const std::vector<float>& samples) {
    std::vector<short> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Rounding comes before the limits so that loud samples flatten instead of wrapping: 1.5
        // becomes 49151, which as a short would turn negative, and is held at 32767.
        const long v = std::lround(samples[i] * 32767.0f);
        pcm[i] = static_cast<short>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
    return pcm;
}

bool Synthesise(const Options& options, unsigned rate, Synthesised& out, std::string& error) {
    out = Synthesised{};
    out.rate = rate;
    const std::string recipe = synth::Get(options, "recipe");
    const std::string shape = synth::Get(options, "wave", "sine");
    double amp, attack, release, length, decay;
    if (!synth::Number(options, "amp", 0.5, amp, error) || !synth::Number(options, "attack", 0.005, attack, error) ||
        !synth::Number(options, "release", 0.01, release, error) ||
        !synth::Number(options, "length", 0.5, length, error) || !synth::Number(options, "decay", 0.0, decay, error)) {
        return false;
    }
    // Checked for all recipes, though a tune takes its length from its notes and a WAV from its
    // file.
    if (length <= 0.0 || length > 600.0) {
        error = "length must be above 0 and at most 600 seconds";
        return false;
    }
    const size_t frames = static_cast<size_t>(length * rate);
    std::vector<float>& s = out.left;
    if (recipe == "tone" || recipe == "chord") {
        std::vector<double> freqs;
        if (recipe == "tone") {
            double f;
            if (!synth::Number(options, "freq", 440.0, f, error)) return false;
            freqs.push_back(f);
        } else {
            for (const std::string& item : synth::List(synth::Get(options, "freqs"))) {
                freqs.push_back(std::atof(item.c_str()));
            }
            if (freqs.empty()) {
                error = "a chord needs freqs=";
                return false;
            }
        }
        s.resize(frames);
        for (size_t i = 0; i < frames; ++i) {
            double v = 0.0;
            for (double f : freqs) v += synth::Wave(shape, synth::kTwoPi * f * i / rate);
            // Dividing by the number of tones keeps a chord within the range of a single wave.
            s[i] = static_cast<float>(v / freqs.size());
        }
    } else if (recipe == "noise" || recipe == "click") {
        double seed, freq;
        if (!synth::Number(options, "seed", 1.0, seed, error) || !synth::Number(options, "freq", 0.0, freq, error)) {
            return false;
        }
        // The fraction of the seed is dropped. Multiplying by an odd number keeps different 32-bit
        // seeds different and moves neighbours such as 1 and 2 far apart.
        synth::Noise noise{static_cast<uint32_t>(seed) * 2654435761u + 17u};
        s.resize(frames);
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            double v = noise.Next();
            if (recipe == "click") {
                if (freq > 0.0) v = 0.5 * v + std::sin(synth::kTwoPi * freq * t);
                // The fall is tied to the length: at the end the factor is e^-8, about 0.0003,
                // however long the click is.
                v *= std::exp(-t * 8.0 / length);
            }
            s[i] = static_cast<float>(v);
        }
    } else if (recipe == "chirp") {
        double from, to;
        if (!synth::Number(options, "from", 400.0, from, error) || !synth::Number(options, "to", 1600.0, to, error)) {
            return false;
        }
        if (from <= 0.0 || to <= 0.0) {
            error = "a chirp needs positive frequencies";
            return false;
        }
        s.resize(frames);
        double phase = 0.0;
        for (size_t i = 0; i < frames; ++i) {
            const double f = from * std::pow(to / from, static_cast<double>(i) / frames);
            // The phase is summed sample by sample because the frequency moves; from 400 to 1600
            // Hz it is 800 halfway.
            phase += synth::kTwoPi * f / rate;
            s[i] = static_cast<float>(synth::Wave(shape, phase));
        }
    } else if (recipe == "tune") {
        double note;
        if (!synth::Number(options, "note", 0.2, note, error)) return false;
        const size_t noteFrames = static_cast<size_t>(note * rate);
        // 4 ms is 176 frames at 44100 Hz; at least one frame keeps the division below valid at
        // very low rates.
        const size_t edge = std::max<size_t>(1, static_cast<size_t>(0.004 * rate));
        for (const std::string& name : synth::List(synth::Get(options, "notes"))) {
            const double f = NoteFrequency(name);
            // A rest and an unknown name both give 0 Hz, so the name itself has to tell them
            // apart.
            if (f == 0.0 && name != "-") {
                error = "unknown note " + name;
                return false;
            }
            for (size_t i = 0; i < noteFrames; ++i) {
                // Each note fades in and out a little so notes join without clicks.
                const double shapeGain = std::min({1.0, static_cast<double>(i) / edge,
                                                   static_cast<double>(noteFrames - i) / edge});
                s.push_back(static_cast<float>(f > 0.0 ? synth::Wave(shape, synth::kTwoPi * f * i / rate) * shapeGain : 0.0));
            }
        }
        if (s.empty()) {
            error = "a tune needs notes=";
            return false;
        }
    } else if (recipe == "wav") {
        if (!synth::ReadWav(synth::Get(options, "path"), out, error)) return false;
        return true;  // as recorded: no envelope, no gain
    } else {
        error = "unknown recipe \"" + recipe + "\"";
        return false;
    }
    // At 44100 Hz the defaults are 220 and 441 frames. The attack starts at 0 and the release ends
    // at 1/441 of the gain. Where they overlap in a short sound the two factors multiply, and with
    // 0 frames neither division is reached.
    const size_t attackFrames = static_cast<size_t>(attack * rate);
    const size_t releaseFrames = static_cast<size_t>(release * rate);
    for (size_t i = 0; i < s.size(); ++i) {
        double g = amp;
        if (i < attackFrames) g *= static_cast<double>(i) / attackFrames;
        if (s.size() - i <= releaseFrames) g *= static_cast<double>(s.size() - i) / releaseFrames;
        if (decay > 0.0) g *= std::exp(-decay * static_cast<double>(i) / rate);
        s[i] = static_cast<float>(s[i] * g);
    }
    return true;
}

}  // namespace owsound
