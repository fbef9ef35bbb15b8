// Stand-in for the game's GUI set-up until the front end is written: the entry points the stage
// walk, the level start and the frames call. They do what they do while no GUI root exists, and
// write each call to the service trace. LoadLocalisation is the real one.
#pragma once

#include <cstdint>

// Set while the pause screen is up; cleared by every stage start.
extern int32_t g_guiPauseLatch;

void InitialiseGUI();
void ShutDownGUI();
// Clears the GUI-hidden flag and the pause latch; with no GUI root nothing more.
void StartStageGUI();
void UpdateGUIFrame();
void RenderGUIFrame();
void ShowMissionStateScreen();
void ExpireScreenMessages();
// Resets the in-game frame's outcome timer and the save/load prompt (the book models come with
// the notebook).
void LoadNotebookModels();
void ShowStageLoadingScreen();
void ShowLoadingPrompt();
// The loading screen's progress display; nothing while no screen is current.
void ReportLoadingProgress(int32_t step, int32_t total);

// Chooses and loads the localised strings: with allLanguages 1 the game-wide "default" table and
// the dedication strings; with 0 the current level's own table and the inventory strings (by
// the current stage's type). Nothing while the same level is being rebuilt.
void LoadLocalisation(int allLanguages);
