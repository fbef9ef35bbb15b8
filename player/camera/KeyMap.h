// The developer key map: a list of mappings, each binding a keyboard key (optionally with a
// modifier key) to a key action, processed once per frame by the front-end and in-game frames.
// The shipped game adds no mapping, so processing returns at once; developers and tests add
// mappings from the file named by OSTWICK_KEYMAP (which also switches the debug mappings on).
#pragma once

#include <cstdint>

#include "shell/InterfaceMode.h"

class CProjectile;

using KeyHandler = void (*)();

// Key codes of the input layer: 4422 is "no key" (a modifier slot left empty), 512 a trigger that
// never fires.
constexpr int32_t kKeyNone = 4422;
constexpr int32_t kKeyNeverFires = 512;

enum KeyMappingKind : int32_t {
    KEYMAP_DEBUG = 0,        // fires only while the debug switch is on
    KEYMAP_ORDINARY = 1,
    KEYMAP_REBINDABLE = 2,   // the only kind keyRebindMapping rebinds
    KEYMAP_RESTRICTED = 3,   // also fires in restricted processing
};

enum KeyTriggerType : int32_t {
    KEYTRIGGER_DOWN = 0,
    KEYTRIGGER_PRESSED = 1,
    KEYTRIGGER_RELEASED = 2,
};

struct KeyMapping {
    KeyHandler handler = nullptr;
    int32_t active = 1;
    int32_t kind = KEYMAP_ORDINARY;
    uint32_t created = 0;        // game ms
    int32_t modifier = kKeyNone;
    int32_t secondModifier = kKeyNone;
    int32_t trigger = kKeyNeverFires;
    int32_t triggerType = KEYTRIGGER_PRESSED;
    char* name = nullptr;
    KeyMapping* next = nullptr;
};

struct KeyMapState {
    KeyMapping* head = nullptr;
    int32_t count = 0;
    int32_t processing = 1;      // 0 stops all processing
    int32_t debug = 0;           // the debug switch (debug mappings, the levels' debug output)
    int32_t lastTrigger = kKeyNone;
    int32_t lastModifier = kKeyNone;
};
extern KeyMapState g_keyMap;

KeyMapping* keyAddMapping(const char* name, int32_t kind, int32_t modifier, int32_t trigger, int32_t triggerType,
                          KeyHandler handler);
// 1 when removed; 0 for null or a mapping not in the list.
int32_t keyRemoveMappingPt(KeyMapping* mapping);
void keyRemoveAllMappings();
// The first mapping of that exact name, when it is of the rebindable kind, is replaced by one with
// the new keys (the same trigger type and handler); 1 when that happened.
int32_t keyRebindMapping(const char* name, int32_t modifier, int32_t trigger);
void keyProcessMappings(int32_t restricted);

// Game start-up: empties the list and resets the state, then adds the developer mappings of
// OSTWICK_KEYMAP when it is set. Game shut-down empties the list again.
void KeyMapStartUp();
void KeyMapShutDown();
// Reads mapping lines "name kind modifier trigger type action" (modifier "none" for 4422; '#'
// starts a comment). Bad lines are reported and skipped; the number of mappings added comes back.
// Any mapping added switches the debug switch on.
int32_t KeyMapLoadText(const char* text, const char* sourceName);
int32_t KeyMapLoadFile(const char* path);

// The key actions by name (null for an unknown name); the names are those of the mapping file.
KeyHandler FindKeyAction(const char* name);

// The key actions' own state back to its start (game start-up).
void KeyActionsReset();

// Switches the key actions flip that the game's frames read.
int32_t KeyMapDebugOn();
int32_t KeyMapRouteMarkersOn();
// The GUI switch and the front end's platform word (1 PC, 2 XBOX, 3 PS2) the key actions flip;
// the game reads their words where it needs them, the tests through these.
inline int32_t KeyMapGuiOpen() { return g_guiHidden != 0 ? 0 : 1; }
namespace keyactions {
extern int32_t g_platform;
}  // namespace keyactions
inline int32_t FrontEndPlatform() { return keyactions::g_platform; }
// The index of the local player the key actions act on.
int32_t KeyMapCurrentPlayer();

// The projectile hook of save code 107: keeps the projectile's attached particle at its position.
void KeyMapPositionCopy(CProjectile* projectile);
// Enters the hook into the saveable projectile hooks (game start-up).
void InstallKeyMapHookEntries();
constexpr int kKeyMapPositionCopyEntry = 7;
