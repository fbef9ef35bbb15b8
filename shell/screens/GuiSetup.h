// The game's side of the GUI: the one GUI root with the game's hooks (screen and control
// factories, input poll, pointer, interface sounds, screen changes), its five layout files, the
// screen each stage starts on, and the frame's GUI update and drawing. LoadLocalisation chooses
// the localised-string files.
#pragma once

#include <cstdint>

class CGUI;
class CGUIObject;
class CGUIScreen;
class CLoadingScreen;
class CScreenMessageLog;
class CSoundBank;

// The GUI root: null before InitialiseGUI and after ShutDownGUI.
extern CGUI* g_pGUI;
// Set while the pause screen is up; cleared by every stage start.
extern int32_t g_guiPauseLatch;
// The lock-pick sound bank of the stages that load it (the interface bank is the sound
// manager's); null otherwise.
extern CSoundBank* g_pLockpickBank;

// The screens the game reaches without a search; set by the screen factory, null while the
// layouts lack them.
struct GameScreens {
    CGUIScreen* title = nullptr;
    CGUIScreen* difficulty = nullptr;
    CGUIScreen* levelSelect = nullptr;
    CGUIScreen* saveList = nullptr;
    CGUIScreen* hud = nullptr;
    CGUIScreen* pause = nullptr;
    CGUIScreen* confirm = nullptr;
    CGUIScreen* missionFailed = nullptr;
    CGUIScreen* missionComplete = nullptr;
    CGUIScreen* notebook = nullptr;
    CGUIScreen* loadingBar = nullptr;
};
extern GameScreens g_gameScreens;

void InitialiseGUI();
void ShutDownGUI();
// Resets every screen and chooses the stage's first screen by the current stage's type.
void StartStageGUI();
void UpdateGUIFrame();
void RenderGUIFrame();
// Shows the screen of the mission's state: the HUD, mission failed or mission complete.
void ShowMissionStateScreen();
// The three-line message log over the HUD.
extern CScreenMessageLog g_screenMessageLog;
void AddScreenMessage(const char16_t* text);
void ExpireScreenMessages();
// Draws the log in the HUD font, centred, from 85 % of the render height down.
void DrawScreenMessages();
// Resets the in-game frame's outcome timer and the save/load prompt (the book models come with
// the notebook).
void LoadNotebookModels();
// The loading screen of the stage being started: null when the stage names none or its screen
// was not made as a loading screen. Kept until the next stage start.
extern CLoadingScreen* g_pCurrentLoadingScreen;
// Finds the current stage's loading screen and draws its picture.
void ShowStageLoadingScreen();
// A frame in which the prompt replaces the bar.
void ShowLoadingPrompt();
// One progress report to the current loading screen (total -1 ends a level load); nothing
// without one.
void ReportLoadingProgress(int32_t total, int32_t status);

// Chooses and loads the localised strings: with allLanguages 1 the game-wide "default" table and
// the dedication strings; with 0 the current level's own table and the inventory strings (by
// the current stage's type). Nothing while the same level is being rebuilt.
void LoadLocalisation(int allLanguages);
// Makes the language current: the level's compiled string table is read again in it, or, without
// one, the language is parsed from the locale files already taken in. 1 when the strings were had.
int SwitchLanguage(int language);

// ---- The hooks InitialiseGUI installs (the framework names their types GUI...Hook) ----
// The screen factory: the game's screens by id, then the PC option screens; null (the GUI then
// makes a plain screen) for any other id.
CGUIScreen* CreateScreenCallback(uint32_t id);
// Whether the GUI input (0-17) fires this frame, from the local player's menu controls.
int GUIInputPoll(int32_t inputCode);
int GameGUIPointerHook(float* x, float* y);
void GameGUIScreenChangeHook(int acceptsPointer);
// Reads the background picture of the screen (null: none) and frees the one read before.
void ShowCurrentScreenPicture(CGUIScreen* current);
// Interface sounds of selection, button and value events (only in event-delivery mode 1).
int GameGUINotifyHook(int32_t eventId, CGUIObject* object);
// The local players' menu query: a screen other than the HUD is current and shown.
int GUITopScreenTakesMenuInput();
// 1 while the in-game HUD (a screen that takes no menu input) is current.
int GUIGameScreenOnTop();

int IsMenuUpPressed();
int IsMenuDownPressed();
// MENU_FORWARD, keypad Enter, or mouse button 0 while the pointer is over a control.
int IsMenuControlPressed(int32_t inputCode);
