// A movie script (the text files under "Data\EMovies\") written from a plain description at any
// format version from 0 to 13: the header forms, scenes with their track blocks and events, the
// triggers and the bindings. Written from the format's layout, independently of the game's
// reader; argument values are given as the tokens to write, in the order of the event's kinds.
// Shared by the movie tool and the tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace moviewriter {

struct Event {
    std::string type;
    int32_t flags = 0;
    float start = 0.0f;
    float duration = 1.0f;
    std::vector<std::string> kindWords;  // up to eight; the rest are written as MEVAR_NOVAR
    std::vector<std::string> values;     // the argument value tokens, in order
};

struct TrackBlock {
    std::string name = "Track";
    std::vector<Event> events;
    int32_t eventCount = -1;  // -1: the real count (tests write lying counts)
};

struct Scene {
    std::string name;
    std::vector<TrackBlock> blocks;
    int32_t trackCount = -1;
};

struct Trigger {
    std::string name;
    std::string type;                  // the TTYPE_ word
    int32_t value = 0;                 // the int after the type word
    std::vector<std::string> operands; // tokens
};

struct Binding {
    std::string scene;
    std::string trigger;
};

struct Movie {
    int32_t version = 13;      // -1: no "VERSION" header
    int32_t flags = 0;         // version 12 and later
    std::string localeFile = "none";
    std::string soundBank;     // version 13 and later
    int32_t useCamera = 0;     // before version 12
    std::string initialCamera = "NO_CAMERA";
    int32_t headerSwitch = 0;  // before version 12
    float position[3] = {0.0f, 0.0f, 0.0f};
    std::string name = "Movie";
    std::vector<Scene> scenes;
    std::vector<Trigger> triggers;
    std::vector<Binding> bindings;
    int32_t sceneCount = -1;
    int32_t triggerCount = -1;
    int32_t bindingCount = -1;
};

inline std::string Quote(const std::string& text) { return "\"" + text + "\""; }

inline std::string Number(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    return text;
}

inline std::string Count(int32_t given, size_t real) {
    return std::to_string(given >= 0 ? given : static_cast<int32_t>(real));
}

inline std::string WriteMovieScript(const Movie& movie) {
    const int32_t v = movie.version;
    std::string out;
    if (v >= 0) {
        out += "VERSION " + std::to_string(v) + "\n";
        if (v >= 12) out += "FLAGS " + std::to_string(movie.flags) + "\n";
        if (v >= 2) {
            if (v >= 3) out += "LOCALEFILE " + Quote(movie.localeFile) + "\n";
            if (v >= 13) out += "SOUNDBANK " + Quote(movie.soundBank) + "\n";
            if (v < 12) out += "USECAMERA " + std::to_string(movie.useCamera) + "\n";
            out += "INITCAMERAID " + Quote(movie.initialCamera) + "\n";
            if (v < 12) out += "SWITCH " + std::to_string(movie.headerSwitch) + "\n";
            out += "POSITION " + Number(movie.position[0]) + " " + Number(movie.position[1]) + " " +
                   Number(movie.position[2]) + "\n";
        }
    }
    out += "MOVIE " + Quote(movie.name) + "\n";
    out += Count(movie.sceneCount, movie.scenes.size()) + "\n";
    for (const Scene& scene : movie.scenes) {
        out += "SCENE " + Quote(scene.name) + " " + Count(scene.trackCount, scene.blocks.size()) + "\n";
        for (const TrackBlock& block : scene.blocks) {
            out += "  TRACK " + Quote(block.name) + " " + Count(block.eventCount, block.events.size()) + "\n";
            for (const Event& event : block.events) {
                out += "    EVENT " + Quote(event.type);
                if (v >= 1) out += " " + std::to_string(event.flags);
                if (v >= 4) out += " 0";
                if (v >= 7) out += " 0";
                out += " " + Number(event.start) + " " + Number(event.duration);
                for (size_t k = 0; k < 8; ++k) out += " " + (k < event.kindWords.size() ? event.kindWords[k] : std::string("MEVAR_NOVAR"));
                for (const std::string& value : event.values) out += " " + value;
                out += "\n";
            }
        }
    }
    if (v >= 10) {
        out += "TRIGGERS " + Count(movie.triggerCount, movie.triggers.size()) + "\n";
        for (const Trigger& trigger : movie.triggers) {
            out += "  " + Quote(trigger.name) + " " + trigger.type + " " + std::to_string(trigger.value);
            for (const std::string& operand : trigger.operands) out += " " + operand;
            out += "\n";
        }
        out += "BINDINGS " + Count(movie.bindingCount, movie.bindings.size()) + "\n";
        for (const Binding& binding : movie.bindings) out += "  " + Quote(binding.scene) + " " + Quote(binding.trigger) + "\n";
    }
    return out;
}

}  // namespace moviewriter
