/*
 * Builds and runs the game's GUI. InitialiseGUI makes it, installs the hooks and then loads the
 * layouts, whose screens are made by CreateScreenCallback and partly kept in g_gameScreens.
 * StartStageGUI picks the screen for each stage, UpdateGUIFrame and RenderGUIFrame run and draw
 * it, and the hooks supply menu input, pointer position, interface sounds and background pictures.
 * ShutDownGUI takes all of this down again. Loading screens, on-screen messages, the notebook's
 * models and the locale files are handled here too.
 */
#include "shell/screens/GuiSetup.h"
#include "shell/screens/PageTurnCtrl.h"
#include "render/VAnimObject.h"
#include "world/Environment.h"
#include "world/EnvObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "Core/Clock.h"
#include "Core/Input.h"
#include "Core/InputState.h"
#include "Core/Locale.h"
#include "Core/MemTrack.h"
#include "Core/ServiceTrace.h"
#include "media/sound/Sound.h"
#include "platform/os/Os.h"
#include "player/LocalPlayer.h"
#include "player/SaveLoadPrompt.h"
#include "render/ScreenEffects.h"
#include "render/TextureManager.h"
#include "shell/GamePause.h"
#include "shell/GameSystem.h"
#include "shell/InterfaceMode.h"
#include "shell/Mission.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"
#include "render/RenderDevice.h"
#include "shell/Kelm.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIBitmap.h"
#include "shell/gui/GUIDeviceRenderer.h"
#include "shell/gui/GUIFont.h"
#include "shell/gui/GUIRenderer.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUITextRenderer.h"
#include "shell/gui/GUISliderCtrl.h"
#include "shell/screens/ConfirmScreen.h"
#include "shell/screens/DedicationScreen.h"
#include "shell/screens/DifficultyScreen.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/HUDMessageCtrl.h"
#include "shell/screens/HUDScreen.h"
#include "shell/screens/InventoryScreen.h"
#include "shell/screens/LanguageScreen.h"
#include "shell/screens/LevelChoiceScreen.h"
#include "shell/screens/LevelPromptScreen.h"
#include "shell/screens/LevelSelectScreen.h"
#include "shell/screens/LoadingProgressScreen.h"
#include "shell/screens/LoadingScreen.h"
#include "shell/screens/MessageScreen.h"
#include "shell/screens/MissionCompleteScreen.h"
#include "shell/screens/MissionFailedScreen.h"
#include "shell/screens/Notebook.h"
#include "shell/screens/NotebookListPage.h"
#include "shell/screens/NotebookMapPage.h"
#include "shell/screens/NotebookScreen.h"
#include "shell/screens/NotebookTextPage.h"
#include "shell/screens/PauseScreen.h"
#include "shell/screens/SaveListScreen.h"
#include "shell/screens/ScreenIds.h"
#include "shell/screens/ScreenMessageLog.h"
#include "shell/screens/SearchlightCtrl.h"
#include "shell/screens/TitleScreen.h"

CGUI* g_pGUI = nullptr;
int32_t g_guiPauseLatch = 0;
CSoundBank* g_pLockpickBank = nullptr;
// Shortcuts filled by CreateScreenCallback as the layouts make their screens. A slot stays null
// when its screen was not made, so it has to be checked before it is used.
GameScreens g_gameScreens;
CScreenMessageLog g_screenMessageLog;
// Null when the stage's screen is not a CLoadingScreen; ShowLoadingPrompt and
// ReportLoadingProgress then do nothing.
CLoadingScreen* g_pCurrentLoadingScreen = nullptr;

namespace {

// The device renderer InitialiseGUI made (null when one was installed before it).
CGUIDeviceRenderer* s_ownedGUIRenderer = nullptr;

}  // namespace

namespace {

// The stage types whose strings are the dedication's; the others take the inventory strings.
bool stageTakesDedicationStrings(int32_t type) {
    switch (type) {
    case STAGE_FRONTEND:
    case STAGE_ATTRACT:
    case STAGE_GUI:
    case STAGE_SCREEN:
    case STAGE_MULTIPART:
    case STAGE_DEDICATION:
        return true;
    default:
        return false;
    }
}

// The module name without its folder and extension: the name a level's compiled table has.
void levelTableName(const char* moduleName, char* out, size_t size) {
    const char* start = moduleName;
    for (const char* p = moduleName; *p; ++p) {
        // Both separators count and the last one wins, so "a\b/c.dll" leaves "c.dll".
        if (*p == '\\' || *p == '/') start = p + 1;
    }
    std::snprintf(out, size, "%s", start);
    // Looked for in the copy, where the folders are gone, so a dot in a folder name cannot cut the
    // name short. Only the last extension goes: "a.b.dll" becomes "a.b".
    if (char* dot = std::strrchr(out, '.')) *dot = '\0';
}

// The layout files, in load order.
constexpr const char* kLayoutFiles[] = {"OW_FrontEnd.gui", "Notebook.gui", "OW_Ingame.gui", "OW_Loading.gui",
                                        "OW_PC.gui"};

// The GUI font the message log is written in.
constexpr uint32_t kHUDFontId = 0x0ED0C512u;
// The searchlight beams' texture page.
constexpr const char* kSearchlightImage = "SearchlightProjected.bmp";
// The shader mode of the GUI's own render pass (textured sprites and glyphs).
constexpr int kGUIShaderMode = 2;
// The text renderer's alignment bit that puts the first baseline a line below the top.
constexpr uint32_t kTextAlignTop = 0x10;

// The input layer's code of the numeric-pad Enter key.
constexpr int kKeypadEnterKey = 284;
// Interface sounds.
constexpr int kSoundButton = 2324;
constexpr int kSoundSelect = 1621;

// The game's screens by id, sorted, with the slot that keeps each (null: not kept) and the class
// made for it.
template <class Screen>
CGUIScreen* makeGameScreen() {
    return new (std::nothrow) Screen;
}
using GameScreenMaker = CGUIScreen* (*)();
struct GameScreenEntry {
    uint32_t id;
    // Names a member of GameScreens rather than an address, so the table can be constant and the
    // slot is resolved against g_gameScreens when the screen is made.
    CGUIScreen* GameScreens::*keep;
    GameScreenMaker make;
};
// Several ids can share one class, as the CLoadingScreen rows do. The 0xB27F759B row makes a plain
// CGUIScreen and is here for its slot: an id without a row goes to CreateScreenCallbackPC, which
// keeps no pointer.
constexpr GameScreenEntry kGameScreenTable[] = {
    {0x000128A8u, nullptr, makeGameScreen<CMessageScreen>},  // message
    {0x0556F2D1u, &GameScreens::pause, makeGameScreen<CPauseScreen>},
    {0x05A4A915u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0x0919FC72u, nullptr, makeGameScreen<CLevelPromptScreen>},  // level prompt
    {0x1A5DDBE9u, &GameScreens::levelSelect, makeGameScreen<CLevelSelectScreen>},
    {0x28CACBAFu, nullptr, makeGameScreen<CNotebookTextPage>},  // notebook text page
    {0x325A0D37u, nullptr, makeGameScreen<CNotebookMapPage>},  // notebook map page
    {0x33A6C654u, nullptr, makeGameScreen<CLoadingScreen>},
    {0x4DABFDFDu, nullptr, makeGameScreen<CDedicationScreen>},  // dedication
    {0x68E0603Eu, nullptr, makeGameScreen<CLoadingScreen>},
    {0x68E06065u, nullptr, makeGameScreen<CLoadingScreen>},
    {0x68E060BEu, nullptr, makeGameScreen<CLoadingScreen>},
    {0x68E060D3u, nullptr, makeGameScreen<CLoadingScreen>},
    {0x68E060E5u, nullptr, makeGameScreen<CLoadingScreen>},
    {0x6E03BBE5u, nullptr, makeGameScreen<CLanguageScreen>},  // language
    {0x82B9E96Bu, &GameScreens::hud, makeGameScreen<CHUDScreen>},
    {0x87A215E1u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0x8A368AFAu, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0x8AA50D92u, nullptr, makeGameScreen<CNotebookListPage>},  // notebook list page
    {0x8C949DE9u, &GameScreens::notebook, makeGameScreen<CNotebookScreen>},
    {0x9B87A278u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A91B14u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A91B22u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A91B62u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A91B79u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A91B94u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A91BA2u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A91BB9u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A91BCFu, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A91BF9u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A9AD14u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A9AD79u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A9ADA2u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A9C014u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A9C022u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A9C04Fu, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A9C079u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A9C0A2u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A9C0D4u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xA4A9C0F9u, nullptr, makeGameScreen<CLoadingProgressScreen>},
    {0xABD02060u, &GameScreens::title, makeGameScreen<CTitleScreen>},
    {0xB27F759Bu, &GameScreens::loadingBar, makeGameScreen<CGUIScreen>},
    {0xB2FD3116u, &GameScreens::missionFailed, makeGameScreen<CMissionFailedScreen>},
    {0xB88E7198u, &GameScreens::missionComplete, makeGameScreen<CMissionCompleteScreen>},
    {0xB95D446Cu, &GameScreens::difficulty, makeGameScreen<CDifficultyScreen>},
    {0xC368415Cu, nullptr, makeGameScreen<CLoadingScreen>},
    {0xD23113D6u, &GameScreens::saveList, makeGameScreen<CSaveListScreen>},
    {0xD4026971u, &GameScreens::confirm, makeGameScreen<CConfirmScreen>},
    {0xEE1A0D13u, nullptr, makeGameScreen<CLevelChoiceScreen>},  // level choice
    {0xFEC51087u, nullptr, makeGameScreen<CInventoryScreen>},  // inventory
};

constexpr bool gameScreenTableSorted() {
    for (size_t i = 1; i < std::size(kGameScreenTable); ++i) {
        // Equal neighbours fail too, since the search would reach only the first of two rows with
        // one id.
        if (kGameScreenTable[i - 1].id >= kGameScreenTable[i].id) return false;
    }
    return true;
}
static_assert(gameScreenTableSorted(), "the game's screen table is sorted with every id once");

const GameScreenEntry* findGameScreen(uint32_t id) {
    const GameScreenEntry* end = std::end(kGameScreenTable);
    const GameScreenEntry* entry = std::lower_bound(std::begin(kGameScreenTable), end, id,
                                                    [](const GameScreenEntry& e, uint32_t key) { return e.id < key; });
    // For 0x05000000 the search stops at 0x0556F2D1, the first id not below it; the ids differ, so
    // the result is null. An id above the last row gives end, which is not read.
    return entry != end && entry->id == id ? entry : nullptr;
}

int menuControlPressed(int32_t control) {
    // Only the first local player's controls are asked here. The mask is turned into 1 or 0, so
    // callers can return it as it is.
    return (g_localPlayers[0].GetControlState(control) & CONTROL_PRESSED) ? 1 : 0;
}

// Queued Notify actions are dropped: the game acts on events through its screens' handlers.
int dropQueuedEvent(int32_t, CGUIObject*) { return 0; }

void showScreen(CGUIScreen* screen) {
    // Null is passed on too: StartStageGUI uses it for stages that show no screen.
    if (g_pGUI) g_pGUI->SetCurrentScreen(screen);
}

// Hidden and empty: the message strip starts each stage without a text.
void hideHUDMessage() {
    if (!g_pHUDMessageCtrl) return;
    g_pHUDMessageCtrl->ResetMessages();
    g_pHUDMessageCtrl->SendEvent(GUI_EVENT_HIDE);
}

}  // namespace

// Each entry point writes its name to the service trace, where the frames' tests read the order
// of the calls.
void InitialiseGUI() {
    ServiceTrace("InitialiseGUI");
    if (g_pGUI) return;
    MEM_OWNER("screens", "InitialiseGUI");
    g_pGUI = new (std::nothrow) CGUI;
    if (!g_pGUI) return;
    // The GUI draws through the render device; a renderer installed before (a tool's) is kept.
    if (!g_pGUIRenderer && g_pRenderDevice) {
        // Remembered apart from g_pGUIRenderer, so that ShutDownGUI deletes this renderer and
        // never one that was installed from outside.
        s_ownedGUIRenderer = new (std::nothrow)
            CGUIDeviceRenderer(g_pRenderDevice, g_pRenderCamera, g_pInterfaceTextureManager, &g_pWorldTextureManager);
        g_pGUIRenderer = s_ownedGUIRenderer;
    }
    g_pGUI->ResetScreenSizeAndScreen();
    g_pGUI->SetInputPollFunction(GUIInputPoll);
    g_pGUI->SetEventCallback(dropQueuedEvent);
    g_GUIPointerHook = GameGUIPointerHook;
    // The factory hooks have to be in place before the layouts load below. Without them the ids
    // would give standard screens and controls, and g_gameScreens and the published control
    // pointers would stay null.
    g_GUIScreenFactoryHook = CreateScreenCallback;
    g_GUIControlFactoryHook = CreateCtrlCallback;
    g_GUINotifyHook = GameGUINotifyHook;
    g_GUIScreenChangeHook = GameGUIScreenChangeHook;
    SetMenuInputQuery(GUITopScreenTakesMenuInput);
    SetGameScreenQuery(GUIGameScreenOnTop);
    for (const char* file : kLayoutFiles) g_pGUI->Load(file);
    g_pGUI->CountObjectTypes();
    // Made once and kept if it exists; ShutDownGUI deletes it.
    if (!g_pNotebook) g_pNotebook = new (std::nothrow) CNotebook;
    // The front end's searchlight beams; the page is read with the other interface textures.
    if (g_pInterfaceTextureManager) CSearchlightCtrl::SetImage(g_pInterfaceTextureManager->AddTexture(kSearchlightImage, 0));
}

void ShutDownGUI() {
    ServiceTrace("ShutDownGUI");
    // Both queries are withdrawn first, as they ask the GUI that is about to be deleted.
    SetMenuInputQuery(nullptr);
    SetGameScreenQuery(nullptr);
    CSearchlightCtrl::SetImage(nullptr);
    delete g_pGUI;
    g_pGUI = nullptr;
    delete g_pNotebook;
    g_pNotebook = nullptr;
    // Deleted after the GUI, which draws through it. The global is cleared only if it still holds
    // this renderer, so one installed since stays in place.
    if (s_ownedGUIRenderer) {
        if (g_pGUIRenderer == s_ownedGUIRenderer) g_pGUIRenderer = nullptr;
        delete s_ownedGUIRenderer;
        s_ownedGUIRenderer = nullptr;
    }
    g_gameScreens = GameScreens{};
    g_pCurrentLoadingScreen = nullptr;
    ClearPublishedGameControls();
    ResetGUIHooks();
    g_pLockpickBank = nullptr;
    SetGUIEventMode(1);
}

void StartStageGUI() {
    ServiceTrace("StartStageGUI");
    // These resets come before the null check, so they hold even without a GUI.
    SetGUIEventMode(1);
    g_guiHidden = 0;
    g_guiPauseLatch = 0;
    if (!g_pGUI) return;

    // Mode 0 lasts until the end of the set-up: GameGUINotifyHook acts only in mode 1, so
    // selections made while the first screen comes up play no sounds. An early return added below
    // would have to restore mode 1.
    SetGUIEventMode(0);
    const StageRecord* row = g_stageSequencer.GetCurrentRow();
    // A level started by a name that no row holds gets -1 here; the tests below check the row as
    // well and treat it as a level.
    const int32_t type = row ? row->type : -1;
    if (g_pSoundManager) {
        // Both banks are dropped first, so stages outside the list below are left without them and
        // GameGUINotifyHook stays silent there.
        g_pSoundManager->interfaceBank = nullptr;
        g_pLockpickBank = nullptr;
        if (!row || type == STAGE_FRONTEND || type == STAGE_LEVEL || type == STAGE_LANGPAGE ||
            type == STAGE_LANGSELECT) {
            g_pSoundManager->interfaceBank = g_pSoundManager->LoadSoundBank("Interface.sbk", 1);
            g_pLockpickBank = g_pSoundManager->LoadSoundBank("Lockpick.sbk", 1);
        }
    }

    g_pGUI->BroadcastEvent(GUI_EVENT_REFRESH, nullptr);

    CGUIScreenManager& screens = g_pGUI->Screens();
    if (!row || type == STAGE_LEVEL) {
        SetInterfaceMode(IM_PLAY);
        showScreen(g_gameScreens.hud);
    } else {
        screens.SetHistoryDepth(0);
        switch (type) {
        case STAGE_FRONTEND: showScreen(g_gameScreens.title); break;
        // Both language stages wait for the language screen's answer.
        case STAGE_LANGPAGE:
        case STAGE_LANGSELECT: showScreen(screens.FindScreen(screen_id::kLanguage)); break;
        // Looked up by id, as the screen table keeps no slot for this screen or the language one.
        case STAGE_DEDICATION: showScreen(screens.FindScreen(screen_id::kDedication)); break;
        default: showScreen(nullptr); break;
        }
    }

    hideHUDMessage();
    SetGUIEventMode(1);
}

void UpdateGUIFrame() {
    ServiceTrace("UpdateGUIFrame");
    // The frames run the save and load prompts themselves before this.
    if (g_pGUI && g_guiHidden != 1) {
        g_pGUI->Update();
        // Drains the queue, so an event queued while another is being handled goes out in the same
        // frame.
        while (g_pGUI->DispatchQueuedEvent()) {
        }
    }
    // Runs even while the GUI is hidden, so messages do not outlive their time.
    ExpireScreenMessages();
}

void RenderGUIFrame() {
    ServiceTrace("RenderGUIFrame");
    if (!g_pGUI || g_guiHidden == 1) return;
    CGUIScreen* current = g_pGUI->GetCurrentScreen();
    // The null test matters: with no current screen and an unmade mission-failed screen both
    // pointers are null and would compare equal.
    if (current && current == g_gameScreens.missionFailed) {
        // Drawn before Render, so it covers the game's picture and lies under the mission-failed
        // screen.
        CScreenEffects::DrawQuad(0.0f, 0.0f, static_cast<float>(g_pGUI->GetRenderWidth()),
                                 static_cast<float>(g_pGUI->GetRenderHeight()), 0, 0, 0, 140, 1, 0);
    }
    // During play with the clock running, a screen other than the HUD and the inventory, or no
    // screen at all, gets the underlay drawn beneath it; it has to come before Render for that.
    if (g_interfaceMode == IM_PLAY && g_pGameClock && g_pGameClock->IsRunning() && current != g_gameScreens.hud &&
        (!current || current->GetId() != screen_id::kInventory)) {
        if (CGUIScreen* underlay = g_pGUI->Screens().FindScreen(screen_id::kHUDUnderlay)) underlay->Draw();
    }
    g_pGUI->Render();
    // Drawn after Render, so the lines lie over the HUD; under other screens they go on ageing but
    // are not drawn.
    if (current && current == g_gameScreens.hud) DrawScreenMessages();
}

void ShowMissionStateScreen() {
    ServiceTrace("ShowMissionStateScreen");
    if (!g_pMission || !g_pGUI) return;
    // State 0 brings back the HUD, 1 means failure and 2 success; another value leaves the current
    // screen alone.
    switch (g_pMission->state) {
    case 0: showScreen(g_gameScreens.hud); break;
    case 1:
        showScreen(g_gameScreens.missionFailed);
        if (g_gameScreens.missionFailed) g_gameScreens.missionFailed->SelectCtrlById(screen_id::kMissionFailedDefaultCtrl);
        break;
    case 2: {
        showScreen(g_gameScreens.missionComplete);
        const StageRecord* row = g_stageSequencer.GetCurrentRow();
        // Only a row flagged as the last level completes the campaign; a level started without a
        // row never does.
        if (row && (row->flags & SF_LASTLEVEL)) g_stageSequencer.MarkCampaignComplete();
        break;
    }
    default: break;
    }
}

// Adding, expiring and drawing all read GameMilliseconds, since a message's age is the difference
// between two of its readings.
void AddScreenMessage(const char16_t* text) { g_screenMessageLog.Add(text, GameMilliseconds()); }

void ExpireScreenMessages() { g_screenMessageLog.Expire(GameMilliseconds()); }

void DrawScreenMessages() {
    CGUIFont* font = g_pGUI ? g_pGUI->Fonts().FindById(kHUDFontId) : nullptr;
    CGUITextRenderer* text = font ? font->GetTextRender() : nullptr;
    // A text renderer can only come from a font of g_pGUI, so from here on g_pGUI is known not to
    // be null.
    if (!text) return;
    const int32_t width = g_pGUI->GetRenderWidth();
    const int32_t height = g_pGUI->GetRenderHeight();
    // Set before the line height and the widths are taken, which have to match the size drawn.
    text->SetScale(100.0f);
    const int lineHeight = text->GetLineHeight();
    const uint32_t now = GameMilliseconds();
    // The GUI's pass leaves blending off; the lines are drawn in its states, or each glyph's
    // transparent texels would cover the picture as solid blocks.
    int depth = 0, filtering = 0;
    if (g_pGUIRenderer) {
        g_pGUIRenderer->SetShaderMode(kGUIShaderMode);
        g_pGUIRenderer->SetAlphaBlend(1);
        depth = g_pGUIRenderer->SetDepthTest(0);
        filtering = g_pGUIRenderer->SetFiltering(0);
    }
    // Starts at 85 percent of the height, cut to a whole pixel: 768 gives 652.
    float y = static_cast<float>(static_cast<int32_t>(static_cast<float>(height) * 0.85f));
    for (int line = 0; line < CScreenMessageLog::kLineCount; ++line) {
        if (!g_screenMessageLog.IsUsed(line)) continue;
        const char16_t* message = g_screenMessageLog.GetText(line);
        const int textWidth = text->MeasureLine(message);
        // A line as wide as the screen or wider is left out, and since y does not move it leaves
        // no gap.
        if (textWidth >= width) continue;
        const CScreenMessageLog::LineLook look =
            CScreenMessageLog::Look(now - g_screenMessageLog.GetTime(line), static_cast<float>(height));
        // Alpha goes in the top byte over white: an alpha of 128 gives 0x80FFFFFF.
        text->SetColour((static_cast<uint32_t>(look.alpha) << 24) | 0x00FFFFFFu);
        // Centred, then moved one pixel to the right: on a 640 wide screen a 200 wide line runs
        // from 221 to 422.
        const int32_t left = (width - textWidth) / 2 + 1;
        const int32_t top = static_cast<int32_t>(y + look.rise + 1.0f);
        const GUIRect rect{left, top, left + textWidth + 1, top + lineHeight};
        text->PrintFormatted(message, &rect, kTextAlignTop, 0, 0, nullptr, 0, nullptr, -1);
        y += 16.0f;
    }
    if (g_pGUIRenderer) {
        g_pGUIRenderer->SetFiltering(filtering);
        g_pGUIRenderer->SetDepthTest(depth);
        g_pGUIRenderer->SetAlphaBlend(0);
    }
}

CGUIScreen* CreateScreenCallback(uint32_t id) {
    const GameScreenEntry* entry = findGameScreen(id);
    if (!entry) return CreateScreenCallbackPC(id);
    MEM_OWNER("screens", "CreateScreenCallback");
    CGUIScreen* screen = entry->make();
    // A failed allocation leaves the slot as it was. A second screen with the same id replaces the
    // first in it.
    if (screen && entry->keep) g_gameScreens.*(entry->keep) = screen;
    return screen;
}

int IsMenuUpPressed() { return menuControlPressed(CONTROL_MENU_UP); }
int IsMenuDownPressed() { return menuControlPressed(CONTROL_MENU_DOWN); }

// The input code is ignored, as GUIInputPoll calls this for Action alone. The forward control and
// the keypad's Enter count wherever the pointer is.
int IsMenuControlPressed(int32_t) {
    if (menuControlPressed(CONTROL_MENU_FORWARD) || InputIsKeyPressed(kKeypadEnterKey)) return 1;
    // A click is Action only on a control, never on the screen's empty parts.
    return InputIsMouseButtonPressed(0) && g_pGUI && g_pGUI->Screens().IsPointerOverControl() ? 1 : 0;
}

int GUIInputPoll(int32_t inputCode) {
    switch (inputCode) {
    case GUI_INPUT_LEFT: return menuControlPressed(CONTROL_MENU_LEFT);
    case GUI_INPUT_RIGHT: return menuControlPressed(CONTROL_MENU_RIGHT);
    case GUI_INPUT_UP: return IsMenuUpPressed();
    case GUI_INPUT_DOWN: return IsMenuDownPressed();
    case GUI_INPUT_ACTION: return IsMenuControlPressed(inputCode);
    // Without these Back, closing the pause menu and opening the notebook could never happen.
    case GUI_INPUT_CANCEL: return menuControlPressed(CONTROL_MENU_BACK);
    case GUI_INPUT_DELETE: return menuControlPressed(CONTROL_DELETE_FILE);
    case GUI_INPUT_SELECT: return menuControlPressed(CONTROL_MENU_SELECT) || menuControlPressed(CONTROL_OBJECTIVES);
    case GUI_INPUT_START: return menuControlPressed(CONTROL_PAUSE);
    default: return 0;
    }
}

int GameGUIPointerHook(float* x, float* y) {
    if (x) *x = static_cast<float>(g_Input.mouseX);
    if (y) *y = static_cast<float>(g_Input.mouseY);
    return 1;
}

// A screen's background picture costs texture memory only while the screen is current: it is read
// when the screen is entered and every other screen's is freed. Loading screens read theirs while
// they draw, inside the heap mark.
void ShowCurrentScreenPicture(CGUIScreen* current) {
    if (!g_pGUI) return;
    // Null for a loading screen, so the loop below frees its picture as well and nothing is read
    // here.
    CGUIBitmap* wanted = current && !dynamic_cast<CLoadingScreen*>(current) ? current->GetBitmap() : nullptr;
    const CGUIScreenManager& screens = g_pGUI->Screens();
    for (uint32_t i = 0; i < screens.ScreenCount(); ++i) {
        CGUIBitmap* bitmap = screens.GetScreen(i)->GetBitmap();
        // Compared by address, so a bitmap shared with the current screen is kept. Freeing comes
        // before the load at the end, so the old and the new picture are not held together.
        if (bitmap && bitmap != wanted) bitmap->UnloadBitmap();
    }
    if (wanted && !wanted->GetPicture()) wanted->LoadBitmapA();
}

void GameGUIScreenChangeHook(int acceptsPointer) {
    const int32_t shown = acceptsPointer == 1 ? 1 : 0;
    g_softwarePointer = shown;
    g_pointerShown = shown;
    CGUIScreen* current = g_pGUI ? g_pGUI->GetCurrentScreen() : nullptr;
    ShowCurrentScreenPicture(current);
    char line[32];
    std::snprintf(line, sizeof line, "screen 0x%08X\n", current ? current->GetId() : 0u);
    plat::OutputDebugString(line);
}

int GameGUINotifyHook(int32_t eventId, CGUIObject* object) {
    if (GetGUIEventMode() != 1) return 0;
    CSoundBank* bank = g_pSoundManager ? g_pSoundManager->interfaceBank : nullptr;
    auto play = [bank](int sound, int argument) {
        // A bank is only found through the sound manager, so testing the bank covers both
        // pointers.
        if (bank) g_pSoundManager->PlaySound2D(bank, sound, argument);
    };
    switch (eventId) {
    case GUI_EVENT_ACTION:
    case GUI_EVENT_CANCEL:
    case 6:   // Delete
        play(kSoundButton, 0);
        return 1;
    case GUI_EVENT_CTRL_SELECTED:
        // A selection the pointer made sounds only when the GUI took the frame's input.
        if (g_pGUI && g_pGUI->IsInputConsumed() == 1) play(kSoundSelect, 0);
        return 1;
    case GUI_EVENT_INCREMENT:
    case GUI_EVENT_DECREMENT: {
        const CGUISliderCtrl* slider = dynamic_cast<const CGUISliderCtrl*>(object);
        // The slider's value, cut to a whole number, goes along with the sound, so 7.9 is passed
        // as 7; other objects pass 0.
        play(kSoundSelect, slider ? static_cast<int>(slider->GetValue()) : 0);
        return 1;
    }
    default: return 0;
    }
}

int GUIGameScreenOnTop() {
    if (!g_pGUI || g_guiHidden == 1) return 0;
    const CGUIScreen* current = g_pGUI->GetCurrentScreen();
    // With a visible GUI and a current screen, this and GUITopScreenTakesMenuInput give opposite
    // answers. With no current screen, or with the GUI hidden, both give 0.
    return current && current == g_gameScreens.hud ? 1 : 0;
}

int GUITopScreenTakesMenuInput() {
    if (!g_pGUI || g_guiHidden == 1) return 0;
    const CGUIScreen* current = g_pGUI->GetCurrentScreen();
    return current && current != g_gameScreens.hud ? 1 : 0;
}

void LoadNotebookModels() {
    if (g_pNotebook) {
        // Cleared first, so without an environment the pointers are null and not left from an
        // earlier load.
        g_pNotebook->backModel = nullptr;
        g_pNotebook->paperModel = nullptr;
        if (g_pEnvironment) {
            g_pNotebook->backModel = g_pEnvironment->FindOrLoadEnvObject(OTYPE_ENV, "Notebook_back", 1, nullptr);
            g_pNotebook->paperModel = g_pEnvironment->FindOrLoadEnvObject(OTYPE_VERTEXANIM, "Notebook_paper", 1, nullptr);
        }
        // The page turn runs over the paper model's animation.
        const CEnvObject* paper = g_pNotebook->paperModel;
        // The frame count comes from the loaded model, so the control, the model and its vertex
        // animation all have to be present; otherwise the control is left alone.
        if (g_pPageTurnCtrl && paper && paper->vertexAnim)
            g_pPageTurnCtrl->SetModelFrameCount(static_cast<int32_t>(paper->vertexAnim->FrameCount()));
        g_pNotebook->ResetPages();
    }
    // These two resets do not depend on the notebook and run without it.
    g_saveLoadPrompt.Reset();
    g_outcomeTimer = kOutcomeTimerNone;
}

void ShowStageLoadingScreen() {
    ServiceTrace("ShowStageLoadingScreen");
    // Acts on the loading screen still held from before; the pointer moves to the new one further
    // down.
    if (g_pCurrentLoadingScreen) g_pCurrentLoadingScreen->PrepareLoading();
    // A level started by a name that no row holds (the level chooser's pick) shows the loading
    // screen of the game's first stages: with none, its player would wait at a black window for a
    // key that nothing asks for.
    const StageRecord* row = g_stageSequencer.GetCurrentRow();
    if (!row) row = g_stageSequencer.GetRow(0);
    if (!row) return;
    // The stage flow opens the catalogue slot of a GUI stage's pictures around this call.
    CGUIScreen* screen = g_pGUI && row->screenId ? g_pGUI->Screens().FindScreen(row->screenId) : nullptr;
    // Only a screen made as a loading screen takes progress reports.
    g_pCurrentLoadingScreen = dynamic_cast<CLoadingScreen*>(screen);
    // A missing screen or one of another class has made the pointer null, so prompts and progress
    // reports for this stage are dropped.
    if (!g_pCurrentLoadingScreen) return;
    char line[40];
    std::snprintf(line, sizeof line, "loading screen 0x%08X\n", row->screenId);
    plat::OutputDebugString(line);
    g_pCurrentLoadingScreen->PrepareLoading();
    g_pCurrentLoadingScreen->Draw();
    g_pCurrentLoadingScreen->PrepareLoading();
}

void ShowLoadingPrompt() {
    if (g_pCurrentLoadingScreen) g_pCurrentLoadingScreen->ShowPrompt();
}

void ReportLoadingProgress(int32_t total, int32_t status) {
    if (g_pCurrentLoadingScreen) g_pCurrentLoadingScreen->ReportProgress(total, status);
}

int SwitchLanguage(int language) {
    if (!g_pLocale) return 0;
    // LoadCompiledBinary is given no language, so the current one is set before it is called.
    g_pLocale->SetCurrentLanguage(language);
    char compiledName[CStageSequencer::kNameSize] = "default";
    const char* module = g_stageSequencer.GetLevelModuleName();
    // Without a level module the name stays "default", the table LoadLocalisation uses for all
    // languages.
    if (module && module[0]) levelTableName(module, compiledName, sizeof compiledName);
    if (g_pLocale->LoadCompiledBinary(compiledName, 0)) return 1;
    // No compiled table for this level: the language is parsed from the locale files taken in.
    return g_pLocale->LoadLanguage(language);
}

void LoadLocalisation(int allLanguages) {
    // A restarted level keeps the strings it has, so this comes before the Clear below.
    if (g_pMission && g_pMission->levelRestarted) return;
    if (!g_pLocale) return;
    g_pLocale->Clear();

    char compiledName[CStageSequencer::kNameSize] = "default";
    if (allLanguages != 1) {
        const char* module = g_stageSequencer.GetLevelModuleName();
        levelTableName(module ? module : "", compiledName, sizeof compiledName);
    }
    // The result decides only whether GenStrs.loc is needed; the choice of the other files does
    // not depend on it.
    const int compiled = g_pLocale->LoadCompiledBinary(compiledName, 0);

    bool dedication = allLanguages == 1;
    bool inventory = false;
    if (allLanguages != 1) {
        const StageRecord* row = g_stageSequencer.GetCurrentRow();
        // With no current row this is false, so a level started by name takes the inventory
        // strings.
        dedication = row && stageTakesDedicationStrings(row->type);
        inventory = !dedication;
    }
    if (!compiled) g_pLocale->SetLocaleFile("GenStrs.loc", 0);
    if (inventory) g_pLocale->SetLocaleFile("InvStrs.loc", 1);
    g_pLocale->SetLocaleFile("MissionNames.loc", 1);
    if (dedication) g_pLocale->SetLocaleFile("Dedication.loc", 1);
    // The game runs as the PC platform.
    g_pLocale->SetLocaleFile("PCStrs.loc", 1);
}
