// The game started headless in a data folder, and one of its levels started through the shell's
// own level start and frame, as the demo level-start tests start it: null devices, the level's
// module from the levels folder, the wait for a key at the end of the level start answered. The
// in-game frames run on both clocks stepped by a fixed frame time, with the random tables and the
// runtime's generator seeded before the level starts, so that two runs go alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace owhlo {

class CHeadlessLevel {
public:
    static constexpr uint32_t kFrameMs = 20;

    CHeadlessLevel() = default;
    ~CHeadlessLevel();
    CHeadlessLevel(const CHeadlessLevel&) = delete;
    CHeadlessLevel& operator=(const CHeadlessLevel&) = delete;

    // Enters the data folder and starts the game; false with a message on standard error.
    bool StartGame(const std::string& dataFolder, const std::string& levelsFolder);
    // Starts the level (its module "LEVEL.dll") through the game's frame: true when it runs. With
    // a save taken before (Save), the level starts again and restores it, as loading a saved game
    // does.
    bool StartLevel(const std::string& level, uint32_t seed);
    // One in-game frame of kFrameMs.
    void Frame();
    int FrameNumber() const { return m_frame; }

    // The save chain into the game's buffer (kept here); false when the save failed.
    bool Save();
    // Ends the level and starts it again from the kept save; false when it did not run.
    bool RestoreFromSave();
    bool HasSave() const { return !m_save.empty(); }
    // The kept save as a save file; false when there is none or it could not be written.
    bool WriteSave(const std::string& path) const;
    // Ends the level and loads the save file as the load menu does: when the game accepts it, the
    // level starts again and restores it. False when the file was refused or the level did not run.
    bool LoadSaveFile(const std::string& path);

    // What the message reporter said since the last call.
    std::vector<std::string> TakeReports();
    const std::string& GetFailure() const { return m_failure; }

private:
    bool RunLevelStart();
    void LetIntroPlayBesideTheWorld();

    std::string m_level;
    uint32_t m_seed = 1;
    std::vector<uint8_t> m_save;
    std::string m_home;
    std::string m_failure;
    bool m_started = false;
    int m_frame = 0;
};

// The level's events as they reach the module, printed by the run: a table in front of the
// module's records every event and hands it on.
void RecordLevelEvents(void (*print)(int code, const int* block, int words));
// Called after the module handled each event, with the block it answered in (a scenario's own
// answers are written there).
void AnswerLevelEvents(void (*answer)(int code, int* block));

}  // namespace owhlo
