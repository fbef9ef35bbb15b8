/*
 * Parses a text script into entries sorted by frame and plays them back as the message loop
 * advances. Each entry holds a window message, an action for the scripted input devices, or both.
 * Deliver walks the list with m_next, first driving the devices and then posting the message.
 * Controllers due at the start are plugged in earlier by PlugInStartingControllers and taken off
 * the list, which has to happen before the first delivery.
 */
#include "platform/window/InputScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/input/InputScripted.h"
#include "platform/input/ScanCodes.h"
#include "platform/os/Os.h"
#include "platform/window/WindowInternal.h"

namespace plat {

namespace {

// The virtual key of a key code, found through the scan-code table.
uint8_t VirtualKeyForCode(uint16_t keyCode) {
    uint16_t code = 0;
    uint8_t virtualKey = 0;
    // Goes from key code to SDL scancode and back through TranslateScancode, which also yields the
    // virtual key. A code without a scancode gives 0.
    const int sdl = ScancodeForKeyCode(keyCode);
    return sdl != 0 && TranslateScancode(sdl, code, virtualKey) ? virtualKey : 0;
}

// Base 0 takes decimal, hex and octal: "0x1C" is 28 and "010" is 8. The whole word must be used
// up, so "12x" is refused.
bool ParseNumber(const std::string& word, long& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    value = std::strtol(word.c_str(), &end, 0);
    return end && *end == 0;
}

bool ParseAxis(const std::string& word, JoyAxis& axis) {
    // A name's index is its JoyAxis value, so this order must match the enum, and kJoyAxisCount
    // must not exceed the list. Case counts.
    static const char* const kNames[] = {"X", "Y", "Z", "Rx", "Ry", "Rz", "Slider0", "Slider1"};
    for (int i = 0; i < kJoyAxisCount; ++i) {
        if (word == kNames[i]) {
            axis = static_cast<JoyAxis>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

// False also when some line was bad, though the good lines are loaded and will be delivered.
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

// Adds to what is already loaded. The sort at the end starts at m_next, so entries already
// delivered stay where they are.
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
        // Splitting on white space also drops the carriage return of a Windows line ending, which
        // the binary read leaves in.
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;

        // Only reports and marks the result; the caller must still continue to the next line.
        auto bad = [&](const char* why) {
            std::fprintf(stderr, "Ostwick: %s line %d: %s; line skipped\n", sourceName.c_str(), lineNumber, why);
            allGood = false;
        };
        long frame = 0;
        if (!ParseNumber(w[0], frame) || frame < 0) { bad("the frame number is missing"); continue; }
        if (w.size() < 2) { bad("the message is missing"); continue; }

        Entry entry;
        entry.frame = frame;
        const std::string& verb = w[1];
        long a = 0, b = 0;
        if (verb == "activate" && w.size() == 3 && ParseNumber(w[2], a)) {
            entry.message = WM_ACTIVATE;
            entry.wParam = a ? WA_ACTIVE : WA_INACTIVE;
        } else if (verb == "key" && w.size() == 4 && (w[2] == "down" || w[2] == "up") && ParseNumber(w[3], a) &&
                   a > 0 && a < 0x200) {
            const bool down = w[2] == "down";
            entry.message = down ? WM_KEYDOWN : WM_KEYUP;
            // The range check above allows 1 to 0x1FF: a scan code in the low byte and 0x100 for
            // extended keys. A code without a virtual key is still queued, with 0.
            entry.wParam = VirtualKeyForCode(static_cast<uint16_t>(a));
            entry.lParam = MakeKeyParam(static_cast<uint16_t>(a), down, false, false);
        } else if (verb == "char" && w.size() == 3 && ParseNumber(w[2], a) && a > 0 && a <= 0xFFFF) {
            entry.message = WM_CHAR;
            entry.wParam = static_cast<WPARAM>(a);
            entry.lParam = 1;
        } else if (verb == "mouse" && w.size() == 5 && w[2] == "move" && ParseNumber(w[3], a) &&
                   ParseNumber(w[4], b)) {
            entry.device = Device::MouseMove;
            // The message needs the absolute position, the scripted mouse the step from the last
            // one: from 100,200 to 130,190 is 30,-10. The first move counts from 0,0.
            entry.a = static_cast<int32_t>(a - m_mouseX);
            entry.b = static_cast<int32_t>(b - m_mouseY);
            m_mouseX = static_cast<int>(a);
            m_mouseY = static_cast<int>(b);
            entry.x = m_mouseX;
            entry.y = m_mouseY;
            entry.message = WM_MOUSEMOVE;
            entry.lParam = PointParam(m_mouseX, m_mouseY);
        } else if (verb == "mouse" && w.size() == 4 && (w[2] == "down" || w[2] == "up")) {
            uint32_t base = 0;
            if (w[3] == "left") base = WM_LBUTTONDOWN;
            else if (w[3] == "right") base = WM_RBUTTONDOWN;
            else if (w[3] == "middle") base = WM_MBUTTONDOWN;
            if (!base) { bad("unknown mouse button"); continue; }
            // Each button's up message is numbered one above its down message: WM_LBUTTONDOWN is
            // 0x201, WM_LBUTTONUP 0x202.
            entry.message = w[2] == "down" ? base : base + 1;
            entry.lParam = PointParam(m_mouseX, m_mouseY);
            entry.device = Device::MouseButton;
            entry.a = base == WM_LBUTTONDOWN ? 0 : base == WM_RBUTTONDOWN ? 1 : 2;
            entry.b = w[2] == "down";
        } else if (verb == "wheel" && w.size() == 3 && ParseNumber(w[2], a)) {
            // The message stays WM_NULL here and in the joystick lines, so Deliver drives the
            // device and posts nothing.
            entry.device = Device::Wheel;
            entry.a = static_cast<int32_t>(a);
        } else if (verb == "joy" && w.size() == 4 && w[2] == "add") {
            entry.device = Device::JoyAdd;
            // The name is a single word; one with a space changes the word count and the line is
            // refused.
            entry.name = w[3];
        } else if (verb == "joy" && w.size() == 6 && w[2] == "axis" && ParseNumber(w[3], a) &&
                   ParseNumber(w[5], b)) {
            JoyAxis axis;
            if (!ParseAxis(w[4], axis)) { bad("unknown joystick axis"); continue; }
            entry.device = Device::JoyAxis;
            entry.a = static_cast<int32_t>(a);
            entry.b = static_cast<int32_t>(axis);
            entry.c = static_cast<int32_t>(b);
        } else if (verb == "joy" && w.size() == 6 && w[2] == "button" && ParseNumber(w[3], a) &&
                   ParseNumber(w[4], b) && (w[5] == "down" || w[5] == "up")) {
            entry.device = Device::JoyButton;
            entry.a = static_cast<int32_t>(a);
            entry.b = static_cast<int32_t>(b);
            entry.c = w[5] == "down";
        } else if (verb == "joy" && w.size() == 6 && w[2] == "hat" && ParseNumber(w[3], a) &&
                   ParseNumber(w[4], b)) {
            long directions = 0;
            // The four direction bits add up: 3 is up and right together, 15 is all four.
            if (!ParseNumber(w[5], directions) || directions < 0 || directions > 15) { bad("bad hat directions"); continue; }
            entry.device = Device::JoyHat;
            entry.a = static_cast<int32_t>(a);
            entry.b = static_cast<int32_t>(b);
            entry.c = static_cast<int32_t>(directions);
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

// Catches up on earlier frames too: at frame 5, entries for 3 and 5 go out and 6 waits. Entries
// that only drive devices do not make the result true.
bool InputScript::Deliver(long frame, WindowHandle window, PostFunction post) {
    bool any = false;
    while (m_next < m_entries.size() && m_entries[m_next].frame <= frame) {
        const Entry& e = m_entries[m_next++];
        // Comes before the post, so the device has already changed when the game handles the
        // message.
        Drive(e);
        if (e.message != WM_NULL) {
            post(window, e.message, e.wParam, e.lParam);
            any = true;
        }
    }
    return any;
}

// Looks at the whole list, including entries already delivered.
bool InputScript::DrivesDevices() const {
    return std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.device != Device::None; });
}

void InputScript::PlugInStartingControllers() {
    // Erasing entries after a delivery would leave m_next pointing at the wrong one.
    if (m_next != 0) return;
    const auto starting = [](const Entry& e) { return e.frame <= 0 && e.device == Device::JoyAdd; };
    for (const Entry& e : m_entries) {
        if (starting(e)) input::ScriptAddJoystick(e.name, true);
    }
    // Taken out so that Deliver does not plug the same controllers in a second time.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), starting), m_entries.end());
}

// Affects the devices only; Deliver posts the entry's window message whether or not this returns
// early.
void InputScript::Drive(const Entry& e) const {
    // Headless runs read the scripted devices, and so does a windowed run whose script drives
    // them; otherwise a desktop run has the real mouse.
    if (e.device == Device::None || !(IsHeadless() || input::IsScriptedBackendForced())) return;
    // The cursor takes the absolute position, while ScriptMouseMove below takes the step.
    if (e.device == Device::MouseMove) SetScriptedCursor(e.x, e.y);
    switch (e.device) {
    case Device::MouseMove: input::ScriptMouseMove(e.a, e.b); break;
    case Device::MouseButton: input::ScriptMouseButton(e.a, e.b != 0); break;
    case Device::Wheel: input::ScriptMouseWheel(e.a); break;
    case Device::JoyAdd: input::ScriptAddJoystick(e.name, true); break;
    case Device::JoyAxis: input::ScriptJoystickAxis(e.a, static_cast<JoyAxis>(e.b), e.c); break;
    case Device::JoyButton: input::ScriptJoystickButton(e.a, e.b, e.c != 0); break;
    case Device::JoyHat: input::ScriptJoystickHat(e.a, e.b, static_cast<uint8_t>(e.c)); break;
    case Device::None: break;
    }
}

}  // namespace plat
