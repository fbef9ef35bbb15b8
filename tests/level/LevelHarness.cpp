/*
 * Plays the game's part for one level module: it loads the module, sends it events, steps its
 * clock, and saves and restores it. Start and Restore both go through Load, which unloads whatever
 * came before, and a non-null m_table marks a module as loaded. Events reach the module through
 * m_game and leave its answer in result, while frames and saves call the module's table directly.
 * The pattern methods only read the log that m_game gathers meanwhile.
 */
#include "tests/level/LevelHarness.h"

#include <cstdlib>

#include "platform/os/Os.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/script/LevelModule.h"

namespace {

// Points the game's module folder at the harness's folder while it loads or looks.
class LevelFolderScope {
public:
    explicit LevelFolderScope(const std::string& folder) {
        const char* old = std::getenv("OSTWICK_LEVELS");
        m_had = old != nullptr;
        // Copied because the pointer from getenv may no longer hold the old value after setenv.
        if (old) m_old = old;
        setenv("OSTWICK_LEVELS", folder.c_str(), 1);
    }
    ~LevelFolderScope() {
        // A variable that was unset goes back to unset, not to an empty string.
        if (m_had) {
            setenv("OSTWICK_LEVELS", m_old.c_str(), 1);
        } else {
            unsetenv("OSTWICK_LEVELS");
        }
    }

private:
    bool m_had = false;
    std::string m_old;
};

}  // namespace

CLevelHarness::CLevelHarness(std::string name, std::string folder)
    : m_name(std::move(name)), m_folder(std::move(folder)) {}

// The body runs before the members are destroyed, so Unload can still use m_game.
CLevelHarness::~CLevelHarness() { Unload(); }

std::string CLevelHarness::LevelFolder() { return plat::ProgramDirectory() + "/levels"; }
std::string CLevelHarness::TestModuleFolder() { return plat::ProgramDirectory() + "/../tests/level"; }

bool CLevelHarness::Load() {
    Unload();
    const LevelFolderScope scope(m_folder);
    const std::string dll = m_name + ".dll";
    // Every start must begin from the module's static values: no copy may linger.
    if (plat::LibraryIsLoaded(dll)) return false;
    if (!loadLevelModuleWith(dll.c_str(), &m_game.Table())) {
        // Called directly because m_table is still null here, so Unload would return at once.
        unloadLevelModule();
        return false;
    }
    m_table = g_pLevelTable;
    return true;
}

void CLevelHarness::Unload() {
    if (!m_table) return;
    // The tables the module handed over are read before they go.
    m_game.NamedIds();
    unloadLevelModule();
    m_table = nullptr;
}

bool CLevelHarness::Start() {
    m_game.StartMission();
    World().restoreFlag = 0;
    if (!Load()) return false;
    EventNull(EvMissionStart::code);
    return true;
}

std::vector<char> CLevelHarness::SaveBytes() {
    std::vector<char> bytes(kLevelSaveBlockSize, 0);
    if (!m_table) return {};
    // LevelSave returns the position just past its last byte, so a block that ends 120 bytes in is
    // cut to 120. No module, or an end outside the buffer, gives an empty vector.
    const char* end = m_table->LevelSave(bytes.data());
    const ptrdiff_t size = end - bytes.data();
    if (size < 0 || size > kLevelSaveBlockSize) return {};
    bytes.resize(static_cast<size_t>(size));
    return bytes;
}

HarnessSave CLevelHarness::Save() {
    HarnessSave save;
    save.block = SaveBytes();
    save.world = World();
    return save;
}

const char* CLevelHarness::LoadBlock(const char* bytes) { return m_table ? m_table->LevelLoad(bytes) : nullptr; }

bool CLevelHarness::Restore(const HarnessSave& save) {
    Unload();
    // The save's mission block starts the mission afresh before the level start: no objectives.
    m_game.StartMission();
    // Raised before the load so that the module already sees a restore at its start event.
    World().restoreFlag = 1;
    if (!Load()) return false;
    EventNull(EvMissionStart::code);
    // The save file's part is padded to the most a block takes, as the game's buffer is.
    std::vector<char> padded(save.block);
    padded.resize(kLevelSaveBlockSize, 0);
    const char* end = LoadBlock(padded.data());
    // LevelLoad must stop exactly where the saved bytes end: a 120-byte block needs data() + 120,
    // and the padding does not count.
    if (end != padded.data() + save.block.size()) return false;
    // The game's own restore: its objects, units, timers and the saved objective states replace
    // what FirstFrameInit ordered; the objectives keep the keys this start added.
    std::vector<FakeObjective> added = World().objectives;
    World() = save.world;
    // Pairs objectives by index: with three added and two saved, the first two take the saved
    // flags and the third keeps its own.
    for (size_t key = 0; key < added.size() && key < save.world.objectives.size(); ++key) {
        added[key].shown = save.world.objectives[key].shown;
        added[key].completed = save.world.objectives[key].completed;
    }
    World().objectives = added;
    // Set again because the assignment above replaced the flag with the saved world's.
    World().restoreFlag = 1;
    EventNull(EvLevelRestored::code);
    World().restoreFlag = 0;
    return true;
}

void CLevelHarness::Frame(int count) {
    for (int i = 0; i < count && m_table; ++i) {
        m_game.AdvanceClock(stepMilliseconds);
        m_table->LevelUpdate();
    }
}

void CLevelHarness::RunFor(uint32_t milliseconds) {
    const uint32_t step = stepMilliseconds ? stepMilliseconds : 1;
    // Rounds up to whole frames: 120 ms at a step of 50 gives 169 / 50 = 3 frames, and 0 ms gives
    // none. The fallback step of 1 avoids a division by zero.
    Frame(static_cast<int>((milliseconds + step - 1) / step));
}

std::vector<int> CLevelHarness::Event(int code, const std::vector<int>& words) {
    const LevelEventInfo& info = GetLevelEventInfo(code);
    std::vector<int> block(kLevelEventMostWords + 1, 0);
    // Presets go in first, so a word the caller gives at the same index replaces them. Words past
    // the end of the block are dropped.
    for (int i = 0; i < info.answerCount && i < 2; ++i) block[static_cast<size_t>(info.firstAnswer + i)] = info.presets[i];
    size_t i = 0;
    for (const int word : words) {
        if (i < block.size()) block[i] = word;
        ++i;
    }
    result = m_game.SendEvent(code, block.data());
    return block;
}

int CLevelHarness::EventNull(int code) {
    result = m_game.SendEvent(code, nullptr);
    return result;
}

int CLevelHarness::MovieEnded(const char* name) {
    // The block lives on the stack and holds the caller's name pointer, so both are valid only for
    // the length of this call.
    LevelMovieEndBlock block{nullptr, nullptr, name};
    result = m_game.SendEvent(EvMovieEnded::code, reinterpret_cast<int*>(&block));
    return result;
}

bool CLevelHarness::Matches(const std::string& pattern, const std::string& line) {
    if (pattern == line) return true;
    // A pattern ending in "*" is settled here and never reaches the arrow rule; "*" alone matches
    // every line.
    if (!pattern.empty() && pattern.back() == '*') return line.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    const size_t arrow = line.find(" -> ");
    return arrow != std::string::npos && line.compare(0, arrow, pattern) == 0;
}

std::vector<std::string> CLevelHarness::Lines() const {
    std::vector<std::string> lines;
    for (const FakeLogEntry& entry : m_game.Entries()) lines.push_back(entry.text);
    return lines;
}

bool CLevelHarness::InOrder(std::initializer_list<std::string> patterns) const {
    auto next = patterns.begin();
    for (const FakeLogEntry& entry : m_game.Entries()) {
        if (next == patterns.end()) break;
        // One line satisfies at most one pattern, so the same pattern listed twice needs two
        // matching lines. An empty list is in order at once.
        if (Matches(*next, entry.text)) ++next;
    }
    return next == patterns.end();
}

int CLevelHarness::Count(const std::string& pattern) const {
    int count = 0;
    for (const FakeLogEntry& entry : m_game.Entries()) count += Matches(pattern, entry.text) ? 1 : 0;
    return count;
}

std::string CLevelHarness::Dump() const {
    std::string text;
    for (const FakeLogEntry& entry : m_game.Entries()) text += entry.text + "\n";
    return text;
}
