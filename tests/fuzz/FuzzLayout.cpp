// Layout files (".gui") read through the file layer by the GUI with the game's own renderer on
// the null device, then a frame of Update, event dispatch and Render on every screen.
#include "FuzzScene.h"
#include "FuzzSupport.h"

#include "shell/gui/GUI.h"
#include "shell/gui/GUIDeviceRenderer.h"
#include "shell/gui/GUIEventQueue.h"
#include "shell/gui/GUIHooks.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUITextEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Scene& scene = fuzz::SharedScene();
    static CTextureManager* worldTextures = &scene.textures;
    static CGUIDeviceRenderer renderer(&scene.device, &scene.camera, &scene.textures, &worldTextures);
    g_pGUIRenderer = &renderer;
    ResetGUIHooks();
    SetGUIEventMode(1);
    g_GUIEventQueue.Clear();
    g_GUIEventQueue.SetConsumer(nullptr);
    g_GUITextEntry = GUITextEntryState{};

    fuzz::WriteFile("Fuzz.gui", data, size);
    {
        CGUI gui;
        gui.Load("Fuzz.gui");
        gui.CountObjectTypes();
        const uint32_t screens = gui.Screens().ScreenCount() < 8 ? gui.Screens().ScreenCount() : 8;
        for (uint32_t i = 0; i <= screens; ++i) {
            if (i < screens) gui.SetCurrentScreen(gui.Screens().GetScreen(i));
            gui.Update();
            while (gui.DispatchQueuedEvent()) {
            }
            gui.Render();
        }
    }
    g_GUIEventQueue.Clear();
    g_pGUIRenderer = nullptr;
    return 0;
}
