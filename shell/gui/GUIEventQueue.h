// The actions that a GUI update leaves for the game: (event id, object) pairs, taken one per
// frame by the consumer the game installs. Nothing is queued while no consumer is set.
#pragma once

#include <cstdint>

#include "shell/gui/GUIHooks.h"

class CGUIObject;

class CGUIEventQueue {
public:
    static constexpr int kSize = 20;

    // False when no consumer is set or the queue is full (the newest entry is then dropped
    // rather than overwriting the oldest, which the game has not seen yet).
    bool Push(int32_t eventId, CGUIObject* object);
    // 1 with the oldest entry, or 0 when empty or without a consumer.
    int Pop(int32_t& eventId, CGUIObject*& object);
    bool IsEmpty() const { return m_count == 0; }
    void SetConsumer(GUIEventCallback consumer) { m_consumer = consumer; }
    GUIEventCallback GetConsumer() const { return m_consumer; }
    void Clear() { m_read = m_write = m_count = 0; }

private:
    struct Entry {
        int32_t eventId = 0;
        CGUIObject* object = nullptr;
    };
    Entry m_entries[kSize];
    int m_read = 0;
    int m_write = 0;
    // Entries held: with a count the ring holds all kSize entries, not one fewer.
    int m_count = 0;
    GUIEventCallback m_consumer = nullptr;
};

// The program's one queue.
extern CGUIEventQueue g_GUIEventQueue;
