// The program's own dialog templates: for each dialog number its caption, size and controls,
// placed in dialog units (a horizontal unit is a quarter of the font's average character width,
// a vertical one an eighth of its height), as a resource script would give them.
#pragma once

#include <cstdint>
#include <span>

namespace plat {

enum class ControlKind {
    PushButton,
    CheckBox,
    Label,
    DropDownList,
    Picture,
};

enum ControlStyle : uint32_t {
    kStyleNone = 0,
    kStyleDefault = 0x1,  // the button Enter presses
    kStyleSorted = 0x2,   // a drop-down list that keeps its entries in order
};

// Labels that no code addresses share this id.
constexpr int kStaticId = -1;

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, width, height;
    uint32_t style;
    int bitmap;  // the picture's bitmap resource, 0 for none
};

struct DialogTemplate {
    int id;
    const char* caption;
    int width, height;
    std::span<const ControlTemplate> controls;
};

// Null for a template number the program does not have.
const DialogTemplate* FindDialogTemplate(int templateId);

// Template numbers.
enum : int {
    kGameSetupDialog = 103,
    kLaunchDialog = 106,
    kAdvancedSettingsDialog = 107,
    kSettingsDialog = 108,
};
// The bitmap resource of the launch dialog's picture.
constexpr int kLaunchBitmap = 107;

}  // namespace plat
