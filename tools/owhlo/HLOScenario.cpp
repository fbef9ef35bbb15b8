/*
 * Plays a scripted scenario against a level without a display and checks what happened. Parse
 * turns the script into a Scenario; RunScenario starts the level, runs the commands due at each
 * frame through Run, prints, and then steps the level. Callbacks installed for the run answer
 * level events and collect them, with the AI's notes, in one log, which CheckExpects compares with
 * the expected lines at the end. The callbacks get no context of their own, so the frame number,
 * mutes, answers and log are globals that RunScenario has to set before the level starts.
 */
#include "tools/owhlo/HLOScenario.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "Core/Hash.h"
#include "ai/Behaviour.h"
#include "ai/DetectionMonitor.h"
#include "ai/nav/MovementObserver.h"
#include "dynamics/PropPool.h"
#include "objects/Boid.h"
#include "objects/Building.h"
#include "objects/DoorTables.h"
#include "objects/Feature.h"
#include "objects/HLO.h"
#include "objects/HLODef.h"
#include "objects/HLODoor.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Target.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "tools/owhlo/AnimalCommands.h"
#include "tools/owhlo/HeadlessLevel.h"
#include "tools/owhlo/ObjectText.h"
#include "tools/owhlo/ItemCommands.h"
#include "tools/owhlo/PerceptionCommands.h"
#include "tools/owhlo/SenseCommands.h"
#include "tools/owhlo/SoldierCommands.h"
#include "tools/owhlo/UnitCommands.h"
#include "tools/owhlo/VehicleCommands.h"
#include "world/BlastManager.h"
#include "world/RegionManager.h"
#include "world/SwitchManager.h"

namespace owhlo {

namespace scenario {

// Measured on the raw line, so a trailing comment counts towards it; the word limit applies after
// the comment is cut.
constexpr size_t kMostLineLength = 255;
constexpr size_t kMostWordLength = 63;

// What the scenario writes into the block of one kind of event: pairs of word index and value,
// then the ID of a named object. The target stays a name until the event comes, because the object
// may be created or removed during the run.
struct Answer {
    int code = 0;
    std::vector<std::pair<int, int32_t>> words;
    std::string target;
};

// A line the log must hold, with both ends of the frame window included. The line number serves
// the message when it is not seen.
struct Expect {
    int from = 0;
    int to = 0;
    int line = 0;
    std::string text;
};

// The words start at the verb; "at" and the frame number are already taken off.
struct Command {
    int frame = 0;
    int line = 0;
    std::vector<std::string> words;
};

struct Scenario {
    std::string level;
    // The number of frames stepped. Commands for the frame with this very number still run, after
    // the last step.
    int run = 100;
    // The interval between state prints in frames; 0 prints none.
    int print = 0;
    std::vector<std::string> watched;
    // The game's own soldier kind (else the tool's unit of the base kind stands for soldiers).
    bool soldiers = false;
    // "brains inert": the units' behaviours never want them (scenarios of movement alone).
    bool inertBrains = false;
    std::set<int> muted;
    std::vector<Command> commands;
    // Tells a seed line from the default of 1, so that RunScenario replaces the caller's seed just
    // when the script asks for it.
    bool seedGiven = false;
    uint32_t seed = 1;
    std::vector<Answer> answers;
    std::vector<Expect> expects;
};



// Stamps both the printed lines and the log. RunScenario's loop counts it, so whatever a callback
// reports during a step carries the frame being stepped.
int g_frame = 0;
std::set<int> g_muted;

void PrintEvent(int code, const int* block, int words) {
    if (g_muted.count(code) != 0) return;
    std::printf("frame %d event %d %s", g_frame, code, GetLevelEventInfo(code).name);
    for (int i = 0; i < words; ++i) std::printf(" %d", block[i]);
    std::printf("\n");
}

// Returns false so that Parse, Run and CheckExpects can report and fail in one statement.
bool Refuse(const std::string& path, int line, const std::string& why) {
    std::fprintf(stderr, "owhlo: %s:%d: %s\n", path.c_str(), line, why.c_str());
    return false;
}

// The run's ordered log.
std::vector<std::string> g_log;
// A copy of the scenario's answers, where the event callback can reach them.
std::vector<Answer> g_answers;

// CheckExpects depends on this shape: the frame number, one space, then the searchable text, as in
// "12 event ...".
void LogLine(const char* kind, const std::string& fields) {
    g_log.push_back(std::to_string(g_frame) + " " + kind + " " + fields);
}

// Joins with single spaces and gives an empty string for a count of 0.
std::string Words(const int* block, int from, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i != 0 ? " " : "") + std::to_string(block[from + i]);
    return out;
}

// After the module: the scenario's answers are written, then the event is logged.
void AnswerAndLog(int code, int* block) {
    const LevelEventInfo& info = GetLevelEventInfo(code);
    const bool muted = g_muted.count(code) != 0;
    // Answers with the same code are all applied in script order, so a later one overwrites an
    // earlier one. Muted events are answered too, as muting concerns the output alone.
    for (const Answer& a : g_answers) {
        if (a.code != code) continue;
        // An index outside the event's words is passed over. Words of the question can be
        // overwritten as well, and the log then shows the new value.
        for (const auto& [word, value] : a.words)
            if (word >= 0 && word < info.wordCount) block[word] = value;
        // Comes after the numbered words, so a target wins over a wN=V for the first answer word.
        // A name that finds no object answers -1.
        if (!a.target.empty() && info.firstAnswer >= 0) {
            const CHLO* target = FindObject(a.target);
            block[info.firstAnswer] = target != nullptr ? target->ID : -1;
        }
    }
    // A muted event (the shell's questions of every frame) stays out of the log as out of the print.
    if (muted) return;
    // Splits the block for the log: with the first answer at word 3 and two answer words, words 0
    // to 2 stand before the arrow and 3 and 4 behind it. An event that takes no answer shows all
    // its words and "none".
    const int asked = info.firstAnswer >= 0 ? info.firstAnswer : info.wordCount;
    const std::string words = Words(block, 0, asked);
    const std::string answers = info.firstAnswer >= 0 ? Words(block, info.firstAnswer, info.answerCount) : "none";
    LogLine("event", std::to_string(code) + " " + words + (words.empty() ? "" : " ") + "-> " + answers);
}

// Logs a note of the AI with the unit's place. A unit without a script name appears as '#' and its
// ID, and no unit at all as "-" at 0 0 0. Coordinates are rounded to whole numbers, which keeps
// the expected lines short.
void ObserveAI(const CHLOUnit* unit, const char* kind, const char* text) {
    std::string name = "-";
    FVEC3 at{};
    if (unit != nullptr) {
        name = !unit->ScriptName.empty() ? unit->ScriptName : "#" + std::to_string(unit->ID);
        unit->GetPosition(&at);
    }
    char place[64];
    std::snprintf(place, sizeof place, " at %ld %ld %ld", std::lround(at.x), std::lround(at.y), std::lround(at.z));
    LogLine("ai", name + " " + kind + " " + text + place);
}

// Checks the expected lines in order against the log: each within its window, after the one
// before. Reports the first not seen.
bool CheckExpects(const std::string& path, const std::vector<Expect>& expects) {
    // Runs on from one expectation to the next without going back, which is what enforces the
    // order.
    size_t cursor = 0;
    for (const Expect& e : expects) {
        bool seen = false;
        // The cursor moves on past a match too, so one log line cannot satisfy two expectations:
        // the same text expected twice has to be logged twice.
        for (; cursor < g_log.size() && !seen; ++cursor) {
            const std::string& line = g_log[cursor];
            const int frame = std::atoi(line.c_str());
            // A line outside the window is passed for good, also for the expectations that follow.
            if (frame < e.from || frame > e.to) continue;
            // The search starts behind the frame number, so an expected "12" is not met by a line
            // merely logged in frame 12.
            const size_t space = line.find(' ');
            seen = space != std::string::npos && line.find(e.text, space + 1) != std::string::npos;
        }
        if (!seen) return Refuse(path, e.line, "expected in frames " + std::to_string(e.from) + ".." + std::to_string(e.to) +
                                                   " and not seen (in order): " + e.text);
    }
    std::printf("expectations met: %zu\n", expects.size());
    return true;
}

// True when strtod uses up the whole word: "12", "-3.5" and "0x10" pass, "12a" and the empty word
// do not.
bool IsNumber(const std::string& word) {
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return !word.empty() && end != nullptr && *end == '\0';
}

// The words each command takes at the least and at the most after its name.
struct CommandForm {
    const char* name;
    size_t least;
    size_t most;
};
// The limits include the optional words. For "create" they are 7 fixed words, then "id N", "flags
// F" and "inactive", 12 in all; for "hit" the object and damage, then "dir X Y Z" and "by NAME", 8
// in all. Run indexes the fixed words without checking, so a verb's least count has to cover them.
const CommandForm kForms[] = {
    {"create", 7, 12}, {"activate", 1, 1}, {"deactivate", 1, 1}, {"hit", 2, 8},  {"push", 5, 5},
    {"destroy", 1, 4}, {"track", 8, 8},    {"slide", 3, 3},      {"rotate", 5, 5}, {"move", 2, 2},
    {"save", 0, 1},    {"restore", 0, 0},  {"print", 1, 1},  {"load", 0, 1},   {"ai", 1, 1},
    // Doors.
    {"open", 1, 4},    {"close", 1, 4},    {"doormove", 2, 2},   {"lock", 1, 1},   {"unlock", 1, 3},
    {"block", 2, 2},   {"pull", 3, 3},     {"pushpoint", 3, 3},
    // Bird flocks, by region name.
    {"flock", 2, 2},   {"startle", 4, 4},  {"rest", 1, 1},       {"fly", 1, 1},    {"birdsvisible", 0, 0},
};

// Reads the script line by line and stops at the first bad one, so nothing of a faulty script is
// run. The first word picks the kind of line; settings given twice take the later value, while
// watch, mute, answer, expect and at lines add up.
bool Parse(const std::string& path, Scenario& out) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "owhlo: cannot read %s\n", path.c_str());
        return false;
    }
    std::string text;
    int number = 0;
    // Starts below 0 so that the first command may stand at frame 0.
    int lastFrame = -1;
    while (std::getline(in, text)) {
        ++number;
        if (text.size() > kMostLineLength) return Refuse(path, number, "the line is longer than 255 characters");
        const size_t hash = text.find('#');
        // The cut is made at any '#', also inside a word, since the script has no quoting.
        if (hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            if (word.size() > kMostWordLength) return Refuse(path, number, "a word is longer than 63 characters");
            w.push_back(word);
        }
        if (w.empty()) continue;
        // Base 0 lets the seed be written in hexadecimal.
        if (w[0] == "seed" && w.size() == 2 && IsNumber(w[1])) {
            out.seed = static_cast<uint32_t>(std::strtoul(w[1].c_str(), nullptr, 0));
            out.seedGiven = true;
        } else if (w[0] == "answer" && w.size() >= 2 && IsNumber(w[1])) {
            Answer a;
            a.code = std::atoi(w[1].c_str());
            for (size_t i = 2; i < w.size(); ++i) {
                const size_t eq = w[i].find('=');
                // Takes the next word as the name. A "target" at the end of the line has none, so
                // it falls through to the refusal.
                if (w[i] == "target" && i + 1 < w.size()) {
                    a.target = w[++i];
                } else if (w[i].size() > 1 && w[i][0] == 'w' && eq != std::string::npos &&
                           IsNumber(w[i].substr(1, eq - 1)) && IsNumber(w[i].substr(eq + 1))) {
                    // For "w3=0x10" the '=' is at 2, so the index is the text "3" and the value is
                    // 16.
                    a.words.emplace_back(std::atoi(w[i].substr(1, eq - 1).c_str()),
                                         static_cast<int32_t>(std::strtol(w[i].substr(eq + 1).c_str(), nullptr, 0)));
                } else {
                    return Refuse(path, number, "\"answer\" takes wN=V words and \"target NAME\", not \"" + w[i] + "\"");
                }
            }
            out.answers.push_back(a);
        } else if (w[0] == "expect" && w.size() >= 3) {
            // "10..20" splits at position 2 into 10 and 20, and both halves have to be numbers.
            const size_t dots = w[1].find("..");
            Expect e;
            e.line = number;
            if (dots == std::string::npos || !IsNumber(w[1].substr(0, dots)) || !IsNumber(w[1].substr(dots + 2)))
                return Refuse(path, number, "\"expect\" takes a window FROM..TO");
            e.from = std::atoi(w[1].substr(0, dots).c_str());
            e.to = std::atoi(w[1].substr(dots + 2).c_str());
            if (e.from < 0 || e.to < e.from) return Refuse(path, number, "the window " + w[1] + " is negative");
            // Rebuilt with single spaces however the script spaced it, to match the log's own
            // spacing.
            for (size_t i = 2; i < w.size(); ++i) e.text += (i > 2 ? " " : "") + w[i];
            out.expects.push_back(e);
        } else if (w[0] == "level" && w.size() == 2) {
            out.level = w[1];
        } else if ((w[0] == "run" || w[0] == "print") && w.size() == 2 && IsNumber(w[1])) {
            (w[0] == "run" ? out.run : out.print) = std::atoi(w[1].c_str());
        } else if (w[0] == "mute" && w.size() >= 2) {
            for (size_t i = 1; i < w.size(); ++i) {
                if (!IsNumber(w[i])) return Refuse(path, number, "\"mute\" takes event numbers");
                out.muted.insert(std::atoi(w[i].c_str()));
            }
        } else if (w[0] == "soldiers" && w.size() == 1) {
            out.soldiers = true;
        } else if (w[0] == "brains" && w.size() == 2 && (w[1] == "inert" || w[1] == "game")) {
            out.inertBrains = w[1] == "inert";
        } else if (w[0] == "watch" && w.size() >= 2) {
            out.watched.insert(out.watched.end(), w.begin() + 1, w.end());
        } else if (w[0] == "at" && w.size() >= 3 && IsNumber(w[1])) {
            // Parse insists on the level line ahead of the first command.
            if (out.level.empty()) return Refuse(path, number, "a command before the level line");
            const int frame = std::atoi(w[1].c_str());
            // RunScenario walks the commands with a single index, so a frame lower than the one
            // before would never come up. Equal frames are fine and keep the script's order.
            if (frame < lastFrame) return Refuse(path, number, "frame " + w[1] + " comes before the frame of the line above");
            // Storage for limits that come from the other command tables; form points either here
            // or into kForms.
            CommandForm unitForm{w[2].c_str(), 0, 0};
            const CommandForm* form = nullptr;
            for (const CommandForm& f : kForms)
                if (w[2] == f.name) form = &f;
            // The tables are asked in turn until one knows the verb, and later ones are then
            // skipped, so the limits found are not overwritten.
            if (form == nullptr && UnitCommandForm(w[2], &unitForm.least, &unitForm.most)) form = &unitForm;
            if (form == nullptr && VehicleCommandForm(w[2], &unitForm.least, &unitForm.most)) form = &unitForm;
            if (form == nullptr && SoldierCommandForm(w[2], &unitForm.least, &unitForm.most)) form = &unitForm;
            if (form == nullptr && ItemCommandForm(w[2], &unitForm.least, &unitForm.most)) form = &unitForm;
            if (form == nullptr && AnimalCommandForm(w[2], &unitForm.least, &unitForm.most)) form = &unitForm;
            if (form == nullptr && PerceptionCommandForm(w[2], &unitForm.least, &unitForm.most)) form = &unitForm;
            if (form == nullptr && SenseCommandForm(w[2], &unitForm.least, &unitForm.most)) form = &unitForm;
            if (form == nullptr) return Refuse(path, number, "unknown command \"" + w[2] + "\"");
            // Leaves out "at", the frame and the verb: "at 10 hit Crate 5" gives 2.
            const size_t given = w.size() - 3;
            if (given < form->least || given > form->most)
                return Refuse(path, number, "\"" + w[2] + "\" takes " + std::to_string(form->least) + " to " +
                                                std::to_string(form->most) + " words");
            lastFrame = frame;
            // A save's file is named from the folder the run started in (the run enters the data
            // folder).
            if ((w[2] == "save" || w[2] == "load") && w.size() == 4) w[3] = std::filesystem::absolute(w[3]).string();
            out.commands.push_back(Command{frame, number, std::vector<std::string>(w.begin() + 2, w.end())});
        } else {
            return Refuse(path, number, "unknown word \"" + w[0] + "\"");
        }
    }
    if (out.level.empty()) return Refuse(path, number, "no level line");
    return true;
}


// Live blasts not printed yet.
std::set<int32_t> g_blastsSeen;
// Prints a live blast once. The number goes into the set within the condition, and after the live
// test, so a blast that is not live yet is not marked as seen.
void PrintNewBlasts() {
    if (g_pBlastManager == nullptr) return;
    for (uint32_t i = 0; i < g_pBlastManager->GetCapacity(); ++i) {
        const Blast* blast = g_pBlastManager->GetBlast(i);
        if (blast == nullptr || (blast->flags & BLASTF_LIVE) == 0 || !g_blastsSeen.insert(blast->number).second) continue;
        std::printf("frame %d blast %d at %.2f %.2f %.2f radius %.1f damage %.1f flags 0x%X by %d\n", g_frame,
                    blast->number, blast->position.x, blast->position.y, blast->position.z, blast->radius,
                    blast->damage, blast->flags, CHLO::IdOf(blast->source));
    }
}

// Runs one command. False stops the scenario; a game call that merely declines prints "refused" or
// the like and returns true. Verbs that need no object come first, then the verbs of the other
// command tables, and what is left acts on the object named by the first word.
bool Run(const std::string& path, CHeadlessLevel& level, const Command& c) {
    const std::vector<std::string>& w = c.words;
    const std::string& verb = w[0];
    if (verb == "save") {
        bool saved = level.Save();
        // The file is written from a save that succeeded; without a file name the save stays with
        // the level for "restore".
        if (saved && w.size() == 2) saved = level.WriteSave(w[1]);
        std::printf("frame %d save %s\n", g_frame, saved ? "written" : "failed");
        return saved || Refuse(path, c.line, "the save failed");
    }
    if (verb == "restore") {
        const bool restored = level.RestoreFromSave();
        std::printf("frame %d restore %s\n", g_frame, restored ? "done" : "failed");
        if (!restored) return Refuse(path, c.line, "the level did not start again from the save: " + level.GetFailure());
        // The level start's own reports (with its load time) are not the run's.
        level.TakeReports();
        // Blasts are counted afresh after the restart, so one whose number was printed before is
        // printed again.
        g_blastsSeen.clear();
        return true;
    }
    if (verb == "load") {
        const bool loaded = w.size() == 2 ? level.LoadSaveFile(w[1]) : level.RestoreFromSave();
        std::printf("frame %d load %s\n", g_frame, loaded ? "done" : "failed");
        if (!loaded) return Refuse(path, c.line, "the level did not start again from the save: " + level.GetFailure());
        level.TakeReports();
        g_blastsSeen.clear();
        return true;
    }
    if (verb == "ai") {
        if (w[1] != "on" && w[1] != "off") return Refuse(path, c.line, "\"ai\" takes on or off");
        if (g_pDetectionMonitor == nullptr) return Refuse(path, c.line, "no detection monitor runs");
        // Sets the switches of both sides together.
        g_pDetectionMonitor->playerSideAIOn = g_pDetectionMonitor->otherSideAIOn = w[1] == "on" ? 1 : 0;
        std::printf("frame %d ai %s\n", g_frame, w[1].c_str());
        return true;
    }
    if (verb == "create") {
        HLODefLease def;
        _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, w[1].c_str(), "model name");
        _HLODEF::CopyName(def->ScriptName, sizeof def->ScriptName, w[2].c_str(), "script name");
        // Kept in step with the script name copied above; this hash ignores case.
        def->ScriptNameHash = CalcHashNoCase(w[2].c_str());
        _HLODEF::CopyName(def->StatName, sizeof def->StatName, w[3].c_str(), "stat name");
        def->StatType = std::atoi(w[4].c_str());
        def->Position = FVEC3{Num(w, 5), Num(w, 6), Num(w, 7)};
        // The optional words begin behind the position, at index 8. Without "id" the definition
        // carries -1, and an object that still has -1 once created gets the next free ID below.
        const std::string id = After(w, 8, "id");
        def->ID = id.empty() ? -1 : std::atoi(id.c_str());
        const std::string flags = After(w, 8, "flags");
        // Base 0 allows hexadecimal flags; without the word they are 0.
        def->InstanceFlags = flags.empty() ? 0u : static_cast<uint32_t>(std::strtoul(flags.c_str(), nullptr, 0));
        def->Flags = HLOF_ACTIVE;
        for (size_t i = 8; i < w.size(); ++i)
            if (w[i] == "inactive") def->Flags = 0;
        CHLO* made = g_pHLOManager != nullptr ? g_pHLOManager->CreateHLO(*def) : nullptr;
        if (made != nullptr && made->ID == -1) made->ID = g_pHLOManager->GetNextFreeID();
        std::printf("frame %d create %s: %s\n", g_frame, w[2].c_str(), made != nullptr ? ListLine(made).c_str() : "refused");
        return true;
    }
    if (verb == "pull") {
        // A switch operated where it is used (the point must lie in its box region).
        const FVEC3 at{Num(w, 1), Num(w, 2), Num(w, 3)};
        // The null says that nobody in particular operates the switch.
        const int pulled = g_pSwitchManager != nullptr ? g_pSwitchManager->OperateSwitchAt(at, nullptr) : 0;
        std::printf("frame %d pull at %.2f %.2f %.2f: %s\n", g_frame, at.x, at.y, at.z, pulled ? "operated" : "nothing");
        return true;
    }
    if (verb == "flock" || verb == "startle" || verb == "rest" || verb == "fly") {
        // The region is found by the case-sensitive hash, so its name has to be written as the
        // level has it.
        const int32_t region = g_pRegionManager != nullptr ? g_pRegionManager->IndexOf(CalcHash(w[1].c_str())) : -1;
        if (region < 0) return Refuse(path, c.line, "no region \"" + w[1] + "\"");
        if (verb == "flock") {
            // A negative count becomes 0 before the cast, which would turn -3 into over four
            // billion birds.
            const CBoidBox* box = putBoidsIntoRegion(region, static_cast<uint32_t>(std::max(0, std::atoi(w[2].c_str()))));
            std::printf("frame %d flock %s: %s\n", g_frame, w[1].c_str(),
                        box != nullptr ? (std::to_string(box->BoidCount) + " birds, " + std::to_string(box->AttractorCount) +
                                          " points").c_str()
                                       : "refused");
            return true;
        }
        // Startle, rest and fly need a flock that is already in the region.
        CBoidBox* box = findBoidBox(region);
        if (box == nullptr) return Refuse(path, c.line, "no flock in \"" + w[1] + "\"");
        if (verb == "startle") {
            const FVEC3 at{Num(w, 2), Num(w, 3), Num(w, 4)};
            startleBoidBox(box, &at);
        } else {
            // 1 is flying and 0 resting, as the periodic print in RunScenario reads it.
            box->State = verb == "fly" ? 1 : 0;
        }
        std::printf("frame %d %s %s\n", g_frame, verb.c_str(), w[1].c_str());
        return true;
    }
    if (verb == "birdsvisible") {
        toggleBoidsVisible();
        return true;
    }
    if (verb == "pushpoint") {
        RegisterDoorPushPoint(FVEC3{Num(w, 1), Num(w, 2), Num(w, 3)});
        return true;
    }
    // The counts were checked when the script was parsed. Here the form functions serve to find
    // out which table owns the verb, and the numbers are not used.
    size_t least = 0, most = 0;
    if (ItemCommandForm(verb, &least, &most)) {
        std::string why;
        // The command runs before Refuse is called, so why is filled by the time it is reported.
        return RunItemCommand(g_frame, w, &why) || Refuse(path, c.line, why);
    }
    if (AnimalCommandForm(verb, &least, &most)) {
        std::string why;
        return RunAnimalCommand(g_frame, w, &why) || Refuse(path, c.line, why);
    }
    if (PerceptionCommandForm(verb, &least, &most)) {
        std::string why;
        return RunPerceptionCommand(g_frame, w, &why) || Refuse(path, c.line, why);
    }
    if (SenseCommandForm(verb, &least, &most)) {
        std::string why;
        return RunSenseCommand(g_frame, w, &why) || Refuse(path, c.line, why);
    }
    // "place" on a vehicle is the vehicle's placement (its body, wheels and crew move with it).
    const CHLO* placed = verb == "place" && w.size() > 1 ? FindObject(w[1]) : nullptr;
    // A "place" that names a vehicle passes by the soldier commands and goes on to the tables
    // below.
    if (SoldierCommandForm(verb, &least, &most) && (placed == nullptr || placed->Type != HLOT_VEHICLE)) {
        std::string why;
        return RunSoldierCommand(g_frame, w, &why) || Refuse(path, c.line, why);
    }
    if (UnitCommandForm(verb, &least, &most)) {
        std::string why;
        return RunUnitCommand(g_frame, w, &why) || Refuse(path, c.line, why);
    }
    if (VehicleCommandForm(verb, &least, &most)) {
        std::string why;
        return RunVehicleCommand(g_frame, w, &why) || Refuse(path, c.line, why);
    }
    CHLO* hlo = FindObject(w[1]);
    if (hlo == nullptr) return Refuse(path, c.line, "no object \"" + w[1] + "\"");
    // Without "by" the command has no author and passes null; a name that finds no object is an
    // error instead of a silent null.
    const std::string byName = After(w, 2, "by");
    CHLO* by = byName.empty() ? nullptr : FindObject(byName);
    if (!byName.empty() && by == nullptr) return Refuse(path, c.line, "no object \"" + byName + "\"");
    // These guard the static_casts below: an object is taken as a feature, building or target when
    // its type says so and that type has a kind registered.
    const bool feature = hlo->Type == HLOT_FEATURE && GetHLOKind(HLOT_FEATURE) != nullptr;
    const bool building = hlo->Type == HLOT_BUILDING && GetHLOKind(HLOT_BUILDING) != nullptr;
    const bool target = hlo->Type == HLOT_TARGET && GetHLOKind(HLOT_TARGET) != nullptr;
    CHLODoor* door = CHLODoor::AsDoor(hlo);
    // Compared with the count after the command to tell whether it threw any pieces.
    const int piecesBefore = g_pPropPool != nullptr ? g_pPropPool->CallCount() : 0;
    if (verb == "activate" || verb == "deactivate") {
        hlo->Activate(verb == "activate" ? 1 : 0);
    } else if (verb == "hit") {
        FVEC3 direction;
        // The bound asks for three words behind "dir": in "hit Crate 5 dir 0 0 1" it stands at 3
        // and the last number at 6 of 7 words.
        for (size_t i = 3; i + 3 < w.size(); ++i) {
            if (w[i] == "dir") direction = FVEC3{Num(w, i + 1), Num(w, i + 2), Num(w, i + 3)};
        }
        hlo->Hit(&direction, Num(w, 2), by);
    } else if (verb == "push" && feature) {
        const FVEC3 from{Num(w, 2), Num(w, 3), Num(w, 4)};
        static_cast<CHLOFeature*>(hlo)->Push(&from, Num(w, 5));
    } else if (verb == "destroy" && (feature || building)) {
        // In "destroy Crate by Guard" the third word is no number, so the damage is the object's
        // whole remaining life.
        const bool damageGiven = w.size() > 2 && IsNumber(w[2]);
        if (feature) {
            auto* f = static_cast<CHLOFeature*>(hlo);
            f->Destroy(by, damageGiven ? Num(w, 2) : f->Life, 0, 0);
        } else {
            auto* b = static_cast<CHLOBuilding*>(hlo);
            b->ApplyDamage(by, damageGiven ? Num(w, 2) : b->Life, 0);
        }
    } else if (verb == "track" && feature) {
        // The script gives the start first, while SetTrack takes the end first.
        const FVEC3 start{Num(w, 2), Num(w, 3), Num(w, 4)}, end{Num(w, 5), Num(w, 6), Num(w, 7)};
        static_cast<CHLOFeature*>(hlo)->SetTrack(&end, &start, Num(w, 8), 1);
    } else if (verb == "slide" && feature) {
        const int moved = static_cast<CHLOFeature*>(hlo)->PushAlongTrack(nullptr, Num(w, 2), Num(w, 3));
        std::printf("frame %d slide %s: %s\n", g_frame, w[1].c_str(), moved ? "moved" : "held");
    } else if (verb == "rotate" && feature) {
        const FVEC3 angles{Num(w, 2), Num(w, 3), Num(w, 4)};
        static_cast<CHLOFeature*>(hlo)->RotateTo(&angles, static_cast<int>(Num(w, 5)));
    } else if (verb == "move" && target) {
        static_cast<CHLOTarget*>(hlo)->Move(Num(w, 2));
    } else if ((verb == "open" || verb == "close") && door != nullptr) {
        // By hand with "by UNIT", forced with "forced".
        bool forced = false;
        // The word may stand before or after "by UNIT".
        for (size_t i = 2; i < w.size(); ++i) forced = forced || w[i] == "forced";
        // An object that is not a unit does not work the door by hand; the door then moves as if
        // no "by" had been given.
        CHLOUnit* unit = by != nullptr && by->IsUnit() ? static_cast<CHLOUnit*>(by) : nullptr;
        // The first argument is 0 to open and 1 to close.
        const int started = door->Operate(verb == "open" ? 0 : 1, unit, unit != nullptr ? 1 : 0,
                                          CHLODoor::kDefaultSound, forced ? 1 : 0);
        std::printf("frame %d %s %s: %s\n", g_frame, verb.c_str(), w[1].c_str(), started ? "started" : "refused");
    } else if (verb == "doormove" && door != nullptr) {
        doorscript::DoorMove(door->ID, Num(w, 2));
    } else if (verb == "lock" && door != nullptr) {
        door->Lock();
    } else if (verb == "unlock" && door != nullptr) {
        // "unlock DOOR with ITEM": only an item that can unlock it does.
        const std::string itemName = After(w, 2, "with");
        if (itemName.empty()) {
            door->Unlock();
        } else {
            CHLO* item = FindObject(itemName);
            if (item == nullptr) return Refuse(path, c.line, "no object \"" + itemName + "\"");
            int picking = 0;
            const int can = door->CanUnlockWith(item, &picking);
            std::printf("frame %d unlock %s with %s: %s\n", g_frame, w[1].c_str(), itemName.c_str(),
                        can == 0 ? "does not fit" : picking != 0 ? "picked" : "key fits");
            // CanUnlockWith gives the verdict and whether the lock is picked; the unlocking itself
            // is this separate call.
            if (can != 0) door->Unlock();
        }
    } else if (verb == "block" && door != nullptr) {
        CHLO* unit = FindObject(w[2]);
        if (unit == nullptr || !unit->IsUnit()) return Refuse(path, c.line, "no unit \"" + w[2] + "\"");
        AddBlocked(static_cast<CHLOUnit*>(unit), door, door->IsBehind(unit, 0));
    } else if (verb != "print") {
        // Also reached when the verb is known but the object is of the wrong sort, such as "push"
        // on a building, because the branches test both together.
        return Refuse(path, c.line, "\"" + verb + "\" does not apply to " + w[1] + " (" + HLOTypeName(hlo->Type) + ")");
    }
    // Shared end of the object commands, showing the state after the change. "print" has no branch
    // of its own and comes straight here.
    std::printf("frame %d %s %s: %s\n", g_frame, verb.c_str(), w[1].c_str(), StateLine(hlo).c_str());
    PrintNewBlasts();
    if (g_pPropPool != nullptr && g_pPropPool->CallCount() != piecesBefore)
        std::printf("frame %d pieces thrown: %d in use\n", g_frame, g_pPropPool->InUseCount());
    return true;
}

}  // namespace scenario

// Lets the soldier commands write into the run's log, so that expect lines can match their entries
// in order with the events.
void LogSoldierLine(const std::string& fields) { scenario::LogLine("soldier", fields); }

// Returns 0 when the level started, all commands ran, the log was written if asked for and the
// expectations were met in order; otherwise 1.
int RunScenario(const std::string& path, const std::string& dataFolder, const std::string& levelsFolder,
                uint32_t seed, const RunOptions& options) {
    using namespace scenario;
    Scenario s;
    if (!Parse(path, s)) return 1;
    // A seed from the options comes first, then the script's, then the caller's default.
    if (s.seedGiven && !options.seedGiven) seed = s.seed;
    // A negative count means that the options leave the script's run length alone.
    if (options.frames >= 0) s.run = options.frames;
    // The log is global, so lines of an earlier run in the same process would otherwise be
    // matched.
    g_log.clear();
    g_answers = s.answers;
    CHeadlessLevel level;
    if (!s.soldiers) UseUnitKind();
    // Set in both cases, so that the choice of an earlier run does not linger.
    SetBehaviourFactory(s.inertBrains ? &CreateInertBehaviour : nullptr);
    ForgetSoldierChanges();
    ForgetShotChanges();
    if (!level.StartGame(dataFolder, levelsFolder)) return 1;
    g_muted = s.muted;
    // The callbacks go in before StartLevel, so events raised while the level starts are answered,
    // printed and logged as frame 0. The mutes have to be in place by then.
    RecordLevelEvents(&PrintEvent);
    AnswerLevelEvents(&AnswerAndLog);
    SetMovementObserver(&ObserveAI);
    g_frame = 0;
    g_blastsSeen.clear();
    if (!level.StartLevel(s.level, seed)) {
        std::fprintf(stderr, "owhlo: the level %s did not start: %s\n", s.level.c_str(), level.GetFailure().c_str());
        return 1;
    }
    level.TakeReports();
    std::printf("level %s started: %d objects\n", s.level.c_str(), g_pHLOManager != nullptr ? g_pHLOManager->CountAll() : 0);
    size_t next = 0;
    int status = 0;
    // Both ends are included: with run 100 commands are taken at frames 0 to 100, but the level
    // steps 100 times, in frames 0 to 99.
    for (g_frame = 0; g_frame <= s.run && status == 0; ++g_frame) {
        // All commands of a frame run before its step, so the step already sees their effect.
        while (next < s.commands.size() && s.commands[next].frame == g_frame) {
            if (!Run(path, level, s.commands[next++])) {
                status = 1;
                break;
            }
        }
        if (status != 0) break;
        if (s.soldiers) PrintSoldierChanges(g_frame, s.watched);
        // With print 25 and run 100 this prints at 0, 25, 50, 75 and 100, showing the state after
        // the commands and before the step.
        if (s.print > 0 && g_frame % s.print == 0) {
            for (const CBoidBox* box = getBoidBoxList(); box != nullptr; box = box->Next) {
                FVEC3 sum{};
                int birds = 0;
                for (CHLO* hlo = g_pHLOManager->GetActiveList(0, HLOT_BIRD); hlo != nullptr; hlo = hlo->Next) {
                    // Birds of all flocks share one list, so each flock picks out its own.
                    if (static_cast<const CBoid*>(hlo)->Box != box) continue;
                    FVEC3 at;
                    hlo->GetPosition(&at);
                    sum = Vec3Add(sum, at);
                    ++birds;
                }
                // Turns the sum into the mean position. A flock without active birds skips the
                // division and prints a centre of 0 0 0.
                if (birds > 0) sum = Vec3Scale(sum, 1.0f / static_cast<float>(birds));
                std::printf("frame %d flock of region %d %s: %d birds centre %.0f %.0f %.0f\n", g_frame, box->RegionId,
                            box->State == 1 ? "flying" : "resting", birds, sum.x, sum.y, sum.z);
            }
            PrintCritterGroups(g_frame);
            for (const std::string& name : s.watched) {
                // Looked up by name at each print, since a watched object can appear or vanish
                // during the run.
                const CHLO* hlo = FindObject(name);
                std::printf("frame %d %s\n", g_frame, hlo != nullptr ? StateLine(hlo).c_str() : (name + " gone").c_str());
            }
        }
        // Leaves after the last commands and prints, without another step.
        if (g_frame == s.run) break;
        level.Frame();
        PrintShotChanges(g_frame);
        PrintNewBlasts();
        for (const std::string& report : level.TakeReports()) std::printf("frame %d report: %s\n", g_frame, report.c_str());
    }
    if (options.debugTextId >= 0) {
        CHLO* found = g_pHLOManager->GetHLO(options.debugTextId);
        if (found == nullptr) found = g_pHLOManager->FindHLO(options.debugTextId);
        const CHLOGrunt* soldier = AsGrunt(found);
        if (soldier == nullptr) {
            std::printf("debug text: %d is no soldier\n", options.debugTextId);
        } else {
            char lines[80][128];
            // The limit passed has to match the 80 rows of the array.
            const int count = soldier->FormatDebugText(lines, 80);
            for (int i = 0; i < count; ++i) std::printf("debug text %d: %s\n", options.debugTextId, lines[i]);
        }
    }
    // The level is destroyed when the function returns, so taking the callbacks out here keeps its
    // shutdown from reaching them.
    RecordLevelEvents(nullptr);
    AnswerLevelEvents(nullptr);
    SetMovementObserver(nullptr);
    SetBehaviourFactory(nullptr);
    // Written before the expectations are checked, and after a failed command too, so the log is
    // there to show what went wrong.
    if (!options.logPath.empty()) {
        std::ofstream log(options.logPath, std::ios::binary);
        for (const std::string& line : g_log) log << line << '\n';
        if (!log) {
            std::fprintf(stderr, "owhlo: cannot write the log %s\n", options.logPath.c_str());
            status = 1;
        }
    }
    // Skipped after a failed run, whose log breaks off early and would add a misleading second
    // message.
    if (status == 0 && !CheckExpects(path, s.expects)) status = 1;
    return status;
}

}  // namespace owhlo
