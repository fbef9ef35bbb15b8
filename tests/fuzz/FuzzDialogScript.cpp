// Dialog automation scripts (OSTWICK_SETUP_SCRIPT): the script parsed and played on the game's
// launch dialog (and the settings and advanced dialogs it opens) by the automatic presenter,
// over the null device's adapters, as a headless start-up plays it.
#include "FuzzScene.h"
#include "FuzzSupport.h"

#include "platform/dialog/DialogAutomation.h"
#include "shell/DeviceSettings.h"
#include "shell/SetupDialogs.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Scene& scene = fuzz::SharedScene();
    plat::SetDialogPresenter(plat::DialogPresenterKind::Automatic);
    plat::SetDialogScript(fuzz::Text(data, size));
    SettingsContext context;
    context.enumeration = &scene.device;
    showLaunchDialog(context, nullptr);
    plat::SetDialogScript("");
    plat::TakeDialogMessageLog();
    return 0;
}
