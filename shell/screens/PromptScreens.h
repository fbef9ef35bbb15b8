// The screen operations of the save and load prompts: showing a screen, putting a question on the
// question screen, going back. Each acts on the GUI and is recorded for the tests.
#pragma once

#include <cstdint>
#include <vector>

// Makes the screen with that name-hash id the current screen of the GUI.
void ShowGUIScreen(uint32_t screenId);
// Finds the question screen, sets its kind word and its two texts, and makes it current.
void OpenQuestionScreen(int32_t kind, uint32_t firstTextId, uint32_t secondTextId);
// The screen manager's back operation.
void BackGUIScreen();

struct PromptScreensCall {
    int32_t operation;   // 0 show, 1 question, 2 back
    uint32_t id;         // screen id, or the question's kind
    uint32_t firstText;
    uint32_t secondText;
};
extern std::vector<PromptScreensCall> g_promptScreensTrace;
