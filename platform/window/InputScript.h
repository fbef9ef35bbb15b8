// Scripted window messages for tests and headless runs, read from the file named by
// OSTWICK_INPUT. One message a line, "<frame> <verb> <arguments>", delivered when the loop is
// about to run that frame (frames count from 0); '#' starts a comment:
//
//   0 activate 1            WM_ACTIVATE (1 active, 0 inactive)
//   5 key down 0x1C         WM_KEYDOWN for a key code (PC scan code, 0x100 for extended keys)
//   6 key up 0x1C           WM_KEYUP
//   7 char 65               WM_CHAR with a UTF-16 code unit
//   8 mouse move 100 200    WM_MOUSEMOVE at client coordinates
//   9 mouse down left       WM_LBUTTONDOWN (left, right or middle) at the last position
//  10 mouse up left
//  11 close                 WM_CLOSE
//  12 wheel -1              mouse wheel notches (read by the input devices)
//  13 joy add Pad           a game controller appears (seen at the next enumeration)
//  14 joy axis 0 X -32768   raw axis reading of joystick 0 (X Y Z Rx Ry Rz Slider0 Slider1)
//  15 joy button 0 3 down   joystick 0's button 3 (down or up)
//  16 joy hat 0 0 1         joystick 0's hat 0: up 1, right 2, down 4, left 8, 0 centred
//
// Mouse lines also move the mouse of the scripted input devices, which headless runs read. A
// script with mouse or controller lines makes a windowed run read the scripted devices too, and
// its mouse moves place the cursor (the display's own pointer is then ignored).
#pragma once

#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace plat {

class InputScript {
public:
    using PostFunction = void (*)(WindowHandle, uint32_t, WPARAM, LPARAM);

    // Reads the script; a file that cannot be read is reported and gives an empty script, bad
    // lines are reported and skipped.
    bool Load(const std::string& path);
    bool Parse(const std::string& text, const std::string& sourceName);
    // Posts every message due at or before the frame; true when any was posted.
    bool Deliver(long frame, WindowHandle window, PostFunction post);
    size_t Pending() const { return m_entries.size() - m_next; }
    // True when a line moves or clicks the mouse or drives a game controller.
    bool DrivesDevices() const;
    // Plugs in the controllers that frame 0 adds, before anything is delivered: the game looks
    // for controllers once, when its input starts, which is before its first frame.
    void PlugInStartingControllers();

private:
    // A line either posts a window message or drives the scripted input devices, or both.
    enum class Device { None, MouseMove, MouseButton, Wheel, JoyAdd, JoyAxis, JoyButton, JoyHat };
    struct Entry {
        long frame = 0;
        uint32_t message = WM_NULL;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        Device device = Device::None;
        int32_t a = 0, b = 0, c = 0;
        int32_t x = 0, y = 0;  // a mouse move's client position
        std::string name;
    };
    void Drive(const Entry& entry) const;
    std::vector<Entry> m_entries;
    size_t m_next = 0;
    int m_mouseX = 0, m_mouseY = 0;
};

}  // namespace plat
