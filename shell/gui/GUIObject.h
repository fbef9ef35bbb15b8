// The base of every screen and control: identity (type, parent, name id), the event records and
// the event model by which a fired GUI input becomes an event offered to the object, its parents
// and finally the game.
#pragma once

#include <cstdint>

#include "shell/gui/GUIEvent.h"
#include "shell/gui/GUIList.h"
#include "shell/gui/GUITypes.h"

class ByteReader;
class CGUIBitmap;
class CGUIFont;
class CGUISpriteSet;

// The event-delivery mode: the default OnNotify reaches the game only in mode 1. Screen changes
// run in mode 0 so that the selections they make are not reported as the player's.
int32_t SetGUIEventMode(int32_t mode);
int32_t GetGUIEventMode();

class CGUIObject {
public:
    explicit CGUIObject(int32_t type);
    virtual ~CGUIObject();
    CGUIObject(const CGUIObject&) = delete;
    CGUIObject& operator=(const CGUIObject&) = delete;

    virtual void Draw() = 0;
    virtual void GetRect(GUIRect& out) const = 0;
    virtual void GetScreenRect(GUIRect& out) const = 0;
    virtual void Refresh() {}
    virtual void SetType(int32_t type) { m_type = type; }
    virtual int32_t GetType() const { return m_type; }
    virtual void SetParent(CGUIObject* parent) { m_parent = parent; }
    virtual CGUIObject* GetParent() const { return m_parent; }
    virtual int UsesSpriteSet(const CGUISpriteSet*) const { return 0; }
    virtual int UsesBitmap(const CGUIBitmap*) const { return 0; }
    virtual int UsesFont(const CGUIFont*) const { return 0; }
    virtual void ReplaceSpriteSet(CGUISpriteSet*, CGUISpriteSet*) {}
    virtual void ReplaceFont(CGUIFont*, CGUIFont*) {}
    virtual int OnEvent(int32_t, CGUIObject*) { return 0; }
    // Offers an input to the object; returns the record left for the screen or the root to
    // perform, or null when it was consumed.
    virtual CGUIEvent* FireEvent(int32_t inputCode);
    virtual CGUIEvent* ProcessEvent(CGUIEvent* record);
    virtual int OnNotify(int32_t eventId, CGUIObject* sender);
    virtual int NotifyUp(int32_t eventId, CGUIObject* sender);
    virtual int BubbleEvent(int32_t eventId, CGUIObject* sender);
    virtual void BroadcastEvent(int32_t eventId, CGUIObject* argument);
    virtual void Update() {}
    virtual void SetScreenPosition(float, float) {}
    virtual void GetScreenPosition(float& x, float& y) const;
    virtual void GetParentScreenPosition(float& x, float& y) const;
    virtual CGUIObject* FindAncestor(int32_t type) const;
    virtual void Scale(float scaleX, float scaleY) = 0;
    // Reads the name string and takes its id; false when the file ends inside it.
    virtual bool LoadName(ByteReader& reader, uint16_t version);
    virtual int AcceptsPointer() const { return 0; }

    // A new Notify record for the input, appended to the object's list; the caller sets its
    // action and target.
    CGUIEvent* AddEvent(int32_t inputCode);
    CGUIEvent* FindEvent(int32_t inputCode) const;
    uint32_t EventCount() const { return m_events.Count(); }
    CGUIEvent* GetEvent(uint32_t index) const { return m_events.Get(index); }
    bool GrowEvents(uint32_t count) { return m_events.SetMaxSize(count); }
    // Offers an event the object raises itself to its own handlers and its parent's.
    int SendEvent(int32_t eventId);

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }

    // The name id of a layout name: the case-insensitive hash, or for files of version 11 and
    // older the ELF-style hash.
    static uint32_t NameToId(const char* name, uint16_t version);

protected:
    CGUIEvent m_builtInEvent;

private:
    CGUIObject* m_parent = nullptr;
    int32_t m_type;
    uint32_t m_id = 0;
    CGUIList<CGUIEvent> m_events;
};
