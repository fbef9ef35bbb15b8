// The demo front end drawn by the GUI through the OpenGL backend: the built demo data are read
// through the game's file layer (from the catalogue, as the game runs, and as loose files through
// PathList.ini), the menu screen of the demo layout is shown at 800 x 600 and drawn through the
// device GUI renderer, and the picture is kept as GuiDemoMenu.png. Pixels are checked where the
// layout puts the frame, the buttons, the slider and the texts. The drawing paths the demo layout
// does not take (a texture page tiled by a picture, the placeholder of a control without a look)
// are drawn on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Core/Catalogue.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "Core/Locale.h"
#include "Core/MemTrack.h"
#include "GlScene.h"
#include "PngWriter.h"
#include "platform/gfx/GfxObject.h"
#include "platform/os/Os.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"
#include "shell/GameSystem.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUICustomCtrl.h"
#include "shell/gui/GUIDeviceRenderer.h"
#include "shell/gui/GUIEventQueue.h"
#include "shell/gui/GUIHooks.h"
#include "shell/gui/GUIObject.h"
#include "shell/gui/GUIPagedTextCtrl.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUISpriteSet.h"
#include "Core/Clock.h"
#include "player/SaveLoadPrompt.h"
#include "render/RenderDevice.h"
#include "shell/InterfaceMode.h"
#include "shell/Mission.h"
#include "shell/gui/GUIBitmap.h"
#include "shell/screens/ConfirmScreen.h"
#include "shell/screens/HUDMessageBoxCtrl.h"
#include "shell/screens/HUDScreen.h"
#include "shell/screens/LoadingProgressScreen.h"
#include "shell/screens/Notebook.h"
#include "shell/screens/ScreenIds.h"
#include "shell/screens/SearchlightCtrl.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/GuiSetup.h"
#include "shell/gui/GUIFont.h"
#include "../unit/AlarmMonitorSupport.h"
#include "../unit/PlayerHUDTestSupport.h"
#include "../unit/SoldierKitSupport.h"
#include "objects/HLOGameLinks.h"
#include "objects/HUDUnitReads.h"
#include "player/LocalPlayer.h"
#include "shell/StageSequencer.h"
#include "shell/screens/ScreenCtrls.h"
#include "shell/GameLinks.h"
#include "shell/screens/AlarmLampsCtrl.h"
#include "shell/screens/CompassCtrl.h"
#include "shell/screens/HUDItemCtrl.h"
#include "shell/screens/HUDPulseIconCtrl.h"
#include "shell/screens/HUDMessageBoxCtrl.h"
#include "shell/screens/HUDStatus.h"
#include "shell/screens/HUDTimerCtrl.h"
#include "shell/screens/MapCtrl.h"
#include "world/Region.h"

namespace {

constexpr uint32_t kWidth = 800;
constexpr uint32_t kHeight = 600;
constexpr uint32_t kGuiBackground = 0xFF283038;
// The game's control factory makes the paged text of the demo layout's help from this kind.
constexpr uint32_t kPagedTextKind = 0x27FDF0BA;
constexpr const char* kNoData = "the demo data are not built (target demo_data)";

// The display under Xvfb lists only its own mode; this object adds the 800 x 600 window mode
// the game picks when a display offers it, and passes everything else to the real object.
class With800x600 : public plat::GfxObject {
public:
    explicit With800x600(plat::GfxObject* real) : m_real(real) {}

    uint32_t Release() override { return m_real->Release(); }
    uint32_t GetAdapterCount() override { return m_real->GetAdapterCount(); }
    plat::GfxResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, plat::AdapterIdentifier& id) override
    {
        return m_real->GetAdapterIdentifier(adapter, flags, id);
    }
    uint32_t GetAdapterModeCount(uint32_t adapter) override { return m_real->GetAdapterModeCount(adapter) + 1; }
    plat::GfxResult EnumAdapterModes(uint32_t adapter, uint32_t mode, plat::DisplayMode& displayMode) override
    {
        if (mode < m_real->GetAdapterModeCount(adapter)) return m_real->EnumAdapterModes(adapter, mode, displayMode);
        const plat::GfxResult result = m_real->GetAdapterDisplayMode(adapter, displayMode);
        displayMode.width = kWidth;
        displayMode.height = kHeight;
        return result;
    }
    plat::GfxResult GetAdapterDisplayMode(uint32_t adapter, plat::DisplayMode& displayMode) override
    {
        return m_real->GetAdapterDisplayMode(adapter, displayMode);
    }
    plat::GfxResult CheckDeviceType(uint32_t adapter, uint32_t type, uint32_t display, uint32_t back,
                                    bool windowed) override
    {
        return m_real->CheckDeviceType(adapter, type, display, back, windowed);
    }
    plat::GfxResult CheckDeviceFormat(uint32_t adapter, uint32_t type, uint32_t adapterFormat, uint32_t usage,
                                      uint32_t resourceType, uint32_t format) override
    {
        return m_real->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, format);
    }
    plat::GfxResult CheckDepthStencilMatch(uint32_t adapter, uint32_t type, uint32_t adapterFormat,
                                           uint32_t target, uint32_t depth) override
    {
        return m_real->CheckDepthStencilMatch(adapter, type, adapterFormat, target, depth);
    }
    plat::GfxResult GetDeviceCaps(uint32_t adapter, uint32_t type, plat::GfxCaps& caps) override
    {
        return m_real->GetDeviceCaps(adapter, type, caps);
    }
    plat::GfxResult CreateDevice(uint32_t adapter, uint32_t type, plat::WindowHandle focus, uint32_t behaviour,
                                 plat::PresentParameters& parameters, plat::GfxDevice** device) override
    {
        return m_real->CreateDevice(adapter, type, focus, behaviour, parameters, device);
    }

private:
    plat::GfxObject* m_real;
};

CGUIBaseCtrl* DemoControlFactory(int32_t, uint32_t kind)
{
    if (kind != kPagedTextKind) return nullptr;
    MEM_OWNER("GuiSceneTest", "DemoControlFactory");
    return new CGUIPagedTextCtrl;
}

uint32_t Id(const char* name) { return CGUIObject::NameToId(name, 29); }

int RedOf(uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
int GreenOf(uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
int BlueOf(uint32_t c) { return static_cast<int>(c & 0xFF); }

class GuiScene : public testing::Test {
protected:
    void SetUp() override
    {
        savedFolder = std::filesystem::current_path();
        savedFiling = GetFilingFlags();
        savedSearchMode = GetFileSearchMode();
        savedLocale = g_pLocale;
        const std::string data = plat::ProgramDirectory() + "/data";
        haveData = std::filesystem::exists(data + "/catalog.dat") && std::filesystem::exists(data + "/Gui/DemoGui.img");
        // The game runs in its data folder.
        if (haveData) std::filesystem::current_path(data);
        plat::FlushPathCache();
        SetWorkDirectory();
        if (!GetFileCache()) {
            InitialiseFileCaches();
            ownFileCache = true;
        }
        ResetGUIHooks();
        g_GUIControlFactoryHook = DemoControlFactory;
    }

    void TearDown() override
    {
        g_pGUIRenderer = nullptr;
        g_pLocale = savedLocale;
        ResetGUIHooks();
        g_GUIEventQueue.Clear();
        if (IsCatalogOpen()) CloseCatalog();
        SetFilingFlags(savedFiling);
        SetFileSearchMode(savedSearchMode);
        FreePathList();
        if (ownFileCache) ShutdownFileCaches();
        std::filesystem::current_path(savedFolder);
        plat::FlushPathCache();
        SetWorkDirectory();
    }

    // The shipped configuration: every file is an entry of catalog.dat.
    void ReadFromCatalogue()
    {
        SetFilingFlags(FILING_FROM_CATALOG);
        OpenCatalog(0, nullptr, 0, 0);
    }

    // Loose files in the data folder, found through its search paths.
    void ReadLooseFiles()
    {
        if (IsCatalogOpen()) CloseCatalog();
        SetFilingFlags(0);
        SetFileSearchMode(1);
        ASSERT_EQ(LoadPathList("PathList.ini"), 1);
    }

    void CreateDevice()
    {
        plat::GfxObject* real = plat::CreateGfxObject();
        ASSERT_NE(real, nullptr);
        plat::AdapterIdentifier identifier;
        real->GetAdapterIdentifier(0, 0, identifier);
        ASSERT_EQ(std::strncmp(identifier.description, "OpenGL ", 7), 0) << identifier.description;
        object = std::make_unique<With800x600>(real);
        ASSERT_EQ(device.CreateWith(object.get(), nullptr, nullptr, nullptr, 0), 1);
        ASSERT_EQ(device.GetWidth(), static_cast<int>(kWidth));
        ASSERT_EQ(device.GetHeight(), static_cast<int>(kHeight));
    }

    void InstallRenderer()
    {
        renderer = std::make_unique<CGUIDeviceRenderer>(&device, &camera, &interfaceTextures, &currentWorldTextures);
        g_pGUIRenderer = renderer.get();
    }

    // Loads the strings and the demo layout as the game's GUI set-up does, and loads the pages
    // its font and sprite sheet named.
    void LoadDemo()
    {
        ASSERT_EQ(locale.SetLocaleFile("GenStrs.loc", 0), 1);
        g_pLocale = &locale;
        InstallRenderer();
        gui.ResetScreenSizeAndScreen();
        gui.Load("OW_FrontEnd.gui");
        interfaceTextures.LoadTextures(nullptr);
        gui.RefreshTextureSizes();
    }

    void ExpectResourcesLoaded()
    {
        const CGUIFont* font = gui.Fonts().FindByName("DemoFont");
        ASSERT_NE(font, nullptr);
        EXPECT_NE(font->GetTextRender(), nullptr) << "DemoFont.img was not read";
        const CGUISpriteSet* sheet = gui.Sprites().FindByName("DemoGui");
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->IsLoaded(), 1);
        EXPECT_EQ(sheet->GetSpriteCount(), 6);
        for (const char* page : {"DemoFont0", "Gui\\DemoGui0"}) {
            const CTexturePage* found = interfaceTextures.FindTexture(page);
            ASSERT_NE(found, nullptr) << page;
            EXPECT_NE(found->texture, nullptr) << page << " was not loaded";
            EXPECT_EQ(found->width, 256u) << page;
        }
        // The sheet's page keeps 8 bits a channel (a PNG page would be made 4-bit).
        EXPECT_EQ(interfaceTextures.FindTexture("Gui\\DemoGui0")->format, plat::FMT_A8R8G8B8);
        EXPECT_NE(gui.Screens().FindScreen(Id("DemoMenu")), nullptr);
    }

    // Reads the back buffer and keeps it as a PNG file of the name.
    void ReadBack(const char* name)
    {
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(device.GetGfxDevice()->ReadBackBuffer(pixels, width, height));
        ASSERT_EQ(width, kWidth);
        ASSERT_EQ(height, kHeight);
        const std::string folder = SceneImageFolder();
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(WritePng(folder + "/" + name, pixels, width, height));
    }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)]; }
    template <class Test>
    int CountInside(int left, int top, int right, int bottom, Test test) const
    {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) count += test(At(x, y)) ? 1 : 0;
        }
        return count;
    }

    bool haveData = false;
    std::filesystem::path savedFolder;
    uint32_t savedFiling = 0;
    int savedSearchMode = 1;
    CLocale* savedLocale = nullptr;
    bool ownFileCache = false;

    std::unique_ptr<With800x600> object;
    CRenderDevice device;
    CRenderCamera camera;
    CTextureManager interfaceTextures;
    CTextureManager worldTextures;
    CTextureManager* currentWorldTextures = &worldTextures;
    std::unique_ptr<CGUIDeviceRenderer> renderer;
    CLocale locale;
    CGUI gui;
    std::vector<uint32_t> pixels;
};

// Without the catalogue the same names reach the loose files through the search paths.
TEST_F(GuiScene, DemoLayoutLoadsFromLooseFiles)
{
    if (!haveData) GTEST_SKIP() << kNoData;
    ReadLooseFiles();
    CreateDevice();
    LoadDemo();
    ExpectResourcesLoaded();
}

TEST_F(GuiScene, DemoMenuDrawsAt800x600)
{
    if (!haveData) GTEST_SKIP() << kNoData;
    ReadFromCatalogue();
    CreateDevice();
    LoadDemo();
    ExpectResourcesLoaded();
    CGUIScreen* menu = gui.Screens().FindScreen(Id("DemoMenu"));
    ASSERT_NE(menu, nullptr);
    gui.SetCurrentScreen(menu);
    ASSERT_EQ(menu->GetSelected(), menu->FindCtrl(Id("Start")));

    device.BeginScene();
    device.SetFullScreenViewport();
    device.SetClearColour(kGuiBackground);
    device.Clear(1);
    gui.Render();
    device.EndScene();

    ReadBack("GuiDemoMenu.png");
    const auto at = [this](int x, int y) { return At(x, y); };
    const auto brightInside = [this](int left, int top, int right, int bottom, auto test) {
        return CountInside(left, top, right, bottom, test);
    };

    // The layout centres its 640 x 480 design on the 800 x 600 target: every control of the
    // screen moves by (80, 60).
    // Outside everything: the cleared background.
    EXPECT_EQ(at(20, 20) & 0xFFFFFF, kGuiBackground & 0xFFFFFF);
    // The frame (120, 100, 220 x 180): its light rim one pixel in from the left edge, the navy
    // fill inside, and nothing left of it.
    const uint32_t rim = at(121, 190);
    EXPECT_GT(BlueOf(rim), 180) << std::hex << rim;
    EXPECT_GT(RedOf(rim), 120) << std::hex << rim;
    const uint32_t fill = at(330, 190);
    EXPECT_LT(RedOf(fill), RedOf(kGuiBackground)) << std::hex << fill;
    EXPECT_GT(BlueOf(fill), RedOf(fill) + 15) << std::hex << fill;
    EXPECT_EQ(at(118, 190) & 0xFFFFFF, kGuiBackground & 0xFFFFFF);
    // The selected Start button (140, 120, 180 x 30) in its light blue, the Options button below
    // (140, 160) in its darker blue, and the frame's fill between them.
    const uint32_t start = at(145, 135), options = at(145, 175), between = at(145, 155);
    EXPECT_GT(BlueOf(start), 150) << std::hex << start;
    EXPECT_GT(BlueOf(start), RedOf(start) + 60) << std::hex << start;
    EXPECT_GT(BlueOf(options), RedOf(options) + 30) << std::hex << options;
    EXPECT_GT(BlueOf(start), BlueOf(options) + 40) << std::hex << start << " " << options;
    EXPECT_LT(BlueOf(between), 100) << std::hex << between;
    // Their captions: pale yellow on the selected button, white on the other.
    EXPECT_GT(brightInside(150, 122, 310, 150, [](uint32_t c) { return RedOf(c) > 220 && GreenOf(c) > 220 && BlueOf(c) < 170; }),
              20);
    EXPECT_GT(brightInside(150, 162, 310, 190, [](uint32_t c) { return RedOf(c) > 220 && GreenOf(c) > 220 && BlueOf(c) > 220; }),
              20);
    // The slider (140, 200, 180 x 24): the dark groove of its bar (164, 206, 132 x 12) with a tick
    // above it, and its two arrows at the ends.
    const uint32_t groove = at(230, 212);
    EXPECT_LT(RedOf(groove), 70) << std::hex << groove;
    EXPECT_GT(BlueOf(groove), RedOf(groove) + 15) << std::hex << groove;
    const uint32_t tick = at(170, 206);
    EXPECT_GT(RedOf(tick), RedOf(kGuiBackground) + 60) << std::hex << tick;
    EXPECT_GT(brightInside(300, 200, 320, 224, [](uint32_t c) { return RedOf(c) > 200 && GreenOf(c) > 200; }), 20);
    EXPECT_GT(brightInside(140, 200, 160, 224, [](uint32_t c) { return RedOf(c) > 200 && GreenOf(c) > 200; }), 20);
    // The help text of the strings (380, 100, 300 x 180): white lines on the background, none
    // below its rectangle.
    const auto white = [](uint32_t c) { return RedOf(c) > 200 && GreenOf(c) > 200 && BlueOf(c) > 200; };
    EXPECT_GT(brightInside(380, 100, 680, 180, white), 400);
    EXPECT_EQ(brightInside(380, 282, 680, 400, white), 0);
}

// A picture showing a texture page repeats the page across its rectangle and leaves the
// device's addressing as it found it; a control without a look shows the green placeholder.
TEST_F(GuiScene, TexturePagesTileAndPlaceholdersShow)
{
    CreateDevice();
    InstallRenderer();
    // An 8 x 8 page: red on the left half, green on the right.
    plat::GfxTexture* texture = nullptr;
    ASSERT_EQ(device.GetGfxDevice()->CreateTexture(8, 8, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &texture),
              plat::GFX_OK);
    plat::LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), plat::GFX_OK);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            static_cast<uint32_t*>(locked.bits)[y * locked.pitch / 4 + x] = x < 4 ? 0xFFFF0000 : 0xFF00FF00;
        }
    }
    texture->UnlockRect(0);
    CTexturePage page;
    page.texture = texture;
    page.width = page.height = 8;

    CGUIPictureCtrl picture;
    picture.SetStateTexture(&page, 0);
    picture.SetStateFlags(0, static_cast<uint16_t>(picture.GetStateFlags(0) | GUI_STATE_PRESENT));
    picture.SetPosition(100, 400);
    picture.SetWidth(40);
    picture.SetHeight(16);
    CGUICustomCtrl custom;
    custom.SetPosition(200, 400);
    custom.SetWidth(40);
    custom.SetHeight(30);

    device.BeginScene();
    device.SetFullScreenViewport();
    device.SetClearColour(kGuiBackground);
    device.Clear(1);
    renderer->SetShaderMode(2);
    renderer->SetAlphaBlend(1);
    renderer->SetDepthTest(0);
    renderer->SetFiltering(0);
    device.SetAddressU(1);
    device.SetAddressV(1);
    picture.Draw();
    uint32_t addressU = 0, addressV = 0;
    device.GetGfxDevice()->GetTextureStageState(0, plat::TSS_ADDRESSU, addressU);
    device.GetGfxDevice()->GetTextureStageState(0, plat::TSS_ADDRESSV, addressV);
    custom.Draw();
    device.EndScene();
    ReadBack("GuiTexturePicture.png");

    EXPECT_EQ(addressU, plat::TADDRESS_CLAMP);
    EXPECT_EQ(addressV, plat::TADDRESS_CLAMP);
    // The page's origin sits on the rectangle's top left; every 8 pixels it starts again, in
    // both directions, and nothing is drawn outside the rectangle.
    const struct {
        int x, y;
        uint32_t colour;
    } expected[] = {{101, 401, 0xFF0000}, {105, 401, 0x00FF00}, {109, 401, 0xFF0000}, {113, 401, 0x00FF00},
                    {133, 413, 0xFF0000}, {138, 413, 0x00FF00}, {141, 401, kGuiBackground & 0xFFFFFF},
                    {101, 417, kGuiBackground & 0xFFFFFF}};
    for (const auto& e : expected) EXPECT_EQ(At(e.x, e.y) & 0xFFFFFF, e.colour) << e.x << "," << e.y;
    // The placeholder: the outline and both diagonals in green, crossing at the centre.
    const auto green = [](uint32_t c) { return GreenOf(c) > 200 && RedOf(c) < 40 && BlueOf(c) < 40; };
    EXPECT_TRUE(green(At(220, 400)));
    EXPECT_TRUE(green(At(220, 415)));
    EXPECT_FALSE(green(At(205, 410)));
    EXPECT_GT(CountInside(195, 395, 245, 435, green), 120);

    page.texture = nullptr;
    texture->Release();
}


// The game's own screens from the demo layout set, made by the game's factories, entered as the
// game enters them (the screen-change hook reads their pictures) and drawn by the game's GUI frame
// at 800 x 600. The pictures are kept as Game*.png; the layouts' 640 x 480 design is centred, so
// every control moves by (80, 60).
class GameScreenShots : public GuiScene {
protected:
    void SetUp() override
    {
        GuiScene::SetUp();
        if (!haveData) return;
        ReadFromCatalogue();
        CreateDevice();
        ASSERT_EQ(locale.SetLocaleFile("GenStrs.loc", 0), 1);
        for (const char* strings : {"PCStrs.loc", "InvStrs.loc"}) locale.SetLocaleFile(strings, 1);
        g_pLocale = &locale;
        InstallRenderer();
        g_pRenderDevice = &device;
        savedGameClock = g_pGameClock;
        savedRealClock = g_pRealClock;
        gameClock.AdvanceMs(10000);
        realClock.AdvanceMs(10000);
        g_pGameClock = &gameClock;
        g_pRealClock = &realClock;
        g_interfaceMode = IM_FRONTEND;
        g_GUIScreenFactoryHook = CreateScreenCallback;
        g_GUIControlFactoryHook = CreateCtrlCallback;
        g_GUIScreenChangeHook = GameGUIScreenChangeHook;
        g_pGUI = &gui;
        gui.ResetScreenSizeAndScreen();
        for (const char* name : {"OW_FrontEnd.gui", "Notebook.gui", "OW_Ingame.gui", "OW_Loading.gui", "OW_PC.gui"}) {
            gui.Load(name);
        }
        searchlight = interfaceTextures.AddTexture("SearchlightProjected.bmp", 0);
        interfaceTextures.LoadTextures(nullptr);
        gui.RefreshTextureSizes();
    }

    void TearDown() override
    {
        CSearchlightCtrl::SetImage(nullptr);
        if (g_pGUI == &gui) gui.SetCurrentScreen(nullptr);
        g_pGUI = nullptr;
        g_pMission = nullptr;
        g_pNotebook = nullptr;
        g_pRenderDevice = nullptr;
        g_pGameClock = savedGameClock;
        g_pRealClock = savedRealClock;
        g_interfaceMode = IM_FRONTEND;
        g_saveLoadPrompt.Reset();
        g_gameScreens = GameScreens{};
        g_pCurrentLoadingScreen = nullptr;
        ClearPublishedGameControls();
        GuiScene::TearDown();
    }

    CGUIScreen* Enter(uint32_t id)
    {
        CGUIScreen* screen = gui.Screens().FindScreen(id);
        EXPECT_NE(screen, nullptr) << std::hex << id;
        if (screen) gui.SetCurrentScreen(screen);
        return screen;
    }

    // One frame of the GUI as the game draws it, kept as the picture.
    void DrawFrame(const char* picture)
    {
        device.BeginScene();
        device.SetFullScreenViewport();
        device.SetClearColour(kGuiBackground);
        device.Clear(1);
        RenderGUIFrame();
        device.EndScene();
        ReadBack(picture);
    }

    static bool Yellowish(uint32_t c) { return RedOf(c) > 200 && GreenOf(c) > 200 && BlueOf(c) < 170; }
    static bool White(uint32_t c) { return RedOf(c) > 200 && GreenOf(c) > 200 && BlueOf(c) > 200; }
    // The stand-in weapon's light grey, and the tile of icon 40.
    static bool LightGrey(uint32_t c)
    {
        const int red = static_cast<int>(RedOf(c)), blue = static_cast<int>(BlueOf(c));
        return red > 150 && blue > 150 && std::abs(red - blue) < 30;
    }
    static bool Cyan(uint32_t c) { return GreenOf(c) > RedOf(c) + 80 && BlueOf(c) > RedOf(c) + 80; }

    // The sum of the channels over a rectangle of the last picture.
    int64_t Brightness(int left, int top, int right, int bottom) const
    {
        int64_t sum = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) sum += RedOf(At(x, y)) + GreenOf(At(x, y)) + BlueOf(At(x, y));
        }
        return sum;
    }

    CTexturePage* searchlight = nullptr;
    CClock gameClock, realClock;
    CClock* savedGameClock = nullptr;
    CClock* savedRealClock = nullptr;
};

}  // namespace

TEST_F(GameScreenShots, FrontEndScreens)
{
    if (!haveData) GTEST_SKIP() << kNoData;

    // The title over its night-sky picture, which fills the whole target around the design area.
    // The selected New game (300, 210, 200 x 30) in light blue, Load game (300, 250) below it in
    // the darker blue.
    CGUIScreen* title = Enter(screen_id::kTitle);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->GetBitmap(), nullptr);
    EXPECT_NE(title->GetBitmap()->GetPicture(), nullptr) << "Title.png was not read";
    // The searchlight beams sweep over the sky of the design's top half: the left beam's
    // control (80, 60, 320 x 240) is brighter with the beam's page than without it.
    ASSERT_NE(searchlight, nullptr);
    ASSERT_NE(searchlight->texture, nullptr) << "SearchlightProjected.bmp was not read";
    DrawFrame("GameTitle.png");
    const int64_t withoutBeams = Brightness(80, 60, 400, 300);
    CSearchlightCtrl::SetImage(searchlight);
    DrawFrame("GameTitle.png");
    EXPECT_GT(Brightness(80, 60, 400, 300), withoutBeams + 100000);
    const uint32_t sky = At(20, 20), wall = At(400, 596);
    EXPECT_GT(BlueOf(sky), RedOf(sky) + 10) << std::hex << sky;
    EXPECT_LT(RedOf(sky), RedOf(kGuiBackground)) << std::hex << sky;
    EXPECT_LT(RedOf(wall) + GreenOf(wall) + BlueOf(wall), 80) << std::hex << wall;
    const uint32_t newGame = At(304, 214), loadGame = At(304, 254);
    EXPECT_GT(BlueOf(newGame), 150) << std::hex << newGame;
    EXPECT_GT(BlueOf(newGame), BlueOf(loadGame) + 40) << std::hex << newGame << " " << loadGame;
    // Level select and the timed run are hidden before the campaign is complete: the frame's fill
    // shows where they would be (300, 330).
    const uint32_t hidden = At(304, 334);
    EXPECT_LT(BlueOf(hidden), BlueOf(loadGame)) << std::hex << hidden;

    Enter(screen_id::kDifficulty);
    EXPECT_EQ(title->GetBitmap()->GetPicture(), nullptr) << "the title's picture is freed once it is left";
    DrawFrame("GameDifficulty.png");
    EXPECT_GT(BlueOf(At(304, 214)), 150) << "Easy is selected";

    // The sound options: the selected first volume slider (300, 230, 200 x 24) in the selected
    // look (its bar's ticks tinted yellow), the second (300, 270) with white ticks.
    Enter(0xAEB3C1B5u);
    DrawFrame("GameSoundOptions.png");
    const auto tinted = [](uint32_t c) { return RedOf(c) > 100 && GreenOf(c) > 100 && BlueOf(c) < RedOf(c) - 30; };
    EXPECT_GT(CountInside(330, 230, 470, 254, tinted), 40);
    EXPECT_EQ(CountInside(330, 270, 470, 294, tinted), 0);
    const auto light = [](uint32_t c) { return RedOf(c) > 150 && GreenOf(c) > 150 && BlueOf(c) > 150; };
    EXPECT_GT(CountInside(330, 270, 470, 294, light), 20);

    // The key configuration: the movement page's title, and the list (200, 160, 400 wide, rows 26
    // pixels apart) with its first row selected: the control's name in yellow, the next in white.
    Enter(0xE2D63675u);
    DrawFrame("GameKeys.png");
    EXPECT_GT(CountInside(200, 120, 600, 150, White), 40) << "the page title";
    EXPECT_GT(CountInside(200, 160, 450, 182, Yellowish), 20) << "the selected row";
    EXPECT_EQ(CountInside(200, 186, 450, 208, Yellowish), 0);
    EXPECT_GT(CountInside(200, 186, 450, 208, White), 20);

    // The saved games in load mode: the title shows its load string.
    g_saveLoadPrompt.mode = 2;
    Enter(screen_id::kSaveList);
    DrawFrame("GameSavedGames.png");
    EXPECT_GT(CountInside(200, 120, 600, 150, White), 40) << "the load title";

    // The question selects No (420, 340, 120 x 30); Yes (260, 340) is not selected.
    OpenConfirmScreen(0);
    DrawFrame("GameQuestion.png");
    EXPECT_GT(BlueOf(At(424, 344)), BlueOf(At(264, 344)) + 40);
}

namespace icon_shot {

// An inventory item of the pictures: its icon, its kind and its rounds (a weapon with a magazine
// shows loaded and spare rounds, pieces their number): 20 of them, 4 loaded; each item of a record
// of its own, so that none stack.
CHLOInventory* ShotItem(soldierkit::SoldierKit& kit, int16_t sprite, int32_t kind, uint8_t magazine, uint32_t name = 0)
{
    CHLOInventory* item = kind == kItemKindWeapon ? static_cast<CHLOInventory*>(kit.Weapon(1, magazine, 20, 4, 0, sprite))
                                                  : kit.Item(kit.ItemRecord(kind, 0, sprite), 20);
    const_cast<InventoryStat*>(item->GetInventoryStat())->nameHash = name;
    return item;
}

}  // namespace icon_shot

TEST_F(GameScreenShots, InGameScreens)
{
    if (!haveData) GTEST_SKIP() << kNoData;

    Enter(screen_id::kPause);
    DrawFrame("GamePause.png");
    EXPECT_GT(BlueOf(At(304, 194)), 150) << "Save game is selected";

    // Mission failed: the frame darkens the whole target before the screen is drawn; Retry
    // (300, 240) is selected.
    Enter(screen_id::kMissionFailed);
    DrawFrame("GameMissionFailed.png");
    EXPECT_LT(RedOf(At(20, 20)), RedOf(kGuiBackground) - 10) << std::hex << At(20, 20);
    EXPECT_GT(BlueOf(At(304, 244)), 150) << "Retry is selected";
    EXPECT_GT(BlueOf(At(304, 244)), BlueOf(At(304, 284)) + 40);

    // Mission complete: its title and a selected entry among its three.
    Enter(screen_id::kMissionComplete);
    DrawFrame("GameMissionComplete.png");
    EXPECT_GT(CountInside(200, 120, 600, 150, White), 40) << "the title";
    int selected = 0;
    for (int y : {244, 284, 324}) selected += BlueOf(At(304, y)) > 150 ? 1 : 0;
    EXPECT_EQ(selected, 1);

    // The inventory of a player who carries a pistol and four other things: four rows in the
    // first list, the fifth item in the second, each with its icon from the icon sheet.
    soldierkit::SoldierKit kit;
    CHLOGrunt* carrier = kit.Soldier(0);
    carrier->Items[0] = icon_shot::ShotItem(kit, 17, kItemKindWeapon, 8, 0x6A1D0D01u);
    carrier->Items[1] = icon_shot::ShotItem(kit, 40, kItemKindPieces, 0, 0x6A1D0D02u);
    carrier->Items[2] = icon_shot::ShotItem(kit, 41, kItemKindPieces, 0, 0x6A1D0D03u);
    carrier->Items[3] = icon_shot::ShotItem(kit, 55, kItemKindPieces, 0, 0x6A1D0D04u);
    carrier->Items[4] = icon_shot::ShotItem(kit, 63, kItemKindPieces, 0, 0x6A1D0D05u);
    g_localPlayers[0].controlledUnit = carrier;
    g_interfaceMode = IM_PLAY;
    // The stage start's refresh, by which the lists find their rows' controls.
    gui.BroadcastEvent(GUI_EVENT_REFRESH, nullptr);
    Enter(screen_id::kInventory);
    DrawFrame("GameInventory.png");
    g_localPlayers[0].controlledUnit = nullptr;
    EXPECT_GT(CountInside(200, 120, 600, 150, White), 40) << "the inventory's title";
    // The rows are 28 pixels apart from the lists' tops (200, 180) and (410, 180); each icon is
    // the row's first 24 x 24.
    const auto blue = [](uint32_t c) { return BlueOf(c) > RedOf(c) + 80 && BlueOf(c) > GreenOf(c) + 40; };
    EXPECT_GT(CountInside(200, 180, 224, 204, LightGrey), 60) << "the pistol's icon";
    EXPECT_GT(CountInside(340, 180, 398, 204, White), 20) << "the pistol's rounds";
    EXPECT_GT(CountInside(200, 208, 224, 232, Cyan), 300) << "the wire cutters' tile";
    EXPECT_GT(CountInside(410, 180, 434, 204, blue), 300) << "the key's tile in the second list";
}

// A loading screen: its stage's picture over the whole target, then the bar screen's backdrop and
// the bar, here after five of ten reports (half full).
TEST_F(GameScreenShots, LoadingScreenWithItsBar)
{
    if (!haveData) GTEST_SKIP() << kNoData;
    auto* loading = dynamic_cast<CLoadingProgressScreen*>(gui.Screens().FindScreen(0x05A4A915u));
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(g_gameScreens.loadingBar, nullptr);
    loading->PrepareLoading();
    loading->Draw();
    for (int report = 0; report < 6; ++report) loading->ReportProgress(10, 0);
    EXPECT_EQ(loading->GetBitmap()->GetPicture(), nullptr) << "the picture is freed after drawing";
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(device.GetGfxDevice()->ReadBackBuffer(pixels, width, height));
    const std::string folder = SceneImageFolder();
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(WritePng(folder + "/GameLoading.png", pixels, width, height));

    // The picture: its dusk band mid-height, neither black nor the GUI background.
    const uint32_t band = At(100, 380);
    EXPECT_GT(RedOf(band) + GreenOf(band) + BlueOf(band), 60) << std::hex << band;
    // The bar's groove (224 .. 576 across, 474 .. 486 down) is half filled: the left half's
    // pixels differ from the right half's.
    const uint32_t filled = At(300, 480), empty = At(500, 480);
    EXPECT_NE(filled & 0xFFFFFF, empty & 0xFFFFFF) << std::hex << filled << " " << empty;
}

// The HUD with three lines of the message log over it and the message box showing a text.
TEST_F(GameScreenShots, HudWithTheLogAndTheMessageBox)
{
    if (!haveData) GTEST_SKIP() << kNoData;
    g_interfaceMode = IM_PLAY;
    Enter(screen_id::kHUD);
    ASSERT_EQ(gui.GetCurrentScreen(), g_gameScreens.hud);
    for (const char16_t* line : {u"Picked up: wire cutters", u"Picked up: guard's cap", u"The alarm is off"}) {
        AddScreenMessage(line);
        gameClock.AdvanceMs(300);
    }
    // A localised text on the message box, as the objective rows queue one.
    auto* box = dynamic_cast<CHUDMessageBoxCtrl*>(g_gameScreens.hud->FindCtrl(CHUDScreen::kMessageBoxId));
    ASSERT_NE(box, nullptr);
    box->AddMessage(ScreenString(0x6A1D0C31u), 60000, 0);
    // The box slides into place over a second of real time (the clock takes steps of at most
    // half a second).
    for (int step = 0; step < 10; ++step) realClock.AdvanceMs(100);
    DrawFrame("GameHud.png");

    // The log's lines from 85% of the height down, 16 pixels apart, centred.
    for (int line = 0; line < 3; ++line) {
        const int top = 510 + 16 * line;
        EXPECT_GT(CountInside(250, top, 550, top + 16, White), 15) << "log line " << line;
    }
    EXPECT_EQ(CountInside(0, 560, 800, 600, White), 0) << "no fourth line";
    // The box (240, 360, 320 wide) with its text.
    EXPECT_GT(CountInside(250, 365, 550, 400, White), 30) << "the message box's text";
}

// The notebook over its picture: an objective page, then the first objective's detail page.
TEST_F(GameScreenShots, NotebookObjectiveAndDetailPages)
{
    if (!haveData) GTEST_SKIP() << kNoData;
    CMission mission;
    const uint8_t gate = mission.AddObjective(0x6A1D0C31u, nullptr, nullptr, nullptr, 0, 0);
    const uint8_t papers = mission.AddObjective(0x6A1D0C32u, nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(gate, CMission::kNoKey);
    ASSERT_NE(papers, CMission::kNoKey);
    MissionObjective* first = mission.FindObjective(gate);
    first->flags |= OBJ_SHOWN;
    first->notes[0] = 0x6A1D0C41u;
    first->notes[1] = 0x6A1D0C42u;
    mission.FindObjective(papers)->flags |= OBJ_SHOWN;
    mission.FindObjective(papers)->notes[0] = 0x6A1D0C43u;
    g_pMission = &mission;
    CNotebook book;
    g_pNotebook = &book;
    g_interfaceMode = IM_PLAY;
    Enter(screen_id::kHUD);

    book.BuildPages();
    ASSERT_EQ(gui.GetCurrentScreen(), g_gameScreens.notebook);
    // The page screens follow the book at the screen's next update.
    gui.Update();
    DrawFrame("GameNotebookObjectives.png");
    // The book's picture, stretched over the target: the leather cover near the left edge, a
    // slate page inside.
    const uint32_t cover = At(45, 300), page = At(200, 300);
    EXPECT_GT(RedOf(cover), BlueOf(cover) + 20) << std::hex << cover;
    EXPECT_GT(BlueOf(page), RedOf(page) + 10) << std::hex << page;
    EXPECT_GT(CountInside(140, 120, 400, 150, White), 40) << "the objectives title";

    CNotebookPage* detail = book.GetPage(CNotebook::kObjectivePages);
    ASSERT_NE(detail, nullptr);
    ASSERT_EQ(detail->objective, first);
    // Entered again on the detail page, as after its objective was chosen and the page turned.
    gui.SetCurrentScreen(g_gameScreens.hud);
    book.current = detail;
    gui.SetCurrentScreen(g_gameScreens.notebook);
    gui.Update();
    DrawFrame("GameNotebookDetail.png");
    EXPECT_GT(CountInside(140, 120, 400, 150, White), 40) << "the objective's title";
    EXPECT_GT(CountInside(140, 160, 400, 300, White), 200) << "its notes";
    book.current = nullptr;
}

// The HUD's status controls drawn from the demo HUD sheets on a fixture screen: the health bar at
// half, the countdown with a quarter of its time left, the compass lit red by a hit from behind,
// the alarm lamps on, the message box slid in, the mission map and the sprite pair. Kept as
// GameHudControls.png.
namespace hud_fixture_shot {

// Player 0's soldier at half health with a guard close behind tracking him, on a red alarm; taken
// away again when the picture's test ends.
struct GuardBehind {
    soldierkit::SoldierKit kit;
    CHLOGrunt* player = kit.Soldier(0, 50.0f, 100);
    CHLOGrunt* guard = kit.Soldier(1, 100.0f, 100, FVEC3{0.0f, 0.0f, -10.0f});   // straight behind the player
    CHLOGameLinks links;
    alarmmonitor::ScopedAlarm alarm{1, 1, 0.5f};
    GuardBehind()
    {
        player->TrackedBy = guard;
        SetGameLinks(&links);
        g_localPlayers[0].controlledUnit = player;
    }
    ~GuardBehind()
    {
        g_localPlayers[0].controlledUnit = nullptr;
        SetGameLinks(nullptr);
        g_localPlayers[0].spottedWarning = 0;
        g_localPlayers[0].warningRumble = 0;
    }
    GuardBehind(const GuardBehind&) = delete;
    GuardBehind& operator=(const GuardBehind&) = delete;
};

}  // namespace hud_fixture_shot

TEST_F(GameScreenShots, HudControlsFromTheHudSheets)
{
    if (!haveData) GTEST_SKIP() << kNoData;
    ReadLooseFiles();
    gui.Load("HudFixture.gui");
    interfaceTextures.LoadTextures(nullptr);
    gui.RefreshTextureSizes();
    CGUIScreen* screen = gui.Screens().FindScreen(Id("HudFixture"));
    ASSERT_NE(screen, nullptr) << "HudFixture.gui was not read";
    for (const char* sheet : {"hudbarzyhrxzya", "HudIcons", "DemoMap", "hudpairdbqrzwhb"}) {
        const CGUISpriteSet* set = gui.Sprites().FindByName(sheet);
        ASSERT_NE(set, nullptr) << sheet;
        EXPECT_EQ(set->IsLoaded(), 1) << sheet;
    }
    ASSERT_NE(gui.Sprites().FindById(kHUDBarSpriteSetId), nullptr) << "the bar sheet's name hashes to its id";
    EXPECT_GT(gui.Sprites().FindById(kHUDBarSpriteSetId)->GetSpriteCount(), kHUDBarSprite);
    ASSERT_NE(gui.Sprites().FindById(kHUDSpritePairSetId), nullptr) << "the pair sheet's name hashes to its id";
    EXPECT_GT(gui.Sprites().FindByName("HudIcons")->GetSpriteCount(), CHUDItemCtrl::kRestrictedSprite);

    hud_fixture_shot::GuardBehind scene;
    scene.player->LastAttacker = scene.guard;

    auto* lamps = dynamic_cast<CAlarmLampsCtrl*>(screen->FindCtrl(0x9CC4EE71u));
    auto* box = dynamic_cast<CHUDMessageBoxCtrl*>(screen->FindCtrl(0x21F64387u));
    auto* compass = dynamic_cast<CCompassCtrl*>(screen->FindCtrl(0x80264F34u));
    ASSERT_NE(lamps, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(compass, nullptr);
    ASSERT_NE(g_pHUDTimerCtrl, nullptr);
    lamps->SetUpLamps();
    compass->ResetCompass();
    g_pHUDTimerCtrl->Start(60000);
    // The clocks take steps of at most half a second.
    for (int step = 0; step < 90; ++step) gameClock.AdvanceMs(500);
    box->AddMessage(u"Cut the wire", 60000, 1);
    for (int step = 0; step < 10; ++step) realClock.AdvanceMs(100);
    const CRegion region = [] {
        CRegion r;
        r.kind = REGION_BOX;
        r.box.centre = FVEC3{0.0f, 0.0f, 0.0f};
        r.box.halfExtents = FVEC3{64.0f, 50.0f, 64.0f};
        return r;
    }();
    CMapCtrl* map = CMapCtrl::SetScreenSource(
        screen, CMapCtrl::Source{gui.Sprites().FindByName("DemoMap")->GetSheet(), &region, 0, nullptr, 0.0f});
    ASSERT_NE(map, nullptr);
    map->FindMarkers(screen);
    gui.SetCurrentScreen(screen);
    DrawFrame("GameHudControls.png");

    // The design's 640 x 480 is centred in 800 x 600: every control moves by (80, 60).
    const auto bright = [](uint32_t c) { return RedOf(c) > 170 && GreenOf(c) > 170 && BlueOf(c) > 170; };
    const auto red = [](uint32_t c) { return RedOf(c) > GreenOf(c) + 80 && RedOf(c) > BlueOf(c) + 80; };
    // Health bar (120, 480, 160 x 16): the left half filled, the right half not.
    EXPECT_GT(CountInside(122, 482, 198, 494, bright), 600);
    EXPECT_EQ(CountInside(202, 482, 278, 494, bright), 0);
    // The countdown's disc over its dial (640, 80, 48 x 48): a quarter of the dial reddened.
    const int reddened = CountInside(640, 80, 688, 128, red);
    EXPECT_GT(reddened, 250);
    EXPECT_LT(reddened, 900);
    // The compass (120, 80, 64 x 64): the quadrant behind, below the centre, lit red.
    EXPECT_GT(CountInside(136, 116, 168, 144, red), 300);
    // The four lamps (320, 80; 16 x 16, 24 apart) lit red.
    for (int lamp = 0; lamp < 4; ++lamp) {
        EXPECT_TRUE(red(At(328 + 24 * lamp, 88))) << "lamp " << lamp << " " << std::hex << At(328 + 24 * lamp, 88);
    }
    // The message box (240, 360, 320 x 80) with its text.
    EXPECT_GT(CountInside(250, 365, 550, 430, White), 30) << "the message box's text";
    // The map (560, 380, 128 x 128), one map pixel a screen pixel: grass east of the river, the
    // river a third across, the building's roof in the top right quarter.
    const uint32_t grass = At(560 + 70, 380 + 50), river = At(560 + 36, 380 + 50), roof = At(560 + 108, 380 + 24);
    EXPECT_GT(GreenOf(grass), RedOf(grass) + 30) << std::hex << grass;
    EXPECT_GT(BlueOf(river), GreenOf(river) + 30) << std::hex << river;
    EXPECT_GT(RedOf(roof), GreenOf(roof) + 30) << std::hex << roof;
    // The player's marker is drawn on the map where the player stands (its middle), not at its
    // own place in the layout (80, 60).
    EXPECT_GT(CountInside(604, 424, 644, 464, bright), 20);
    EXPECT_EQ(CountInside(80, 60, 96, 76, bright), 0);
    // The sprite pair (300, 180, 200 wide): centred as if 30 pixels lay between the plate (96) and
    // the emblem (24), so the plate starts at 325, and the emblem drawn right behind the plate.
    const auto golden = [](uint32_t c) { return RedOf(c) > 200 && GreenOf(c) > 160 && BlueOf(c) < 130; };
    EXPECT_GT(CountInside(325, 180, 421, 204, golden), 100) << "the plate";
    EXPECT_GT(CountInside(421, 181, 445, 205, golden), 60) << "the emblem";
    EXPECT_EQ(CountInside(447, 180, 500, 205, golden), 0);
}

// The demo HUD itself (not the fixture) with a player at half health: the status controls drawn
// from the HUD sheets, the health bar half filled; then with a pistol in hand and an item to pick
// up, the icons from the icon sheet: the held item's, the pick-up's and the action's.
TEST_F(GameScreenShots, DemoHudStatusControls)
{
    if (!haveData) GTEST_SKIP() << kNoData;
    soldierkit::SoldierKit kit;
    CHLOGrunt* player = kit.Soldier(0, 50.0f, 100);
    g_localPlayers[0].controlledUnit = player;
    g_interfaceMode = IM_PLAY;
    Enter(screen_id::kHUD);
    ASSERT_EQ(gui.GetCurrentScreen(), g_gameScreens.hud);
    // Log lines of earlier pictures leave one after another, each 2.5 s after the one before (the
    // clock takes steps of at most half a second).
    for (int step = 0; step < 20; ++step) {
        gameClock.AdvanceMs(500);
        ExpireScreenMessages();
    }
    DrawFrame("GameHudEmptyHand.png");

    // The health bar (24, 448, 160 x 16 in the design; moved by (80, 60)): the left half filled,
    // the right half not.
    const auto bright = [](uint32_t c) { return RedOf(c) > 170 && GreenOf(c) > 170 && BlueOf(c) > 170; };
    EXPECT_GT(CountInside(106, 510, 182, 522, bright), 600);
    EXPECT_EQ(CountInside(186, 510, 262, 522, bright), 0);
    EXPECT_TRUE(bright(At(120, 516))) << std::hex << At(120, 516);
    // The timer panel's dials are drawn over the background: the compass (24, 24, 64 x 64) and the
    // countdown (96, 32, 48 x 48); the item panel (568, 408) hides while the player holds nothing.
    EXPECT_GT(Brightness(104, 84, 168, 148), Brightness(400, 250, 464, 314) + 64 * 64 * 30);
    EXPECT_GT(Brightness(176, 92, 224, 140), Brightness(400, 250, 448, 298) + 48 * 48 * 30);
    EXPECT_EQ(Brightness(648, 468, 696, 516), Brightness(560, 468, 608, 516));
    // No log line is left.
    EXPECT_EQ(CountInside(240, 500, 560, 600, White), 0);

    // A pistol in hand (the stand-in weapon's icon, 4 of 8 rounds loaded) and a cyan tile of an
    // item to pick up; at the pulse's full strength (a whole second into its two).
    player->CurrentItem = icon_shot::ShotItem(kit, 17, kItemKindWeapon, 8);
    player->InteractionItem = icon_shot::ShotItem(kit, 40, STAT_UNIFORM, 0);
    g_localPlayers[0].contextActionKind = CHUDPulseIconCtrl::kPickUpAction;
    for (uint32_t wait = (3000u - GameMilliseconds() % 2000u) % 2000u; wait > 0;) {
        const uint32_t step = std::min(wait, 500u);
        gameClock.AdvanceMs(step);
        wait -= step;
    }
    RefreshHUDItem();
    DrawFrame("GameHudStatus.png");
    ResetPlayerHUDState();
    g_localPlayers[0].controlledUnit = nullptr;

    // The item panel (568, 408): its icon (12, 8, 24 x 24) shows the pistol over the dark plate,
    // whose corner stays dark; the count below it.
    EXPECT_GT(CountInside(660, 476, 684, 500, LightGrey), 60) << "the held item's icon";
    EXPECT_LT(RedOf(At(652, 472)), 80) << std::hex << At(652, 472);
    EXPECT_GT(CountInside(652, 500, 692, 514, White), 10) << "the rounds";
    // The pick-up icon (496, 420, 24 x 24) shows the pending item's tile, the action icon's picture
    // (532, 420) the pick-up's yellow hexagon in its ring.
    EXPECT_GT(CountInside(576, 480, 600, 504, Cyan), 300) << "the pick-up icon";
    EXPECT_GT(CountInside(612, 480, 636, 504, Yellowish), 30) << "the action icon";
}

// The demo HUD at a level start with everything it can show at once: a guard close behind the
// player (the proximity marker, the target arrow and the objective arrow point back, the lamps lit
// red), a quarter of the countdown left (its hand turned, the tick's marker shown), a timed action
// half done, the orders list open, two distractions, the scripts' status panel (the sprite pair and
// the detection toggle) and the clock of a timed run. Kept as GameHudAll.png.
TEST_F(GameScreenShots, DemoHudWithEveryControlShowing)
{
    if (!haveData) GTEST_SKIP() << kNoData;
    hud_fixture_shot::GuardBehind scene;
    SetPlayerTimedProgress(TimedActionProgress{1, 1000.0f, 2000.0f, 0, 0});
    g_localPlayers[0].actionCompleteShown = (1) ? 0 : 1;
    CMission mission;
    const uint8_t key = mission.AddObjective(0x6A1D0C31u, nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(key, CMission::kNoKey);
    mission.FindObjective(key)->targetUnit = scene.guard;
    mission.currentObjective = mission.FindObjective(key);
    for (int32_t id : {33, 47}) {
        const int32_t index = mission.AddDistraction(id, "", -1, 0);
        ASSERT_GE(index, 0);
        mission.distractions[index].waypointKey = 7;   // placed (a waypoint the links need not know)
    }
    g_pMission = &mission;
    g_stageSequencer.SetCampaignComplete(1);
    g_stageSequencer.SetTimedMode(1);

    // The level start: every control refreshed, then the HUD entered.
    g_interfaceMode = IM_PLAY;
    gui.BroadcastEvent(GUI_EVENT_REFRESH, nullptr);
    CGUIScreen* hud = Enter(screen_id::kHUD);
    ASSERT_EQ(hud, g_gameScreens.hud);
    ASSERT_NE(g_pHUDTimerCtrl, nullptr);
    g_pHUDTimerCtrl->Start(60000);
    for (int step = 0; step < 90; ++step) gameClock.AdvanceMs(500);
    hud->Update();
    ShowHUDStatusPanel(hud, 1);
    CGUIBaseCtrl* orders = hud->FindCtrl(CHUDScreen::kOrdersListId);
    ASSERT_NE(orders, nullptr);
    ShowScreenCtrl(orders);
    hud->SelectCtrl(orders);
    DrawFrame("GameHudAll.png");

    hud->SelectCtrl(nullptr);
    g_pHUDTimerCtrl->Start(0);
    g_stageSequencer.SetCampaignComplete(0);
    g_stageSequencer.SetTimedMode(0);
    ResetPlayerHUDState();

    // Design positions move by (80, 60) at 800 x 600.
    const auto bright = [](uint32_t c) { return RedOf(c) > 170 && GreenOf(c) > 170 && BlueOf(c) > 170; };
    const auto red = [](uint32_t c) { return RedOf(c) > GreenOf(c) + 80 && RedOf(c) > BlueOf(c) + 80; };
    const auto golden = [](uint32_t c) { return RedOf(c) > 200 && GreenOf(c) > 160 && BlueOf(c) < 130; };
    const auto lit = [](uint32_t c) { return RedOf(c) > 120 && GreenOf(c) > 120; };
    // The progress bar (240, 384, 160 x 8) half filled inside its frame.
    EXPECT_GT(CountInside(322, 445, 398, 451, bright), 300);
    EXPECT_EQ(CountInside(402, 445, 478, 451, bright), 0);
    // The lamps (24, 96; 16 x 16, 24 apart), found by the refresh, lit red.
    for (int lamp = 0; lamp < 4; ++lamp) {
        EXPECT_TRUE(red(At(112 + 24 * lamp, 164))) << "lamp " << lamp << " " << std::hex << At(112 + 24 * lamp, 164);
    }
    // The tick's marker (144, 24, 8 x 8) shows while the countdown ticks.
    EXPECT_GT(CountInside(224, 84, 232, 92, bright), 4);
    // The countdown's hand (96, 32, 48 x 48) turned to the quarter left: it points left of the
    // dial's middle, not up.
    EXPECT_GT(CountInside(180, 113, 196, 119, bright), CountInside(197, 96, 203, 112, bright));
    // The proximity marker (yellow) at the top of its groove (160, 24, 16 x 58) for a guard this
    // close.
    EXPECT_GT(CountInside(240, 84, 256, 92, Yellowish), 20);
    EXPECT_EQ(CountInside(240, 100, 256, 148, Yellowish), 0);
    // Both arrows (184, 24) and (184, 56), 24 x 24, turned half round about their middles to point
    // back: the arrow's tip, drawn at the top middle of its sprite above the notch between its
    // tails, now stands at the bottom middle of its square with the notch above it (turned about a
    // corner it would leave the square).
    for (const int top : {84, 116}) {
        const int upper = CountInside(272, top, 280, top + 6, lit);
        const int lower = CountInside(272, top + 18, 280, top + 24, lit);
        EXPECT_GT(lower, 8) << "arrow at " << top;
        EXPECT_GT(lower, 2 * upper) << "arrow at " << top;
    }
    // The status panel (220, 90, 200 x 64): the sprite pair's plate centred at its top, the
    // detection toggle's caption ("Off") below.
    EXPECT_GT(CountInside(325, 158, 421, 182, golden), 100) << "the plate";
    EXPECT_GT(CountInside(424, 190, 466, 206, White), 10) << "the detection caption";
    // The orders list (24, 160), open with its three orders, and the distraction list (592, 160)
    // with its two distractions: one icon to a row, 28 pixels apart.
    const auto drawn = [](uint32_t c) { return RedOf(c) + GreenOf(c) + BlueOf(c) > 300; };
    for (int row = 0; row < 3; ++row) {
        EXPECT_GT(CountInside(104, 220 + 28 * row, 128, 244 + 28 * row, drawn), 80) << "order " << row;
        EXPECT_EQ(CountInside(672, 220 + 28 * row, 696, 244 + 28 * row, drawn) > 80, row < 2) << "distraction " << row;
    }
    // The clock of a timed run (540, 20, 80 x 20).
    EXPECT_GT(CountInside(620, 80, 700, 100, White), 20) << "the clock";
    g_pMission = nullptr;
}
