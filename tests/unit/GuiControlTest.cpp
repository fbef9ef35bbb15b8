// Control behaviour, checked against the recorded draw calls where it draws: pictures and their
// states, border nine-slices, text entry and its filters, paged text, lists, sliders, toggles
// and groups.
#include <gtest/gtest.h>

#include "Core/ByteStream.h"
#include "Core/Input.h"
#include "Core/Locale.h"
#include "FileTestSupport.h"
#include "GuiTestSupport.h"
#include "shell/GameSystem.h"
#include "shell/gui/GUIBorderCtrl.h"
#include "shell/gui/GUIButtonCtrl.h"
#include "shell/gui/GUICustomCtrl.h"
#include "shell/gui/GUIDataSet.h"
#include "shell/gui/GUIFont.h"
#include "shell/gui/GUIFontManager.h"
#include "shell/gui/GUIListCtrl.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUIPagedTextCtrl.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUISliderCtrl.h"
#include "shell/gui/GUISpriteManager.h"
#include "shell/gui/GUISpriteSet.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/gui/GUIToggleCtrl.h"

namespace {

using guitest::FakeRenderer;
using guitest::Narrow;
using guitest::ScopedGUI;

// The notify hook appends here in call order. It is a lambda without captures, so it can only
// reach state at file scope like this. The object pointers are kept for comparison and are not
// owned.
std::vector<std::pair<int32_t, CGUIObject*>> g_events;

// Shared ground for the control tests: a recording renderer, one sprite sheet, one font and a
// screen. A test adds a control, clears renderer.log, draws, and compares the logged lines as
// text, so a changed coordinate, colour or draw order fails it.
class GuiControlTest : public testing::Test {
protected:
    // The sheet and the font must be registered with the renderer before Read and LoadFont ask for
    // them by name. g_events outlives the fixture, so it is emptied here; otherwise one test would
    // count the notifications of the test before it.
    GuiControlTest() : scope(&renderer) {
        // Sprites 0, 1 and 2, as width and height, then optional x and y offsets: sprite 1 is 20 x
        // 10 with offsets 2 and 3. The expected positions in the tests are worked out from these
        // numbers.
        renderer.sheets["Buttons.img"] = {{16, 16}, {20, 10, 2, 3}, {24, 24}};
        renderer.fonts["Demo"] = 1;
        set.Read("Buttons.img");
        font.LoadFont("Demo");
        g_events.clear();
        // Handled by the game, so each notification is recorded once (not again by the parent).
        g_GUINotifyHook = [](int32_t id, CGUIObject* o) {
            g_events.emplace_back(id, o);
            return 1;
        };
    }

    // Creates a control, makes its states drawable and puts it on the screen. Callers keep the
    // plain pointer for the length of the test and do not delete it.
    template <typename T>
    T* Add(float x, float y, float w, float h) {
        T* control = new T;
        control->SetPosition(x, y);
        // The qualified call goes past the control's own SetWidth, which may correct the value: a
        // border raises it to its minimum, a group passes it on to its children. The test starts
        // from exactly the size it asked for.
        control->CGUIBaseCtrl::SetWidth(w);
        control->CGUIBaseCtrl::SetHeight(h);
        // A state without the present flag draws a red placeholder instead of its content, so the
        // flag is set on the full range of states before a test picks one.
        for (int s = 0; s < kGUIStateCount; ++s) control->SetStateFlags(s, GUI_STATE_PRESENT);
        screen.AddCtrl(control);
        return control;
    }
    size_t Count(int32_t id) const {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& event : g_events) n += event.first == id;
        return n;
    }

    // The order of these members matters: scope is built with the address of renderer, so renderer
    // has to be constructed before it and destroyed after it. The screen, declared last, goes
    // first.
    FakeRenderer renderer;
    ScopedGUI scope;
    CGUISpriteSet set;
    CGUIFont font;
    CGUIScreen screen;
};

TEST_F(GuiControlTest, PictureCentresItsSpriteAndDrawsStatesOverTheNormalOne) {
    auto* picture = Add<CGUIPictureCtrl>(100, 50, 40, 20);
    for (int s = 0; s < 3; ++s) picture->SetStateSpriteSet(&set, s);
    picture->SetStateSprite(1, 0);
    picture->SetStateSprite(0, 2);
    picture->SetStateScaleX(200, 0);
    picture->SetStateColour(0xFF102030, 0);
    // The flag is added to the existing ones, since SetFlags replaces the whole value and would
    // otherwise drop the visible flag.
    picture->SetFlags(static_cast<uint16_t>(picture->GetFlags() | GUI_FLAG_OVER_SELECTED));

    renderer.log.clear();
    picture->DrawAt(10, 5);
    // Sprite 1 is 20 x 10 with offsets 2, 3; at 200 % x: 40 wide, so x = 110 + 0 - 4, y = 55 + 5 - 3.
    EXPECT_EQ(renderer.Lines("sprite"), std::vector<std::string>{"sprite Buttons.img 1 at 106,57 angle 0 colour FF102030 scale 200,100"});

    // Selected with flag bit 2: the normal state under the selected one.
    picture->SetState(GUI_STATE_HIGHLIGHT);
    renderer.log.clear();
    picture->DrawAt(0, 0);
    // State 0 comes first because the log keeps draw order. Its sprite lies at x = 100 + 0 - 4 and
    // y = 50 + 5 - 3. The highlighted state's 16 x 16 sprite is centred in 40 x 20: x = 100 + 12,
    // y = 50 + 2. Colour and scale belong to a state, so the second line has the defaults.
    const std::vector<std::string> both = {"sprite Buttons.img 1 at 96,52 angle 0 colour FF102030 scale 200,100",
                                           "sprite Buttons.img 0 at 112,52 angle 0 colour FFFFFFFF scale 100,100"};
    EXPECT_EQ(renderer.Lines("sprite"), both);

    // A sprite index beyond the set draws nothing; an absent state draws the red placeholder.
    picture->SetStateSprite(9, 2);
    // With the flag still set, the normal state's sprite 1 would be drawn underneath and the log
    // would not be empty.
    picture->SetFlags(static_cast<uint16_t>(picture->GetFlags() & ~GUI_FLAG_OVER_SELECTED));
    renderer.log.clear();
    picture->DrawAt(0, 0);
    EXPECT_TRUE(renderer.Lines("sprite").empty());
    picture->SetStateFlags(2, 0);
    renderer.log.clear();
    picture->DrawAt(0, 0);
    EXPECT_EQ(renderer.Lines("line").size(), 6u);
    // The first line runs along the control's top edge, from x 100 to 100 + 40 at y 50.
    EXPECT_EQ(renderer.Lines("line")[0], "line 100,50-140,50 FFFF0000");
    // Invisible controls draw nothing at all.
    picture->SetFlags(static_cast<uint16_t>(picture->GetFlags() & ~GUI_FLAG_VISIBLE));
    renderer.log.clear();
    picture->DrawAt(0, 0);
    EXPECT_TRUE(renderer.log.empty());
}

TEST_F(GuiControlTest, TexturePictureTilesFromItsAnchor) {
    auto* picture = Add<CGUIPictureCtrl>(10, 20, 100, 50);
    CTexturePage* page = renderer.AddTexture("Tiles");
    // The control covers 10,20 to 110,70 and the texture is 64 x 64. Anchor 0 starts the tiling at
    // the top left corner, anchor 3 at the bottom right one. Anchor 4 centres a tile: the middle
    // is 60,45, less half a tile gives 28,13. In that last case, which also has the rotated flag,
    // the pivot is the middle too.
    const struct {
        uint8_t anchor;
        uint16_t extra;
        const char* want;
    } cases[] = {
        {0, 0, "tiled Tiles 10,20 100x50 colour FFFFFFFF origin 10,20 pivot 10,20 angle 0 scale 1,1"},
        {3, 0, "tiled Tiles 10,20 100x50 colour FFFFFFFF origin 110,70 pivot 10,20 angle 0 scale 1,1"},
        {4, GUI_STATE_ROTATED, "tiled Tiles 10,20 100x50 colour FFFFFFFF origin 28,13 pivot 60,45 angle 0 scale 1,1"},
    };
    for (const auto& c : cases) {
        picture->SetStateTexture(page, 0);
        picture->SetStateAnchor(c.anchor, 0);
        // This replaces the state's flags, so present and texture have to be given again with
        // whatever the case adds.
        picture->SetStateFlags(0, static_cast<uint16_t>(GUI_STATE_PRESENT | GUI_STATE_TEXTURE | c.extra));
        renderer.log.clear();
        picture->Draw();
        EXPECT_EQ(renderer.Lines("tiled"), std::vector<std::string>{c.want});
    }
    float w = 0, h = 0;
    // The content size is that of one texture tile, not of the 100 x 50 control it fills.
    picture->GetContentSize(w, h);
    EXPECT_EQ(w, 64.0f);
    EXPECT_EQ(h, 64.0f);
}

TEST_F(GuiControlTest, BorderDrawsNineSlicesAndKeepsItsMinimumSize) {
    auto* border = Add<CGUIBorderCtrl>(10, 20, 100, 60);
    border->SetStateSpriteSet(&set, 0);
    border->SetStateSprite(2, 0);  // 24 x 24
    // After the state come left 4, right 6, top 3 and bottom 9. The four differ so that a mix-up
    // of two sides changes the expected quads.
    border->SetStateMargins(0, 4, 6, 3, 9);
    renderer.log.clear();
    border->Draw();
    // Corners keep their size while edges and centre stretch. The texture cuts are the margins
    // over the 24-pixel sprite: 4/24 = 0.166667, 1 - 6/24 = 0.75, 3/24 = 0.125 and 1 - 9/24 =
    // 0.625. The centre is therefore 90 x 48 on screen, taken from 14 x 12 pixels. The order of
    // the quads is compared as well.
    const std::vector<std::string> want = {
        "quad Buttons.img 2 10,20-14,23 uv 0,0-0.166667,0.125 angle 0",
        "quad Buttons.img 2 14,20-104,23 uv 0.166667,0-0.75,0.125 angle 0",
        "quad Buttons.img 2 104,20-110,23 uv 0.75,0-1,0.125 angle 0",
        "quad Buttons.img 2 10,23-14,71 uv 0,0.125-0.166667,0.625 angle 0",
        "quad Buttons.img 2 10,71-14,80 uv 0,0.625-0.166667,1 angle 0",
        "quad Buttons.img 2 14,71-104,80 uv 0.166667,0.625-0.75,1 angle 0",
        "quad Buttons.img 2 104,71-110,80 uv 0.75,0.625-1,1 angle 0",
        "quad Buttons.img 2 104,23-110,71 uv 0.75,0.125-1,0.625 angle 0",
        "quad Buttons.img 2 14,23-104,71 uv 0.166667,0.125-0.75,0.625 angle 0",
    };
    EXPECT_EQ(renderer.Lines("quad"), want);

    float w = 0, h = 0;
    border->GetContentSize(w, h);
    // The smallest border is its margins with no centre: 4 + 6 wide, 3 + 9 high. SetWidth(5) below
    // is raised to that 10.
    EXPECT_EQ(w, 10.0f);
    EXPECT_EQ(h, 12.0f);
    border->SetWidth(5);
    EXPECT_EQ(border->GetWidth(), 10.0f);
    // Margins all 0: the sprite's own size is the minimum.
    border->SetStateMargins(0, 0, 0, 0, 0);
    border->GetContentSize(w, h);
    EXPECT_EQ(w, 24.0f);
    EXPECT_EQ(h, 24.0f);
    // The base setter lets the width of 3 through; Draw then brings the border back to its minimum
    // of 24.
    border->CGUIBaseCtrl::SetWidth(3);
    border->Draw();
    EXPECT_EQ(border->GetWidth(), 24.0f);
}

TEST_F(GuiControlTest, AdjustRectRefusesSizesOfTenOrLess) {
    auto* custom = Add<CGUICustomCtrl>(0, 0, 20, 20);
    // The last two arguments are changes to the size. 20 - 10 leaves 10 and is refused, with the
    // width untouched; 20 - 9 leaves 11 and is taken, together with the height of 20 + 5.
    EXPECT_EQ(custom->AdjustRect(1, 2, -10, 5), 0);
    EXPECT_EQ(custom->GetWidth(), 20.0f);
    EXPECT_EQ(custom->AdjustRect(1, 2, -9, 5), 1);
    EXPECT_EQ(custom->GetWidth(), 11.0f);
    EXPECT_EQ(custom->GetX(), 1.0f);
    EXPECT_EQ(custom->GetHeight(), 25.0f);
}

TEST_F(GuiControlTest, TextDrawsItsStateTextInItsFont) {
    auto* text = Add<CGUITextCtrl>(10, 20, 200, 30);
    text->SetStateFlags(0, GUI_STATE_PRESENT);
    text->SetStateFont(&font, 0);
    text->SetMaxStringLength(10, 0);
    text->SetText(u"Hello there", 0);
    // The maximum counts characters without the terminator: ten of the eleven are kept.
    EXPECT_EQ(Narrow(text->GetText(0)), "Hello ther");
    text->SetStateColour(0xFF00FF00, 0);
    renderer.log.clear();
    text->Draw();
    EXPECT_EQ(renderer.Lines("text"), std::vector<std::string>{"text Demo 'Hello ther' at 10,30 colour FF00FF00 cursor -1"});
    // Shrinking keeps what fits; growing keeps the text.
    text->SetMaxStringLength(4, 0);
    EXPECT_EQ(Narrow(text->GetText(0)), "Hell");
    text->SetMaxStringLength(40, 0);
    EXPECT_EQ(Narrow(text->GetText(0)), "Hell");
    // Four characters measure 32, so the test font is 8 wide per character. That gives the 25
    // characters of the fitted text below: 22 of the title and 3 of the suffix.
    EXPECT_EQ(text->GetTextWidth(u"Hell", 0), 32);
    // Fitted: cut until text and suffix fit the 200-pixel control (25 characters).
    text->SetTextFitted(u"A very long title that does not fit here", u"...", 0);
    EXPECT_EQ(Narrow(text->GetText(0)), "A very long title that...");
}

class GuiTextEntryTest : public GuiControlTest {
protected:
    // Three states get a 40-character buffer because ending an entry copies the typed text from
    // the highlighted state into the others. The second control is there to take the selection
    // away from the text.
    GuiTextEntryTest() {
        text = Add<CGUITextCtrl>(0, 0, 300, 20);
        for (int s = 0; s < 3; ++s) {
            text->SetStateFlags(s, GUI_STATE_PRESENT);
            text->SetMaxStringLength(40, s);
        }
        other = Add<CGUICustomCtrl>(0, 40, 20, 20);
        screen.SelectCtrl(text);
    }
    // The entry is shared between text controls, as the static call shows, and would outlast the
    // fixture. This body runs before the base fixture destroys the screen, so the entry ends while
    // its control still exists.
    ~GuiTextEntryTest() override { CGUITextCtrl::EndEdit(); }

    // The keys are sent first and a single Update then takes in the whole run, so the input side
    // has to hold as many keys as a test types at once, up to 35 here.
    void Type(const std::u16string& keys) {
        for (char16_t key : keys) InputHandleMessage(plat::WM_CHAR, key, 1);
        text->Update();
    }
    // Takes 32 bits because editing keys have codes such as 0x80000, beyond a char16_t. Update
    // runs after the key, so the next step sees its effect.
    void Key(uint32_t code) {
        InputHandleMessage(plat::WM_CHAR, code, 1);
        text->Update();
    }

    CGUITextCtrl* text = nullptr;
    CGUICustomCtrl* other = nullptr;
};

TEST_F(GuiTextEntryTest, LimitCountsTheTerminator) {
    text->BeginEdit(-1, GUI_FILTER_ANY, 30);
    Type(std::u16string(35, u'x'));
    // The entry limit of 30 includes the terminator and leaves 29 characters, unlike
    // SetMaxStringLength, whose 40 does not.
    EXPECT_EQ(Narrow(text->GetText(GUI_STATE_HIGHLIGHT)).size(), 29u);
    // Enter ends the entry and copies the text into the other states.
    Key(13);
    EXPECT_FALSE(text->IsEditing());
    EXPECT_EQ(Narrow(text->GetText(0)).size(), 29u);
    // A limit above the buffer stays inside the buffer.
    text->BeginEdit(-1, GUI_FILTER_ANY, 500);
    Type(std::u16string(20, u'y'));
    // 29 characters from the first entry and 20 typed ones would make 49; the buffer stops them at
    // 40.
    EXPECT_EQ(Narrow(text->GetText(GUI_STATE_HIGHLIGHT)).size(), 40u);
}

TEST_F(GuiTextEntryTest, FiltersAcceptTheirCharacters) {
    struct Case {
        int32_t mode;
        std::u16string typed;
        const char* kept;
    };
    // Characters a filter refuses are dropped without ending the entry. The lower-case filter
    // drops the capital B, whereas the file name filter turns A into a. The letters filter takes
    // an accented letter but no space.
    const Case cases[] = {
        {GUI_FILTER_ANY, u"aZ 9|\u00A3\u00AC!", "aZ 9!"},
        {GUI_FILTER_LETTERS, u"aZ 9\u00E9!", "aZ\xE9"},
        {GUI_FILTER_DIGITS, u"a12 3", "123"},
        {GUI_FILTER_LETTERS_DIGITS_SPACE, u"a1 _B", "a1 B"},
        {GUI_FILTER_LOWER, u"aB c", "ac"},
        {GUI_FILTER_FILE_NAME, u"Ab 9|_", "ab 9"},
        {GUI_FILTER_NONE, u"abc", ""},
    };
    for (const Case& c : cases) {
        // The last case's text would otherwise still be in the buffer, and the new characters
        // would add to it.
        text->SetText(u"", GUI_STATE_HIGHLIGHT);
        // A limit of 0 sets no limit of its own: the characters still go in.
        text->BeginEdit(-1, c.mode, 0);
        Type(c.typed);
        EXPECT_EQ(Narrow(text->GetText(GUI_STATE_HIGHLIGHT)), c.kept) << "mode " << c.mode;
        CGUITextCtrl::EndEdit();
    }
}

// One text is edited from step to step, so the caret and the overwrite mode carry over. X goes in
// at 2 and leaves the caret at 3; backspace removes it again, and delete then takes the c at 2.
// Changing one key changes the expected texts after it.
TEST_F(GuiTextEntryTest, CaretEditingInsertAndOverwrite) {
    text->SetText(u"abcd", GUI_STATE_HIGHLIGHT);
    text->BeginEdit(2, GUI_FILTER_ANY, 0);
    Type(u"X");
    EXPECT_EQ(Narrow(text->GetText(2)), "abXcd");
    Key(8);  // backspace
    Key(0x80000);  // delete at the caret
    EXPECT_EQ(Narrow(text->GetText(2)), "abd");
    Key(0x50000);  // home
    Key(0x70000);  // overwrite
    Type(u"Z");
    EXPECT_EQ(Narrow(text->GetText(2)), "Zbd");
    Key(0x60000);  // end: overwrite at the end appends
    Type(u"!");
    EXPECT_EQ(Narrow(text->GetText(2)), "Zbd!");
    // The caret stands at 4 after the exclamation mark. These three keys bring it to 3, and as
    // overwrite is still on, Q replaces the mark and the caret returns to 4.
    Key(0x10000);
    Key(0x10000);
    Key(0x20000);
    Type(u"Q");
    EXPECT_EQ(Narrow(text->GetText(2)), "ZbdQ");
    // The cursor is drawn at the caret.
    text->SetStateFont(&font, 2);
    renderer.log.clear();
    text->Draw();
    EXPECT_EQ(renderer.Lines("text"), std::vector<std::string>{"text Demo 'ZbdQ' at 0,10 colour FFFFFFFF cursor 4"});
}

TEST_F(GuiTextEntryTest, DeselectingTheTargetEndsTheEntry) {
    text->BeginEdit(-1, GUI_FILTER_ANY, 0);
    Type(u"name");
    screen.SelectCtrl(other);
    EXPECT_FALSE(text->IsEditing());
    // The control's own state and the global text entry of the input layer must both be off, or
    // later keys would still be taken as text.
    EXPECT_EQ(InputIsTextEntryOn(), 0);
    EXPECT_EQ(Narrow(text->GetText(0)), "name");
    EXPECT_EQ(Narrow(text->GetText(1)), "name");
}

// Paged text lays localised strings out page by page.
class GuiPagedTextTest : public filetest::FileLayerTest {
protected:
    // Writes a small localisation file and loads it, so that the paged text finds its strings by
    // hash as in the game. The base SetUp comes first because the file goes under root_.
    void SetUp() override {
        FileLayerTest::SetUp();
        renderer.fonts["Demo"] = 1;
        font.LoadFont("Demo");
        ByteWriter out;
        out.Bytes("SLOC", 4);
        out.U32(1);
        out.U32(1);
        // Equals the number of entries in the strings table below; change both together.
        out.U32(3);
        out.Bytes("LANG", 4);
        out.U32(0);
        out.CString("English");
        out.Bytes("LEND", 4);
        out.Bytes("STRN", 4);
        const std::pair<const char*, const char*> strings[] = {
            {"SHORT1", "First"}, {"SHORT2", "Second"},
            {"LONG", "one two three four five six seven eight nine ten eleven twelve thirteen"}};
        for (const auto& s : strings) {
            // An entry is the hash of its key, a zero, then the key and the text, both as
            // zero-terminated 16-bit characters. The tests look a string up by the same hash.
            out.U32(CLocale::HashString(s.first));
            out.U32(0);
            for (const char* c = s.first; *c; ++c) out.U16(static_cast<uint8_t>(*c));
            out.U16(0);
            for (const char* c = s.second; *c; ++c) out.U16(static_cast<uint8_t>(*c));
            out.U16(0);
        }
        out.Bytes("SEND", 4);
        filetest::WriteBytes(root_ + "/Paged.loc", out.Buffer());
        ASSERT_EQ(locale.SetLocaleFile("Paged.loc", 0), 1);
        g_pLocale = &locale;
        paged.SetStateFont(&font, 0);
        paged.SetStateFlags(0, GUI_STATE_PRESENT | GUI_STATE_LOCALISED);
        paged.SetPosition(0, 0);
        // 80 wide at 8 per character is ten characters a line; 40 high is four lines of 10.
        paged.SetWidth(80);
        paged.SetHeight(40);
    }
    void TearDown() override {
        // Cleared first, so that the global does not point at the locale member once the fixture
        // is destroyed.
        g_pLocale = nullptr;
        FileLayerTest::TearDown();
    }

    FakeRenderer renderer;
    ScopedGUI scope{&renderer};
    CLocale locale;
    CGUIFont font;
    CGUIPagedTextCtrl paged;
};

TEST_F(GuiPagedTextTest, ShortStringsShareAPageWithAGap) {
    paged.AddString(CLocale::HashString("SHORT1"), 0);
    paged.AddString(CLocale::HashString("SHORT2"), 0);
    EXPECT_EQ(paged.CountPages(0, 0, 80, 40, 0), 1);
    renderer.log.clear();
    paged.Draw();
    // Lines are 10 apart, so the step from 10 to 30 is one empty line between the two strings.
    const std::vector<std::string> want = {"text Demo 'First' at 0,10 colour FFFFFFFF cursor -1",
                                           "text Demo 'Second' at 0,30 colour FFFFFFFF cursor -1"};
    EXPECT_EQ(renderer.Lines("text"), want);
}

TEST_F(GuiPagedTextTest, LongTextContinuesOnTheNextPages) {
    paged.AddString(CLocale::HashString("LONG"), 0);
    paged.AddString(CLocale::HashString("SHORT1"), 0);
    // Ten characters a line and four lines a page: the words make 8 lines, the second page is
    // full to its bottom, so "First" begins the third.
    EXPECT_EQ(paged.CountPages(0, 0, 80, 40, 0), 3);
    // Pages count from 0. The first holds "one two", "three four", "five six" and "seven", as
    // "seven eight" would need 11 characters; "eight nine" fits in exactly ten and opens the
    // second.
    paged.SetPage(1);
    renderer.log.clear();
    paged.Draw();
    const std::vector<std::string> want = {"text Demo 'eight nine' at 0,10 colour FFFFFFFF cursor -1",
                                           "text Demo 'ten eleven' at 0,20 colour FFFFFFFF cursor -1",
                                           "text Demo 'twelve' at 0,30 colour FFFFFFFF cursor -1",
                                           "text Demo 'thirteen' at 0,40 colour FFFFFFFF cursor -1"};
    EXPECT_EQ(renderer.Lines("text"), want);
    paged.SetPage(2);
    renderer.log.clear();
    paged.Draw();
    EXPECT_EQ(renderer.Lines("text"), std::vector<std::string>{"text Demo 'First' at 0,10 colour FFFFFFFF cursor -1"});
    // The row table has room for ten rows.
    for (int i = 0; i < 20; ++i) paged.AddString(1, 0);
    // Two strings are there already; the additions past the maximum are dropped.
    EXPECT_EQ(paged.GetRowCount(), CGUIPagedTextCtrl::kMaxRows);
}

TEST_F(GuiControlTest, SliderStepsAndSnapsToItsEnds) {
    auto* slider = Add<CGUISliderCtrl>(0, 0, 100, 20);
    slider->SetRange(0, 100, 1);
    struct Case {
        float start;
        bool up;
        float want;
        int32_t event;
    };
    // The step is 1 and the result is held in the range: 99.6 goes to 100, not 100.6, and 0.4 goes
    // to 0. An event is sent when the value changed, so a slider already at its end sends none,
    // marked by -1.
    const Case cases[] = {
        {99.6f, true, 100.0f, GUI_EVENT_INCREMENT},  {100.0f, true, 100.0f, -1},
        {50.0f, true, 51.0f, GUI_EVENT_INCREMENT},   {0.4f, false, 0.0f, GUI_EVENT_DECREMENT},
        {0.0f, false, 0.0f, -1},                     {50.0f, false, 49.0f, GUI_EVENT_DECREMENT},
    };
    for (const Case& c : cases) {
        slider->SetValue(c.start);
        g_events.clear();
        CGUIEvent record;
        record.inputCode = c.up ? GUI_INPUT_RIGHT : GUI_INPUT_LEFT;
        record.action = c.up ? GUI_ACTION_INCREMENT : GUI_ACTION_DECREMENT;
        record.owner = slider;
        EXPECT_EQ(slider->ProcessEvent(&record), nullptr);
        EXPECT_FLOAT_EQ(slider->GetValue(), c.want);
        EXPECT_EQ(g_events.size(), c.event < 0 ? 0u : 1u);
        // The size check above does not stop the test when it fails, so the first element is read
        // only if there is one.
        if (c.event >= 0 && !g_events.empty()) {
            EXPECT_EQ(g_events[0], std::make_pair(c.event, static_cast<CGUIObject*>(slider)));
        }
    }
    // The game can point the slider at its own value.
    float volume = 20.0f;
    slider->SetValuePointer(&volume);
    // The step goes through the pointer: the caller's variable moves from 20 to 21.
    EXPECT_EQ(slider->Increment(), 1);
    EXPECT_FLOAT_EQ(volume, 21.0f);
}

TEST_F(GuiControlTest, ToggleStopsAtItsEndsAndDisablesItsArrows) {
    auto* toggle = Add<CGUIToggleCtrl>(0, 0, 100, 20);
    auto* up = new CGUIPictureCtrl;
    auto* down = new CGUIPictureCtrl;
    for (CGUIPictureCtrl* arrow : {up, down}) {
        for (int s = 0; s < 3; ++s) arrow->SetStateFlags(s, GUI_STATE_PRESENT);
        // The up arrow covers x 80 to 100 and the down arrow 0 to 20, so the pointer at 90,10
        // further on lies over the up arrow.
        arrow->SetPosition(arrow == up ? 80 : 0, 0);
        arrow->CGUIBaseCtrl::SetWidth(20);
        arrow->CGUIBaseCtrl::SetHeight(20);
        toggle->AddSubCtrl(arrow);
    }
    toggle->SetArrow(up, CGUIValueCtrl::kIncrement);
    toggle->SetArrow(down, CGUIValueCtrl::kDecrement);
    EXPECT_TRUE(up->GetFlags() & GUI_FLAG_OUTSIDE_LAYOUT);
    // 4 is the last value of a toggle whose count was not set, so the up arrow has nowhere to go
    // and is disabled.
    toggle->SetValue(4);
    EXPECT_EQ(up->GetState(), GUI_STATE_DISABLED);
    EXPECT_EQ(down->GetState(), GUI_STATE_NORMAL);

    CGUIEvent increment;
    increment.inputCode = GUI_INPUT_RIGHT;
    increment.action = GUI_ACTION_INCREMENT;
    increment.owner = toggle;
    // The copy keeps the input code for right; the value still goes down, because the action
    // decides the direction.
    CGUIEvent decrement = increment;
    decrement.action = GUI_ACTION_DECREMENT;
    g_events.clear();
    EXPECT_EQ(toggle->ProcessEvent(&increment), nullptr);
    EXPECT_EQ(toggle->GetValue(), 4);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(toggle->ProcessEvent(&decrement), nullptr);
    EXPECT_EQ(toggle->GetValue(), 3);
    EXPECT_EQ(Count(GUI_EVENT_DECREMENT), 1u);
    EXPECT_EQ(up->GetState(), GUI_STATE_NORMAL);

    // A click on the pointed arrow becomes its action.
    EXPECT_EQ(toggle->HitTestActive(90, 10), 1);
    EXPECT_EQ(toggle->GetArrowUnderPointer(), up);
    EXPECT_EQ(up->GetState(), GUI_STATE_HIGHLIGHT);
    // No action is set on this event. The toggle takes it from the arrow that the hit test armed,
    // so that call has to come first; the value goes from 3 back to 4.
    CGUIEvent click;
    click.inputCode = GUI_INPUT_ACTION;
    click.owner = toggle;
    EXPECT_EQ(toggle->ProcessEvent(&click), nullptr);
    EXPECT_EQ(toggle->GetValue(), 4);
    // The pointer leaving the control disarms the arrow.
    EXPECT_EQ(toggle->HitTestActive(500, 10), 0);
    EXPECT_EQ(toggle->GetArrowUnderPointer(), nullptr);
    EXPECT_EQ(up->GetState(), GUI_STATE_DISABLED);

    toggle->SetCount(0);
    // A count of 0 is raised to 1, so that there is at least one value to show.
    EXPECT_EQ(toggle->GetCount(), 1u);
}

class GuiListTest : public GuiControlTest {
protected:
    // One row control stands for the ten items: the list draws it again at the position and in the
    // state of the item concerned. Rows 10 high in a list 40 high make four visible ones.
    GuiListTest() {
        list = Add<CGUIListCtrl>(10, 10, 100, 40);
        row = new CGUICustomCtrl;
        for (int s = 0; s < 3; ++s) row->SetStateFlags(s, GUI_STATE_PRESENT);
        row->CGUIBaseCtrl::SetWidth(100);
        row->CGUIBaseCtrl::SetHeight(10);
        row->SetDrawFunction([](float x, float y, float, float, int32_t state) {
            s_rows.push_back(guitest::Format("row %g,%g state %d", static_cast<double>(x), static_cast<double>(y), state));
            return 1;
        });
        list->AddSubCtrl(row);
        list->SetItemCount(10);
        // The vector is static because the draw function captures nothing, so it has to be emptied
        // for the next test.
        s_rows.clear();
    }

    static std::vector<std::string> s_rows;
    CGUIListCtrl* list = nullptr;
    CGUICustomCtrl* row = nullptr;
};
std::vector<std::string> GuiListTest::s_rows;

TEST_F(GuiListTest, ScrollsTheSelectionIntoView) {
    EXPECT_EQ(list->GetVisibleCount(), 4);
    list->Select(7);
    list->Scroll();
    // The list scrolls just far enough: item 7 becomes the last of the four visible, 4 to 7. Item
    // 2 then lies above them and becomes the first.
    EXPECT_EQ(list->GetFirstVisible(), 4);
    list->Select(2);
    list->Scroll();
    EXPECT_EQ(list->GetFirstVisible(), 2);
    screen.SelectCtrl(list);
    list->Draw();
    const std::vector<std::string> want = {"row 10,10 state 2", "row 10,20 state 0", "row 10,30 state 0",
                                           "row 10,40 state 0"};
    EXPECT_EQ(s_rows, want);
}

TEST_F(GuiListTest, SelectionSkipsItemsThatCannotBeSelected) {
    class OddList : public CGUIListCtrl {
    public:
        // Leaves 0, 2 and 4 selectable, which gives both a gap to jump over and an end with
        // nothing behind it.
        int IsItemSelectable(int32_t item) const override { return item % 2 == 0 && item < 6; }
    };
    auto* odd = Add<OddList>(0, 0, 100, 40);
    odd->SetItemCount(10);
    // From 3 the search goes up to 4; with true as the second argument it goes down to 2.
    EXPECT_EQ(odd->Select(3), 4);
    EXPECT_EQ(odd->Select(3, true), 2);
    odd->Select(4);
    // Nothing selectable after 4: the selection stays.
    CGUIEvent increment;
    increment.inputCode = GUI_INPUT_DOWN;
    increment.action = GUI_ACTION_INCREMENT;
    increment.owner = odd;
    g_events.clear();
    EXPECT_EQ(odd->ProcessEvent(&increment), nullptr);
    EXPECT_EQ(odd->GetSelection(), 4);
    EXPECT_EQ(Count(GUI_EVENT_INCREMENT), 0u);
}

TEST_F(GuiListTest, PointerSelectsTheItemUnderIt) {
    list->SetSpacing(0, 0);
    screen.SelectCtrl(list);
    list->Select(0);
    list->Draw();
    EXPECT_EQ(s_rows[0], "row 10,10 state 2");
    // The pointer over the third row selects it.
    EXPECT_EQ(list->HitTestActive(50, 35), 1);
    EXPECT_EQ(list->GetSelection(), 2);
    EXPECT_EQ(list->GetPointerItem(), 2);
    EXPECT_FALSE(list->IsPointerOutsideItems());
    EXPECT_EQ(list->HitTestActive(500, 35), 0);
    EXPECT_TRUE(list->IsPointerOutsideItems());
}

TEST_F(GuiControlTest, GroupChildrenFollowStateAndWidth) {
    auto* group = Add<CGUIGroupCtrl>(0, 0, 50, 20);
    auto* follower = new CGUICustomCtrl;
    auto* fixed = new CGUICustomCtrl;
    for (CGUICustomCtrl* child : {follower, fixed}) {
        for (int s = 0; s < 3; ++s) child->SetStateFlags(s, GUI_STATE_PRESENT);
        child->SetPosition(5, 5);
        child->CGUIBaseCtrl::SetWidth(30);
        child->CGUIBaseCtrl::SetHeight(10);
        group->AddSubCtrl(child);
    }
    // The two children differ only in these flags: the first takes its place, width and state from
    // the group, the second keeps its own.
    follower->SetFlags(static_cast<uint16_t>(follower->GetFlags() | GUI_FLAG_FOLLOW_GROUP));
    fixed->SetFlags(static_cast<uint16_t>(fixed->GetFlags() | GUI_FLAG_OUTSIDE_LAYOUT));
    // Calls the group's own SetWidth, unlike the set-up in Add, because that is what passes the
    // width on to the following child.
    group->SetWidth(80);
    EXPECT_EQ(follower->GetX(), 0.0f);
    EXPECT_EQ(follower->GetY(), 0.0f);
    EXPECT_EQ(follower->GetWidth(), 80.0f);
    EXPECT_EQ(fixed->GetWidth(), 30.0f);
    screen.SelectCtrl(group);
    EXPECT_EQ(follower->GetState(), GUI_STATE_HIGHLIGHT);
    EXPECT_EQ(fixed->GetState(), GUI_STATE_NORMAL);
    float w = 0, h = 0;
    group->GetContentSize(w, h);
    EXPECT_EQ(w, 80.0f);  // the follower's content (its size); the outside child is left out
}

TEST(GuiDataSet, LiteralAndLocalisedTexts) {
    for (uint32_t localised : {0u, 1u}) {
        ByteWriter out;
        out.I32(0);
        out.I32(0);
        out.U32(localised);
        out.U32(3);
        // The three characters are written without a terminator; the length before them tells the
        // reader where they end.
        out.Bytes("abc", 3);
        ByteReader reader(out.Buffer().data(), out.Buffer().size());
        CGUILoadContext context;
        CGUIDataSet set;
        ASSERT_TRUE(set.Load(reader, context));
        if (localised) {
            // The same bytes are a key when the localised field is set: the set keeps the key's
            // hash and no text. Otherwise they are the text itself.
            EXPECT_EQ(set.stringId, CLocale::HashString("abc"));
            EXPECT_EQ(set.text, nullptr);
        } else {
            EXPECT_EQ(Narrow(set.text), "abc");
        }
    }
}

}  // namespace
