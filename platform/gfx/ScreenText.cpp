/*
 * Collects the texts drawn on the screen, once per run for a file and once per frame for a
 * picture. Both recording functions test Wanted and then pass UTF-8 to Keep, which writes to the
 * one shared record; EndScreenTextFrame empties only the frame's part of it.
 */
#include "platform/gfx/ScreenText.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/os/Os.h"
#include "platform/os/Utf8.h"
#include "platform/window/Window.h"

namespace plat {

namespace {

struct ScreenTextRecord {
    std::FILE* file = nullptr;
    bool perFrame = false;  // a picture is named: the frame's texts are kept for it
    std::unordered_set<std::string> seen;
    std::vector<std::string> frame;
};

ScreenTextRecord& Record() {
    // Built on first use, so the environment is read once and later changes to it have no effect.
    static ScreenTextRecord record = [] {
        ScreenTextRecord made;
        const std::string path = EnvText("OSTWICK_SCREEN_TEXT");
        if (!path.empty()) {
            made.file = std::fopen(path.c_str(), "w");
            if (!made.file) std::fprintf(stderr, "Ostwick: OSTWICK_SCREEN_TEXT: cannot write %s\n", path.c_str());
        }
        made.perFrame = !EnvText("OSTWICK_SNAPSHOT").empty();
        return made;
    }();
    return record;
}

void Keep(std::string text) {
    ScreenTextRecord& record = Record();
    // Done before the comparisons, so texts that differ only in a line break against a space count
    // as the same.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    if (text.find_first_not_of(' ') == std::string::npos) return;
    // The linear search keeps the order of drawing.
    if (record.perFrame && std::find(record.frame.begin(), record.frame.end(), text) == record.frame.end()) {
        record.frame.push_back(text);
    }
    if (record.file && record.seen.insert(text).second) {
        std::fprintf(record.file, "%ld %s\n", FramesRun(), text.c_str());
        // Flushed for each text so that a reader sees it while the program still runs.
        std::fflush(record.file);
    }
}

bool Wanted() {
    const ScreenTextRecord& record = Record();
    return record.file != nullptr || record.perFrame;
}

}  // namespace

void RecordScreenText(const char16_t* text) {
    if (!text || !Wanted()) return;
    Keep(Utf16ToUtf8(text));
}

void RecordScreenTextA(const char* text) {
    if (!text || !Wanted()) return;
    Keep(text);
}

const std::vector<std::string>& ScreenTextsThisFrame() { return Record().frame; }

void EndScreenTextFrame() { Record().frame.clear(); }

}  // namespace plat
