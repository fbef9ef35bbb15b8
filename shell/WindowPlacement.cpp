/*
 * Sizes the game window to the current display mode and, in windowed play, moves it to a rectangle
 * kept in the registry. placeGameWindow drives the other two functions: it first shows the window
 * at the origin, then lets readWindowPlacement fetch the stored values and isPlacementOnDisplay
 * judge them. If either refuses, the window simply stays where it was first shown.
 */
#include "shell/WindowPlacement.h"

#include <algorithm>

#include "Core/RegistryKey.h"

const char* const kWindowPlacementKey = "SOFTWARE\\Quenby Games\\Ostwick\\Window Placement\\";

bool readWindowPlacement(WindowPlacementValues& values) {
    CRegistryKey key;
    if (!key.Create(plat::RegRoot::LocalMachine, kWindowPlacementKey)) return false;
    struct Field {
        const char* name;
        int32_t* target;
    };
    const Field fields[] = {
        {"MinX", &values.minX},           {"MinY", &values.minY},         {"MaxX", &values.maxX},
        {"MaxY", &values.maxY},           {"RectBottom", &values.rectBottom}, {"RectLeft", &values.rectLeft},
        {"RectTop", &values.rectTop},     {"RectRight", &values.rectRight},
    };
    int read = 0;
    // Values found before a missing one have already been written to the caller's structure, so
    // its contents are only a complete set when the result is true.
    for (const Field& field : fields) {
        uint32_t value = 0;
        if (key.QueryDWORD(field.name, &value)) {
            *field.target = static_cast<int32_t>(value);
            ++read;
        }
    }
    return read == 8;
}

bool isPlacementOnDisplay(const WindowPlacementValues& values, const std::vector<plat::Rect>& displays) {
    // The edges come unchecked from the registry, so the difference is taken in 64 bits: a right
    // edge of 2000000000 and a left edge of -2000000000 would overflow 32.
    const int64_t width = static_cast<int64_t>(values.rectRight) - values.rectLeft;
    const int64_t height = static_cast<int64_t>(values.rectBottom) - values.rectTop;
    if (width <= 0 || height <= 0) return false;
    for (const int32_t edge : {values.rectLeft, values.rectTop, values.rectRight, values.rectBottom}) {
        if (edge < -kPlacementLimit || edge > kPlacementLimit) return false;
    }
    if (displays.empty()) return true;
    // A window 800 wide needs 32 pixels in view, one 20 wide needs all 20.
    const int64_t needX = std::min<int64_t>(width, kMinimumVisiblePixels);
    const int64_t needY = std::min<int64_t>(height, kMinimumVisiblePixels);
    for (const plat::Rect& display : displays) {
        // The overlap with one display, negative when the two lie apart. A window from 1900 to
        // 2700 on a display from 0 to 1920 overlaps by 20, which is too little. Overlaps with
        // several displays are not added up; one display must satisfy both directions.
        const int64_t across = std::min<int64_t>(values.rectRight, display.right) - std::max<int64_t>(values.rectLeft, display.left);
        const int64_t down = std::min<int64_t>(values.rectBottom, display.bottom) - std::max<int64_t>(values.rectTop, display.top);
        if (across >= needX && down >= needY) return true;
    }
    return false;
}

void placeGameWindow(plat::WindowHandle window, const CDeviceEnumeration& enumeration, bool resetPlacement,
                     const std::vector<plat::Rect>& displays) {
    const int adapter = enumeration.GetCurrentAdapter();
    const int device = enumeration.GetCurrentDevice(adapter);
    const DisplayModeView mode = enumeration.GetMode(adapter, device, enumeration.GetCurrentMode(adapter, device));
    plat::Rect rect{0, 0, mode.width, mode.height};
    plat::AdjustWindowRect(rect, plat::WS_OVERLAPPEDWINDOW, false);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;

    if (enumeration.GetFullScreen(adapter) != 0) {
        plat::SetWindowLong(window, plat::GWL_STYLE, kFullScreenWindowStyle);
        plat::MoveWindow(window, 0, 0, width, height);
        plat::ShowWindow(window, plat::SW_SHOW);
        return;
    }

    // Shown at the origin before the stored placement is looked at, so each early return below
    // leaves a visible window of the right size.
    plat::MoveWindow(window, 0, 0, width, height);
    plat::ShowWindow(window, plat::SW_SHOW);
    if (resetPlacement) return;
    WindowPlacementValues values;
    if (!readWindowPlacement(values) || !isPlacementOnDisplay(values, displays)) return;
    // Desktops here keep no minimised or maximised position of their own; the normal
    // rectangle is what places the window.
    // Worked out in 64 bits and kept within the limit, so no stored value can overflow the
    // window's size.
    const auto within = [](int64_t value) {
        return static_cast<int>(std::clamp<int64_t>(value, -kPlacementLimit, kPlacementLimit));
    };
    const int left = within(values.rectLeft);
    const int top = within(values.rectTop);
    // Edges that passed the check can still lie up to twice the limit apart: from -1000000 to
    // 1000000 is 2000000, which is cut to 1048576.
    const int placedWidth = within(static_cast<int64_t>(within(values.rectRight)) - left);
    const int placedHeight = within(static_cast<int64_t>(within(values.rectBottom)) - top);
    plat::MoveWindow(window, left, top, placedWidth, placedHeight);
    plat::ShowWindow(window, plat::SW_SHOW);
}
