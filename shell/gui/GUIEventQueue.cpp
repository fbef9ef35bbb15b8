/*
 * A fixed ring buffer passing GUI events to the game in order; the object pointers are borrowed,
 * never deleted here.
 */
#include "shell/gui/GUIEventQueue.h"

CGUIEventQueue g_GUIEventQueue;

bool CGUIEventQueue::Push(int32_t eventId, CGUIObject* object) {
    if (!m_consumer) return false;
    if (m_count == kSize) return false;
    m_entries[m_write].eventId = eventId;
    m_entries[m_write].object = object;
    // Wraps at the end: from slot 19 the next is 0.
    m_write = (m_write + 1) % kSize;
    ++m_count;
    return true;
}

int CGUIEventQueue::Pop(int32_t& eventId, CGUIObject*& object) {
    if (!m_consumer || IsEmpty()) return 0;
    eventId = m_entries[m_read].eventId;
    object = m_entries[m_read].object;
    m_read = (m_read + 1) % kSize;
    --m_count;
    return 1;
}
