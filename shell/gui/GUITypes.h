// The numbers that the layout files, the screens and the game share: object types, input codes,
// event ids, event actions, control flags and state flags. They are stored in ".gui" files and
// compared by the game's screens, so their values never change.
#pragma once

#include <cstdint>

// Object types (what GetType returns; the type field of a control record in a layout file).
enum GUIObjectType : int32_t {
    GUI_SCREEN = 0,
    BASE_CTRL = 1,
    PICTURE_CTRL = 2,
    TEXT_CTRL = 3,
    BUTTON_CTRL = 4,
    BORDER_CTRL = 5,
    CUSTOM_CTRL = 6,
    SLIDER_CTRL = 7,
    TOGGLE_CTRL = 8,
    LIST_CTRL = 9,
    GROUP_CTRL = 10,
};
constexpr int kGUIObjectTypeCount = 11;

// The eighteen input sources; their codes are the input codes of event records.
enum GUIInputCode : int32_t {
    GUI_INPUT_LEFT = 0,
    GUI_INPUT_RIGHT = 1,
    GUI_INPUT_UP = 2,
    GUI_INPUT_DOWN = 3,
    GUI_INPUT_ACTION = 4,
    GUI_INPUT_CANCEL = 5,
    GUI_INPUT_DELETE = 6,
    GUI_INPUT_BUTTON1 = 7,
    GUI_INPUT_BUTTON9 = 15,
    GUI_INPUT_SELECT = 16,
    GUI_INPUT_START = 17,
};
constexpr int kGUIInputCount = 18;

// Event ids offered to OnEvent and OnNotify.
enum GUIEventId : int32_t {
    GUI_EVENT_LEFT = 0,
    GUI_EVENT_RIGHT = 1,
    GUI_EVENT_UP = 2,
    GUI_EVENT_DOWN = 3,
    GUI_EVENT_ACTION = 4,
    GUI_EVENT_CANCEL = 5,
    GUI_EVENT_START = 16,
    GUI_EVENT_SELECT = 17,
    GUI_EVENT_STATE_CHANGE = 18,
    GUI_EVENT_CTRL_SELECTED = 19,
    GUI_EVENT_CTRL_DESELECTED = 20,
    GUI_EVENT_SCREEN_SELECTED = 21,
    GUI_EVENT_SCREEN_DESELECTED = 22,
    GUI_EVENT_INCREMENT = 23,
    GUI_EVENT_DECREMENT = 24,
    GUI_EVENT_SHOW = 25,
    GUI_EVENT_HIDE = 26,
    GUI_EVENT_BACK_LEAVE = 27,
    GUI_EVENT_BACK_RETURN = 28,
    GUI_EVENT_REFRESH = 29,
};

// What an event record does when its input fires.
enum GUIAction : int32_t {
    GUI_ACTION_SELECT_SCREEN = 0,
    GUI_ACTION_SELECT_CONTROL = 1,
    GUI_ACTION_NOTIFY = 2,
    GUI_ACTION_NOTIFY_CONTROL = 3,
    GUI_ACTION_INCREMENT = 4,
    GUI_ACTION_DECREMENT = 5,
    GUI_ACTION_IGNORE = 6,
    GUI_ACTION_BACK_SCREEN = 7,
};

// Control flags.
enum GUIControlFlag : uint16_t {
    GUI_FLAG_SELECTABLE = 0x0001,
    GUI_FLAG_VISIBLE = 0x0002,
    GUI_FLAG_OVER_SELECTED = 0x0004,   // state 2 is drawn over state 0
    GUI_FLAG_OVER_DISABLED = 0x0008,   // state 1 is drawn over state 0
    GUI_FLAG_FOLLOW_GROUP = 0x0010,
    GUI_FLAG_OUTSIDE_LAYOUT = 0x0020,
    GUI_FLAG_POINTER = 0x0040,
    GUI_FLAG_SHOWN = 0x0080,           // shown on this platform
    GUI_FLAG_OTHER_PLATFORMS = 0x0700,
    GUI_FLAG_SELECTED = 0x0800,
};
constexpr uint16_t kGUIResetFlags = 0x0783;

// Per-state flags.
enum GUIStateFlag : uint16_t {
    GUI_STATE_PRESENT = 0x0001,
    GUI_STATE_OLD = 0x0002,
    GUI_STATE_FILTERED = 0x0004,
    GUI_STATE_ROTATED = 0x0008,
    GUI_STATE_LOCALISED = 0x0010,
    GUI_STATE_TEXTURE = 0x0020,
};

// The three control states.
enum GUIState : int32_t {
    GUI_STATE_NORMAL = 0,
    GUI_STATE_DISABLED = 1,
    GUI_STATE_HIGHLIGHT = 2,
};
constexpr int kGUIStateCount = 3;

// Screen layout modes (the byte of a screen record).
constexpr uint8_t kGUILayoutCentre = 0x40;
constexpr uint8_t kGUILayoutAnchor = 0x80;

// The newest layout-file version this program reads.
constexpr uint16_t kGUIMaxVersion = 29;

// A rectangle in pixels: left, top, right, bottom.
struct GUIRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The event id an input becomes: the same number, except that Select and Start swap.
int32_t InputToEventId(int32_t inputCode);
