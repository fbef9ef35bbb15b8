// Small operations the game's screens perform on the controls they look up by id: show and hide
// (the visible flag and the Show or Hide event), disable, and put a localised string or a text
// into a text control. A null control (the layout lacks it) is skipped by every one of them.
#pragma once

#include <cstdint>

class CGUIBaseCtrl;
class CGUIObject;
class CGUIScreen;

// Visible flag set, then the Show event.
void ShowScreenCtrl(CGUIBaseCtrl* control);
// Visible flag cleared, then the Hide event.
void HideScreenCtrl(CGUIBaseCtrl* control);
void SetScreenCtrlShown(CGUIBaseCtrl* control, bool shown);
// The disabled state on, or back to the normal state.
void SetScreenCtrlDisabled(CGUIBaseCtrl* control, bool disabled);
bool IsScreenCtrlDisabled(const CGUIBaseCtrl* control);
// A text control shows the localised string: a localised state takes the id, a plain one the
// text (fitted to the control).
void SetScreenCtrlString(CGUIBaseCtrl* control, uint32_t stringId);
void SetScreenCtrlText(CGUIBaseCtrl* control, const char16_t* text);
// The localised string, or an empty text without strings.
const char16_t* ScreenString(uint32_t stringId);
// Plays an interface sound (nothing without the interface bank).
void PlayScreenSound(int sound, int argument);
// Whether an event's sender is a control (types 2 to 10), as the screens' handlers require.
bool IsEventFromCtrl(const CGUIObject* sender);
// The sender's id when it is a control, else 0.
uint32_t EventCtrlId(const CGUIObject* sender);
