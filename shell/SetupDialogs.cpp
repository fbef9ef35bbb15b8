// The procedures of the three set-up dialogs. The launch dialog opens the settings dialog, which
// opens the advanced-settings dialog; all three share the start-up callback's settings context.
#include "shell/SetupDialogs.h"

#include <string>

#include "Core/Locale.h"
#include "platform/dialog/DialogTemplate.h"
#include "platform/os/Os.h"
#include "platform/os/Utf8.h"
#include "shell/GameSystem.h"

// Button 1029 opens the settings dialog and shares its string id with that dialog's title. The
// closing pair is required: localiseDialog stops at string id 0 and has no other bound.
const DialogTextPair kLaunchDialogTexts[] = {
    {plat::IDOK, 0x689008B8}, {plat::IDCANCEL, 0x396FDE64}, {1029, 0x13A04984}, {0, 0},
};
const DialogTextPair kSettingsDialogTexts[] = {
    {plat::IDOK, 0x689008B8}, {plat::IDCANCEL, 0x396FDE64}, {1035, 0x93A8C9D5}, {1036, 0x6957D179},
    {1037, 0x59F9CB57},       {1034, 0x41675386},           {1021, 0xFA33F976}, {1017, 0xBF913A80},
    {0, 0},
};
// Control ids count within one dialog. 1021 is the advanced button in the settings table but
// another control here, with a string of its own.
const DialogTextPair kAdvancedDialogTexts[] = {
    {plat::IDOK, 0x689008B8}, {plat::IDCANCEL, 0x396FDE64}, {1021, 0x898EB76A}, {1022, 0x10A47AF5},
    {1024, 0x9F836562},       {1027, 0x9A207DE1},           {1028, 0x95CF52AC}, {1030, 0x50D95502},
    {1031, 0x7D030CD6},       {0, 0},
};

namespace {

enum : int {
    IDC_SETTINGS_BUTTON = 1029,
    IDC_RESTORE_DEFAULTS = 1034,
    IDC_ADVANCED_BUTTON = 1021,
    IDC_RESET_WINDOW = 1017,
    IDC_WINDOWED = 1025,
};

struct DepthName {
    int32_t bits;
    uint32_t stringId;
    const char* fallback;
};
// The order matters: fillSettingsDialog pairs these entries by index with its three depthOccurs
// flags, and its loops run to 3. A further depth needs both changed.
constexpr DepthName kDepthNames[] = {
    {16, 0xB0ED920D, "16 bit"},
    {24, 0x8C468FCC, "24 bit"},
    {32, 0x575C3AAF, "32 bit"},
};

// The context while the dialogs are open.
SettingsContext* g_settingsContext = nullptr;

void setLocalisedCaption(plat::DialogHandle dialog, uint32_t stringId) {
    const std::string text = localisedText(stringId);
    if (!text.empty()) plat::SetWindowText(dialog, text);
}

// Turns the two failure results of a modal dialog, 0 and -1, into a message box and a plain 0. The
// dialog procedures end with 1 or 2, so a button's answer is not mistaken for a failure.
int checkDialogResult(intptr_t result, const char* name) {
    if (result == 0) {
        plat::MessageBox(std::string("Failed to construct ") + name + " dialog,hWndParent parameter most likely invalid",
                         "SYSTEM ERROR", plat::MB_OKCANCEL);
        return 0;
    }
    if (result == -1) {
        plat::MessageBox(std::string("Failed to construct ") + name + " dialog", "SYSTEM ERROR", plat::MB_OKCANCEL);
        return 0;
    }
    return static_cast<int>(result);
}

// A combo box sends WM_COMMAND for other events too, such as opening its list, so the handlers act
// on a changed selection alone.
bool isSelectionChange(plat::WPARAM wParam) { return plat::CommandCode(wParam) == plat::CBN_SELCHANGE; }

// The chosen entry's item data, or -1 when nothing is chosen.
intptr_t selectedData(plat::DialogHandle dialog, int controlId) {
    plat::ControlHandle list = plat::GetDlgItem(dialog, controlId);
    const int selection = plat::ComboGetCurSel(list);
    return selection < 0 ? -1 : plat::ComboGetItemData(list, selection);
}

// Selects the first entry holding the data. Without a match the list keeps the selection it had.
void selectEntryWithData(plat::ControlHandle list, intptr_t data) {
    for (int i = 0; i < plat::ComboGetCount(list); ++i) {
        if (plat::ComboGetItemData(list, i) == data) {
            plat::ComboSetCurSel(list, i);
            return;
        }
    }
}

// ---- Settings dialog ------------------------------------------------------------------------

void takeStoredChoice(SettingsContext& context) {
    // Both indices start at -1, so a setting that is not filled in fails the test below just as a
    // negative stored one does.
    int32_t adapter = -1;
    int32_t mode = -1;
    readDeviceSetting(kAdapterIndexValue, adapter);
    readDeviceSetting(kResolutionIndexValue, mode);
    const CDeviceEnumeration& enumeration = *context.enumeration;
    const int device = firstHardwareDevice(enumeration, adapter);
    // The stored indices may come from another machine state, so they are checked against the
    // current enumeration before the context takes them. If the check fails, the defaults are
    // written instead and the assignments below are skipped.
    if (adapter < 0 || mode < 0 || !isUsableChoice(enumeration, adapter, device, mode) ||
        enumeration.GetMode(adapter, device, mode).colourBits < 1) {
        writeDefaultDeviceSettings(context);
        return;
    }
    context.adapter = adapter;
    context.device = device;
    context.mode = mode;
    context.colourDepth = enumeration.GetMode(adapter, device, mode).colourBits;
}

// Rebuilds the lists from the stored settings. The choice is taken first because the device, depth
// and resolution lists are each set up from the context it fills. It runs at opening and again
// after the defaults are restored.
void fillSettingsDialog(plat::DialogHandle dialog, SettingsContext& context) {
    if (context.enumeration == nullptr) return;
    takeStoredChoice(context);
    const CDeviceEnumeration& enumeration = *context.enumeration;

    plat::ControlHandle devices = plat::GetDlgItem(dialog, IDC_DEVICE_LIST);
    plat::ComboResetContent(devices);
    bool depthOccurs[3] = {false, false, false};
    for (int adapter = 0; adapter < enumeration.GetAdapterCount(); ++adapter) {
        for (int device = 0; device < enumeration.GetDeviceCount(adapter); ++device) {
            if (enumeration.GetDeviceType(adapter, device) != kHardwareDeviceType) continue;
            const int entry = plat::ComboAddString(devices, enumeration.GetDeviceName(adapter, device));
            // Packs both indices into one value: adapter 1 with device 2 gives 0x20001, from which
            // & 0xFFFF yields 1 and >> 16 yields 2. The entry index must be the one ComboAddString
            // returned, since sorting may place the name anywhere.
            plat::ComboSetItemData(devices, entry, (adapter & 0xFFFF) | (device << 16));
            for (int mode = 0; mode < enumeration.GetModeCount(adapter, device); ++mode) {
                const int32_t bits = enumeration.GetMode(adapter, device, mode).colourBits;
                // Gathers the depths over all hardware devices, not just the chosen one, so the
                // depth list does not depend on the selected adapter.
                for (int i = 0; i < 3; ++i) depthOccurs[i] = depthOccurs[i] || bits == kDepthNames[i].bits;
            }
        }
    }
    // The list is sorted, so the chosen adapter's entry is found once all are in.
    for (int i = 0; i < plat::ComboGetCount(devices); ++i) {
        // Compares the adapter half alone, so the first listed entry of the chosen adapter is
        // selected whatever its device index.
        if ((plat::ComboGetItemData(devices, i) & 0xFFFF) == context.adapter) {
            plat::ComboSetCurSel(devices, i);
            break;
        }
    }

    plat::ControlHandle depths = plat::GetDlgItem(dialog, IDC_DEPTH_LIST);
    plat::ComboResetContent(depths);
    for (int i = 0; i < 3; ++i) {
        if (!depthOccurs[i]) continue;
        std::string name = localisedText(kDepthNames[i].stringId);
        // The built-in English name stands in when the language data has no text, so the entry is
        // never blank.
        if (name.empty()) name = kDepthNames[i].fallback;
        const int entry = plat::ComboAddString(depths, name);
        plat::ComboSetItemData(depths, entry, kDepthNames[i].bits);
    }
    selectEntryWithData(depths, context.colourDepth);

    const intptr_t chosen = selectedData(dialog, IDC_DEVICE_LIST);
    // Nothing selected is reported as -1, which must be caught before the value is split into
    // adapter and device.
    if (chosen >= 0) {
        fillResolutionList(dialog, context, static_cast<int>(chosen & 0xFFFF), static_cast<int>(chosen >> 16),
                           context.mode, 800, 600);
    }
}

// Stores the new depth and refills the resolution list. The size of the current mode goes along,
// or 800 by 600 when that mode is not usable, with -1 in place of a mode index because the old
// index belongs to the earlier choice.
void onDepthChanged(plat::DialogHandle dialog, SettingsContext& context) {
    const intptr_t depth = selectedData(dialog, IDC_DEPTH_LIST);
    if (depth < 0 || context.enumeration == nullptr) return;
    context.colourDepth = static_cast<int32_t>(depth);
    const CDeviceEnumeration& enumeration = *context.enumeration;
    const int device = firstHardwareDevice(enumeration, context.adapter);
    int width = 800;
    int height = 600;
    if (isUsableChoice(enumeration, context.adapter, device, context.mode)) {
        const DisplayModeView view = enumeration.GetMode(context.adapter, device, context.mode);
        width = view.width;
        height = view.height;
    }
    // When the adapter has no hardware device the search gives a negative index, and the device
    // already in the context is used.
    fillResolutionList(dialog, context, context.adapter, device < 0 ? context.device : device, -1, width, height);
}

// Handles the settings dialog. The context arrives with WM_INITDIALOG alone, so it is kept in
// g_settingsContext for the commands that follow, and commands before that are left unhandled. A
// return of 1 means the message was dealt with.
intptr_t settingsDialogProc(plat::DialogHandle dialog, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (message == plat::WM_INITDIALOG) {
        g_settingsContext = reinterpret_cast<SettingsContext*>(lParam);
        setLocalisedCaption(dialog, kSettingsTitleString);
        localiseDialog(kSettingsDialogTexts, dialog);
        plat::ShowWindow(plat::GetDlgItem(dialog, IDC_WINDOWED), plat::SW_HIDE);
        plat::ShowWindow(plat::GetDlgItem(dialog, IDC_RESET_WINDOW), plat::SW_HIDE);
        fillSettingsDialog(dialog, *g_settingsContext);
        return 1;
    }
    if (message != plat::WM_COMMAND || g_settingsContext == nullptr) return 0;
    SettingsContext& context = *g_settingsContext;
    switch (plat::CommandId(wParam)) {
    case IDC_DEVICE_LIST:
        if (isSelectionChange(wParam)) {
            const intptr_t chosen = selectedData(dialog, IDC_DEVICE_LIST);
            if (chosen >= 0) {
                fillResolutionList(dialog, context, static_cast<int>(chosen & 0xFFFF), static_cast<int>(chosen >> 16),
                                   -1, 800, 600);
            }
        }
        return 1;
    case IDC_RESOLUTION_LIST:
        if (isSelectionChange(wParam)) {
            const intptr_t mode = selectedData(dialog, IDC_RESOLUTION_LIST);
            if (mode >= 0) context.mode = static_cast<int32_t>(mode);
        }
        return 1;
    case IDC_DEPTH_LIST:
        if (isSelectionChange(wParam)) onDepthChanged(dialog, context);
        return 1;
    case IDC_RESTORE_DEFAULTS:
        // The defaults must be written before the refill, because fillSettingsDialog reads the
        // stored settings back through takeStoredChoice.
        writeDefaultDeviceSettings(context);
        fillSettingsDialog(dialog, context);
        return 1;
    case IDC_ADVANCED_BUTTON:
        showAdvancedDialog(context, dialog);
        return 1;
    case IDC_RESET_WINDOW:
        context.resetWindowPlacement = 1;
        return 1;
    case plat::IDOK:
        // The dialog closes only when saving succeeds; otherwise it stays open with the player's
        // choices.
        if (saveDisplaySettings(context, dialog)) plat::EndDialog(dialog, 1);
        return 1;
    case plat::IDCANCEL:
        plat::EndDialog(dialog, 2);
        return 1;
    default:
        return 0;
    }
}

// ---- Advanced-settings dialog ---------------------------------------------------------------

intptr_t advancedDialogProc(plat::DialogHandle dialog, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (message == plat::WM_INITDIALOG) {
        g_settingsContext = reinterpret_cast<SettingsContext*>(lParam);
        setLocalisedCaption(dialog, kAdvancedTitleString);
        localiseDialog(kAdvancedDialogTexts, dialog);
        for (const RenderSwitch& renderSwitch : kRenderSwitches) {
            int32_t value = 0;
            // A switch without a stored value keeps the state its box has in the template. Of the
            // stored values only 1 counts as checked.
            if (readDeviceSetting(renderSwitch.value, value)) {
                plat::CheckDlgButton(dialog, renderSwitch.controlId, value == 1 ? plat::BST_CHECKED : plat::BST_UNCHECKED);
            }
        }
        // Runs after the boxes are set, so it sees their stored states, and again on each command
        // from the detail-textures box.
        updateAdvancedAvailability(dialog, *g_settingsContext);
        return 1;
    }
    if (message != plat::WM_COMMAND || g_settingsContext == nullptr) return 0;
    switch (plat::CommandId(wParam)) {
    case IDC_DETAIL_TEXTURES:
        updateAdvancedAvailability(dialog, *g_settingsContext);
        return 1;
    case plat::IDOK:
        saveAdvancedSettings(dialog);
        plat::EndDialog(dialog, 1);
        return 1;
    case plat::IDCANCEL:
        plat::EndDialog(dialog, 2);
        return 1;
    default:
        return 0;
    }
}

// ---- Launch dialog --------------------------------------------------------------------------

intptr_t launchDialogProc(plat::DialogHandle dialog, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (message == plat::WM_INITDIALOG) {
        g_settingsContext = reinterpret_cast<SettingsContext*>(lParam);
        localiseDialog(kLaunchDialogTexts, dialog);
        return 1;
    }
    if (message != plat::WM_COMMAND || g_settingsContext == nullptr) return 0;
    switch (plat::CommandId(wParam)) {
    case plat::IDOK:
        // Closing with 1 tells the caller that the settings were applied. On any other answer the
        // dialog stays open after the message.
        if (applyDeviceSettings(*g_settingsContext) == 1) {
            plat::EndDialog(dialog, 1);
        } else {
            // Not one adapter offers a mode the game can use; only Cancel is left.
            plat::MessageBox(dialog, "Resolution setting is invalid", "Ostwick Settings Error", plat::MB_OK);
        }
        return 1;
    case plat::IDCANCEL:
        plat::EndDialog(dialog, 2);
        return 1;
    case IDC_SETTINGS_BUTTON:
        showSettingsDialog(*g_settingsContext, dialog);
        return 1;
    default:
        return 0;
    }
}

}  // namespace

std::string localisedText(uint32_t stringId) {
    // Id 0 is the tables' end mark, so it is answered with an empty text and not looked up.
    if (g_pLocale == nullptr || stringId == 0) return std::string();
    const char16_t* text = g_pLocale->GetString(stringId);
    // The look-up's answer for an id it does not have.
    if (text == nullptr || std::u16string_view(text) == u"*no string*") return std::string();
    return plat::Utf16ToUtf8(text);
}

void localiseDialog(const DialogTextPair* table, plat::DialogHandle dialog) {
    for (const DialogTextPair* pair = table; pair->stringId != 0; ++pair) {
        const std::string text = localisedText(pair->stringId);
        if (!text.empty()) plat::SetWindowText(plat::GetDlgItem(dialog, pair->controlId), text);
    }
}

int showLaunchDialog(SettingsContext& context, plat::WindowHandle parent) {
    const intptr_t result = plat::DialogBoxParam(plat::kLaunchDialog, parent, launchDialogProc,
                                                 reinterpret_cast<plat::LPARAM>(&context));
    // The dialog is modal and has ended here, so the pointer is cleared before the caller's
    // context can go out of scope.
    g_settingsContext = nullptr;
    return checkDialogResult(result, "LAUNCH");
}

int showSettingsDialog(SettingsContext& context, plat::DialogHandle parent) {
    const intptr_t result = plat::DialogBoxParam(plat::kSettingsDialog, parent, settingsDialogProc,
                                                 reinterpret_cast<plat::LPARAM>(&context));
    // The launch dialog may still be open beneath this one and ignores commands while the pointer
    // is null, so the context is set again and not cleared as in showLaunchDialog.
    g_settingsContext = &context;
    return checkDialogResult(result, "SETTINGS");
}

int showAdvancedDialog(SettingsContext& context, plat::DialogHandle parent) {
    const intptr_t result = plat::DialogBoxParam(plat::kAdvancedSettingsDialog, parent, advancedDialogProc,
                                                 reinterpret_cast<plat::LPARAM>(&context));
    // Keeps the context in place for the settings dialog, which goes on handling commands after
    // this one closes.
    g_settingsContext = &context;
    return checkDialogResult(result, "ADVANCED SETTINGS");
}
