// The name-hash ids of the game's screens and of the controls the game code looks up, as the
// layout files name them (CalcHashNoCase of the layout name).
#pragma once

#include <cstdint>

namespace screen_id {

constexpr uint32_t kTitle = 0xABD02060u;
constexpr uint32_t kLanguage = 0x6E03BBE5u;
constexpr uint32_t kDedication = 0x4DABFDFDu;
constexpr uint32_t kDifficulty = 0xB95D446Cu;
constexpr uint32_t kLevelSelect = 0x1A5DDBE9u;
constexpr uint32_t kLevelPrompt = 0x0919FC72u;
constexpr uint32_t kLevelChoice = 0xEE1A0D13u;
constexpr uint32_t kMessage = 0x000128A8u;
constexpr uint32_t kSaveList = 0xD23113D6u;
constexpr uint32_t kHUD = 0x82B9E96Bu;
constexpr uint32_t kHUDUnderlay = 0x9E42F089u;
constexpr uint32_t kPause = 0x0556F2D1u;
constexpr uint32_t kConfirm = 0xD4026971u;
constexpr uint32_t kMissionFailed = 0xB2FD3116u;
constexpr uint32_t kMissionComplete = 0xB88E7198u;
constexpr uint32_t kInventory = 0xFEC51087u;
constexpr uint32_t kNotebook = 0x8C949DE9u;
constexpr uint32_t kNotebookListPage = 0x8AA50D92u;
constexpr uint32_t kNotebookTextPage = 0x28CACBAFu;
constexpr uint32_t kNotebookMapPage = 0x325A0D37u;
constexpr uint32_t kLoadingBar = 0xB27F759Bu;

// The control the mission-failed screen selects when it opens.
constexpr uint32_t kMissionFailedDefaultCtrl = 0x0AD7485Au;

}  // namespace screen_id
