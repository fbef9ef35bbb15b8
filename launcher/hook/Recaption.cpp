// The edition's texts for the set-up dialogs, matched by the English texts the game gives them.
#include "launcher/hook/Recaption.h"

#include <cstring>
#include <strings.h>

namespace launcher {

namespace {

struct ControlText {
    const char* className;
    const char* english;
    const char* localised;
};

constexpr const char* kDialogClass = "#32770";
constexpr const char* kLaunchCaption = "Ostwick";
constexpr const char* kSettingsCaption = "Settings...";
constexpr const char* kSettingsTitle = "设置";
constexpr const char* kAdvancedCaption = "Advanced Settings...";
constexpr const char* kAdvancedTitle = "高级设置";

constexpr ControlText kLaunchTexts[] = {
    {"Button", "Settings...", "设置[&S]"},
    {"Button", "OK", "确定[&O]"},
    {"Button", "Cancel", "取消[&C]"},
};

// "Reset Window Position" and "&Windowed" keep their texts.
constexpr ControlText kSettingsTexts[] = {
    {"STATIC", "3d Device:", "3D显卡设置:"},
    {"Static", "Resolution:", "分辨率:"},
    {"Static", "Color Depth:", "颜色深度:"},
    {"Button", "Advanced Settings...", "高级设置"},
    {"BUTTON", "Restore Defaults", "恢复默认值"},
    {"BUTTON", "OK", "确定[&O]"},
    {"BUTTON", "Cancel", "取消[&C]"},
};

constexpr ControlText kAdvancedTexts[] = {
    {"Button", "Volumetric shadows", "阴影效果"},
    {"BUTTON", "Per pixel lighting", "象素光源效果"},
    {"BUTTON", "Extended draw distance", "延长描绘距离"},
    {"BUTTON", "Less shrubs", "减少植物"},
    {"BUTTON", "Detail textures", "强化纹理贴图"},
    {"BUTTON", "Decals", "贴图"},
    {"BUTTON", "Textured reflections", "纹理反射"},
    {"BUTTON", "OK", "确定[&O]"},
    {"BUTTON", "Cancel", "取消[&C]"},
};

// Each control found gets its new text and is drawn again; one not found is skipped.
template <size_t N>
void relabel(const OstwickDialogCalls& calls, OstwickDialog* dialog, const ControlText (&texts)[N]) {
    for (const ControlText& row : texts) {
        OstwickControl* control = calls.findControl(dialog, row.className, row.english);
        if (control == nullptr) continue;
        calls.setControlText(control, row.localised);
        calls.redrawControl(control);
    }
}

bool captionIs(const OstwickDialogCalls& calls, const OstwickDialog* dialog, const char* caption) {
    return std::strcmp(calls.caption(dialog), caption) == 0;
}

}  // namespace

void recaptionSetupDialogs(RecaptionState& state, const OstwickDialogCalls& calls, OstwickDialog* dialog, int event) {
    if (state.launchDialogClosed || dialog == nullptr) return;
    if (event == OSTWICK_DIALOG_CLOSED) {
        if (dialog == state.launchDialog) {
            state.launchDialog = nullptr;
            state.launchDialogClosed = true;
        }
        return;
    }
    if (event != OSTWICK_DIALOG_SHOWN) return;

    if (state.launchDialog == nullptr) {
        // Nothing is changed before the launch dialog has appeared.
        if (strcasecmp(calls.dialogClass(dialog), kDialogClass) != 0 || !captionIs(calls, dialog, kLaunchCaption)) return;
        state.launchDialog = dialog;
        // Captions are set without drawing them again; the controls are drawn again.
        calls.setCaption(dialog, kLocalisedTitle);
        relabel(calls, dialog, kLaunchTexts);
        return;
    }
    // The settings dialogs are found by their caption, whatever their class.
    if (captionIs(calls, dialog, kSettingsCaption)) {
        calls.setCaption(dialog, kSettingsTitle);
        relabel(calls, dialog, kSettingsTexts);
    } else if (captionIs(calls, dialog, kAdvancedCaption)) {
        calls.setCaption(dialog, kAdvancedTitle);
        relabel(calls, dialog, kAdvancedTexts);
    }
}

}  // namespace launcher
