// The message queue: posted messages, messages made from SDL events, scripted messages and the
// frame limit, in the order the game's loop expects them.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/input/InputScripted.h"
#include "platform/input/ScanCodes.h"
#include "platform/os/Os.h"
#include "platform/window/InputScript.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace plat {

namespace {

// One queue for posted, display and scripted messages, read from the front. TranslateMessage alone
// puts a message at the front.
std::deque<Msg> g_queue;
// Quitting is a flag, not a queue entry, so messages already waiting that the caller can take are
// handed out before WM_QUIT.
bool g_quitPosted = false;
int g_quitCode = 0;

SdlEventObserver g_observer = nullptr;

// Frame counting for OSTWICK_FRAMES and the scripted messages.
long g_framesRun = 0;
// Negative means no limit.
long g_frameLimit = -1;
// Keeps the close at the frame limit to a single message, though OnIdle goes on being called past
// the limit.
bool g_closePosted = false;
bool g_automationRead = false;
InputScript g_script;
// OSTWICK_RECORD_INPUT: the messages made from the display's events, written in the script's
// format with the frame they arrived for, so that a run played in a window replays headless.
FILE* g_record = nullptr;

// A file that cannot be opened leaves g_record null; Record then does nothing and the run goes on.
void OpenRecording() {
    const std::string path = EnvText("OSTWICK_RECORD_INPUT");
    if (path.empty()) return;
    g_record = std::fopen(path.c_str(), "w");
    if (g_record == nullptr) {
        std::fprintf(stderr, "Ostwick: OSTWICK_RECORD_INPUT: cannot write %s\n", path.c_str());
        return;
    }
    // Starts with '#', so InputScript reads it as a comment on replay.
    std::fprintf(g_record, "# recorded by OSTWICK_RECORD_INPUT: <frame> <verb> <arguments>\n");
    std::fflush(g_record);
}

const char* ButtonName(uint32_t message) {
    switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: return "left";
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: return "right";
    default: return "middle";
    }
}

void Record(uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (g_record == nullptr) return;
    // The same counter OnIdle hands to the script's Deliver, so a replayed message comes before
    // the same frame.
    const long frame = g_framesRun;
    const auto param = static_cast<uint32_t>(lParam);
    // Undoes MakeKeyParam: bits 16 to 23 are the scan code and bit 24 stands for 0x100, so 0x1C
    // with bit 24 set gives 0x11C.
    const int keyCode = static_cast<int>(((param >> 16) & 0xFF) | ((param >> 24) & 1 ? 0x100 : 0));
    // The signed 16-bit cast keeps positions left of or above the window negative: 0xFFFB is -5.
    const int x = static_cast<int16_t>(param & 0xFFFF);
    const int y = static_cast<int16_t>(param >> 16);
    switch (message) {
    case WM_ACTIVATE: std::fprintf(g_record, "%ld activate %d\n", frame, wParam != WA_INACTIVE ? 1 : 0); break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: std::fprintf(g_record, "%ld key down 0x%X\n", frame, keyCode); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: std::fprintf(g_record, "%ld key up 0x%X\n", frame, keyCode); break;
    case WM_CHAR: std::fprintf(g_record, "%ld char %u\n", frame, static_cast<unsigned>(wParam & 0xFFFF)); break;
    case WM_MOUSEMOVE: std::fprintf(g_record, "%ld mouse move %d %d\n", frame, x, y); break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
        // A script click has no position of its own and uses the last move, so a move is written
        // first. The script has no double click; it is written as a plain press.
        std::fprintf(g_record, "%ld mouse move %d %d\n%ld mouse down %s\n", frame, x, y, frame, ButtonName(message));
        break;
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
        std::fprintf(g_record, "%ld mouse move %d %d\n%ld mouse up %s\n", frame, x, y, frame, ButtonName(message));
        break;
    case WM_MOUSEWHEEL:
        // The high word is the signed turn, 120 a notch: 0xFF88 is -120 and is written as -1.
        std::fprintf(g_record, "%ld wheel %d\n", frame, static_cast<int16_t>(static_cast<uint32_t>(wParam) >> 16) / 120);
        break;
    case WM_CLOSE: std::fprintf(g_record, "%ld close\n", frame); break;
    // Messages without a script verb, such as WM_PAINT and WM_KILLFOCUS, are left out.
    default: return;
    }
    // Flushed after each message, so that a run that ends abruptly still leaves its recording.
    std::fflush(g_record);
}

// Called from each entry point that reads messages; the flag makes the first call do the work and
// the later ones return at once.
void ReadAutomation() {
    if (g_automationRead) return;
    g_automationRead = true;
    OpenRecording();
    g_frameLimit = EnvInteger("OSTWICK_FRAMES", -1);
    const std::string scriptPath = EnvText("OSTWICK_INPUT");
    if (!scriptPath.empty()) g_script.Load(scriptPath);
    // One mouse or controller line switches the run to the scripted devices. The starting
    // controllers must go in here, before OnIdle delivers anything, because
    // PlugInStartingControllers does nothing after that.
    if (g_script.DrivesDevices()) {
        input::ForceScriptedBackend(true);
        g_script.PlugInStartingControllers();
    }
}

uint32_t Now() { return GetTickCount(); }

// Does not record. Scripted messages, the close at the frame limit and the game's own posts come
// this way and stay out of a recording.
void Post(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    g_queue.push_back(Msg{window, message, wParam, lParam, Now()});
}

// A message made from the display's events: posted, and recorded when a recording runs.
void PostFromDisplay(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    Record(message, wParam, lParam);
    Post(window, message, wParam, lParam);
}

WindowHandle WindowForSdl(uint32_t windowId) {
    WindowHandle main = MainWindow();
    if (!main) return nullptr;
    SDL_Window* native = NativeWindow(main);
    // Events of another SDL window give null, and the callers drop them. Id 0 counts as the main
    // window.
    if (native && windowId != 0 && SDL_GetWindowID(native) != windowId) return nullptr;
    return main;
}

WPARAM MouseKeyFlags() {
    // Read when the event is translated, not when it happened. Without SDL video no flags are set.
    const uint32_t buttons = UsingSdlVideo() ? SDL_GetMouseState(nullptr, nullptr) : 0;
    const SDL_Keymod mods = UsingSdlVideo() ? SDL_GetModState() : KMOD_NONE;
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    if (mods & KMOD_SHIFT) flags |= MK_SHIFT;
    if (mods & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

void PostUtf8AsChars(WindowHandle window, const char* text) {
    // UTF-8 to UTF-16 code units, one WM_CHAR each.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t cp = 0;
        int extra = 0;
        // The lead byte tells how many bytes follow: C3 A9 has one, giving 0x03 << 6 | 0x29 =
        // 0xE9. A byte that cannot lead is skipped.
        if (*p < 0x80) { cp = *p; }
        else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; extra = 1; }
        else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; extra = 2; }
        else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; extra = 3; }
        else { ++p; continue; }
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i, ++p) {
            // The wrong byte is not consumed: the outer loop looks at it next as a possible lead,
            // and a sequence cut short by the end of the text stops at its terminator.
            if ((*p & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (!ok) continue;
        if (cp >= 0x10000) {
            // Above 0xFFFF a character needs a surrogate pair: U+1F600 leaves 0xF600, which gives
            // 0xD83D and 0xDE00.
            cp -= 0x10000;
            PostFromDisplay(window, WM_CHAR, 0xD800 + (cp >> 10), 1);
            PostFromDisplay(window, WM_CHAR, 0xDC00 + (cp & 0x3FF), 1);
        } else {
            PostFromDisplay(window, WM_CHAR, cp, 1);
        }
    }
}

void TranslateSdlEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        // Becomes WM_CLOSE rather than WM_QUIT, so the window's own handling decides whether the
        // run ends.
        if (MainWindow()) PostFromDisplay(MainWindow(), WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT: {
        WindowHandle window = WindowForSdl(event.window.windowID);
        if (!window) break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: PostFromDisplay(window, WM_ACTIVATE, WA_ACTIVE, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            PostFromDisplay(window, WM_ACTIVATE, WA_INACTIVE, 0);
            PostFromDisplay(window, WM_KILLFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE: PostFromDisplay(window, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_EXPOSED: PostFromDisplay(window, WM_PAINT, 0, 0); break;
        default: break;
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        WindowHandle window = WindowForSdl(event.key.windowID);
        uint16_t code = 0;
        uint8_t virtualKey = 0;
        // Keys that TranslateScancode does not know are dropped without a message.
        if (!window || !TranslateScancode(event.key.keysym.scancode, code, virtualKey)) break;
        const bool down = event.type == SDL_KEYDOWN;
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        // With Alt held, keys arrive as the WM_SYS variants, as on Windows.
        const uint32_t message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        PostFromDisplay(window, message, virtualKey, MakeKeyParam(code, down, event.key.repeat != 0, alt));
        break;
    }
    case SDL_TEXTINPUT: {
        WindowHandle window = WindowForSdl(event.text.windowID);
        if (window) PostUtf8AsChars(window, event.text.text);
        break;
    }
    case SDL_MOUSEMOTION: {
        WindowHandle window = WindowForSdl(event.motion.windowID);
        if (window) PostFromDisplay(window, WM_MOUSEMOVE, MouseKeyFlags(), PointParam(event.motion.x, event.motion.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        WindowHandle window = WindowForSdl(event.button.windowID);
        if (!window) break;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        uint32_t base = 0;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: base = WM_LBUTTONDOWN; break;
        case SDL_BUTTON_RIGHT: base = WM_RBUTTONDOWN; break;
        case SDL_BUTTON_MIDDLE: base = WM_MBUTTONDOWN; break;
        default: break;
        }
        if (!base) break;
        // Windows numbers each button's messages down, up, double click, hence base, base + 1 and
        // base + 2.
        uint32_t message = down ? base : base + 1;
        // The second press replaces its down message with a double click, and only for a window
        // class that asks for it. A third quick press is a plain down again.
        if (down && event.button.clicks == 2 && (GetClassStyle(window) & CS_DBLCLKS)) message = base + 2;
        PostFromDisplay(window, message, MouseKeyFlags(), PointParam(event.button.x, event.button.y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        WindowHandle window = WindowForSdl(event.wheel.windowID);
        if (!window) break;
        const int delta = event.wheel.y * 120;
        // The 16-bit cast keeps the sign in the high word without spilling over: one notch back is
        // -120, stored as 0xFF88. The low word holds the button and modifier flags.
        PostFromDisplay(window, WM_MOUSEWHEEL, (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16) | MouseKeyFlags(), 0);
        break;
    }
    default:
        break;
    }
}

void PumpSdlEvents() {
    if (!UsingSdlVideo()) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // The observer sees the raw event first, including those that lead to no message.
        if (g_observer) g_observer(event);
        TranslateSdlEvent(event);
    }
}

// Called when the loop finds nothing to do: a frame is about to run. Delivers the scripted
// messages of the coming frame and, past the limit, closes the main window.
bool OnIdle() {
    // With a limit of 3, frames 0, 1 and 2 run and the close is posted when the counter stands at
    // 3. After that no frame is counted and fixed time is not stepped.
    if (g_frameLimit >= 0 && g_framesRun >= g_frameLimit) {
        if (!g_closePosted && MainWindow()) {
            g_closePosted = true;
            Post(MainWindow(), WM_CLOSE, 0, 0);
            return true;
        }
        return false;
    }
    // True means messages are waiting, so the frame is not counted yet. Once they are handled, the
    // next idle call finds nothing due, counts the frame and lets it run.
    if (MainWindow() && g_script.Deliver(g_framesRun, MainWindow(), Post)) return true;
    ++g_framesRun;
    StepFixedTime();
    return false;
}

// Without remove the message stays in front, and the next call returns it again.
bool TakeQueued(Msg& msg, bool remove) {
    if (g_queue.empty()) return false;
    msg = g_queue.front();
    if (remove) g_queue.pop_front();
    return true;
}

}  // namespace

void PrepareInputScript() { ReadAutomation(); }

// Packs the lParam of a key message. Releasing extended key 0x11C without Alt gives 0xC11C0001:
// count 1, scan code 0x1C, and bits 24, 30 and 31.
LPARAM MakeKeyParam(uint16_t keyCode, bool down, bool repeat, bool alt) {
    uint32_t param = 1;                                   // repeat count
    param |= static_cast<uint32_t>(keyCode & 0xFF) << 16; // scan code
    if (keyCode & 0x100) param |= 1u << 24;               // extended key
    if (alt) param |= 1u << 29;
    if (!down || repeat) param |= 1u << 30;               // previous state
    if (!down) param |= 1u << 31;                         // transition
    return static_cast<LPARAM>(param);
}

void SetSdlEventObserver(SdlEventObserver observer) { g_observer = observer; }

long FramesRun() { return g_framesRun; }

// False means idle: OnIdle has had its turn and the caller may run a frame. Reading for a message
// that is then left in place does not count one.
bool PeekMessage(Msg& msg, bool remove) {
    ReadAutomation();
    // SDL is asked only when nothing waits, so messages already queued go first.
    if (g_queue.empty()) PumpSdlEvents();
    if (TakeQueued(msg, remove)) return true;
    // Tested before OnIdle, so no further frame is counted or script line delivered once quitting
    // is pending.
    if (g_quitPosted) {
        msg = Msg{nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, Now()};
        if (remove) g_quitPosted = false;
        return true;
    }
    if (OnIdle()) return TakeQueued(msg, remove);
    return false;
}

// Takes the first match from anywhere in the queue and leaves the others in order. If OnIdle
// queues only messages outside the range, the result is false and they wait for a later call.
bool PeekMessage(Msg& msg, bool remove, uint32_t first, uint32_t last) {
    if (first == 0 && last == 0) return PeekMessage(msg, remove);
    auto inRange = [first, last](const Msg& queued) {
        // WM_QUIT passes any range, so a filtered loop still learns that it should end.
        return (queued.message >= first && queued.message <= last) || queued.message == WM_QUIT;
    };
    auto takeInRange = [&]() {
        const auto found = std::find_if(g_queue.begin(), g_queue.end(), inRange);
        if (found == g_queue.end()) return false;
        msg = *found;
        if (remove) g_queue.erase(found);
        return true;
    };
    ReadAutomation();
    if (takeInRange()) return true;
    // Polled even when other messages wait, since one in range may still be with SDL.
    PumpSdlEvents();
    if (takeInRange()) return true;
    if (g_quitPosted) {
        msg = Msg{nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, Now()};
        if (remove) g_quitPosted = false;
        return true;
    }
    // Nothing for this range: the loop is idle as far as the caller is concerned.
    if (OnIdle()) return takeInRange();
    return false;
}

// Blocks until there is a message; false means WM_QUIT, whether from the flag or posted as an
// ordinary message.
bool GetMessage(Msg& msg) {
    ReadAutomation();
    for (;;) {
        PumpSdlEvents();
        if (TakeQueued(msg, true)) return msg.message != WM_QUIT;
        if (g_quitPosted) {
            // Cleared so that the quit is reported once.
            g_quitPosted = false;
            msg = Msg{nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, Now()};
            // A headless run has nothing else to show for itself.
            if (IsHeadless())
                std::printf("Ostwick: headless run ended after %ld frames with exit code %d\n", g_framesRun, g_quitCode);
            return false;
        }
        // Also gives OnIdle its turn, so frames are counted and scripted messages arrive in a loop
        // that only blocks here.
        WaitMessage();
    }
}

bool TranslateMessage(const Msg& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    // Only these four keys make a character here, and their virtual keys equal their character
    // codes (8, 9, 13, 27). Typed text comes from SDL_TEXTINPUT instead.
    switch (msg.wParam) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE: {
        const uint32_t charMessage = msg.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        // In front, so the character follows its key before anything queued later. It is not
        // recorded, because replaying the key makes it again.
        g_queue.push_front(Msg{msg.window, charMessage, msg.wParam, msg.lParam, msg.time});
        return true;
    }
    default:
        return false;
    }
}

bool PostMessage(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    // A null window is accepted; a handle that is no longer a window is refused.
    if (window && !IsWindow(window)) return false;
    Post(window, message, wParam, lParam);
    return true;
}

// A second call before the quit is read replaces the exit code.
void PostQuitMessage(int exitCode) {
    g_quitPosted = true;
    g_quitCode = exitCode;
}

void WaitMessage() {
    ReadAutomation();
    // Returns at once if there is something to read, so no frame is counted while messages wait.
    if (!g_queue.empty() || g_quitPosted) return;
    if (UsingSdlVideo()) {
        SDL_Event event;
        // Wakes now and then so that scripted messages and the frame limit are not starved.
        if (SDL_WaitEventTimeout(&event, 100)) {
            if (g_observer) g_observer(event);
            TranslateSdlEvent(event);
        }
        // An event may lead to no message, or the wait may have timed out; either way the idle
        // step runs only while the queue is empty.
        if (g_queue.empty()) OnIdle();
    } else {
        // Without a window nothing can arrive but scripted messages; a run that waits for the
        // window to become active again must not hang.
        if (!OnIdle() && g_queue.empty()) Sleep(1);
    }
}

}  // namespace plat
