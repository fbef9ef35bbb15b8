// The HUD message strip and message box against the game and real clocks: display times, the
// queue order, immediate texts, the slide-in while paused, the ten-entry ring and the frame fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameStateTestSupport.h"
#include "GuiTestSupport.h"
#include "shell/gui/GUIBorderCtrl.h"
#include "shell/gui/GUIFont.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/screens/HUDMessageBoxCtrl.h"
#include "shell/screens/HUDMessageCtrl.h"

namespace {

using guitest::FakeRenderer;
using guitest::Narrow;
using guitest::ScopedGUI;

// Widens byte by byte, one char to one UTF-16 unit, so it gives the right text for ASCII input
// only.
std::u16string Text(const std::string& narrow) { return std::u16string(narrow.begin(), narrow.end()); }

// Kept at namespace scope because the notify hook is a lambda without captures and has no fixture
// to write to. It outlives a single test, so the fixture empties it at the start of each one.
std::vector<std::pair<int32_t, CGUIObject*>> g_hudEvents;

// The renderer is declared before the scope that receives its address, so it is built first and
// destroyed last. The clocks stand still between calls to Step or StepTo, which is what lets the
// tests name exact milliseconds.
class HUDMessageTest : public testing::Test {
protected:
    HUDMessageTest() : scope(&renderer) {
        renderer.fonts["Demo"] = 1;
        font.LoadFont("Demo");
        g_hudEvents.clear();
        g_GUINotifyHook = [](int32_t id, CGUIObject* o) {
            g_hudEvents.emplace_back(id, o);
            return 1;
        };
        // Moves the clocks off their starting point before a control reads them.
        clocks.Step(1000);
    }

    static void Present(CGUIBaseCtrl& control) {
        for (int s = 0; s < kGUIStateCount; ++s) control.SetStateFlags(s, GUI_STATE_PRESENT);
    }

    // A strip with room for the longest text.
    void MakeStrip(CHUDMessageCtrl& strip) {
        // The sizes go through the base class's setters by qualified call, which bypasses an
        // override in the derived control. The events are cleared at the end, so a test counts
        // just those its own messages cause.
        Present(strip);
        strip.SetMaxStringLength(300, GUI_STATE_NORMAL);
        strip.SetStateFont(&font, GUI_STATE_NORMAL);
        strip.CGUIBaseCtrl::SetWidth(400);
        strip.CGUIBaseCtrl::SetHeight(20);
        strip.ResetMessages();
        g_hudEvents.clear();   // the constructor's Show
    }

    // The box as the layouts give it: a text child 160 wide at x 6 and a frame with a 4-pixel
    // bottom margin.
    CGUITextCtrl* MakeBox(CHUDMessageBoxCtrl& box) {
        // Builds the box with both children before ResetMessages runs. The box finds them by child
        // id, so the ids are set before they are added. The returned text pointer is borrowed: the
        // box holds the control, and the pointer is good only as long as the box lives.
        Present(box);
        box.SetPosition(100, 200);
        box.CGUIBaseCtrl::SetWidth(200);
        box.CGUIBaseCtrl::SetHeight(100);
        auto* frame = new CGUIBorderCtrl;
        Present(*frame);
        frame->SetId(CHUDMessageBoxCtrl::kFrameChildId);
        frame->SetStateMargins(GUI_STATE_NORMAL, 2, 2, 3, 4);
        frame->CGUIBaseCtrl::SetWidth(200);
        frame->CGUIBaseCtrl::SetHeight(50);
        auto* text = new CGUITextCtrl;
        Present(*text);
        text->SetId(CHUDMessageBoxCtrl::kTextChildId);
        text->SetMaxStringLength(300, GUI_STATE_NORMAL);
        text->SetStateFont(&font, GUI_STATE_NORMAL);
        text->SetStateAlignment(0x10, GUI_STATE_NORMAL);
        text->SetPosition(6, 8);
        text->CGUIBaseCtrl::SetWidth(160);
        text->CGUIBaseCtrl::SetHeight(60);
        box.AddSubCtrl(frame);
        box.AddSubCtrl(text);
        box.ResetMessages();
        return text;
    }

    size_t Count(int32_t id) const {
        size_t n = 0;
        // The comparison yields 0 or 1, so the sum is the number of events with this id.
        for (const auto& event : g_hudEvents) n += event.first == id;
        return n;
    }
    uint32_t Now() const { return clocks.game.GetMilliseconds(); }

    FakeRenderer renderer;
    ScopedGUI scope;
    CGUIFont font;
    gamestate::TestClocks clocks;
};

// A time of 0 asks for the automatic one: 40 characters at 50 ms each plus 1000 ms make 3000 ms.
// The hide time itself still belongs to the text, so the change comes at start + 3001 and not at
// start + 3000.
TEST_F(HUDMessageTest, StripShowsEachTextForItsTimeAndTheNextInTheSameFrame) {
    CHUDMessageCtrl strip;
    MakeStrip(strip);
    const std::u16string forty = Text(std::string(40, 'a'));
    const uint32_t start = Now();
    strip.AddMessage(0, forty.c_str());
    strip.AddMessage(500, u"second");
    EXPECT_EQ(Narrow(strip.GetText(GUI_STATE_NORMAL)), std::string(40, 'a'));
    EXPECT_EQ(strip.GetHideTime(), start + 3000);
    EXPECT_TRUE(strip.IsDisplayed());

    clocks.StepTo(start + 3000);
    strip.Draw();
    EXPECT_EQ(Narrow(strip.GetText(GUI_STATE_NORMAL)), std::string(40, 'a'));
    clocks.Step(1);
    strip.Draw();
    EXPECT_EQ(Narrow(strip.GetText(GUI_STATE_NORMAL)), "second");
    EXPECT_TRUE(strip.IsDisplayed());
    // A single Draw both hid the first text and showed the second, which gives one hide and, with
    // the first text's own, two shows.
    EXPECT_EQ(Count(GUI_EVENT_HIDE), 1u);
    EXPECT_EQ(Count(GUI_EVENT_SHOW), 2u);

    // 600 ms is past the second text's 500, and with nothing behind it the strip goes away.
    clocks.Step(600);
    strip.Draw();
    EXPECT_FALSE(strip.IsDisplayed());
    EXPECT_EQ(strip.GetQueue().Count(), 0);
    // Drawn again while empty, nothing more leaves the queue.
    strip.CGUIBaseCtrl::DrawContent(0, 0, 400, 20, GUI_STATE_NORMAL);
    strip.DrawContent(0, 0, 400, 20, GUI_STATE_NORMAL);
    EXPECT_EQ(strip.GetQueue().Count(), 0);
    // A null text is not queued.
    strip.AddMessage(100, nullptr);
    EXPECT_EQ(strip.GetQueue().Count(), 0);
}

// The ring holds ten texts including the one on display. After ten adds it is full with 1 to 10;
// the eleventh overwrites 2 and the twelfth overwrites 3, while 1 stays because it is being shown.
TEST_F(HUDMessageTest, AnEleventhWaitingTextTakesThePlaceOfTheOldestWaitingOne) {
    CHUDMessageCtrl strip;
    MakeStrip(strip);
    for (int i = 1; i <= 12; ++i) strip.AddMessage(100, Text("text " + std::to_string(i)).c_str());
    EXPECT_EQ(strip.GetQueue().Count(), 10);
    std::vector<std::string> shown;
    // Each step of 101 ms is just past the 100 ms of a text, so every Draw moves on by one. The
    // limit of 12 frames ends the loop even if the strip were never to hide.
    for (int frame = 0; frame < 12 && strip.IsDisplayed(); ++frame) {
        shown.push_back(Narrow(strip.GetText(GUI_STATE_NORMAL)));
        clocks.Step(101);
        strip.Draw();
    }
    // The text on display stays; 2 and 3 were the oldest waiting when 11 and 12 came.
    const std::vector<std::string> expected = {"text 1", "text 4", "text 5",  "text 6",  "text 7",
                                               "text 8", "text 9", "text 10", "text 11", "text 12"};
    EXPECT_EQ(shown, expected);
}

TEST_F(HUDMessageTest, QueueKeepsItsTextsWhenTheRingWraps) {
    CHUDMessageQueue queue;
    for (int i = 0; i < 7; ++i) queue.Add(u"x", 1);
    for (int i = 0; i < 6; ++i) queue.Advance();   // read index 6, one waiting
    // One text is waiting at index 6, so the adds run over the end of the ring. Texts 0 to 8 bring
    // the count to ten; 9, 10 and 11 then push out 0, 1 and 2, the oldest behind the head.
    for (int i = 0; i < 12; ++i) queue.Add(Text(std::to_string(i)).c_str(), 1);
    ASSERT_EQ(queue.Count(), 10);
    std::vector<std::string> order;
    while (queue.Count() > 0) {
        order.push_back(Narrow(queue.Current().text));
        queue.Advance();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"x", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    // Advancing an empty queue must leave the count at 0 and not take it below.
    queue.Advance();
    EXPECT_EQ(queue.Count(), 0);

    const std::u16string longText = Text(std::string(400, 'b'));
    // The stored text is cut to 300 characters, but the time is worked out from all 400: 400 x 50
    // + 1000 = 21000.
    queue.Add(longText.c_str(), 0);
    EXPECT_EQ(std::char_traits<char16_t>::length(queue.Current().text), 300u);
    EXPECT_EQ(queue.Current().time, 21000u);   // the automatic time counts the whole text
    EXPECT_EQ(CHUDMessageQueue::AutomaticTime(u"12345678901234567890"), 2000u);
    EXPECT_EQ(CHUDMessageQueue::AutomaticTime(u"abc"), 1150u);
}

// The last argument of AddMessage chooses the path: 1 puts the text in the queue, 0 shows it at
// once beside the queue. The count of 2 after "now" proves that the immediate text takes no place
// in the ring.
TEST_F(HUDMessageTest, ImmediateBoxTextReplacesTheShownOneWithoutAdvancingTheQueue) {
    CHUDMessageBoxCtrl box;
    CGUITextCtrl* text = MakeBox(box);
    box.AddMessage(u"queued", 1000, 1);
    box.AddMessage(u"later", 1000, 1);
    clocks.Step(400);
    box.AddMessage(u"now", 500, 0);
    EXPECT_EQ(Narrow(text->GetText(GUI_STATE_NORMAL)), "now");
    EXPECT_EQ(box.IsImmediate(), 1);
    EXPECT_EQ(box.GetQueue().Count(), 2);

    // The immediate text expires: the queue's head is shown again for its whole time.
    clocks.Step(501);
    box.Draw();
    EXPECT_EQ(Narrow(text->GetText(GUI_STATE_NORMAL)), "queued");
    EXPECT_EQ(box.GetHideTime(), Now() + 1000);
    EXPECT_EQ(box.GetQueue().Count(), 2);

    // A queued add while an immediate text shows clears the flag, so its expiry advances.
    box.AddMessage(u"now again", 300, 0);
    box.AddMessage(u"third", 1000, 1);
    EXPECT_EQ(box.IsImmediate(), 0);
    clocks.Step(301);
    box.Draw();
    EXPECT_EQ(Narrow(text->GetText(GUI_STATE_NORMAL)), "later");
    EXPECT_EQ(box.SlidesIn(), 0);
}

// Two clocks are at work. The display time runs on the game clock, which is stopped here, so the
// 1000 ms text is still up after 1500 ms. The slide-in runs on the real clock and goes on.
TEST_F(HUDMessageTest, PausedBoxKeepsItsTextWhileTheSlideInCompletes) {
    CHUDMessageBoxCtrl box;
    MakeBox(box);
    box.AddMessage(u"hello", 1000, 1);
    clocks.game.SetRunning(0);
    std::vector<float> offsets;
    for (int frame = 0; frame < 3; ++frame) {
        clocks.Step(500);
        // The log is emptied before each frame, so the one line found belongs to this frame's
        // Draw.
        renderer.log.clear();
        box.Draw();
        const auto lines = renderer.Lines("text Demo 'hello'");
        ASSERT_EQ(lines.size(), 1u);
        int x = 0, y = 0;
        // A return of 2 means that both coordinates were read; otherwise y would still be 0 and
        // the offset meaningless.
        ASSERT_EQ(std::sscanf(lines[0].c_str(), "text Demo 'hello' at %d,%d", &x, &y), 2);
        offsets.push_back(static_cast<float>(y));
    }
    // Text at y 8 in the box, line 10 high: the box's 200 is at half at 0.5 s, whole from 1 s.
    EXPECT_EQ(offsets, (std::vector<float>{100 + 8 + 10, 200 + 8 + 10, 200 + 8 + 10}));
    EXPECT_TRUE(box.IsDisplayed());
    EXPECT_EQ(box.GetQueue().Count(), 1);
}

TEST_F(HUDMessageTest, BoxFitsItsFrameToTheText) {
    CHUDMessageBoxCtrl box;
    CGUITextCtrl* text = MakeBox(box);
    // 160 pixels hold 20 characters a line: three lines of 10 pixels.
    box.AddMessage(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj", 0, 1);
    // The text child shrinks from 60 to the 30 its three lines need, and the frame goes from 50 to
    // 40: the text, its bottom margin of 4 and 6 more.
    EXPECT_EQ(text->GetHeight(), 30.0f);
    EXPECT_EQ(box.FindChild(CHUDMessageBoxCtrl::kFrameChildId)->GetHeight(), 6.0f + 4.0f + 30.0f);
    // The text has 49 characters, ten words of four and nine spaces, so the automatic time is 3450
    // ms.
    EXPECT_EQ(box.GetDisplayTime(), 49u * 50u + 1000u);

    // Without its children the box still queues and times its texts.
    CHUDMessageBoxCtrl bare;
    Present(bare);
    bare.AddMessage(u"alone", 100, 1);
    clocks.Step(101);
    bare.Draw();
    EXPECT_FALSE(bare.IsDisplayed());
}

}  // namespace

#include "shell/StageSequencer.h"
#include "shell/screens/HUDClockCtrl.h"
#include "shell/screens/HUDGaugeCtrl.h"

namespace {

using HUDGroupTest = HUDMessageTest;

// HUDGroupTest is another name for the HUDMessageTest fixture, so the same constructor runs under
// a suite name of its own. The sequencer is program-wide; its two modes are saved first and put
// back at the end.
TEST_F(HUDGroupTest, ClockShowsTheRunTimeOnlyInATimedRun) {
    CHUDClockCtrl clock;
    Present(clock);
    auto* text = new CGUITextCtrl;
    Present(*text);
    text->SetId(CHUDClockCtrl::kTextChildId);
    text->SetMaxStringLength(16, GUI_STATE_NORMAL);
    clock.AddSubCtrl(text);
    const int32_t savedComplete = g_stageSequencer.IsCampaignComplete();
    const int32_t savedTimed = g_stageSequencer.IsTimedMode();
    g_stageSequencer.SetCampaignComplete(1);
    g_stageSequencer.SetTimedMode(0);
    clock.DrawContent(0, 0, 100, 20, GUI_STATE_NORMAL);
    EXPECT_EQ(Narrow(text->GetText(GUI_STATE_NORMAL)), "");
    g_stageSequencer.SetTimedMode(1);
    g_stageSequencer.ResetStageTimer();   // the whole limit left
    const uint32_t limit = g_stageSequencer.GetTimeLimit();
    clock.DrawContent(0, 0, 100, 20, GUI_STATE_NORMAL);
    char expected[16];
    // Minutes and seconds with two digits each: a limit of 125 seconds would read 02:05.
    std::snprintf(expected, sizeof expected, "%02u:%02u", limit / 60, limit % 60);
    EXPECT_EQ(Narrow(text->GetText(GUI_STATE_NORMAL)), expected);
    g_stageSequencer.SetCampaignComplete(savedComplete);
    g_stageSequencer.SetTimedMode(savedTimed);
}

TEST_F(HUDGroupTest, GaugeSlidesDownOverOneSecondOfRealTime) {
    CHUDGaugeCtrl gauge;
    Present(gauge);
    gauge.SetPosition(10, 200);
    auto* label = new CGUITextCtrl;
    Present(*label);
    label->SetMaxStringLength(8, GUI_STATE_NORMAL);
    label->SetStateFont(&font, GUI_STATE_NORMAL);
    label->SetStateAlignment(0x10, GUI_STATE_NORMAL);
    label->CGUIBaseCtrl::SetWidth(80);
    label->CGUIBaseCtrl::SetHeight(20);
    label->SetText(u"gauge");
    gauge.AddSubCtrl(label);
    // The second slide child may be null; the gauge then moves the label alone.
    gauge.SetSlideChildren(label, nullptr);
    clocks.game.SetRunning(0);   // the slide follows the real clock
    gauge.StartSlide();
    std::vector<int> tops;
    for (int frame = 0; frame < 3; ++frame) {
        clocks.Step(500);
        renderer.log.clear();
        gauge.Draw();
        const auto lines = renderer.Lines("text Demo 'gauge'");
        ASSERT_EQ(lines.size(), 1u);
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(lines[0].c_str(), "text Demo 'gauge' at %d,%d", &x, &y), 2);
        // Turns the drawn text position back into the gauge's top: y 128 in the first frame gives
        // 100, half of the way to 200 after half a second.
        tops.push_back(y - 18 - 10);   // the label rides 18 below the top; its line is 10 high
    }
    EXPECT_EQ(tops, (std::vector<int>{100, 200, 200}));
}

}  // namespace
