/*
 * Base behaviour of GUI objects: hashed names, owned event records and the route of an input. A
 * fired input is matched to a record, turned into an event id and offered to the object's OnEvent,
 * then to its ancestors. A handled event is reported through OnNotify, which reaches the game's
 * hook only while the file-wide event mode is 1. What comes back to the caller of FireEvent is the
 * record nobody consumed, or null.
 */
#include "shell/gui/GUIObject.h"

#include "Core/ByteStream.h"
#include "Core/Hash.h"
#include "shell/gui/GUIHooks.h"
#include "shell/gui/GUILoadContext.h"

namespace {

int32_t g_eventMode = 1;

}  // namespace

// Hands back the old mode so that a caller can put it back after a temporary change.
int32_t SetGUIEventMode(int32_t mode) {
    const int32_t previous = g_eventMode;
    g_eventMode = mode;
    return previous;
}

int32_t GetGUIEventMode() { return g_eventMode; }

int32_t InputToEventId(int32_t inputCode) {
    // Codes outside the range become -1, and ProcessEvent still offers that id to the handlers.
    if (inputCode < 0 || inputCode >= kGUIInputCount) return -1;
    if (inputCode == GUI_INPUT_SELECT) return GUI_EVENT_SELECT;
    if (inputCode == GUI_INPUT_START) return GUI_EVENT_START;
    return inputCode;
}

CGUIObject::CGUIObject(int32_t type) : m_type(type) {
    m_builtInEvent.owner = this;
}

CGUIObject::~CGUIObject() {
    for (uint32_t i = 0; i < m_events.Count(); ++i) delete m_events.Get(i);
}

uint32_t CGUIObject::NameToId(const char* name, uint16_t version) {
    return version <= 11 ? CalcHashPJW(name) : CalcHashNoCase(name);
}

bool CGUIObject::LoadName(ByteReader& reader, uint16_t version) {
    char name[kGUINameSize];
    if (!GUIReadString(reader, name, sizeof name)) return false;
    m_id = NameToId(name, version);
    return true;
}

CGUIEvent* CGUIObject::AddEvent(int32_t inputCode) {
    MEM_OWNER("GUIObject", "CGUIObject::AddEvent");
    CGUIEvent* record = new CGUIEvent;
    record->inputCode = inputCode;
    record->action = GUI_ACTION_NOTIFY;
    record->owner = this;
    // A record in the list belongs to the object and is deleted by its destructor; one the list
    // refuses must be freed here.
    if (!m_events.Add(record)) {
        delete record;
        return nullptr;
    }
    return record;
}

CGUIEvent* CGUIObject::FindEvent(int32_t inputCode) const {
    for (uint32_t i = 0; i < m_events.Count(); ++i) {
        CGUIEvent* record = m_events.Get(i);
        if (record->inputCode == inputCode) return record;
    }
    return nullptr;
}

CGUIEvent* CGUIObject::FireEvent(int32_t inputCode) {
    CGUIEvent* record = FindEvent(inputCode);
    if (!record) {
        // This one record serves every input without a record of its own, so a returned pointer to
        // it changes meaning at the next such input.
        m_builtInEvent.inputCode = inputCode;
        record = &m_builtInEvent;
    }
    return ProcessEvent(record);
}

CGUIEvent* CGUIObject::ProcessEvent(CGUIEvent* record) {
    // An ignored input returns null just as a consumed one does, so the caller performs nothing
    // for it.
    if (record->action == GUI_ACTION_IGNORE) return nullptr;
    const int32_t eventId = InputToEventId(record->inputCode);
    if (OnEvent(eventId, record->owner)) {
        if (!OnNotify(eventId, this) && m_parent) m_parent->NotifyUp(eventId, this);
        return nullptr;
    }
    if (m_parent && m_parent->BubbleEvent(eventId, this)) return nullptr;
    return record;
}

int CGUIObject::OnNotify(int32_t eventId, CGUIObject* sender) {
    if (g_GUINotifyHook && GetGUIEventMode() == 1) return g_GUINotifyHook(eventId, sender);
    return 0;
}

int CGUIObject::NotifyUp(int32_t eventId, CGUIObject* sender) {
    if (OnNotify(eventId, sender)) return 1;
    // Calls the parent's OnNotify rather than its NotifyUp, so the report stops one level above
    // this object.
    if (m_parent && m_parent->OnNotify(eventId, this)) return 1;
    return 0;
}

int CGUIObject::BubbleEvent(int32_t eventId, CGUIObject* sender) {
    if (OnEvent(eventId, sender)) {
        OnNotify(eventId, sender);
        return 1;
    }
    // Each level passes itself on as the sender, so an ancestor sees its direct child and not the
    // object where the event began.
    return m_parent ? m_parent->BubbleEvent(eventId, this) : 0;
}

void CGUIObject::BroadcastEvent(int32_t eventId, CGUIObject* argument) { OnEvent(eventId, argument); }

void CGUIObject::GetScreenPosition(float& x, float& y) const { GetParentScreenPosition(x, y); }

void CGUIObject::GetParentScreenPosition(float& x, float& y) const {
    x = y = 0.0f;
    if (m_parent) m_parent->GetScreenPosition(x, y);
}

CGUIObject* CGUIObject::FindAncestor(int32_t type) const {
    // Parents form a tree built by the loaders; the depth cap only guards against a cycle that
    // a game's reparenting could make.
    const CGUIObject* object = this;
    for (int depth = 0; depth < 256 && object->m_parent; ++depth) {
        if (object->m_parent->GetType() == type) return object->m_parent;
        object = object->m_parent;
    }
    return nullptr;
}

int CGUIObject::SendEvent(int32_t eventId) {
    if (!OnEvent(eventId, this) && m_parent) m_parent->OnEvent(eventId, this);
    int result = OnNotify(eventId, this);
    // The result tells only whether a notification was taken; what OnEvent returned just decides
    // whether the parent is offered the event.
    if (!result && m_parent) result = m_parent->OnNotify(eventId, this);
    return result;
}
