/*
 * Each function adds its call to g_promptScreensTrace before it checks for the GUI, so the trace
 * also holds calls that changed no screen.
 */
#include "shell/screens/PromptScreens.h"

#include "shell/gui/GUI.h"
#include "shell/screens/ConfirmScreen.h"
#include "shell/screens/GuiSetup.h"

std::vector<PromptScreensCall> g_promptScreensTrace;

void ShowGUIScreen(uint32_t screenId) {
    g_promptScreensTrace.push_back({0, screenId, 0, 0});
    if (g_pGUI) g_pGUI->SetCurrentScreenById(screenId);
}

void OpenQuestionScreen(int32_t kind, uint32_t firstTextId, uint32_t secondTextId) {
    g_promptScreensTrace.push_back({1, static_cast<uint32_t>(kind), firstTextId, secondTextId});
    auto* question = dynamic_cast<CConfirmScreen*>(g_gameScreens.confirm);
    if (!question || !g_pGUI) return;
    // The question gets its kind and texts before it becomes current, so it is not selected with
    // the previous ones.
    question->Ask(kind, firstTextId, secondTextId);
    g_pGUI->SetCurrentScreen(question);
}

void BackGUIScreen() {
    g_promptScreensTrace.push_back({2, 0, 0, 0});
    if (g_pGUI) g_pGUI->Screens().Back();
}
