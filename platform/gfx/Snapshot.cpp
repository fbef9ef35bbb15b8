#include "platform/gfx/Snapshot.h"

#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/ScreenText.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"

namespace plat {

namespace {

struct Snapshot {
    long frame = 0;
    std::string file;
    bool written = false;
};

// The list as the variable gives it; an entry that is not "<frame>:<file>" is reported and left out.
std::vector<Snapshot> ReadSnapshots() {
    std::vector<Snapshot> snapshots;
    const std::string text = EnvText("OSTWICK_SNAPSHOT");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(start, end - start);
        start = end + 1;
        const size_t colon = entry.find(':');
        char* after = nullptr;
        const long frame = colon == std::string::npos ? -1 : std::strtol(entry.c_str(), &after, 10);
        if (colon == std::string::npos || after != entry.c_str() + colon || frame < 0 || colon + 1 >= entry.size()) {
            std::fprintf(stderr, "Ostwick: OSTWICK_SNAPSHOT: \"%s\" is not <frame>:<file.png>\n", entry.c_str());
            continue;
        }
        snapshots.push_back(Snapshot{frame, entry.substr(colon + 1), false});
    }
    return snapshots;
}

std::vector<Snapshot>& Snapshots() {
    static std::vector<Snapshot> snapshots = ReadSnapshots();
    return snapshots;
}

// The frames drawn before each picture; -1 when every frame is drawn.
long SnapshotLead() {
    static const long lead = [] {
        const std::string text = EnvText("OSTWICK_SNAPSHOT_LEAD");
        if (text.empty()) return -1L;
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end != '\0' || value < 0) {
            std::fprintf(stderr, "Ostwick: OSTWICK_SNAPSHOT_LEAD: \"%s\" is not a count of frames; every frame is drawn\n",
                         text.c_str());
            return -1L;
        }
        return value;
    }();
    return lead;
}

bool g_drawingSuspended = false;

// The texts drawn in a picture's frame, beside the picture, so that a test can read what it shows.
void WriteFrameTexts(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::fprintf(stderr, "Ostwick: OSTWICK_SNAPSHOT: cannot write %s\n", path.c_str());
        return;
    }
    for (const std::string& text : ScreenTextsThisFrame()) std::fprintf(file, "%s\n", text.c_str());
    std::fclose(file);
}

}  // namespace

void SuspendDrawing(bool suspended) { g_drawingSuspended = suspended; }

bool DrawsThisFrame() {
    if (g_drawingSuspended) return false;
    const long lead = SnapshotLead();
    if (lead < 0 || Snapshots().empty()) return true;
    const long frame = FramesRun();
    // A picture whose frame presented nothing is written at the next present: its frames go on
    // being drawn until then.
    for (const Snapshot& snapshot : Snapshots()) {
        if (!snapshot.written && frame >= snapshot.frame - lead) return true;
    }
    return false;
}

void WriteDueSnapshots(GfxDevice& device) {
    std::vector<Snapshot>& snapshots = Snapshots();
    static bool noPixelsSaid = false;
    const long frame = FramesRun();
    for (Snapshot& snapshot : snapshots) {
        if (snapshot.written || snapshot.frame > frame) continue;
        snapshot.written = true;
        std::vector<uint32_t> argb;
        uint32_t width = 0, height = 0;
        if (!device.ReadBackBuffer(argb, width, height) || argb.size() < static_cast<size_t>(width) * height) {
            if (!noPixelsSaid) std::fprintf(stderr, "Ostwick: OSTWICK_SNAPSHOT: this graphics device keeps no pixels\n");
            noPixelsSaid = true;
            continue;
        }
        std::vector<unsigned char> rgba(argb.size() * 4);
        for (size_t i = 0; i < argb.size(); ++i) {
            rgba[i * 4 + 0] = static_cast<unsigned char>(argb[i] >> 16);
            rgba[i * 4 + 1] = static_cast<unsigned char>(argb[i] >> 8);
            rgba[i * 4 + 2] = static_cast<unsigned char>(argb[i]);
            rgba[i * 4 + 3] = 255;  // the picture as shown: opaque
        }
        // Unfiltered rows: the tests read the pictures with Python's standard library alone,
        // where undoing the row filters costs half a second a picture.
        stbi_write_force_png_filter = 0;
        const int ok = stbi_write_png(snapshot.file.c_str(), static_cast<int>(width), static_cast<int>(height), 4,
                                      rgba.data(), static_cast<int>(width) * 4);
        if (!ok) {
            std::fprintf(stderr, "Ostwick: OSTWICK_SNAPSHOT: frame %ld: cannot write %s\n", snapshot.frame,
                         snapshot.file.c_str());
            continue;
        }
        WriteFrameTexts(snapshot.file + ".txt");
        if (frame == snapshot.frame) {
            std::fprintf(stderr, "Ostwick: OSTWICK_SNAPSHOT: frame %ld written to %s\n", frame, snapshot.file.c_str());
        } else {
            std::fprintf(stderr, "Ostwick: OSTWICK_SNAPSHOT: frame %ld written to %s (presented in frame %ld)\n",
                         snapshot.frame, snapshot.file.c_str(), frame);
        }
    }
}

}  // namespace plat
