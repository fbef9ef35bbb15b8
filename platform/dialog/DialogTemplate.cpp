// The dialog templates of the set-up dialogs and the start-level chooser. Captions, ids and
// texts are the ones the game's dialog procedures and the launcher of the localised edition
// rely on; the placement is our own.
#include "platform/dialog/DialogTemplate.h"

#include <array>

namespace plat {

namespace {

using enum ControlKind;

// The start-level chooser: a list of level modules.
constexpr std::array kGameSetupControls = {
    ControlTemplate{kStaticId, Label, "&Level:", 7, 9, 40, 8, kStyleNone, 0},
    ControlTemplate{1000, DropDownList, "", 50, 7, 129, 14, kStyleNone, 0},
    ControlTemplate{1, PushButton, "OK", 74, 45, 50, 16, kStyleDefault, 0},
    ControlTemplate{2, PushButton, "Cancel", 129, 45, 50, 16, kStyleNone, 0},
};

// Ids need to be unique only within one dialog: 1029 is the settings button here but the colour
// depth list in the settings dialog. The three buttons, 63 wide with gaps of 7, end at 210 like
// the picture, leaving a margin of 7 in the width of 217.
constexpr std::array kLaunchControls = {
    ControlTemplate{1042, Picture, "", 7, 7, 203, 178, kStyleNone, kLaunchBitmap},
    ControlTemplate{1, PushButton, "OK", 7, 195, 63, 20, kStyleDefault, 0},
    ControlTemplate{1029, PushButton, "&Settings...", 77, 195, 63, 20, kStyleNone, 0},
    ControlTemplate{2, PushButton, "Cancel", 147, 195, 63, 20, kStyleNone, 0},
};

// Each label stands 3 units lower than its list, and the rows are 20 apart. Only the device list
// is sorted, so an entry's position there need not be the order in which it was added.
constexpr std::array kSettingsControls = {
    ControlTemplate{1035, Label, "3D &Device:", 7, 10, 66, 8, kStyleNone, 0},
    ControlTemplate{1018, DropDownList, "", 76, 7, 138, 14, kStyleSorted, 0},
    ControlTemplate{1036, Label, "&Resolution:", 7, 30, 66, 8, kStyleNone, 0},
    ControlTemplate{1020, DropDownList, "", 76, 27, 138, 14, kStyleNone, 0},
    ControlTemplate{1037, Label, "&Colour Depth:", 7, 50, 66, 8, kStyleNone, 0},
    ControlTemplate{1029, DropDownList, "", 76, 47, 138, 14, kStyleNone, 0},
    ControlTemplate{1025, CheckBox, "&Windowed", 76, 67, 138, 10, kStyleNone, 0},
    ControlTemplate{1034, PushButton, "Restore Defaults", 7, 84, 100, 16, kStyleNone, 0},
    ControlTemplate{1021, PushButton, "&Advanced Settings...", 114, 84, 100, 16, kStyleNone, 0},
    ControlTemplate{1017, PushButton, "Reset Window Position", 7, 106, 207, 16, kStyleNone, 0},
    ControlTemplate{1, PushButton, "OK", 108, 152, 50, 16, kStyleDefault, 0},
    ControlTemplate{2, PushButton, "Cancel", 164, 152, 50, 16, kStyleNone, 0},
};

// Boxes follow every 18 units from y = 10, so one more would fit at 136, above the buttons at 166.
// The ids have gaps, so a box's id cannot be worked out from its row. The letters after '&' differ
// within the dialog and should stay distinct.
constexpr std::array kAdvancedControls = {
    ControlTemplate{1021, CheckBox, "&Volumetric shadows", 14, 10, 190, 12, kStyleNone, 0},
    ControlTemplate{1022, CheckBox, "&Per pixel lighting", 14, 28, 190, 12, kStyleNone, 0},
    ControlTemplate{1024, CheckBox, "&Extended draw distance", 14, 46, 190, 12, kStyleNone, 0},
    ControlTemplate{1027, CheckBox, "Less &shrubs", 14, 64, 190, 12, kStyleNone, 0},
    ControlTemplate{1028, CheckBox, "Detail &textures", 14, 82, 190, 12, kStyleNone, 0},
    ControlTemplate{1030, CheckBox, "&Decals", 14, 100, 190, 12, kStyleNone, 0},
    ControlTemplate{1031, CheckBox, "Environment &Maps", 14, 118, 190, 12, kStyleNone, 0},
    ControlTemplate{1, PushButton, "OK", 105, 166, 50, 16, kStyleDefault, 0},
    ControlTemplate{2, PushButton, "Cancel", 161, 166, 50, 16, kStyleNone, 0},
};

// Each entry only views its control array, so those arrays must live as long as this table; at
// namespace scope they do. The order is free, but the ids must differ, because the search stops at
// the first match.
constexpr std::array kTemplates = {
    DialogTemplate{kGameSetupDialog, "Game Setup", 186, 70, kGameSetupControls},
    DialogTemplate{kLaunchDialog, "Ostwick", 217, 222, kLaunchControls},
    DialogTemplate{kAdvancedSettingsDialog, "Advanced Settings", 218, 190, kAdvancedControls},
    DialogTemplate{kSettingsDialog, "Settings", 221, 175, kSettingsControls},
};

}  // namespace

// The result points into the static table, so callers may keep it for the whole run and must not
// free it.
const DialogTemplate* FindDialogTemplate(int templateId) {
    // Bound by reference because the element's address is returned; the address of a copy would
    // dangle.
    for (const DialogTemplate& dialogTemplate : kTemplates) {
        if (dialogTemplate.id == templateId) return &dialogTemplate;
    }
    return nullptr;
}

}  // namespace plat
