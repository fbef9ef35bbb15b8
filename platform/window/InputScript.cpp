#include "platform/window/InputScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/input/ScanCodes.h"
#include "platform/window/WindowInternal.h"

namespace plat {

namespace {

// The virtual key of a key code, found through the scan-code table.
uint8_t VirtualKeyForCode(uint16_t keyCode) {
    uint16_t code = 0;
    uint8_t virtualKey = 0;
    const int sdl = ScancodeForKeyCode(keyCode);
    return sdl != 0 && TranslateScancode(sdl, code, virtualKey) ? virtualKey : 0;
}

bool ParseNumber(const std::string& word, long& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    value = std::strtol(word.c_str(), &end, 0);
    return end && *end == 0;
}

LPARAM PointParam(int x, int y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}

}  // namespace

bool InputScript::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "Ostwick: the input script \"%s\" cannot be read\n", path.c_str());
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return Parse(text.str(), path);
}

bool InputScript::Parse(const std::string& text, const std::string& sourceName) {
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    bool allGood = true;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;

        auto bad = [&](const char* why) {
            std::fprintf(stderr, "Ostwick: %s line %d: %s; line skipped\n", sourceName.c_str(), lineNumber, why);
            allGood = false;
        };
        long frame = 0;
        if (!ParseNumber(w[0], frame) || frame < 0) { bad("the frame number is missing"); continue; }
        if (w.size() < 2) { bad("the message is missing"); continue; }

        Entry entry{frame, WM_NULL, 0, 0};
        const std::string& verb = w[1];
        long a = 0, b = 0;
        if (verb == "activate" && w.size() == 3 && ParseNumber(w[2], a)) {
            entry.message = WM_ACTIVATE;
            entry.wParam = a ? WA_ACTIVE : WA_INACTIVE;
        } else if (verb == "key" && w.size() == 4 && (w[2] == "down" || w[2] == "up") && ParseNumber(w[3], a) &&
                   a > 0 && a < 0x200) {
            const bool down = w[2] == "down";
            entry.message = down ? WM_KEYDOWN : WM_KEYUP;
            entry.wParam = VirtualKeyForCode(static_cast<uint16_t>(a));
            entry.lParam = MakeKeyParam(static_cast<uint16_t>(a), down, false, false);
        } else if (verb == "char" && w.size() == 3 && ParseNumber(w[2], a) && a > 0 && a <= 0xFFFF) {
            entry.message = WM_CHAR;
            entry.wParam = static_cast<WPARAM>(a);
            entry.lParam = 1;
        } else if (verb == "mouse" && w.size() == 5 && w[2] == "move" && ParseNumber(w[3], a) &&
                   ParseNumber(w[4], b)) {
            m_mouseX = static_cast<int>(a);
            m_mouseY = static_cast<int>(b);
            entry.message = WM_MOUSEMOVE;
            entry.lParam = PointParam(m_mouseX, m_mouseY);
        } else if (verb == "mouse" && w.size() == 4 && (w[2] == "down" || w[2] == "up")) {
            uint32_t base = 0;
            if (w[3] == "left") base = WM_LBUTTONDOWN;
            else if (w[3] == "right") base = WM_RBUTTONDOWN;
            else if (w[3] == "middle") base = WM_MBUTTONDOWN;
            if (!base) { bad("unknown mouse button"); continue; }
            entry.message = w[2] == "down" ? base : base + 1;
            entry.lParam = PointParam(m_mouseX, m_mouseY);
        } else if (verb == "close" && w.size() == 2) {
            entry.message = WM_CLOSE;
        } else {
            bad("unknown message");
            continue;
        }
        m_entries.push_back(entry);
    }
    // Delivered in frame order; lines of one frame keep their order.
    std::stable_sort(m_entries.begin() + static_cast<long>(m_next), m_entries.end(),
                     [](const Entry& x, const Entry& y) { return x.frame < y.frame; });
    return allGood;
}

bool InputScript::Deliver(long frame, WindowHandle window, PostFunction post) {
    bool any = false;
    while (m_next < m_entries.size() && m_entries[m_next].frame <= frame) {
        const Entry& e = m_entries[m_next++];
        post(window, e.message, e.wParam, e.lParam);
        any = true;
    }
    return any;
}

}  // namespace plat
