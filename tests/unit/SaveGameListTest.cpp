// The saved-games list from a temporary save folder of files with set times: order, the 45-entry
// limit with the new-save row, dates and times in local time, the shown names, and what Action
// hands the save prompt.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "OsTestSupport.h"
#include "platform/os/Os.h"
#include "player/SaveLoadPrompt.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/screens/SaveGameListCtrl.h"

namespace save_game_list_test {

// 2026-03-04 05:06:00 UTC.
constexpr int64_t kBaseSeconds = 1772600760;

// Builds the saved-games list from real files in a temporary home and reads back what a player
// would see or choose. Each test writes files through Save, sets the mode of g_saveLoadPrompt,
// then calls Build; the mode has to be set first, because mode 1 puts a new-save row above the
// files and mode 2 does not. Rows are read through a static call that takes no list, so they come
// from shared state, and the globals are reset around each test to keep one from showing in the
// next.
class SaveGameListTest : public ostest::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        initSaveFolder();
        folder_ = getSaveFolder();
        // With an empty folder Save would write relative to the working directory, so the test
        // stops before any file is made.
        ASSERT_FALSE(folder_.empty());
        g_saveLoadPrompt.Reset();
    }
    void TearDown() override {
        g_saveLoadPrompt.Reset();
        g_saveList = SaveList{};
        TempHomeTest::TearDown();
    }

    // A save file written at base + offset seconds.
    void Save(const std::string& name, int64_t offsetSeconds) {
        const std::filesystem::path path = std::filesystem::path(folder_) / name;
        // The stream is a temporary that closes at the end of this statement. The time is set only
        // afterwards, since a later flush would replace it with the present time.
        std::ofstream(path, std::ios::binary) << "save";
        const auto when = std::chrono::sys_seconds(std::chrono::seconds(kBaseSeconds + offsetSeconds));
        std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
    }

    void Build(CSaveGameListCtrl& list) {
        plat::FlushPathCache();
        BuildSaveList(&list);
    }

    static std::string Name(int32_t row) {
        char16_t name[128];
        if (!CSaveGameListCtrl::RowTexts(row, name, 128, nullptr, 0, nullptr, 0)) return "<none>";
        std::string out;
        for (const char16_t* p = name; *p; ++p) out += static_cast<char>(*p);
        return out;
    }

    // The file the save prompt will write or read.
    static std::string PromptFile() {
        std::string out;
        for (const char16_t* p = g_saveLoadPrompt.fileName; *p; ++p) out += static_cast<char>(*p);
        return out;
    }

    std::string folder_;
};

// The text file has the latest time and would take row 0 if it were let in. The two equal times
// are written b before a, so their order has to come from the names, and "Oldest.SAV" needs an
// extension match that ignores case.
TEST_F(SaveGameListTest, NewestFirstEqualTimesByNameFoldersSkipped) {
    Save("Middle.sav", 100);
    Save("Oldest.SAV", 0);
    Save("b equal.sav", 200);
    Save("a equal.sav", 200);
    Save("Newest.sav", 300);
    Save("notes.txt", 400);
    std::filesystem::create_directory(std::filesystem::path(folder_) / "folder.sav");
    g_saveLoadPrompt.mode = 2;
    CSaveGameListCtrl list;
    Build(list);
    ASSERT_EQ(list.GetItemCount(), 5);
    const char* expected[] = {"Newest", "a equal", "b equal", "Middle", "Oldest"};
    for (int32_t row = 0; row < 5; ++row) EXPECT_EQ(Name(row), expected[row]) << row;
    EXPECT_EQ(Name(5), "<none>");
}

TEST_F(SaveGameListTest, FortyFiveEntriesIncludingTheNewSaveRow) {
    // Files lie a minute apart and the numbers keep three digits, so 149 is the newest. Mode 2
    // shows 45 files, 149 down to 149 - 44 = 105; in mode 1 the new-save row takes one place,
    // which leaves 44 files, 149 down to 106. The oldest are the ones dropped.
    for (int i = 0; i < 50; ++i) Save("Save " + std::to_string(100 + i) + ".sav", i * 60);
    struct Case {
        int32_t mode;
        const char* first;      // row 0
        const char* second;     // row 1
        const char* last;       // row 44
    };
    // The new-save row's text comes from the strings (none loaded here: empty).
    const Case cases[] = {
        {2, "Save 149", "Save 148", "Save 105"},
        {1, "", "Save 149", "Save 106"},
    };
    for (const Case& c : cases) {
        g_saveLoadPrompt.mode = c.mode;
        CSaveGameListCtrl list;
        Build(list);
        EXPECT_EQ(list.GetItemCount(), SaveList::kCapacity) << c.mode;
        EXPECT_EQ(Name(0), c.first) << c.mode;
        EXPECT_EQ(Name(1), c.second) << c.mode;
        EXPECT_EQ(Name(44), c.last) << c.mode;
    }
}

TEST_F(SaveGameListTest, DatesAndTimesInLocalTime) {
    Save("Late.sav", 0);
    struct Case {
        const char* zone;
        const char* date;
        const char* time;
    };
    // In a POSIX TZ string a positive offset lies west of UTC, so XYZ10 turns 05:06 on 4 March
    // into 19:06 on 3 March, and the date has to change with the time.
    const Case cases[] = {
        {"UTC0", "03-04-2026", "05:06"},
        // Ten hours behind: the evening before.
        {"XYZ10", "03-03-2026", "19:06"},
    };
    for (const Case& c : cases) {
        ostest::ScopedEnv zone("TZ", c.zone);
        // The C library keeps its own copy of the zone, so it must read TZ again after each change
        // and before the list is built.
        tzset();
        g_saveLoadPrompt.mode = 2;
        CSaveGameListCtrl list;
        Build(list);
        char16_t name[64];
        char date[32];
        char time[32];
        ASSERT_TRUE(CSaveGameListCtrl::RowTexts(0, name, 64, date, sizeof date, time, sizeof time));
        EXPECT_STREQ(date, c.date) << c.zone;
        EXPECT_STREQ(time, c.time) << c.zone;
    }
    tzset();
}

TEST_F(SaveGameListTest, LongNamesAreCutAndTheRowsDrawTheirChildren) {
    const std::string longName(120, 'Q');
    Save(longName + ".sav", 0);
    g_saveLoadPrompt.mode = 1;
    CSaveGameListCtrl list;
    auto add = [&](uint32_t id) {
        auto* text = new CGUITextCtrl;
        text->SetId(id);
        text->SetStateFlags(GUI_STATE_NORMAL, GUI_STATE_PRESENT);
        // The limit of 200 and the great width leave the control no reason to shorten the text
        // itself, so a cut name must come from the list.
        text->SetMaxStringLength(200, GUI_STATE_NORMAL);
        text->CGUIBaseCtrl::SetWidth(5000);
        list.AddSubCtrl(text);
        return text;
    };
    CGUITextCtrl* time = add(CSaveGameListCtrl::kTimeChildId);
    CGUITextCtrl* name = add(CSaveGameListCtrl::kNameChildId);
    CGUITextCtrl* date = add(CSaveGameListCtrl::kDateChildId);
    list.OnEvent(GUI_EVENT_REFRESH, nullptr);
    Build(list);
    ASSERT_EQ(list.GetItemCount(), 2);
    const std::string shown = Name(1);
    EXPECT_EQ(shown.size(), 90u);
    EXPECT_EQ(shown, std::string(87, 'Q') + "...") << "the name as it was given, cut";

    // The new-save row hides its date and time; a file's row shows them.
    list.DrawItem(0);
    EXPECT_FALSE(time->GetFlags() & GUI_FLAG_VISIBLE);
    EXPECT_FALSE(date->GetFlags() & GUI_FLAG_VISIBLE);
    EXPECT_TRUE(name->GetFlags() & GUI_FLAG_VISIBLE);
    list.DrawItem(1);
    EXPECT_TRUE(time->GetFlags() & GUI_FLAG_VISIBLE);
    EXPECT_TRUE(date->GetFlags() & GUI_FLAG_VISIBLE);
    EXPECT_EQ(std::char_traits<char16_t>::length(date->GetText(GUI_STATE_NORMAL)), 10u);
    EXPECT_EQ(std::char_traits<char16_t>::length(name->GetText(GUI_STATE_NORMAL)), 90u);
    // Row 2 is one past the last; the call only has to return.
    list.DrawItem(2);
}

TEST_F(SaveGameListTest, ActionHandsTheRowToTheSavePrompt) {
    CSaveGameListCtrl list;
    // Load mode without saves: nothing happens.
    g_saveLoadPrompt.Begin(2);
    Build(list);
    ASSERT_EQ(list.GetItemCount(), 0);
    const int32_t before = g_saveLoadPrompt.state;
    EXPECT_EQ(list.OnEvent(GUI_EVENT_ACTION, nullptr), 0);
    EXPECT_EQ(g_saveLoadPrompt.state, before);

    Save("First.sav", 0);
    Save("Second.sav", 60);
    Build(list);
    // Second.sav is a minute newer and takes row 0, so row 1 is First.sav. In save mode below, the
    // new-save row moves it down to row 2.
    list.Select(1);
    EXPECT_EQ(list.OnEvent(GUI_EVENT_ACTION, nullptr), 0);
    EXPECT_EQ(g_saveLoadPrompt.state, 15);
    EXPECT_EQ(PromptFile(), folder_ + "/First.sav");

    // Save mode: row 0 makes a new save, another row overwrites its file.
    g_saveLoadPrompt.Begin(1);
    Build(list);
    ASSERT_EQ(list.GetItemCount(), 3);
    list.Select(2);
    EXPECT_EQ(list.OnEvent(GUI_EVENT_ACTION, nullptr), 0);
    EXPECT_EQ(g_saveLoadPrompt.state, 4);
    EXPECT_EQ(PromptFile(), folder_ + "/First.sav");
    list.Select(0);
    // The state is already 4 from the Action before, so it is put back to 3; otherwise the check
    // below would pass even if this Action did nothing.
    g_saveLoadPrompt.state = 3;
    EXPECT_EQ(list.OnEvent(GUI_EVENT_ACTION, nullptr), 0);
    EXPECT_EQ(g_saveLoadPrompt.state, 4);
    const std::string chosen = PromptFile();
    EXPECT_NE(chosen, folder_ + "/First.sav");
    EXPECT_EQ(chosen.substr(chosen.size() - 4), ".sav");

    // Outside the prompts Action is the list's own.
    g_saveLoadPrompt.Reset();
    EXPECT_EQ(list.OnEvent(GUI_EVENT_ACTION, nullptr), 1);
}

}  // namespace save_game_list_test
