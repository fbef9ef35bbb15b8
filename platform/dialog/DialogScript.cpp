// The steps that answer dialogs without a player: the shown hook of tests and the script of
// scripted runs, after the dialog observer (the format is in DialogAutomation.h).
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/dialog/DialogAutomation.h"
#include "platform/dialog/DialogInternal.h"
#include "platform/os/Os.h"

namespace plat {

namespace {

enum class StepAction { Click, Check, Select };

// One parsed line. The state matters only to Check and the text only to Select; the line number
// serves the error messages.
struct ScriptStep {
    int templateId = 0;
    StepAction action = StepAction::Click;
    int controlId = 0;
    uint32_t state = BST_UNCHECKED;
    std::string text;
    int line = 0;
};

// One queue for all dialogs, taken strictly from the front.
std::deque<ScriptStep> g_steps;
// Set once a script was given or the environment was consulted, so a script set by code keeps the
// environment's from being loaded.
bool g_scriptChosen = false;
DialogShownHook g_shownHook;

bool ParseInteger(const std::string& word, int& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    const long number = std::strtol(word.c_str(), &end, 10);
    // The whole word must be a number, so "12a" fails. The range admits both signed and unsigned
    // 16-bit ids, -1 among them, and also rejects the extreme values strtol returns on overflow.
    if (*end != '\0' || number < -32768 || number > 65535) return false;
    value = static_cast<int>(number);
    return true;
}

// Fills the step as it reads, so after false it may be half set and must be dropped. "108 select
// 1020 800 x 600" gives template 108, control 1020 and the text "800 x 600"; a missing word stays
// empty and is refused.
bool ParseStep(const std::string& line, ScriptStep& step) {
    std::istringstream words(line);
    std::string templateWord, action, controlWord;
    words >> templateWord >> action;
    if (!ParseInteger(templateWord, step.templateId)) return false;
    if (action == "ok" || action == "cancel") {
        step.action = StepAction::Click;
        step.controlId = action == "ok" ? IDOK : IDCANCEL;
    } else {
        words >> controlWord;
        if (!ParseInteger(controlWord, step.controlId)) return false;
        if (action == "click") {
            step.action = StepAction::Click;
        } else if (action == "check") {
            std::string state;
            words >> state;
            if (state != "0" && state != "1") return false;
            step.action = StepAction::Check;
            step.state = state == "1" ? BST_CHECKED : BST_UNCHECKED;
        } else if (action == "select") {
            // Takes the rest of the line, since an entry may contain spaces.
            std::getline(words >> std::ws, step.text);
            while (!step.text.empty() && (step.text.back() == '\r' || step.text.back() == ' ')) step.text.pop_back();
            if (step.text.empty()) return false;
            step.action = StepAction::Select;
            return true;
        } else {
            return false;
        }
    }
    std::string rest;
    // A leftover word spoils the step: "106 ok now" is refused.
    return !(words >> rest);
}

// Replaces whatever steps were pending. A bad line is reported and skipped while the good ones
// stay queued, so false does not mean that nothing was loaded. Blank and comment lines count
// towards the line numbers.
bool LoadScript(const std::string& text, const std::string& origin) {
    g_steps.clear();
    g_scriptChosen = true;
    bool allGood = true;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        ScriptStep step;
        step.line = number;
        if (!ParseStep(line.substr(first), step)) {
            std::cerr << "Ostwick: " << origin << " line " << number << ": not a dialog step: " << line << '\n';
            allGood = false;
            continue;
        }
        g_steps.push_back(step);
    }
    return allGood;
}

void LoadScriptFromEnvironment() {
    if (g_scriptChosen) return;
    // Set before the file is tried, so an unreadable script is reported once and not at each
    // dialog.
    g_scriptChosen = true;
    const std::string path = EnvText("OSTWICK_SETUP_SCRIPT");
    if (path.empty()) return;
    std::ifstream file(path);
    if (!file) {
        std::cerr << "Ostwick: OSTWICK_SETUP_SCRIPT " << path << " cannot be read; the dialogs take their defaults\n";
        return;
    }
    std::ostringstream text;
    text << file.rdbuf();
    LoadScript(text.str(), path);
}

void TakeStep(DialogObject& dialog, const ScriptStep& step) {
    bool done = false;
    switch (step.action) {
    case StepAction::Click:
        done = ClickDialogControl(&dialog, step.controlId);
        break;
    case StepAction::Check:
        // A box already in the wanted state counts as done and is not clicked, since a click would
        // change it.
        done = IsDlgButtonChecked(&dialog, step.controlId) == step.state || ClickDialogControl(&dialog, step.controlId);
        break;
    case StepAction::Select:
        done = SelectDialogEntryText(&dialog, step.controlId, step.text);
        break;
    }
    // A failed step is reported but not retried; it has already left the queue, and the next one
    // follows.
    if (!done) {
        std::cerr << "Ostwick: dialog script line " << step.line << ": control " << step.controlId << " of dialog "
                  << step.templateId << " could not be used\n";
    }
}

}  // namespace

bool SetDialogScript(const std::string& text) { return LoadScript(text, "dialog script"); }

size_t PendingDialogScriptSteps() { return g_steps.size(); }

void SetDialogShownHook(DialogShownHook hook) { g_shownHook = std::move(hook); }

void DialogShown(DialogObject& dialog) {
    if (dialog.shown) return;
    // Set before anything else runs, so a repeated call, even from within the observer or the
    // hook, returns at once.
    dialog.shown = true;
    NotifyDialogShown(dialog);
    // A copy, so that a hook may replace itself while it runs.
    if (DialogShownHook hook = g_shownHook) hook(&dialog);

    LoadScriptFromEnvironment();
    // Checked anew each time, because a step may end this dialog or a nested one may use up steps.
    // Only the front counts: with steps for 108 and then 106 queued, dialog 106 takes none until
    // the first has gone.
    while (!dialog.ended && !g_steps.empty() && g_steps.front().templateId == dialog.source->id) {
        // Taken off first: the step may open a nested dialog that takes the following ones.
        const ScriptStep step = g_steps.front();
        g_steps.pop_front();
        TakeStep(dialog, step);
    }
}

// Escalates until the dialog ends: the script, then OK, then Cancel, then a forced end with
// IDCANCEL as the result. The procedure may refuse OK or Cancel, so `ended` is checked after each.
void RunScriptAndDefaults(DialogObject& dialog) {
    DialogShown(dialog);
    if (dialog.ended) return;
    // Goes straight to the procedure without pressing a button, hence no control in the last
    // parameter.
    SendToProcedure(dialog, WM_COMMAND, MakeCommandParam(IDOK, BN_CLICKED), 0);
    if (dialog.ended) return;
    std::cerr << "Ostwick: dialog " << dialog.source->id << " stayed open after OK; cancelling it\n";
    SendToProcedure(dialog, WM_COMMAND, MakeCommandParam(IDCANCEL, BN_CLICKED), 0);
    if (dialog.ended) return;
    std::cerr << "Ostwick: dialog " << dialog.source->id << " stayed open after Cancel; closing it\n";
    EndDialog(&dialog, IDCANCEL);
}

}  // namespace plat
