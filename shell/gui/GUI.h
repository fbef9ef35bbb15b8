// The root of the GUI framework: the fonts, sprite sets, bitmaps, textures and named values of
// the interface, the screens with their controls, the eighteen input sources, and the queue
// through which the framework hands actions to the game. The game makes one, installs its
// hooks, loads its layout files (".gui") into it, and each frame runs Update and
// DispatchQueuedEvent and draws it with Render.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/gui/GUIBitmapManager.h"
#include "shell/gui/GUIEventManager.h"
#include "shell/gui/GUIFontManager.h"
#include "shell/gui/GUIHooks.h"
#include "shell/gui/GUINameTable.h"
#include "shell/gui/GUIScreenManager.h"
#include "shell/gui/GUISpriteManager.h"
#include "shell/gui/GUITextureTable.h"
#include "shell/gui/GUITypes.h"

class ByteReader;
class CGUIObject;
class CGUIScreen;
struct CGUILoadContext;

class CGUI {
public:
    CGUI();
    ~CGUI();
    CGUI(const CGUI&) = delete;
    CGUI& operator=(const CGUI&) = delete;

    // Reads one layout file and adds its resources and screens. A file that cannot be read adds
    // nothing; a damaged one is reported and keeps what was read before the damage.
    void Load(const char* fileName);
    // The same from a file image in memory (the name is for reports). False when the image was
    // damaged (what was read before the damage stays).
    bool LoadFromMemory(const uint8_t* data, size_t size, const char* name);

    // Takes the render size and the safe rectangle from the renderer.
    void ResetScreenSize();
    // The same, and the screen shown last is forgotten (the game's set-up uses this).
    void ResetScreenSizeAndScreen();
    void Update();
    int DispatchQueuedEvent();
    void Render();
    int SetCurrentScreen(CGUIScreen* screen);
    int SetCurrentScreenById(uint32_t id);
    void BroadcastEvent(int32_t eventId, CGUIObject* argument);
    void SetEventCallback(GUIEventCallback callback);
    void SetInputPollFunction(GUIInputPollFunction function);
    void RefreshTextureSizes();
    void CountObjectTypes();

    CGUIFontManager& Fonts() { return m_fonts; }
    CGUISpriteManager& Sprites() { return m_sprites; }
    CGUIScreenManager& Screens() { return m_screens; }
    const CGUIScreenManager& Screens() const { return m_screens; }
    CGUIBitmapManager& Bitmaps() { return m_bitmaps; }
    CGUIEventManager& Events() { return m_events; }
    CGUINameTable& Names() { return m_names; }
    CGUITextureTable& Textures() { return m_textures; }
    CGUIScreen* GetCurrentScreen() const { return m_screens.GetCurrentScreen(); }
    uint16_t GetVersion() const { return m_version; }
    int32_t GetRenderWidth() const { return m_renderWidth; }
    int32_t GetRenderHeight() const { return m_renderHeight; }
    // The central 85 % of the viewport.
    const GUIRect& GetSafeRect() const { return m_safe; }
    uint32_t GetTypeCount(int32_t type) const {
        return type >= 0 && type < kGUIObjectTypeCount ? m_typeCounts[type] : 0;
    }
    int32_t IsInputConsumed() const { return m_inputConsumed; }

private:
    bool LoadSections(ByteReader& reader, CGUILoadContext& context, uint32_t firstNewScreen);
    bool LoadEvents(ByteReader& reader, uint16_t version);
    bool LoadEventList(ByteReader& reader);
    void CountControl(const CGUIObject* control, int depth);
    void TakeRenderSize();

    CGUIFontManager m_fonts;
    CGUISpriteManager m_sprites;
    CGUIScreenManager m_screens;
    CGUIBitmapManager m_bitmaps;
    CGUIEventManager m_events;
    CGUINameTable m_names;
    CGUITextureTable m_textures;
    int32_t m_renderWidth = 0;
    int32_t m_renderHeight = 0;
    uint16_t m_version = kGUIMaxVersion;
    CGUIScreen* m_lastScreen = nullptr;
    GUIRect m_safe;
    uint32_t m_typeCounts[kGUIObjectTypeCount] = {};
    int32_t m_inputConsumed = 0;
};
