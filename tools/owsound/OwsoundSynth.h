// owsound's sample recipes: tones, chords, noise bursts, chirps, clicks, short tunes from a
// note list, and WAV files, each shaped by an attack and release envelope.
//
// A recipe is a set of key=value options:
//   recipe=tone   freq=<Hz> length=<s>
//   recipe=chord  freqs=<Hz>,<Hz>,... length=<s>
//   recipe=noise  length=<s> [seed=<n>]                 white noise
//   recipe=chirp  from=<Hz> to=<Hz> length=<s>          a sweep, exponential in frequency
//   recipe=click  length=<s> [freq=<Hz>]                a sharply decaying burst
//   recipe=tune   notes=<C4>,<E4>,<-> ... note=<s>      '-' rests; sharps as C#4
//   recipe=wav    path=<file.wav>                       16-bit PCM, mono or stereo
// and for all: amp=<0..1> (0.5), attack=<s> (0.005), release=<s> (0.01), wave=sine|square|
// triangle (sine; tones, chords, tunes), decay=<1/s> (an exponential fall, none by default).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace owsound {

using Options = std::map<std::string, std::string>;

struct Synthesised {
    std::vector<float> left;
    std::vector<float> right;  // empty for mono recipes; streams use left for both
    unsigned rate = 44100;
};

// Makes the samples at the given rate (a WAV file keeps its own); false with a message.
bool Synthesise(const Options& options, unsigned rate, Synthesised& out, std::string& error);
// The frequency of a note name ("A4" = 440 Hz, "C#5"); 0 for a rest or an unknown name.
double NoteFrequency(const std::string& note);
// Converts to 16-bit samples, clipping.
std::vector<short> ToPcm(const std::vector<float>& samples);

}  // namespace owsound
