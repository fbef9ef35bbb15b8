// The stage walk: starting the current stage of the sequencer by its type (screens, GUI, level,
// language pages, dedication), the frame handlers of those states, the video overlay, and the
// start-level chooser used when no row is current.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/movie/Video.h"

// The GS_STAGESTART frame: starts the current stage, or asks the chooser for one.
void stageTransition();
// The level file the player picked in the "Game Setup" dialog; null when none was picked.
const char* chooseStartLevel();
// The names the chooser offers: "X.dll" for each "X.so" of the levels folder, then the working
// folder's "*.dll" and "*.loa" files, then "Data\X.loa" for the resource lists of its "Data"
// folder, each group in name order. Names too long for the stage's custom name are left out with
// a report.
std::vector<std::string> listStartLevels();

void startScreensStage();
void startGuiStage();
void startLevelStage();
void startLanguagePage();
void startLanguageSelect();
void startDedication();

void screensFrame();
void guiStageFrame();
void pageFrame();
void languageSelectFrame();

// 1 when the player opened and started the file.
int playStageVideo(const char* path);
// The video player's per-frame hook: phase 0 before a frame, 1 after it.
void videoOverlayCallback(uint32_t user, int phase);

// The front end runs without its video when the file does not open: the frame then draws only
// the GUI, the pointer and the screen effects over black, as if an endless video played.
extern int32_t g_noVideoMode;

// The stages started so far, in order (each also written as debugger output).
const std::vector<std::string>& StartedStages();

// A stage video that opened: its file name without folder or extension, the clip, and how many
// of its frames were drawn.
struct StageVideoShown {
    std::string name;
    VideoClipSummary clip;
    int framesShown = 0;
};
// The stage videos opened so far, in order, for the headless run's summary.
const std::vector<StageVideoShown>& StageVideosShown();
