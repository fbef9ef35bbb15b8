// The registry of loaded skeletal animations, found by the hash of their base name: an
// animation is read once and shared by every instance that plays it. The engine root creates
// it, empties it at every environment reset and deletes it at shut-down.
#pragma once

#include <cstdint>

#include "media/anim/AnimPRS.h"

class CEnvInstance;

class CAnimManager {
public:
    // Gives the name of an instance for reports.
    using NameCallback = const char* (*)(const CEnvInstance* instance);

    CAnimManager() = default;
    ~CAnimManager();
    CAnimManager(const CAnimManager&) = delete;
    CAnimManager& operator=(const CAnimManager&) = delete;

    // The registered animation of the file's base name, else the file read and registered;
    // null when it cannot be read.
    CAnim* AddAnimation(const char* fileName);
    CAnim* FindAnim(uint32_t nameHash) const;
    // Unlinks and destroys a registered animation; anything else is left alone.
    void RemoveAnimation(CAnim* anim);
    void Flush();
    // Sets the callback of every event of every registered animation.
    void SetEventCallback(AnimEventCallback callback);
    void SetNameCallback(NameCallback callback) { m_nameCallback = callback; }
    NameCallback GetNameCallback() const { return m_nameCallback; }
    int Count() const;
    CAnim* First() const { return m_first; }

private:
    CAnim* m_first = nullptr;
    NameCallback m_nameCallback = nullptr;
};

extern CAnimManager* g_pAnimManager;

// The game-wide switch of animation events (1 at start).
extern int g_AnimEventsEnabled;
