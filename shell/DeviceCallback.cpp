/*
 * Carries out the start-up step that comes before the graphics device is created, and applies the
 * stored language. The order matters: the catalogue and strings are loaded first so that messages
 * can appear in the player's language, then the network library is checked, the launch dialog
 * shown and the window placed. Each refusal sets g_startupAbandoned and returns 0; only a
 * confirmed dialog clears it.
 */
#include "shell/DeviceCallback.h"

#include <string>

#include "Core/Catalogue.h"
#include "Core/Locale.h"
#include "Core/RegistryKey.h"
#include "platform/os/Os.h"
#include "platform/os/SystemLibrary.h"
#include "platform/window/Displays.h"
#include "media/sound/Sound.h"
#include "render/RenderDevice.h"
#include "shell/GameSystem.h"
#include "shell/SetupDialogs.h"
#include "shell/Shell.h"
#include "shell/WindowPlacement.h"
#include "shell/screens/GuiSetup.h"

const char* const kGameSettingsKey = "SOFTWARE\\Quenby Games\\Ostwick\\";

namespace {

constexpr uint32_t kNetworkLibraryMissingString = 0x42C64B88;
constexpr int kLanguageCount = 8;
constexpr int kSpeechLanguageCount = 5;

// ShowCursor changes a display counter and returns it, and the pointer shows only from 0 up. From
// -3 the calls return -2, -1 and 0, and the loop ends.
void showSystemCursor() {
    while (plat::ShowCursor(true) < 0) {
    }
}

}  // namespace

int languageSetting() {
    CRegistryKey key;
    uint32_t value = 0;
    if (!key.Open(plat::RegRoot::LocalMachine, kGameSettingsKey) || !key.QueryDWORD("Language", &value)) return 0;
    // The comparison is made on the unsigned value before the cast, so 0xFFFFFFFF also falls back
    // to 0 and does not become -1.
    return value < kLanguageCount ? static_cast<int>(value) : 0;
}

int speechLanguageFor(int language) { return language >= 0 && language < kSpeechLanguageCount ? language : 0; }

void readLanguageSetting() {
    const int language = languageSetting();
    if (g_pLocale != nullptr) g_pLocale->SetCurrentLanguage(language);
    if (g_pSoundManager != nullptr) g_pSoundManager->SetSpeechLanguage(speechLanguageFor(language));
}

int selectDeviceCallback(CRenderDevice* device, void* instance, plat::WindowHandle window, int) {
    return selectDeviceFromEnumeration(device, instance, window);
}

int selectDeviceFromEnumeration(CDeviceEnumeration* enumeration, void* instance, plat::WindowHandle window) {
    OpenCatalog(0, nullptr, 0, 0);
    readLanguageSetting();
    // The set-up dialogs and the start-up's own messages (the sound failure among them) speak the
    // player's language.
    LoadLocalisation(1);
    readLanguageSetting();

    if (!plat::SystemLibraryPresent("dpnhpast.dll")) {
        g_startupAbandoned = 1;
        std::string text = localisedText(kNetworkLibraryMissingString);
        if (text.empty()) text = "A network component of the operating system (dpnhpast.dll) is missing.";
        plat::MessageBox(text, "", plat::MB_OK);
        return 0;
    }
    readLanguageSetting();

    // The dialogs need a pointer; the game hides it again once the window is ready.
    showSystemCursor();

    SettingsContext context;
    context.instance = instance;
    context.enumeration = enumeration;
    // A missing enumeration is refused before the dialog opens, so the dereference in
    // placeGameWindow's arguments is valid.
    if (enumeration == nullptr || showLaunchDialog(context, window) != 1) {
        CloseCatalog();
        g_startupAbandoned = 1;
        return 0;
    }
    g_startupAbandoned = 0;
    CloseCatalog();

    placeGameWindow(window, *enumeration, context.resetWindowPlacement != 0, plat::GetDisplayBounds());
    hideSystemCursor();
    return 1;
}
