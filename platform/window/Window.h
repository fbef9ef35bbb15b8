// The game window and its message queue, in the vocabulary of the Windows message loop the game
// was written for: a window class with a procedure, messages with wParam and lParam, peek, get,
// translate and dispatch. The real backend is an SDL2 window; the headless backend has no window
// at all. Both take scripted messages from the file named by OSTWICK_INPUT, and both close the
// window after OSTWICK_FRAMES frames (a frame is counted each time the loop finds the queue
// empty, which is when the game runs one).
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct WindowObject;
using WindowHandle = WindowObject*;
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;
using WindowProc = LRESULT (*)(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Message numbers as the game's window procedure knows them.
enum : uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL = 0x020A,
};

// WM_ACTIVATE's wParam.
enum : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1 };
// Mouse message wParam flags.
enum : uint32_t { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10 };
// Virtual-key codes that TranslateMessage turns into characters.
enum : uint32_t { VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B };

// Window styles (only stored; the real window is always a plain top-level window).
enum : uint32_t {
    WS_OVERLAPPEDWINDOW = 0x00CF0000,
    WS_BORDER = 0x00800000,
    WS_MAXIMIZE = 0x01000000,
    WS_CLIPSIBLINGS = 0x04000000,
    WS_VISIBLE = 0x10000000,
    WS_EX_TOPMOST = 0x00000008,
    WS_EX_APPWINDOW = 0x00040000,
    CS_DBLCLKS = 0x0008,
};
enum : int { GWL_STYLE = -16, GWL_EXSTYLE = -20 };
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5 };

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct Point {
    int32_t x = 0, y = 0;
};

struct Msg {
    WindowHandle window = nullptr;
    uint32_t message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0;
};

struct WindowClass {
    std::string name;
    WindowProc procedure = nullptr;
    uint32_t style = 0;
};

bool RegisterClass(const WindowClass& windowClass);
// Creates the window hidden. Null when the class is unknown or the window cannot be made.
WindowHandle CreateWindow(uint32_t exStyle, const std::string& className, const std::string& caption,
                          uint32_t style, int x, int y, int width, int height);
// Sends WM_DESTROY to the window's procedure, then removes the window.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
// Desktop windows here have no frame the game must allow for: the client area is the window.
bool AdjustWindowRect(Rect& rect, uint32_t style, bool menu);
bool ShowWindow(WindowHandle window, int command);
bool IsWindowVisible(WindowHandle window);
bool MoveWindow(WindowHandle window, int x, int y, int width, int height);
bool GetClientRect(WindowHandle window, Rect& rect);
bool GetWindowRect(WindowHandle window, Rect& rect);
int64_t GetWindowLong(WindowHandle window, int index);
int64_t SetWindowLong(WindowHandle window, int index, int64_t value);
bool SetWindowText(WindowHandle window, const std::string& text);

// The message queue of the calling thread.
bool PeekMessage(Msg& msg, bool remove);
// The first message whose number lies in [first, last], the others left in place and in order;
// WM_QUIT is taken whatever the range. A range of 0, 0 takes every message.
bool PeekMessage(Msg& msg, bool remove, uint32_t first, uint32_t last);
// Waits for a message; returns false for WM_QUIT.
bool GetMessage(Msg& msg);
// Posts WM_CHAR for the keys that give a control character (Backspace, Tab, Enter, Esc);
// printable characters arrive as WM_CHAR from the text input of the window itself.
bool TranslateMessage(const Msg& msg);
LRESULT DispatchMessage(const Msg& msg);
LRESULT SendMessage(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);
bool PostMessage(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
void WaitMessage();
// WM_CLOSE destroys the window; everything else is ignored.
LRESULT DefWindowProc(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Cursor.
using CursorHandle = struct CursorObject*;
enum class SystemCursor { Arrow };
CursorHandle LoadCursor(SystemCursor cursor);
bool DestroyCursor(CursorHandle cursor);
// Adds one to (show) or takes one from (hide) the display count and returns it; the system
// cursor is visible while the count is 0 or above.
int ShowCursor(bool show);
// Keeps the pointer inside the rectangle (screen coordinates); null frees it.
bool ClipCursor(const Rect* rect);
bool SetCursorPos(int x, int y);
bool GetCursorPos(Point& point);
bool ScreenToClient(WindowHandle window, Point& point);
bool SetCapture(WindowHandle window);
bool ReleaseCapture();

// The sticky-keys record the game switches off while it runs. Desktops here have no such
// short-cut, so the record is only kept and handed back.
struct StickyKeys {
    uint32_t size = 8;
    uint32_t flags = 0;
};
enum : uint32_t { SKF_HOTKEYACTIVE = 0x4 };
bool GetStickyKeys(StickyKeys& keys);
bool SetStickyKeys(const StickyKeys& keys);

// Frames seen so far by the frame counter (see the top of this file).
long FramesRun();

}  // namespace plat
