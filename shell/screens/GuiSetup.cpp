#include "shell/screens/GuiSetup.h"

#include <cstdio>
#include <cstring>

#include "Core/Locale.h"
#include "Core/ServiceTrace.h"
#include "player/SaveLoadPrompt.h"
#include "shell/GamePause.h"
#include "shell/GameSystem.h"
#include "shell/InterfaceMode.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"

int32_t g_guiPauseLatch = 0;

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
        if (*p == '\\' || *p == '/') start = p + 1;
    }
    std::snprintf(out, size, "%s", start);
    if (char* dot = std::strrchr(out, '.')) *dot = '\0';
}

}  // namespace

void InitialiseGUI() { TraceStandInCall("GUI set-up", "InitialiseGUI"); }
void ShutDownGUI() { TraceStandInCall("GUI set-up", "ShutDownGUI"); }

void StartStageGUI() {
    TraceStandInCall("GUI set-up", "StartStageGUI");
    g_guiHidden = 0;
    g_guiPauseLatch = 0;
}

void UpdateGUIFrame() { TraceStandInCall("GUI set-up", "UpdateGUIFrame"); }
void RenderGUIFrame() { TraceStandInCall("GUI set-up", "RenderGUIFrame"); }
void ShowMissionStateScreen() { TraceStandInCall("GUI set-up", "ShowMissionStateScreen"); }
void ExpireScreenMessages() { TraceStandInCall("GUI set-up", "ExpireScreenMessages"); }

void LoadNotebookModels() {
    TraceStandInCall("GUI set-up", "LoadNotebookModels");
    g_saveLoadPrompt.Reset();
    g_outcomeTimer = kOutcomeTimerNone;
}

void ShowStageLoadingScreen() { TraceStandInCall("GUI set-up", "ShowStageLoadingScreen"); }
void ShowLoadingPrompt() { TraceStandInCall("GUI set-up", "ShowLoadingPrompt"); }
void ReportLoadingProgress(int32_t, int32_t) {}

void LoadLocalisation(int allLanguages) {
    if (g_pMission && g_pMission->levelRestarted) return;
    if (!g_pLocale) return;
    g_pLocale->Clear();

    char compiledName[CStageSequencer::kNameSize] = "default";
    if (allLanguages != 1) {
        const char* module = g_stageSequencer.GetLevelModuleName();
        levelTableName(module ? module : "", compiledName, sizeof compiledName);
    }
    const int compiled = g_pLocale->LoadCompiledBinary(compiledName, 0);

    bool dedication = allLanguages == 1;
    bool inventory = false;
    if (allLanguages != 1) {
        const StageRecord* row = g_stageSequencer.GetCurrentRow();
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
