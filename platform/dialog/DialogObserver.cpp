// What happens as a dialog appears and closes besides its procedure: the observer a library of
// the process may export, the dialog log and the dialogs' pictures.
#include <dlfcn.h>
#include <strings.h>

#include <fstream>
#include <iostream>
#include <map>

#include "platform/dialog/DialogAutomation.h"
#include "platform/dialog/DialogInternal.h"
#include "platform/dialog/DialogObserver.h"
#include "platform/os/Os.h"

namespace plat {

namespace {

constexpr const char* kDialogClass = "#32770";

OstwickDialogObserverProc g_observer = nullptr;
// Kept apart from the pointer because null is a valid final choice: it means that nobody watches
// and that no further search is made.
bool g_observerChosen = false;
// Openings of each template in this run, for the pictures' names.
std::map<int, int> g_openings;

// The observer's handles are the layer's records; a handle of a dialog that is not open is
// treated as null.
DialogObject* Open(const OstwickDialog* dialog) {
    // The observer's types are never defined; a handle is simply the record's address in disguise.
    // Nothing is read through it here before IsOpenDialog has accepted it.
    auto* object = reinterpret_cast<DialogObject*>(const_cast<OstwickDialog*>(dialog));
    return IsOpenDialog(object) ? object : nullptr;
}

ControlObject* Live(const OstwickControl* control) {
    auto* object = reinterpret_cast<ControlObject*>(const_cast<OstwickControl*>(control));
    return object != nullptr && IsOpenDialog(object->dialog) ? object : nullptr;
}

int CallTemplateId(const OstwickDialog* dialog) {
    const DialogObject* object = Open(dialog);
    return object != nullptr ? object->source->id : 0;
}

const char* CallDialogClass(const OstwickDialog* dialog) { return Open(dialog) != nullptr ? kDialogClass : ""; }

const char* CallCaption(const OstwickDialog* dialog) {
    const DialogObject* object = Open(dialog);
    return object != nullptr ? object->caption.c_str() : "";
}

int CallSetCaption(OstwickDialog* dialog, const char* text) {
    return text != nullptr && SetWindowText(Open(dialog), text) ? 1 : 0;
}

// A null class or text matches any, as in the window manager's search.
OstwickControl* CallFindControl(OstwickDialog* dialog, const char* className, const char* text) {
    // Controls are tried in the dialog's own order and the first match wins, so with both filters
    // null the first control is returned. Since check boxes and push buttons share a class,
    // "button" alone finds whichever comes first.
    DialogObject* object = Open(dialog);
    if (object == nullptr) return nullptr;
    for (ControlObject& control : object->controls) {
        if (className != nullptr && strcasecmp(className, ControlClassName(control.kind)) != 0) continue;
        // Compares the model's text, short-cut mark included: "Settings..." does not find a
        // control whose text is "&Settings...".
        if (text != nullptr && control.text != text) continue;
        // Points into the dialog's vector, so the handle holds only while that vector is not
        // resized.
        return reinterpret_cast<OstwickControl*>(&control);
    }
    return nullptr;
}

const char* CallControlText(const OstwickControl* control) {
    const ControlObject* object = Live(control);
    return object != nullptr ? object->text.c_str() : "";
}

int CallSetControlText(OstwickControl* control, const char* text) {
    return text != nullptr && SetWindowText(Live(control), text) ? 1 : 0;
}

int CallRedrawControl(OstwickControl* control) { return RedrawWindow(Live(control)) ? 1 : 0; }

// Filled by position, so the order must follow the fields of OstwickDialogCalls exactly. It has
// static storage, so the pointer handed to an observer does not expire.
constexpr OstwickDialogCalls kCalls = {
    sizeof(OstwickDialogCalls), CallTemplateId,  CallDialogClass,    CallCaption,       CallSetCaption,
    CallFindControl,            CallControlText, CallSetControlText, CallRedrawControl,
};

void Observe(DialogObject& dialog, int event) {
    // The calls look up the handle among open dialogs, so the dialog must still count as open
    // while the observer runs, on closing as well.
    if (g_observer != nullptr) g_observer(&kCalls, reinterpret_cast<OstwickDialog*>(&dialog), event);
}

// Keeps any text on one log line: quotes and backslashes get a backslash in front, a line feed
// becomes a backslash and an n, and carriage returns vanish, so a CR LF pair gives one mark.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out + '"';
}

void WriteLogLine(DialogObject& dialog, const char* event) {
    const std::string path = EnvText("OSTWICK_DIALOG_LOG");
    if (path.empty()) return;
    DialogPresenter& presenter = *dialog.presenter;
    // Texts are asked of the presenter, not taken from the model, so the log tells what is on
    // screen. A line begins like: shown 106 "Ostwick" | 1 Button "OK".
    std::string line = std::string(event) + ' ' + std::to_string(dialog.source->id) + ' ' +
                       Quoted(presenter.ShownCaption(dialog));
    for (const ControlObject& control : dialog.controls) {
        line += " | " + std::to_string(control.id) + ' ' + ControlClassName(control.kind) + ' ' +
                Quoted(presenter.ShownText(control));
    }
    // Opened afresh for each line and in append mode, so lines of earlier runs stay in place.
    std::ofstream log(path, std::ios::app | std::ios::binary);
    log << line << '\n';
    if (!log) {
        static bool reported = false;
        if (!reported) std::cerr << "Ostwick: OSTWICK_DIALOG_LOG " << path << " cannot be written\n";
        reported = true;
    }
}

void SavePicture(DialogObject& dialog) {
    const std::string folder = EnvText("OSTWICK_DIALOG_PICTURES");
    // Counted before the early return, so the number is that of the opening even when no picture
    // was taken. The third opening of template 108 gives 108-3.png.
    const int opening = ++g_openings[dialog.source->id];
    if (folder.empty() || dialog.presenter == &AutoPresenter()) return;
    const std::string path = folder + "/" + std::to_string(dialog.source->id) + "-" + std::to_string(opening) + ".png";
    CreateDirectories(folder);
    if (!SaveDialogSnapshot(&dialog, path)) std::cerr << "Ostwick: the picture " << path << " cannot be written\n";
}

}  // namespace

const char* ControlClassName(ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
        return "Button";
    case ControlKind::Label:
    case ControlKind::Picture:
        return "Static";
    case ControlKind::DropDownList:
        return "ComboBox";
    }
    // Reached only by a value outside the enum, as the switch names every kind.
    return "Static";
}

void ChooseDialogObserver() {
    if (g_observerChosen) return;
    g_observerChosen = true;
    // Null when no such symbol exists, which leaves the dialogs unobserved. The search is not
    // repeated, so a library loaded later goes unnoticed.
    g_observer = reinterpret_cast<OstwickDialogObserverProc>(dlsym(RTLD_DEFAULT, OSTWICK_DIALOG_OBSERVER_NAME));
}

void SetDialogObserver(OstwickDialogObserverProc observer) {
    // Marks the choice as made, so a later ChooseDialogObserver cannot replace it; passing null
    // thus also switches the search off.
    g_observerChosen = true;
    g_observer = observer;
}

void NotifyDialogShown(DialogObject& dialog) {
    // The observer goes first so that captions and texts it changes already appear in the log line
    // and the picture.
    Observe(dialog, OSTWICK_DIALOG_SHOWN);
    WriteLogLine(dialog, "shown");
    SavePicture(dialog);
}

void NotifyDialogClosed(DialogObject& dialog) {
    Observe(dialog, OSTWICK_DIALOG_CLOSED);
    WriteLogLine(dialog, "closed");
}

}  // namespace plat
