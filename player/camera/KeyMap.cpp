/*
 * Keeps a singly linked list of key bindings in g_keyMap and, on each processing pass, calls the
 * handlers of those whose keys match the input state. Mappings enter through keyAddMapping, called
 * directly, by a rebind or by the text loader, which turns each valid line into one mapping. The
 * list owns every mapping and its copied name until keyRemoveMappingPt frees both. Start-up clears
 * the old list, resets the state and then loads, in that order, because a successful load sets the
 * debug switch that the reset would clear.
 */
#include "player/camera/KeyMap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Input.h"
#include "Core/MemTrack.h"
#include "platform/os/Os.h"
#include "shell/ProjectileHookCodes.h"
#include "world/Particle.h"
#include "world/Projectile.h"

KeyMapState g_keyMap;

namespace keymap {

// Ctrl, Alt and Shift, left and right.
constexpr int32_t kModifierKeys[6] = {29, 285, 56, 312, 42, 54};
constexpr int32_t kLastKeyCode = 511;

// Tests the six keys of kModifierKeys, left and right alike; keyProcessMappings uses the answer to
// separate plain mappings from modified ones.
bool AnyModifierDown() {
    for (int32_t key : kModifierKeys) {
        if (InputIsKeyDown(key)) return true;
    }
    return false;
}

bool KindMayFire(const KeyMapping& mapping) { return mapping.kind != KEYMAP_DEBUG || g_keyMap.debug != 0; }

// A plain mapping (no modifier) by its trigger type; an unknown type is reported and never fires.
bool PlainMappingFires(const KeyMapping& mapping) {
    switch (mapping.triggerType) {
    case KEYTRIGGER_DOWN: return InputIsKeyDown(mapping.trigger) != 0;
    case KEYTRIGGER_PRESSED: return InputIsKeyPressed(mapping.trigger) != 0;
    case KEYTRIGGER_RELEASED: return InputIsKeyReleased(mapping.trigger) != 0;
    default:
        DebugMessage("Weirdy action on keymap processing");
        return false;
    }
}

// The trigger must be newly pressed while either modifier is held; triggerType plays no part here.
// An empty second slot is skipped, so 4422 is not passed to the input layer as a key.
bool ModifiedMappingFires(const KeyMapping& mapping) {
    if (!InputIsKeyPressed(mapping.trigger)) return false;
    if (InputIsKeyDown(mapping.modifier)) return true;
    return mapping.secondModifier != kKeyNone && InputIsKeyDown(mapping.secondModifier);
}

// "none" (or the no-key code) for an empty modifier slot; -1 for a word that is no key code.
int32_t ParseKey(const char* word, bool modifier) {
    if (modifier && std::strcmp(word, "none") == 0) return kKeyNone;
    char* end = nullptr;
    const long value = std::strtol(word, &end, 10);
    // Rejects a word with no digits or with trailing characters, such as "29x".
    if (end == word || *end != '\0') return -1;
    // 4422 lies above kLastKeyCode, so it has to be accepted before the range check, which would
    // turn it into -1.
    if (modifier && value == kKeyNone) return kKeyNone;
    return value >= 0 && value <= kLastKeyCode ? static_cast<int32_t>(value) : -1;
}

// Accepts a whole decimal number within low..high, both ends included; on failure out keeps its
// old value. A number too large for long is clamped by strtol and then fails the range check.
bool ParseSmall(const char* word, int32_t low, int32_t high, int32_t& out) {
    char* end = nullptr;
    const long value = std::strtol(word, &end, 10);
    if (end == word || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace keymap

KeyMapping* keyAddMapping(const char* name, int32_t kind, int32_t modifier, int32_t trigger, int32_t triggerType,
                          KeyHandler handler) {
    MEM_OWNER("KeyMap.cpp", "keyAddMapping");
    KeyMapping* mapping = new KeyMapping;
    const char* text = name != nullptr ? name : "";
    const size_t length = std::strlen(text);
    MEM_OWNER("KeyMap.cpp", "keyAddMapping");
    // The mapping holds its own copy, terminator included, so the caller's text may go away
    // afterwards; a null name is stored as an empty one.
    mapping->name = new char[length + 1];
    std::memcpy(mapping->name, text, length + 1);
    mapping->handler = handler;
    mapping->active = 1;
    mapping->kind = kind;
    mapping->created = GameMilliseconds();
    mapping->modifier = modifier;
    mapping->secondModifier = kKeyNone;
    mapping->trigger = trigger;
    mapping->triggerType = triggerType;
    // New mappings go to the head, so the latest added is processed first and is the one a rebind
    // finds when names repeat.
    mapping->next = g_keyMap.head;
    g_keyMap.head = mapping;
    ++g_keyMap.count;
    return mapping;
}

int32_t keyRemoveMappingPt(KeyMapping* mapping) {
    if (mapping == nullptr) return 0;
    // Walks the links rather than the nodes, so removing the head needs no special case. The
    // pointer passed in is just compared until it is found, so an unlisted one is not
    // dereferenced.
    KeyMapping** link = &g_keyMap.head;
    while (*link != nullptr && *link != mapping) link = &(*link)->next;
    if (*link == nullptr) return 0;
    *link = mapping->next;
    MEM_OWNER("KeyMap.cpp", "keyRemoveMappingPt");
    delete[] mapping->name;
    MEM_OWNER("KeyMap.cpp", "keyRemoveMappingPt");
    delete mapping;
    --g_keyMap.count;
    return 1;
}

void keyRemoveAllMappings() {
    while (g_keyMap.head != nullptr) keyRemoveMappingPt(g_keyMap.head);
}

int32_t keyRebindMapping(const char* name, int32_t modifier, int32_t trigger) {
    if (name == nullptr) return 0;
    KeyMapping* found = g_keyMap.head;
    while (found != nullptr && std::strcmp(found->name, name) != 0) found = found->next;
    if (found == nullptr || found->kind != KEYMAP_REBINDABLE) return 0;
    // Add before removing: found->name, the trigger type and the handler are read from the old
    // mapping, which the next call frees. The replacement lands at the head, so a walk already
    // under way does not reach it in that pass.
    keyAddMapping(found->name, KEYMAP_REBINDABLE, modifier, trigger, found->triggerType, found->handler);
    keyRemoveMappingPt(found);
    return 1;
}

void keyProcessMappings(int32_t restricted) {
    using namespace keymap;
    if (g_keyMap.head == nullptr || g_keyMap.count == 0 || g_keyMap.processing == 0) return;
    // Read once for the whole pass: any held modifier key blocks all plain mappings, and with none
    // held no modified mapping fires.
    const bool modifierDown = AnyModifierDown();
    for (KeyMapping* mapping = g_keyMap.head; mapping != nullptr && mapping->active != 0;) {
        // A handler may remove its own mapping (a rebind): the walk goes on from the link read first.
        KeyMapping* const next = mapping->next;
        if (restricted != 0 && mapping->kind != KEYMAP_RESTRICTED) return;
        bool fires = false;
        if (mapping->trigger == kKeyNeverFires) {
            fires = false;
        } else if (mapping->modifier == kKeyNone) {
            fires = !modifierDown && KindMayFire(*mapping) && PlainMappingFires(*mapping);
            // Recorded before the handler runs, so the handler can see which key called it;
            // lastModifier keeps its earlier value for a plain mapping.
            if (fires) g_keyMap.lastTrigger = mapping->trigger;
        } else {
            fires = modifierDown && KindMayFire(*mapping) && ModifiedMappingFires(*mapping);
            if (fires) {
                g_keyMap.lastTrigger = mapping->trigger;
                g_keyMap.lastModifier = mapping->modifier;
            }
        }
        if (fires && mapping->handler != nullptr) mapping->handler();
        mapping = next;
    }
}

int32_t KeyMapLoadText(const char* text, const char* sourceName) {
    using namespace keymap;
    if (text == nullptr) return 0;
    int32_t added = 0;
    int32_t lineNumber = 0;
    const char* cursor = text;
    while (*cursor != '\0') {
        const char* end = std::strchr(cursor, '\n');
        std::string line(cursor, end != nullptr ? static_cast<size_t>(end - cursor) : std::strlen(cursor));
        cursor = end != nullptr ? end + 1 : cursor + line.size();
        ++lineNumber;
        const size_t hash = line.find('#');
        // Cutting at '#' first leaves a comment-only line empty, which sscanf reports as no fields
        // and the loop passes over silently.
        if (hash != std::string::npos) line.resize(hash);
        char name[64] = {}, kindWord[16] = {}, modifierWord[16] = {}, triggerWord[16] = {}, typeWord[16] = {},
             action[64] = {};
        // Each width is one less than its buffer, leaving room for the terminator. An overlong
        // word spills into the next field: a 70-character name gives 63 characters to name and the
        // other 7 to kindWord. Words after the sixth are ignored, and a carriage return counts as
        // white space.
        const int fields = std::sscanf(line.c_str(), "%63s %15s %15s %15s %15s %63s", name, kindWord, modifierWord,
                                       triggerWord, typeWord, action);
        if (fields <= 0) continue;
        int32_t kind = 0, type = 0;
        const int32_t modifier = fields == 6 ? ParseKey(modifierWord, true) : -1;
        const int32_t trigger = fields == 6 ? ParseKey(triggerWord, false) : -1;
        const KeyHandler handler = fields == 6 ? FindKeyAction(action) : nullptr;
        if (fields != 6) {
            DebugMessage("%s line %d: expected \"name kind modifier trigger type action\"", sourceName, lineNumber);
        } else if (!ParseSmall(kindWord, 0, 3, kind)) {
            DebugMessage("%s line %d: kind %s is not 0 to 3", sourceName, lineNumber, kindWord);
        } else if (modifier < 0 || trigger < 0) {
            DebugMessage("%s line %d: key code outside 0..511", sourceName, lineNumber);
        } else if (!ParseSmall(typeWord, -1000000, 1000000, type)) {
            // An unknown type such as 7 is a valid number and gets added; PlainMappingFires
            // reports it later.
            DebugMessage("%s line %d: trigger type %s is no number", sourceName, lineNumber, typeWord);
        } else if (handler == nullptr) {
            DebugMessage("%s line %d: unknown key action \"%s\"", sourceName, lineNumber, action);
        } else {
            keyAddMapping(name, kind, modifier, trigger, type, handler);
            ++added;
            continue;
        }
    }
    // Set when something was added and otherwise left alone, so a text without valid lines does
    // not switch it off.
    if (added > 0) g_keyMap.debug = 1;
    return added;
}

int32_t KeyMapLoadFile(const char* path) {
    if (path == nullptr) return 0;
    // A developer's file outside the game's data: read through the platform's plain file access.
    std::FILE* file = plat::OpenFile(path, "rb");
    if (file == nullptr) {
        DebugMessage("Couldn't open key map %s", path);
        return 0;
    }
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    // A 0 byte inside the file would end the text early; it is no key map line anyway.
    return KeyMapLoadText(text.c_str(), path);
}

void KeyMapStartUp() {
    // Must come before the state is overwritten, or the head pointer would be lost and the
    // mappings leaked.
    keyRemoveAllMappings();
    g_keyMap = KeyMapState{};
    KeyActionsReset();
    const std::string path = plat::EnvText("OSTWICK_KEYMAP");
    if (!path.empty()) KeyMapLoadFile(path.c_str());
}

void KeyMapShutDown() {
    keyRemoveAllMappings();
    g_keyMap.head = nullptr;
    g_keyMap.count = 0;
}

int32_t KeyMapDebugOn() { return g_keyMap.debug; }

// Does nothing for a null projectile or one without a particle.
void KeyMapPositionCopy(CProjectile* projectile) {
    if (projectile != nullptr && projectile->particle != nullptr) projectile->particle->position = projectile->position;
}

void InstallKeyMapHookEntries() { SetProjectileHookEntry(kKeyMapPositionCopyEntry, nullptr, &KeyMapPositionCopy); }
