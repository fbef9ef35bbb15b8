// The notebook's detail pages measured by a real paged text: an objective whose text runs over
// many pages gets no more than three, and Left and Right turn between the pages of one kind with
// the page-turn sound.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Core/Locale.h"
#include "Core/ServiceTrace.h"
#include "FileTestSupport.h"
#include "GuiTestSupport.h"
#include "ScreenTestSupport.h"
#include "SetupTestSupport.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "shell/Mission.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIFont.h"
#include "shell/gui/GUIPagedTextCtrl.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/Notebook.h"
#include "shell/screens/NotebookScreen.h"
#include "shell/screens/ScreenIds.h"

namespace notebook_text_pages_test {

// The detail page's paged text, which the book measures each objective's text with.
constexpr uint32_t kDetailTextId = 0x27FDF0BAu;
constexpr uint32_t kLongNote = 0x10000001u;
constexpr uint32_t kShortNote = 0x10000002u;
constexpr int kTurnSound = 3957;

class NotebookTextPagesTest : public filetest::FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        g_pGUI = &gui_;
        g_GUIScreenFactoryHook = CreateScreenCallback;
        // Ten characters a line and four lines a page.
        renderer_.fonts["Demo"] = 1;
        font_.LoadFont("Demo");
        hud_ = AddScreen(screen_id::kHUD);
        screen_ = dynamic_cast<CNotebookScreen*>(AddScreen(screen_id::kNotebook));
        ASSERT_NE(screen_, nullptr);
        text_ = new CGUIPagedTextCtrl;
        text_->SetId(kDetailTextId);
        text_->SetStateFont(&font_, 0);
        text_->SetStateFlags(0, GUI_STATE_PRESENT | GUI_STATE_LOCALISED);
        text_->SetPosition(0, 0);
        text_->SetWidth(80);
        text_->SetHeight(40);
        AddScreen(screen_id::kNotebookListPage)->AddCtrl(text_);

        std::u16string longText;
        for (int i = 0; i < 30; ++i) longText += u"word ";
        filetest::WriteBytes(root_ + "/Notes.loc", setuptest::LocFileImage({{kLongNote, longText}, {kShortNote, u"Short"}}));
        locale_.SetCurrentLanguage(0);
        ASSERT_EQ(locale_.SetLocaleFile("Notes.loc", 0), 1);
        g_pLocale = &locale_;

        g_pNotebook = &book_;
        g_pMission = &mission_;
        sound_.interfaceBank = &bank_;
        g_pSoundManager = &sound_;
        gui_.SetCurrentScreen(hud_);
    }
    void TearDown() override {
        ServiceTraceStop();
        g_pSoundManager = nullptr;
        sound_.interfaceBank = nullptr;
        g_pNotebook = nullptr;
        g_pMission = nullptr;
        g_pLocale = nullptr;
        g_pGUI = nullptr;
        g_gameScreens = GameScreens{};
        FileLayerTest::TearDown();
    }

    CGUIScreen* AddScreen(uint32_t id) { return screentest::AddFactoryScreen(gui_, id); }
    // A shown objective with the given notes.
    const MissionObjective* AddObjective(std::initializer_list<uint32_t> notes) {
        const uint8_t key = mission_.AddObjective(0x200u, nullptr, nullptr, nullptr, 0, 0);
        MissionObjective* objective = mission_.FindObjective(key);
        EXPECT_NE(objective, nullptr);
        if (!objective) return nullptr;
        objective->flags = OBJ_EXISTS | OBJ_SHOWN;
        int slot = 0;
        for (uint32_t note : notes) objective->notes[slot++] = note;
        return objective;
    }
    // The part numbers of the detail pages in use for the objective, in book order.
    std::vector<int> DetailParts(const MissionObjective* objective) const {
        std::vector<int> parts;
        for (int i = 0; i < book_.PageCount(); ++i) {
            const CNotebookPage* page = book_.GetPage(i);
            if (page->inUse && page->kind == CNotebookPage::kDetailPage && page->objective == objective) {
                parts.push_back(page->part);
            }
        }
        return parts;
    }
    // Sends the event and runs one update; true when the page-turn sound was asked for.
    bool TurnSounded(int32_t eventId) {
        ServiceTraceStart();
        screen_->OnEvent(eventId, nullptr);
        screen_->Update();
        ServiceTraceStop();
        return ServiceTraceFind(("SoundManager::PlaySound2D " + std::to_string(kTurnSound)).c_str()) >= 0;
    }

    guitest::FakeRenderer renderer_;
    guitest::ScopedGUI scope_{&renderer_};
    CLocale locale_;
    CGUIFont font_;
    CGUI gui_;
    CNotebook book_;
    CMission mission_;
    CSoundBank bank_;
    CSoundManager sound_;
    CGUIScreen* hud_ = nullptr;
    CNotebookScreen* screen_ = nullptr;
    CGUIPagedTextCtrl* text_ = nullptr;
};

TEST_F(NotebookTextPagesTest, ALongTextGetsAtMostThreeDetailPagesThatTurnWithASound) {
    const MissionObjective* longOne = AddObjective({kLongNote, kLongNote});
    std::vector<const MissionObjective*> shortOnes;
    for (int i = 0; i < 8; ++i) shortOnes.push_back(AddObjective({kShortNote}));
    // The long text needs more pages than an objective is given.
    text_->ClearStrings();
    text_->AddString(kLongNote);
    text_->AddString(kLongNote);
    ASSERT_GT(text_->CountPages(0, 0, 80, 40, 0), CNotebook::kMaxDetailPagesPerObjective);

    book_.BuildPages();
    EXPECT_EQ(DetailParts(longOne), (std::vector<int>{0, 1, 2}));
    for (const MissionObjective* shortOne : shortOnes) EXPECT_EQ(DetailParts(shortOne), std::vector<int>{0});
    CNotebookPage* firstDetail = book_.GetPage(0)->firstDetail[0];
    ASSERT_NE(firstDetail, nullptr);
    ASSERT_EQ(firstDetail->objective, longOne);

    // Between the long objective's own pages; the short objective's page that follows is not one
    // of them, so the third Right finds nothing and nothing sounds.
    book_.current = firstDetail;
    const struct {
        int32_t eventId;
        int part;
        bool turns;
    } detailSteps[] = {
        {GUI_EVENT_RIGHT, 1, true},
        {GUI_EVENT_RIGHT, 2, true},
        {GUI_EVENT_RIGHT, 2, false},
        {GUI_EVENT_LEFT, 1, true},
    };
    for (const auto& step : detailSteps) {
        EXPECT_EQ(TurnSounded(step.eventId), step.turns) << "to part " << step.part;
        EXPECT_EQ(book_.current->objective, longOne);
        EXPECT_EQ(static_cast<int>(book_.current->part), step.part);
        EXPECT_EQ(book_.animating, 0) << "without a page-turn control the turn ends at once";
    }

    // Between the two objective pages (seven objectives and two).
    book_.current = book_.GetPage(0);
    EXPECT_TRUE(TurnSounded(GUI_EVENT_RIGHT));
    EXPECT_EQ(book_.current, book_.GetPage(1));
    EXPECT_FALSE(TurnSounded(GUI_EVENT_RIGHT)) << "no objective page beyond the second";
    EXPECT_TRUE(TurnSounded(GUI_EVENT_LEFT));
    EXPECT_EQ(book_.current, book_.GetPage(0));
}

}  // namespace notebook_text_pages_test
