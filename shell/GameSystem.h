// Builds and tears down the game's long-lived objects.
#pragma once

#include "Core/MemBuffers.h"

#include <string>

class CLocale;
class CSoundBank;
class CSpriteRender;
class CTextDisplayDevice;
class CTextDisplayFont;
class CTextRender;

extern CLocale* g_pLocale;
// The running level's music bank (the interface bank is the sound manager's own).
extern CSoundBank* g_pLevelMusicBank;
// The effect sprites ("Effects.img") and the key-hole sprites ("KeyHole.img"); their pages live
// in the interface texture manager. A sheet whose file is missing stays empty.
extern CSpriteRender* g_pEffectSprites;
extern CSpriteRender* g_pKeyHoleSprites;
// The in-game font (its sheet and the text renderer over it), read at start-up; the level start
// gives it to the text displays.
extern CSpriteRender* g_pInGameFontSprites;
extern CTextRender* g_pInGameFont;
// What the terminal, the world and screen texts and the message ring draw with: the render
// device, and the in-game font once one is given (null before).
extern CTextDisplayDevice* g_pTextDisplayDevice;
extern CTextDisplayFont* g_pTextDisplayFont;

// 1 when the game is ready; 0 when start-up must end (the render device was not created or
// cancelled, the sound device did not start, or a game data table was refused).
int initGameSystem();
namespace game_system {
// The start-up steps a test can make fail, in start-up order, ended by null.
extern const char* const kStartUpFailurePoints[];
extern std::string g_failingStartUpStep;
}  // namespace game_system
// Tests: makes the start-up step of that name fail as if its object could not be made or loaded
// ("" for none). The names are those of startUpFailurePoints().
inline void setStartUpFailurePoint(const char* step) { game_system::g_failingStartUpStep = step ? step : ""; }
inline const char* const* startUpFailurePoints() { return game_system::kStartUpFailurePoints; }
// The effect sprites' {number, name} table, made from the names of "Effects.img"; the light set
// (its "IMAGE_GLOW") and the surface manager are given it at start-up and at every level start.
void giveEffectImageNames();
// A music or sound-effects volume as the settings store holds it: read in the C locale, clamped
// into 0..1; false (the default kept) for text that is not a finite number.
bool parseStoredVolume(const char* text, float* volume);
// Ends the current level or screen stage; safe when nothing is loaded.
void levelShutDown();
void gameShutDown();
// Carve the per-level storage of the pools from the global heap (at level start), and make each
// forget it before the heap is reset (at level end).
void allocateLevelHeaps();
void releaseLevelHeaps();
// Gives the in-game font to the world texts, the screen texts and the message ring (null takes
// it away); the level start calls it and hands g_pTextDisplayFont to the terminal.
void setTextDisplayFont(CTextRender* font);
