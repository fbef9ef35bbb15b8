// The launch, settings and advanced-settings dialogs shown before the graphics device exists.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog/Dialog.h"
#include "shell/DeviceSettings.h"

// One control's localised text; a table ends with a pair whose string id is 0.
struct DialogTextPair {
    int controlId;
    uint32_t stringId;
};
extern const DialogTextPair kLaunchDialogTexts[];
extern const DialogTextPair kSettingsDialogTexts[];
extern const DialogTextPair kAdvancedDialogTexts[];

constexpr uint32_t kSettingsTitleString = 0x13A04984;
constexpr uint32_t kAdvancedTitleString = 0xFA33F976;

// The text of a string id in the current language of g_pLocale as UTF-8; empty when there are
// no localised strings or the id is not among them.
std::string localisedText(uint32_t stringId);
// Sets each listed control's text. A string the language data lacks leaves the template's text.
void localiseDialog(const DialogTextPair* table, plat::DialogHandle dialog);

// 1 when the player pressed OK (the settings are then applied), 2 on Cancel, 0 when the dialog
// could not be shown (reported in a message box).
int showLaunchDialog(SettingsContext& context, plat::WindowHandle parent);
int showSettingsDialog(SettingsContext& context, plat::DialogHandle parent);
int showAdvancedDialog(SettingsContext& context, plat::DialogHandle parent);
