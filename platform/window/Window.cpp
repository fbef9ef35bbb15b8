// Windows, window classes and message dispatch. The SDL window is made only when SDL's video
// system starts; otherwise (headless, or no display) the window exists without one.
#include "platform/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <strings.h>
#include <vector>

#include "platform/os/Os.h"
#include "platform/window/WindowInternal.h"

namespace plat {

// One window as this layer knows it; a WindowHandle is simply the address of this object.
// g_windows owns it, so a handle holds good from CreateWindow until DestroyWindow erases the
// entry.
struct WindowObject {
    std::string className;
    std::string caption;
    WindowProc procedure = nullptr;
    uint32_t classStyle = 0;
    // Held without WS_VISIBLE: CreateWindow and SetWindowLong both strip that bit, visible carries
    // the state instead, and GetWindowLong puts the two together.
    int64_t style = 0;
    int64_t exStyle = 0;
    Rect rect;
    bool visible = false;
    // Set before WM_DESTROY goes out, so a procedure that calls DestroyWindow again while handling
    // it gets false instead of recursing.
    bool destroying = false;
    SDL_Window* native = nullptr;
};

namespace {

std::vector<WindowClass> g_classes;
// Held through unique_ptr so that a window keeps its address, and so its handle, when the vector
// grows.
std::vector<std::unique_ptr<WindowObject>> g_windows;
// The first window made. It falls back to null when that window is destroyed, and the next one
// created then takes the role.
WindowHandle g_mainWindow = nullptr;
bool g_sdlVideo = false;
bool g_sdlTried = false;

// Compares names without regard to case, so "Game" and "GAME" are one class. The pointer leads
// into g_classes and may go stale at the next RegisterClass, which is why CreateWindow copies what
// it needs.
const WindowClass* FindClass(const std::string& name) {
    for (const WindowClass& c : g_classes)
        if (strcasecmp(c.name.c_str(), name.c_str()) == 0) return &c;
    return nullptr;
}

}  // namespace

bool StartSdlVideo() {
    // SDL is tried once per run. After a headless start or a failure g_sdlVideo stays false, so
    // later calls return false without a second attempt or a second message.
    if (g_sdlTried) return g_sdlVideo;
    g_sdlTried = true;
    if (IsHeadless()) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "Ostwick: no display could be opened (%s); running without a window\n",
                     SDL_GetError());
        return false;
    }
    g_sdlVideo = true;
    return true;
}

bool UsingSdlVideo() { return g_sdlVideo; }

SDL_Window* NativeWindow(WindowHandle window) { return IsWindow(window) ? window->native : nullptr; }

WindowHandle MainWindow() { return g_mainWindow; }

uint32_t GetClassStyle(WindowHandle window) { return IsWindow(window) ? window->classStyle : 0; }

// Looks the address up without dereferencing it, so it can be asked about a handle whose window is
// already gone. The functions here that take a handle use it before they touch the object.
bool IsWindow(WindowHandle window) {
    if (!window) return false;
    for (const auto& w : g_windows)
        if (w.get() == window) return true;
    return false;
}

bool RegisterClass(const WindowClass& windowClass) {
    if (windowClass.name.empty() || !windowClass.procedure || FindClass(windowClass.name)) return false;
    g_classes.push_back(windowClass);
    return true;
}

WindowHandle CreateWindow(uint32_t exStyle, const std::string& className, const std::string& caption,
                          uint32_t style, int x, int y, int width, int height) {
    const WindowClass* windowClass = FindClass(className);
    if (!windowClass || width <= 0 || height <= 0) return nullptr;

    auto window = std::make_unique<WindowObject>();
    window->className = windowClass->name;
    window->caption = caption;
    window->procedure = windowClass->procedure;
    window->classStyle = windowClass->style;
    // A request for WS_VISIBLE is dropped here; the window stays hidden until ShowWindow, or until
    // SetWindowLong sets the bit.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->rect = Rect{x, y, x + width, y + height};

    if (StartSdlVideo()) {
        // Placed where asked once shown; OpenGL-capable so the graphics layer can draw into it.
        window->native = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        // Second attempt without OpenGL, for displays that refuse such a window. If this fails
        // too, the object is freed on return, having never entered g_windows.
        if (!window->native)
            window->native = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                              SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_HIDDEN);
        if (!window->native) {
            std::fprintf(stderr, "Ostwick: the window could not be created: %s\n", SDL_GetError());
            return nullptr;
        }
        SDL_StartTextInput();
    }

    // The handle is taken before the move empties the pointer. The window must be in g_windows
    // before WM_CREATE, since SendMessage ignores handles that IsWindow does not find.
    WindowHandle handle = window.get();
    g_windows.push_back(std::move(window));
    if (!g_mainWindow) g_mainWindow = handle;
    SendMessage(handle, WM_CREATE, 0, 0);
    return handle;
}

// The procedure gets WM_DESTROY while the handle, the SDL window and g_mainWindow are still in
// place; only then are they taken down. The handle must not be dereferenced after this returns
// true.
bool DestroyWindow(WindowHandle window) {
    if (!IsWindow(window) || window->destroying) return false;
    window->destroying = true;
    SendMessage(window, WM_DESTROY, 0, 0);
    if (window->native) SDL_DestroyWindow(window->native);
    if (g_mainWindow == window) g_mainWindow = nullptr;
    g_windows.erase(std::remove_if(g_windows.begin(), g_windows.end(),
                                   [window](const auto& w) { return w.get() == window; }),
                    g_windows.end());
    return true;
}

bool AdjustWindowRect(Rect&, uint32_t, bool) { return true; }

// Returns whether the window was visible before, not whether the call worked. A hidden window that
// is shown gives false, as an unknown handle does.
bool ShowWindow(WindowHandle window, int command) {
    if (!IsWindow(window)) return false;
    const bool wasVisible = window->visible;
    window->visible = command != SW_HIDE;
    if (window->native) {
        if (window->visible) {
            SDL_SetWindowPosition(window->native, window->rect.left, window->rect.top);
            SDL_ShowWindow(window->native);
            SDL_RaiseWindow(window->native);
        } else {
            SDL_HideWindow(window->native);
        }
    }
    // Showing the window makes it the active one, as on the desktop the game was written for;
    // a window manager may or may not send a focus event of its own.
    if (window->visible && !wasVisible) PostMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
    return wasVisible;
}

bool IsWindowVisible(WindowHandle window) { return IsWindow(window) && window->visible; }

bool MoveWindow(WindowHandle window, int x, int y, int width, int height) {
    if (!IsWindow(window) || width <= 0 || height <= 0) return false;
    // Edges are stored, not sizes: x 100, y 50, 640 by 480 becomes {100, 50, 740, 530}, from which
    // GetClientRect works out {0, 0, 640, 480}.
    window->rect = Rect{x, y, x + width, y + height};
    if (window->native) {
        SDL_SetWindowSize(window->native, width, height);
        SDL_SetWindowPosition(window->native, x, y);
    }
    return true;
}

bool GetClientRect(WindowHandle window, Rect& rect) {
    if (!IsWindow(window)) return false;
    rect = Rect{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
    return true;
}

bool GetWindowRect(WindowHandle window, Rect& rect) {
    if (!IsWindow(window)) return false;
    rect = window->rect;
    return true;
}

int64_t GetWindowLong(WindowHandle window, int index) {
    if (!IsWindow(window)) return 0;
    if (index == GWL_STYLE) return window->style | (window->visible ? int64_t{WS_VISIBLE} : int64_t{0});
    if (index == GWL_EXSTYLE) return window->exStyle;
    return 0;
}

int64_t SetWindowLong(WindowHandle window, int index, int64_t value) {
    if (!IsWindow(window)) return 0;
    const int64_t old = GetWindowLong(window, index);
    if (index == GWL_STYLE) {
        // The cast comes before the inversion on purpose. Inverting the 32-bit constant gives
        // 0xEFFFFFFF, which widens with zeros and would also clear the upper half of the 64-bit
        // value.
        window->style = value & ~static_cast<int64_t>(WS_VISIBLE);
        // Setting the bit on a hidden window goes through ShowWindow, so the SDL window appears
        // and WM_ACTIVATE is posted as for a direct call.
        if ((value & WS_VISIBLE) && !window->visible) ShowWindow(window, SW_SHOW);
    } else if (index == GWL_EXSTYLE) {
        window->exStyle = value;
    }
    return old;
}

bool SetWindowText(WindowHandle window, const std::string& text) {
    if (!IsWindow(window)) return false;
    window->caption = text;
    if (window->native) SDL_SetWindowTitle(window->native, text.c_str());
    return true;
}

// Calls the procedure at once, past the queue, and hands back its result. An unknown window gives
// 0, so a queued message that outlives its window is dropped when DispatchMessage brings it here.
LRESULT SendMessage(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window) || !window->procedure) return 0;
    return window->procedure(window, message, wParam, lParam);
}

LRESULT DispatchMessage(const Msg& msg) {
    return SendMessage(msg.window, msg.message, msg.wParam, msg.lParam);
}

LRESULT DefWindowProc(WindowHandle window, uint32_t message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

// ---- Cursor -----------------------------------------------------------------------------------

struct CursorObject {
    SDL_Cursor* native = nullptr;
};

namespace {
int g_cursorCount = 0;
Rect g_clipRect;
bool g_clipping = false;
Point g_cursorPos;
// Set once an input script moves the mouse: the cursor is then the script's, in client
// coordinates of the main window, whatever the display's own pointer does.
bool g_scriptedCursor = false;
Point g_scriptedClient;
StickyKeys g_stickyKeys{8, SKF_HOTKEYACTIVE};
}  // namespace

void SetScriptedCursor(int clientX, int clientY) {
    g_scriptedCursor = true;
    g_scriptedClient = Point{clientX, clientY};
}

void ClearScriptedCursor() { g_scriptedCursor = false; }

// The caller owns the result and gives it back to DestroyCursor. Before SDL video has started, the
// object is still made but has no SDL cursor behind it.
CursorHandle LoadCursor(SystemCursor) {
    auto* cursor = new CursorObject;
    if (g_sdlVideo) cursor->native = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    return cursor;
}

bool DestroyCursor(CursorHandle cursor) {
    if (!cursor) return false;
    if (cursor->native) SDL_FreeCursor(cursor->native);
    delete cursor;
    return true;
}

int ShowCursor(bool show) {
    // The count starts at 0, which is visible. Two hides take it to -2, so one show (-1) still
    // leaves the cursor hidden and a second (0) brings it back.
    g_cursorCount += show ? 1 : -1;
    if (g_sdlVideo) SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_cursorCount;
}

bool ClipCursor(const Rect* rect) {
    g_clipping = rect != nullptr;
    if (rect) g_clipRect = *rect;
    if (g_sdlVideo && g_mainWindow && g_mainWindow->native)
        SDL_SetWindowGrab(g_mainWindow->native, g_clipping ? SDL_TRUE : SDL_FALSE);
    return true;
}

bool SetCursorPos(int x, int y) {
    // Without SDL video or a script, this stored point is what GetCursorPos returns.
    g_cursorPos = Point{x, y};
    if (g_sdlVideo && g_mainWindow && g_mainWindow->native)
        SDL_WarpMouseInWindow(g_mainWindow->native, x - g_mainWindow->rect.left, y - g_mainWindow->rect.top);
    return true;
}

bool GetCursorPos(Point& point) {
    if (g_scriptedCursor) {
        // Back to screen coordinates, as ScreenToClient takes them apart.
        Point origin{0, 0};
        // The origin has to come from the same source that ScreenToClient subtracts, or the
        // script's point would not survive the round trip. With no SDL window, a main window at
        // (100, 50) and a scripted (20, 30) give (120, 80), which ScreenToClient turns back into
        // (20, 30).
        if (g_mainWindow && g_mainWindow->native) {
            SDL_GetWindowPosition(g_mainWindow->native, &origin.x, &origin.y);
        } else if (g_mainWindow) {
            origin = Point{g_mainWindow->rect.left, g_mainWindow->rect.top};
        }
        g_cursorPos = Point{origin.x + g_scriptedClient.x, origin.y + g_scriptedClient.y};
    } else if (g_sdlVideo) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        g_cursorPos = Point{x, y};
    }
    point = g_cursorPos;
    return true;
}

bool ScreenToClient(WindowHandle window, Point& point) {
    if (!IsWindow(window)) return false;
    if (window->native) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(window->native, &x, &y);
        point.x -= x;
        point.y -= y;
    } else {
        point.x -= window->rect.left;
        point.y -= window->rect.top;
    }
    return true;
}

bool SetCapture(WindowHandle window) {
    if (!IsWindow(window)) return false;
    // SDL's capture call takes no window, so the handle only decides whether the request is
    // accepted.
    if (g_sdlVideo) SDL_CaptureMouse(SDL_TRUE);
    return true;
}

bool ReleaseCapture() {
    if (g_sdlVideo) SDL_CaptureMouse(SDL_FALSE);
    return true;
}

bool GetStickyKeys(StickyKeys& keys) {
    keys = g_stickyKeys;
    return true;
}

bool SetStickyKeys(const StickyKeys& keys) {
    g_stickyKeys = keys;
    return true;
}

}  // namespace plat
