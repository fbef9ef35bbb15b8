// The layout file: fixtures written by owgui's writer (from the format's tables) are loaded by the
// GUI and dumped back by owgui to the same text, at every version; damaged files are refused
// without reading out of bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "GuiTestSupport.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIBorderCtrl.h"
#include "shell/gui/GUIButtonCtrl.h"
#include "shell/gui/GUIFont.h"
#include "shell/gui/GUIListCtrl.h"
#include "shell/gui/GUIPagedTextCtrl.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUISliderCtrl.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/gui/GUIToggleCtrl.h"
#include "tools/owgui/GuiLayout.h"

// owgui's own model, text and binary code, so that the fixtures come from the tool's writer.
#include "tools/owgui/GuiLayoutBinary.cpp"
#include "tools/owgui/GuiLayoutText.cpp"

namespace {

using guitest::FakeRenderer;
using guitest::ScopedGUI;

owgui::Id Named(const char* name) {
    owgui::Id id;
    id.named = true;
    id.name = name;
    return id;
}

owgui::Control Make(int32_t type, const char* name, float x, float y, float w, float h) {
    owgui::Control control;
    control.type = type;
    control.name = name;
    control.x = x;
    control.y = y;
    control.width = w;
    control.height = h;
    control.oldPresent = 7;
    owgui::State state;
    state.flags = 0x0001;
    control.states = {state, state, state};
    control.states[2].colour = 0x80FF0000u;
    return control;
}

owgui::PictureState Sprite(const char* set, uint32_t sprite) {
    owgui::PictureState picture;
    picture.spriteSet = set;
    picture.hasSprite = true;
    picture.sprite = sprite;
    picture.spriteName = "spr";
    return picture;
}

// A layout that uses every field some version stores.
owgui::Layout RichLayout(uint16_t version) {
    owgui::Layout layout;
    layout.version = version;
    layout.designWidth = 640;
    layout.designHeight = 480;
    layout.layoutLeft = 20;
    layout.layoutTop = 10;
    layout.layoutWidth = 600;
    layout.layoutHeight = 460;
    layout.names = {{"Values\\Volume", 5}, {"Speed", -3}};
    layout.textures = {"Tiles"};
    layout.fonts = {"Demo"};
    layout.spriteSets = {"Buttons.img"};
    layout.bitmaps = {"Back.bmp"};

    owgui::Screen main;
    main.kind = 0x11;
    main.name = "Main";
    main.mode = 64;
    main.bitmap = "Back";
    main.defaultControl = Named("Play");

    owgui::Control logo = Make(owgui::kPicture, "Logo", 10, 20, 64, 32);
    logo.states[0].flags = 0x0021;
    owgui::PictureState tiles;
    tiles.texture = "Tiles";
    tiles.anchor = 4;
    logo.pictures = {tiles, Sprite("Buttons", 1)};
    logo.oldEvents = {{{1, 2, 3, 4}}};
    main.controls.push_back(logo);

    owgui::Control frame = Make(owgui::kBorder, "Frame", 100, 100, 200, 120);
    frame.pictures = {Sprite("Buttons", 2)};
    frame.margins = {{{4, 5, 6, 7}}};
    main.controls.push_back(frame);

    owgui::Control title = Make(owgui::kText, "Title", 10, 60, 200, 20);
    owgui::TextState literal;
    literal.font = "Demo";
    literal.localised = 0;
    literal.maxLength = 20;
    literal.text = "Hello";
    literal.style = 2;
    title.texts = {literal};
    main.controls.push_back(title);

    owgui::Control caption = Make(owgui::kText, "Caption", 10, 80, 200, 20);
    caption.states[0].flags = 0x0011;
    owgui::TextState localised;
    localised.font = "Demo";
    localised.stringId = 0x1234ABCD;
    localised.stringName = "CAPTION";
    localised.alignment = 18;
    caption.texts = {localised};
    main.controls.push_back(caption);

    owgui::Control play = Make(owgui::kButton, "Play", 300, 300, 100, 30);
    play.children = {Make(owgui::kPicture, "PlayPic", 0, 0, 100, 30)};
    play.children[0].pictures = {Sprite("Buttons", 0)};
    main.controls.push_back(play);

    owgui::Control volume = Make(owgui::kSlider, "Volume", 300, 340, 120, 20);
    volume.children = {Make(owgui::kPicture, "VolUp", 100, 0, 20, 20), Make(owgui::kPicture, "VolDown", 0, 0, 20, 20)};
    volume.arrows = {Named("VolUp"), Named("VolDown")};
    volume.sliderKind = 7;
    volume.initial = 50;
    volume.maximum = 100;
    volume.step = 10;
    main.controls.push_back(volume);

    owgui::Control mode = Make(owgui::kToggle, "Mode", 300, 370, 120, 20);
    mode.children = {Make(owgui::kCustom, "ModeFace", 0, 0, 120, 20)};
    owgui::DataSet entry;
    entry.spriteSet = "Buttons";
    entry.hasSprite = true;
    entry.sprite = 3;
    entry.text = "ON";
    mode.dataSets = {entry};
    main.controls.push_back(mode);

    owgui::Control saves = Make(owgui::kList, "Saves", 20, 200, 200, 80);
    saves.children = {Make(owgui::kCustom, "Row", 0, 0, 200, 18)};
    saves.spacingY = 2;
    saves.itemCount = 8;
    saves.direction = 1;
    main.controls.push_back(saves);

    owgui::Control pages = Make(owgui::kText, "Pages", 20, 300, 200, 100);
    pages.kind = owgui::kPagedTextKind;
    pages.states[0].flags = 0x0011;
    localised.alignment = 17;
    pages.texts = {localised};
    main.controls.push_back(pages);

    layout.screens.push_back(main);

    owgui::Screen options;
    options.name = "Options";
    options.mode = 128;
    options.controls.push_back(Make(owgui::kCustom, "Back", 10, 10, 50, 20));
    layout.screens.push_back(options);

    owgui::EventGroup group;
    owgui::Event cancel;
    cancel.input = 5;
    cancel.action = 7;
    cancel.owner = Named("Options");
    owgui::Event select;
    select.input = 4;
    select.action = 0;
    select.target = Named("Options");
    select.owner = Named("Play");
    owgui::Event notify;
    notify.input = 6;
    notify.action = 2;
    notify.target.value = 77;
    notify.owner = Named("Volume");
    group.lists = {{cancel}, {select, notify}};
    if (version >= 4) layout.events.push_back(group);
    return layout;
}

std::vector<uint8_t> Build(const std::string& text) {
    owgui::Layout layout;
    std::string error;
    EXPECT_TRUE(owgui::ParseLayoutText(text, layout, error)) << error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(owgui::WriteLayoutBinary(layout, bytes, error)) << error;
    return bytes;
}

std::string Dump(const std::vector<uint8_t>& bytes) {
    owgui::Layout layout;
    std::string error;
    EXPECT_TRUE(owgui::ReadLayoutBinary(bytes.data(), bytes.size(), layout, error)) << error;
    return owgui::PrintLayoutText(layout);
}

uint32_t Id(const char* name, uint16_t version) { return CGUIObject::NameToId(name, version); }

class GuiLayoutTest : public testing::Test {
protected:
    GuiLayoutTest() : renderer(640, 480), scope(&renderer) {
        renderer.sheets["Buttons.img"] = {{16, 16}, {20, 10}, {24, 24}, {8, 8}};
        renderer.fonts["Demo"] = 1;
        SetDebugMessageSink([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                            &reports);
    }
    ~GuiLayoutTest() override { SetDebugMessageSink(nullptr, nullptr); }

    FakeRenderer renderer;
    ScopedGUI scope;
    std::vector<std::string> reports;
};

// Every version: the text of the rich layout builds, loads and dumps back to the same text, and
// the GUI finds what each version stores.
TEST_F(GuiLayoutTest, EveryVersionLoadsAndDumpsBackToTheSameText) {
    for (uint16_t v = 1; v <= 29; ++v) {
        SCOPED_TRACE("version " + std::to_string(v));
        const std::string text = owgui::PrintLayoutText(RichLayout(v));
        const std::vector<uint8_t> bytes = Build(text);
        EXPECT_EQ(Dump(bytes), text);

        CGUI gui;
        ASSERT_TRUE(gui.LoadFromMemory(bytes.data(), bytes.size(), "rich"));
        EXPECT_TRUE(reports.empty()) << reports.front();
        ASSERT_EQ(gui.Screens().ScreenCount(), 2u);
        CGUIScreen* main = gui.Screens().FindScreen(Id("Main", v));
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->CtrlCount(), 9u);
        EXPECT_EQ(gui.GetCurrentScreen(), main);
        EXPECT_EQ(main->GetDefault(), v >= 2 ? main->FindCtrl(Id("Play", v)) : nullptr);
        ASSERT_NE(main->GetBitmap(), nullptr);

        // The oldest versions had no Cancel records: each screen goes back on Cancel.
        CGUIScreen* options = gui.Screens().FindScreen(Id("Options", v));
        ASSERT_NE(options, nullptr);
        const CGUIEvent* mainCancel = main->FindEvent(GUI_INPUT_CANCEL);
        if (v <= 19) {
            ASSERT_NE(mainCancel, nullptr);
            EXPECT_EQ(mainCancel->action, GUI_ACTION_BACK_SCREEN);
        } else {
            EXPECT_EQ(mainCancel, nullptr);
        }
        if (v >= 4) {
            const CGUIEvent* cancel = options->FindEvent(GUI_INPUT_CANCEL);
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->action, GUI_ACTION_BACK_SCREEN);
            // A button of the first versions has no name, so no record can name it.
            CGUIBaseCtrl* play = main->FindCtrl(Id("Play", v));
            ASSERT_EQ(play != nullptr, v >= 7);
            if (play) {
                const CGUIEvent* select = play->FindEvent(GUI_INPUT_ACTION);
                ASSERT_NE(select, nullptr);
                EXPECT_EQ(select->target, options);
            }
            const CGUIEvent* notify = main->FindCtrl(Id("Volume", v))->FindEvent(GUI_INPUT_DELETE);
            ASSERT_NE(notify, nullptr);
            EXPECT_EQ(notify->value, 77u);
        }

        // Flags: stored from 13, with the platform bits added up to 24.
        auto* title = dynamic_cast<CGUITextCtrl*>(main->FindCtrl(Id("Title", v)));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetFlags(), 0x0783);
        EXPECT_EQ(title->GetStateColour(2), 0x80FF0000u);
        EXPECT_STREQ(guitest::Narrow(title->GetText(0)).c_str(), "Hello");
        EXPECT_EQ(title->GetMaxStringLength(0), v >= 26 ? 20u : 105u);

        auto* logo = dynamic_cast<CGUIPictureCtrl*>(main->FindCtrl(Id("Logo", v)));
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->GetStateTexture(0) != nullptr, v >= 15);
        EXPECT_EQ(logo->GetStateAnchor(0), v >= 14 ? 4 : 0);
        EXPECT_EQ(logo->GetStateSprite(1), v >= 6 ? 1 : 0);

        auto* volume = dynamic_cast<CGUISliderCtrl*>(main->FindCtrl(Id("Volume", v)));
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->GetValue(), 50.0f);
        EXPECT_EQ(volume->GetArrow(0) != nullptr, v >= 21);
        auto* saves = dynamic_cast<CGUIListCtrl*>(main->FindCtrl(Id("Saves", v)));
        ASSERT_NE(saves, nullptr);
        EXPECT_EQ(saves->GetItemCount(), v >= 10 ? 8 : 5);
        EXPECT_EQ(saves->GetDirection(), v >= 16 ? 1 : 0);
        EXPECT_EQ(saves->GetArrow(0), nullptr);

        auto* play = dynamic_cast<CGUIButtonCtrl*>(main->FindCtrl(v >= 7 ? Id("Play", v) : 0));
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->ChildCount(), v >= 7 ? 1u : 0u);
        // Buttons take the pointer by their reset and up to version 22; later files say it.
        EXPECT_EQ(play->AcceptsPointer(), v <= 22 ? 1 : 0);
        reports.clear();
    }
}

// The same layout with the game's paged text made by a factory: its block is the paged one.
TEST_F(GuiLayoutTest, PagedTextBlockIsReadForTheGamesKind) {
    g_GUIControlFactoryHook = [](int32_t type, uint32_t kind) -> CGUIBaseCtrl* {
        if (type == TEXT_CTRL && kind == owgui::kPagedTextKind) return new CGUIPagedTextCtrl;
        return nullptr;
    };
    const std::vector<uint8_t> bytes = Build(owgui::PrintLayoutText(RichLayout(29)));
    CGUI gui;
    ASSERT_TRUE(gui.LoadFromMemory(bytes.data(), bytes.size(), "paged"));
    auto* pages = dynamic_cast<CGUIPagedTextCtrl*>(gui.Screens().FindCtrl(Id("Pages", 29)));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->GetRowCount(), 1);
    EXPECT_EQ(pages->GetString(0, 0), 0x1234ABCDu);
}

TEST_F(GuiLayoutTest, IdFieldsGiveNamesThatHashToTheIdsTheGameLooksFor) {
    const std::string text =
        "gui 29\n"
        "screen \"\" id=0xE2D63675 bitmap=\"\"\n"
        "  control PICTURE id=0x80264F34 rect=0,0,10,10\n"
        "  end\n"
        "  control CUSTOM \"Go\" id=0x000133F3 kind=0x7E2FBD50 rect=0,0,10,10\n"
        "  end\n"
        "end\n";
    owgui::Layout layout;
    std::string error;
    ASSERT_TRUE(owgui::ParseLayoutText(text, layout, error)) << error;
    const owgui::Screen& screen = layout.screens.at(0);
    EXPECT_EQ(CalcHashNoCase(screen.name.c_str()), 0xE2D63675u) << screen.name;
    EXPECT_EQ(screen.kind, 0xE2D63675u);
    const owgui::Control& compass = screen.controls.at(0);
    EXPECT_EQ(CalcHash(compass.name.c_str()), 0x80264F34u) << compass.name;
    EXPECT_EQ(compass.kind, 0x80264F34u);
    EXPECT_EQ(screen.controls.at(1).kind, 0x7E2FBD50u);   // a kind the text gives stays

    for (const char* bad : {"gui 29\nscreen \"Menu\" id=0x12345678 bitmap=\"\"\nend\n",
                            "gui 11\nscreen \"\" id=0x12345678 bitmap=\"\" default=0\nend\n"}) {
        owgui::Layout refused;
        EXPECT_FALSE(owgui::ParseLayoutText(bad, refused, error)) << bad;
    }
}

TEST_F(GuiLayoutTest, HandWrittenTextsBuildAndDumpBack) {
    const std::string oldest =
        "gui 3\n"
        "screen \"Title\" bitmap=\"\" default=0\n"
        "  control BUTTON\n"
        "  end\n"
        "  control CUSTOM \"Frame\" rect=10,20,30,40\n"
        "    state angle=0 scale=100,100 colour=0xFFFFFFFF old=0 over=0 filter=0\n"
        "    old skip=0 present=1\n"
        "    oldevent 4 0 0 9\n"
        "  end\n"
        "end\n";
    const std::string newest =
        "gui 29\n"
        "design 800 600\n"
        "layout 0 0 800 600\n"
        "name \"Volume\" 5\n"
        "font \"Demo\"\n"
        "screen \"Menu\" id=0x455E994E kind=0x00000000 mode=128 bitmap=\"\" default=\"Go\"\n"
        "  control TEXT \"Go\" id=0x000133F3 kind=0x00000000 flags=0x07C3 rect=8,8,100,12.5\n"
        "    state flags=0x0001 angle=0 scale=100,100 colour=0x80FF0000\n"
        "    text font=\"Demo\" max=8 literal=\"Go \\\"on\\\"\" align=17 style=0\n"
        "  end\n"
        "end\n"
        "events\n"
        "  group\n"
        "    list\n"
        "      event Cancel BackScreen 0 \"Menu\"\n"
        "    list\n"
        "      event Action Notify 12 \"Go\"\n"
        "  end\n"
        "end\n";
    for (const std::string* text : {&oldest, &newest}) {
        const std::vector<uint8_t> bytes = Build(*text);
        EXPECT_EQ(Dump(bytes), *text);
        CGUI gui;
        EXPECT_TRUE(gui.LoadFromMemory(bytes.data(), bytes.size(), "hand"));
        EXPECT_EQ(gui.Screens().ScreenCount(), 1u);
    }
    // A version-27 file keeps colours as R, G, B, A bytes; a version-26 file as one ARGB word.
    owgui::Layout layout;
    std::string error;
    ASSERT_TRUE(owgui::ParseLayoutText(newest, layout, error));
    std::vector<uint8_t> v27, v26;
    layout.version = 27;
    ASSERT_TRUE(owgui::WriteLayoutBinary(layout, v27, error));
    layout.version = 26;
    ASSERT_TRUE(owgui::WriteLayoutBinary(layout, v26, error));
    const uint8_t rgba[4] = {0xFF, 0x00, 0x00, 0x80};
    const uint8_t argb[4] = {0x00, 0x00, 0xFF, 0x80};
    EXPECT_NE(std::search(v27.begin(), v27.end(), rgba, rgba + 4), v27.end());
    EXPECT_NE(std::search(v26.begin(), v26.end(), argb, argb + 4), v26.end());
}

// Little-endian bytes of a layout file, set down field by field from the format's tables
// without owgui, so that a misreading shared by the tool and the reader cannot pass.
struct RawLayout {
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void F32(float f) {
        uint32_t v = 0;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Str(const char* text) {
        U32(static_cast<uint32_t>(std::strlen(text)));
        for (const char* c = text; *c; ++c) U8(static_cast<uint8_t>(*c));
    }
};

// A version-27 file: one screen holding one custom control whose colour is stored as the bytes
// R, G, B, A; the screen's own event list says Cancel goes back.
std::vector<uint8_t> RawVersion27() {
    RawLayout f;
    f.U16(27);
    f.U32(640);  // design width, height
    f.U32(480);
    f.U32(0);  // names
    f.U32(0);  // textures
    f.U32(0);  // fonts
    f.U32(0);  // sprite sets
    f.U32(0);  // bitmaps
    f.U32(1);  // screens
    f.U32(0);  // screen kind
    f.Str("Menu");
    f.Str("");  // bitmap (no layout mode byte before version 28)
    f.U32(1);   // controls
    f.U32(6);   // CUSTOM_CTRL
    f.U32(0);   // control kind
    f.Str("Knob");
    f.U16(0x0503);  // flags, taken as they are from version 25
    f.F32(10);
    f.F32(20);
    f.F32(30);
    f.F32(40);
    f.U32(1);       // states
    f.U16(0x0001);  // state flags: present
    f.F32(15);      // angle
    f.F32(100);     // scale x, y
    f.F32(50);
    f.U8(0xFF);  // R
    f.U8(0x00);  // G
    f.U8(0x00);  // B
    f.U8(0x80);  // A
    f.U32(0);    // default control
    f.U32(1);    // event groups
    f.U32(1);    // the screen's own list: one record
    f.U32(5);    // Cancel
    f.U32(7);    // Back Screen
    f.U32(0);
    f.U32(CGUIObject::NameToId("Menu", 27));
    f.U32(0);  // control lists
    return f.bytes;
}

// A version-12 file: no names or textures, no stored flags, the colour as one ARGB word and the
// old per-state and per-control words; one Notify record on the control.
std::vector<uint8_t> RawVersion12() {
    RawLayout f;
    f.U16(12);
    f.U32(640);
    f.U32(480);
    f.U32(0);  // fonts
    f.U32(0);  // sprite sets
    f.U32(0);  // bitmaps
    f.U32(1);  // screens
    f.U32(0);  // screen kind
    f.Str("Menu");
    f.Str("");
    f.U32(1);
    f.U32(6);  // CUSTOM_CTRL
    f.U32(0);
    f.Str("Knob");
    f.F32(10);
    f.F32(20);
    f.F32(30);
    f.F32(40);
    f.U32(1);            // states
    f.F32(15);           // angle
    f.F32(100);          // scale x, y
    f.F32(50);
    f.U32(0);            // old state bit: cleared
    f.U32(0x80FF0000u);  // colour, ARGB
    f.U32(1);            // over-selected flag
    f.U32(1);            // filtered
    f.U8(0);             // skipped
    f.U8(0x01);          // present states
    f.U32(1);            // visible
    f.U32(0);            // default control
    f.U32(1);            // event groups
    f.U32(0);            // the screen's own list (from version 11): empty
    f.U32(1);            // control lists
    f.U32(1);            // records
    f.U32(4);            // Action
    f.U32(2);            // Notify
    f.U32(12);
    f.U32(CGUIObject::NameToId("Knob", 12));
    return f.bytes;
}

TEST_F(GuiLayoutTest, HandSetBytesOfAnOldAndAVersion27File) {
    struct Case {
        uint16_t version;
        std::vector<uint8_t> bytes;
        uint16_t flags;
        uint16_t stateFlags;
        uint32_t notifyValue;  // 0: no Notify record
    };
    const Case cases[] = {
        {27, RawVersion27(), 0x0503, GUI_STATE_PRESENT, 0},
        {12, RawVersion12(), 0x0783 | GUI_FLAG_OVER_SELECTED, GUI_STATE_PRESENT | GUI_STATE_FILTERED, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        CGUI gui;
        ASSERT_TRUE(gui.LoadFromMemory(c.bytes.data(), c.bytes.size(), "raw")) << (reports.empty() ? "" : reports.back());
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(gui.GetVersion(), c.version);
        ASSERT_EQ(gui.Screens().ScreenCount(), 1u);
        CGUIScreen* menu = gui.Screens().FindScreen(Id("Menu", c.version));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->CtrlCount(), 1u);
        CGUIBaseCtrl* knob = menu->FindCtrl(Id("Knob", c.version));
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->GetType(), CUSTOM_CTRL);
        EXPECT_EQ(knob->GetFlags(), c.flags);
        EXPECT_FLOAT_EQ(knob->GetX(), 10.0f);
        EXPECT_FLOAT_EQ(knob->GetY(), 20.0f);
        EXPECT_FLOAT_EQ(knob->GetWidth(), 30.0f);
        EXPECT_FLOAT_EQ(knob->GetHeight(), 40.0f);
        EXPECT_EQ(knob->GetStateFlags(0), c.stateFlags);
        EXPECT_EQ(knob->GetStateColour(0), 0x80FF0000u);  // half-transparent red either way
        EXPECT_FLOAT_EQ(knob->GetStateScaleX(0), 100.0f);
        const CGUIEvent* cancel = menu->FindEvent(GUI_INPUT_CANCEL);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->action, GUI_ACTION_BACK_SCREEN);
        const CGUIEvent* notify = knob->FindEvent(GUI_INPUT_ACTION);
        ASSERT_EQ(notify != nullptr, c.notifyValue != 0);
        if (notify) {
            EXPECT_EQ(notify->action, GUI_ACTION_NOTIFY);
            EXPECT_EQ(notify->value, c.notifyValue);
        }
    }
}

// A text control asking for more than 1023 characters keeps 1023, with a report, and the rest
// of the file is read.
TEST_F(GuiLayoutTest, OversizedTextBufferIsCutWithAReport) {
    owgui::Layout layout = RichLayout(29);
    for (owgui::Control& control : layout.screens[0].controls) {
        if (control.name == "Title") control.texts[0].maxLength = 5000;
    }
    const std::vector<uint8_t> bytes = Build(owgui::PrintLayoutText(layout));
    CGUI gui;
    EXPECT_TRUE(gui.LoadFromMemory(bytes.data(), bytes.size(), "long text"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("5000"), std::string::npos) << reports[0];
    EXPECT_EQ(gui.Screens().ScreenCount(), 2u);
    auto* title = dynamic_cast<CGUITextCtrl*>(gui.Screens().FindCtrl(Id("Title", 29)));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetMaxStringLength(0), 1023u);
    EXPECT_STREQ(guitest::Narrow(title->GetText(0)).c_str(), "Hello");
    reports.clear();
}

// Reading a file of version 19 or older gives every screen loaded so far a Cancel record, those
// of an earlier newer file too; a screen that has one keeps it.
TEST_F(GuiLayoutTest, OldFilesCancelRuleCoversEveryScreenLoaded) {
    owgui::Layout newer = RichLayout(29);
    newer.events.clear();
    owgui::Layout older = RichLayout(19);
    older.screens.erase(older.screens.begin());
    older.screens[0].name = "Extra";
    older.events.clear();
    const std::vector<uint8_t> first = Build(owgui::PrintLayoutText(newer));
    const std::vector<uint8_t> second = Build(owgui::PrintLayoutText(older));
    CGUI gui;
    ASSERT_TRUE(gui.LoadFromMemory(first.data(), first.size(), "newer"));
    EXPECT_EQ(gui.Screens().GetScreen(0)->FindEvent(GUI_INPUT_CANCEL), nullptr);
    ASSERT_TRUE(gui.LoadFromMemory(second.data(), second.size(), "older"));
    ASSERT_EQ(gui.Screens().ScreenCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const CGUIEvent* cancel = gui.Screens().GetScreen(i)->FindEvent(GUI_INPUT_CANCEL);
        ASSERT_NE(cancel, nullptr) << i;
        EXPECT_EQ(cancel->action, GUI_ACTION_BACK_SCREEN) << i;
    }
}

// At 800 x 600 with a 640 x 480 design: scale 1.25, 160 and 120 extra, safe rectangle
// 60, 45, 740, 555; a centred control moves by half the extra, one in a group stays.
TEST_F(GuiLayoutTest, ScalesAndPlacesForTheRenderTarget) {
    renderer.width = 800;
    renderer.height = 600;
    owgui::Layout layout = RichLayout(29);
    const std::vector<uint8_t> bytes = Build(owgui::PrintLayoutText(layout));
    CGUI gui;
    ASSERT_TRUE(gui.LoadFromMemory(bytes.data(), bytes.size(), "scaled"));
    EXPECT_FLOAT_EQ(g_GUIScale.scaleX, 1.25f);
    EXPECT_FLOAT_EQ(g_GUIScale.scaleY, 1.25f);
    EXPECT_FLOAT_EQ(g_GUIScale.extraWidth, 160.0f);
    EXPECT_FLOAT_EQ(g_GUIScale.extraHeight, 120.0f);
    const GUIRect& safe = gui.GetSafeRect();
    EXPECT_EQ(safe.left, 60);
    EXPECT_EQ(safe.top, 45);
    EXPECT_EQ(safe.right, 740);
    EXPECT_EQ(safe.bottom, 555);
    EXPECT_EQ(gui.Screens().GetRenderWidth(), 800.0f);

    CGUIScreen* main = gui.Screens().FindScreen(Id("Main", 29));
    EXPECT_FLOAT_EQ(main->FindCtrl(Id("Logo", 29))->GetX(), 90.0f);
    EXPECT_FLOAT_EQ(main->FindCtrl(Id("Logo", 29))->GetY(), 80.0f);
    auto* play = dynamic_cast<CGUIGroupCtrl*>(main->FindCtrl(Id("Play", 29)));
    EXPECT_FLOAT_EQ(play->GetChild(0)->GetX(), 0.0f);
}

TEST_F(GuiLayoutTest, PlacementModesScaleCentreAndAnchor) {
    renderer.width = 800;
    renderer.height = 600;
    struct Case {
        uint16_t version;
        uint8_t mode;
        float x, y, w, h;
        float wantX, wantY, wantW;
    };
    // Anchor: near the left edge keeps its distance from the safe left; near the right edge from
    // the safe right; centred stays centred on the safe centre. The layout rectangle is
    // 0, 0, 640, 480 (version 28) or the file's 20, 10, 600 x 460 (version 29).
    const Case cases[] = {
        {28, 0, 10, 20, 100, 40, 12.5f, 25, 125},       // scaled
        {28, 64, 10, 20, 100, 40, 90, 80, 100},         // centred
        {28, 128, 10, 20, 100, 40, 70, 65, 100},        // anchored left, top
        {28, 128, 530, 420, 100, 40, 630, 495, 100},    // anchored right, bottom
        {28, 128, 270, 220, 100, 40, 350, 280, 100},    // anchored centre
        {28, 128, 0, 0, 640, 480, 80, 60, 640},         // spans the layout: centred
        {29, 128, 30, 20, 100, 40, 70, 55, 100},        // the file's layout rectangle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " x " + std::to_string(c.x));
        owgui::Layout layout;
        layout.version = c.version;
        owgui::Screen screen;
        screen.name = "S";
        screen.mode = c.mode;
        screen.controls.push_back(Make(owgui::kCustom, "C", c.x, c.y, c.w, c.h));
        layout.screens.push_back(screen);
        if (c.version >= 29) {
            layout.layoutLeft = 20;
            layout.layoutTop = 10;
            layout.layoutWidth = 600;
            layout.layoutHeight = 460;
        }
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(owgui::WriteLayoutBinary(layout, bytes, error));
        CGUI gui;
        ASSERT_TRUE(gui.LoadFromMemory(bytes.data(), bytes.size(), "placed"));
        const CGUIBaseCtrl* control = gui.Screens().GetScreen(0)->GetCtrl(0);
        EXPECT_FLOAT_EQ(control->GetX(), c.wantX);
        EXPECT_FLOAT_EQ(control->GetY(), c.wantY);
        EXPECT_FLOAT_EQ(control->GetWidth(), c.wantW);
        if (c.mode == 0) {
            EXPECT_FLOAT_EQ(control->GetStateScaleX(0), 125.0f);
        }
    }
}

// A hostile layout rectangle: its edges would overflow 32 bits; they are clamped and reported,
// and the anchored control still lands at a finite place.
TEST_F(GuiLayoutTest, LayoutRectangleOutsideTheUsableRangeIsClamped) {
    struct Case {
        int32_t left, top, width, height;
        bool reported;
    };
    const Case cases[] = {
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, true},
        {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, true},
        {-100000, 0, 200000, 100000, false},
        {20, 10, 600, 460, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.width));
        reports.clear();
        owgui::Layout layout;
        layout.version = 29;
        layout.layoutLeft = c.left;
        layout.layoutTop = c.top;
        layout.layoutWidth = c.width;
        layout.layoutHeight = c.height;
        owgui::Screen screen;
        screen.name = "S";
        screen.mode = 128;
        screen.controls.push_back(Make(owgui::kCustom, "C", 30, 20, 100, 40));
        layout.screens.push_back(screen);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(owgui::WriteLayoutBinary(layout, bytes, error));
        CGUI gui;
        ASSERT_TRUE(gui.LoadFromMemory(bytes.data(), bytes.size(), "hostile"));
        const CGUIBaseCtrl* control = gui.Screens().GetScreen(0)->GetCtrl(0);
        EXPECT_TRUE(std::isfinite(control->GetX()));
        EXPECT_TRUE(std::isfinite(control->GetY()));
        const bool clamped = std::any_of(reports.begin(), reports.end(), [](const std::string& line) {
            return line.find("layout rectangle") != std::string::npos && line.find("clamped") != std::string::npos;
        });
        EXPECT_EQ(clamped, c.reported);
    }
}

TEST_F(GuiLayoutTest, SecondFileAppendsScreensAndSharesResources) {
    const std::vector<uint8_t> first = Build(owgui::PrintLayoutText(RichLayout(29)));
    owgui::Layout second = RichLayout(29);
    second.screens.erase(second.screens.begin());
    second.screens[0].name = "Extra";
    second.events.clear();
    second.fonts = {"Fonts\\Demo"};
    const std::vector<uint8_t> secondBytes = Build(owgui::PrintLayoutText(second));
    CGUI gui;
    ASSERT_TRUE(gui.LoadFromMemory(first.data(), first.size(), "first"));
    ASSERT_TRUE(gui.LoadFromMemory(secondBytes.data(), secondBytes.size(), "second"));
    EXPECT_EQ(gui.Screens().ScreenCount(), 3u);
    EXPECT_EQ(gui.Screens().GetScreen(2)->GetId(), Id("Extra", 29));
    EXPECT_EQ(gui.GetCurrentScreen(), gui.Screens().FindScreen(Id("Main", 29)));
    EXPECT_EQ(gui.Fonts().Count(), 1);
    EXPECT_EQ(renderer.fontLoads, 1);
    EXPECT_EQ(gui.Sprites().Count(), 1);
    EXPECT_EQ(gui.Bitmaps().Count(), 2u);
    EXPECT_EQ(gui.Names().Count(), 2);
    int32_t value = 0;
    EXPECT_EQ(gui.Names().Find("Volume", value), 1);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(gui.Textures().Count(), 2);

    gui.CountObjectTypes();
    EXPECT_EQ(gui.GetTypeCount(GUI_SCREEN), 3u);
    EXPECT_EQ(gui.GetTypeCount(BUTTON_CTRL), 1u);
    EXPECT_EQ(gui.GetTypeCount(PICTURE_CTRL), 4u);
    gui.RefreshTextureSizes();
    EXPECT_EQ(gui.Textures().Get(0)->width, 128u);
}

TEST_F(GuiLayoutTest, NewerVersionChangesNothingButTheVersion) {
    const uint8_t v30[] = {30, 0, 1, 2, 3, 4};
    CGUI gui;
    EXPECT_TRUE(gui.LoadFromMemory(v30, sizeof v30, "v30"));
    EXPECT_EQ(gui.GetVersion(), 30);
    EXPECT_EQ(gui.Screens().ScreenCount(), 0u);
    EXPECT_EQ(gui.Fonts().Count(), 0);
}

// An unknown control type ends the file with a report; the screens before it stay usable.
TEST_F(GuiLayoutTest, UnknownControlTypeAbortsAndKeepsEarlierScreens) {
    owgui::Layout layout = RichLayout(29);
    layout.screens[1].controls.push_back(Make(1, "Base", 0, 0, 1, 1));
    const std::vector<uint8_t> bytes = Build(owgui::PrintLayoutText(layout));
    CGUI gui;
    EXPECT_FALSE(gui.LoadFromMemory(bytes.data(), bytes.size(), "unknown"));
    EXPECT_EQ(gui.Screens().ScreenCount(), 1u);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_NE(reports[0].find("type 1"), std::string::npos);
    EXPECT_NE(reports.back().find("damaged"), std::string::npos);
    CGUIScreen* main = gui.Screens().FindScreen(Id("Main", 29));
    ASSERT_NE(main, nullptr);
    gui.SetCurrentScreen(main);
    gui.Update();
    gui.Render();
    EXPECT_NE(main->GetSelected(), nullptr);
}

// Every prefix of a file, and the file with any 32-bit field replaced by a huge or a slightly
// too large number, loads without reading past the data (the sanitizer build checks the reads).
TEST_F(GuiLayoutTest, TruncatedAndLyingFilesAreRefusedSafely) {
    g_GUIControlFactoryHook = [](int32_t type, uint32_t kind) -> CGUIBaseCtrl* {
        if (type == TEXT_CTRL && kind == owgui::kPagedTextKind) return new CGUIPagedTextCtrl;
        return nullptr;
    };
    for (uint16_t version : {3, 12, 19, 29}) {
        const std::vector<uint8_t> bytes = Build(owgui::PrintLayoutText(RichLayout(version)));
        const bool lie = version == 12 || version == 29;
        for (size_t length = 0; length < bytes.size(); ++length) {
            // A copy of exactly that size, so that a read past it is a read past the block.
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(length));
            CGUI gui;
            EXPECT_FALSE(gui.LoadFromMemory(prefix.data(), prefix.size(), "prefix")) << "length " << length;
        }
        for (size_t offset = 0; lie && offset + 4 <= bytes.size(); ++offset) {
            for (uint32_t lie : {0xFFFFFFFFu, 0x00010000u}) {
                std::vector<uint8_t> damaged = bytes;
                std::memcpy(damaged.data() + offset, &lie, 4);
                CGUI gui;
                gui.LoadFromMemory(damaged.data(), damaged.size(), "lying");
                gui.CountObjectTypes();
                gui.Render();
            }
        }
    }
    reports.clear();
}

}  // namespace
