// Screens, the screen manager and the GUI's frame: switching with history and Back, the first
// frame of a screen, input repeat, pointer selection, links between controls and the queue that
// hands Notify actions to the game.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "GuiTestSupport.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIButtonCtrl.h"
#include "shell/gui/GUICustomCtrl.h"
#include "platform/os/Os.h"
#include "shell/gui/GUIEventQueue.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUISliderCtrl.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/gui/GUIToggleCtrl.h"

namespace {

using guitest::FakeRenderer;
using guitest::ScopedGUI;

// A time source the test moves by hand. The frequency is ten million counts a second, so 10,000
// counts make one millisecond, and the counter starts at one second rather than at zero. Time
// stands still until a test changes the counter, which makes the repeat timing exact.
class StepTime : public CTimeSource {
public:
    int64_t ReadCounter() override { return counter; }
    int64_t Frequency() override { return 10'000'000; }
    uint32_t ReadMilliseconds() override { return 1; }
    void Yield() override {}
    int64_t counter = 10'000'000;
};

// State read by the hooks the fixture installs. Those hooks are lambdas without captures, so what
// they read or record has to live at namespace scope; the fixture's constructor clears the held
// inputs and both lists before each test.
int g_held[kGUIInputCount];
float g_pointerX = 0, g_pointerY = 0;
std::vector<std::pair<int32_t, CGUIObject*>> g_consumed;
std::vector<std::pair<int32_t, CGUIObject*>> g_notified;

// Builds three linked screens for each test. Play on A leads to B on Action; B returns on Cancel
// and goes on to C on Start. Only B has a Back record, and the history tests depend on that:
// entering B adds to the history, while entering A or C starts it afresh.
class GuiScreenTest : public testing::Test {
protected:
    GuiScreenTest() : scope(&renderer), clock(&time) {
        std::memset(g_held, 0, sizeof g_held);
        g_consumed.clear();
        g_notified.clear();
        // The global clock is swapped for the hand-driven one, and the previous pointer is kept so
        // that the destructor can put it back.
        savedClock = g_pRealClock;
        g_pRealClock = &clock;
        clock.Reset();
        gui.SetInputPollFunction([](int32_t code) { return g_held[code]; });
        g_GUIPointerHook = [](float* x, float* y) {
            *x = g_pointerX;
            *y = g_pointerY;
            return 1;
        };
        a = AddScreen("A");
        b = AddScreen("B");
        c = AddScreen("C");
        // Play is added before Quit, and the order matters: a screen without a default control
        // selects its last one, so entering A selects Quit.
        play = AddButton(a, "Play", 10, 10);
        quit = AddButton(a, "Quit", 10, 50);
        AddButton(b, "Back", 10, 10);
        AddButton(c, "Only", 10, 10);
        CGUIEvent* go = play->AddEvent(GUI_INPUT_ACTION);
        go->action = GUI_ACTION_SELECT_SCREEN;
        go->target = b;
        CGUIEvent* back = b->AddEvent(GUI_INPUT_CANCEL);
        back->action = GUI_ACTION_BACK_SCREEN;
        CGUIEvent* toC = b->AddEvent(GUI_INPUT_START);
        toC->action = GUI_ACTION_SELECT_SCREEN;
        toC->target = c;
        // Leaves no screen current, so each test makes its own first entry and knows which frame
        // is a screen's first.
        gui.Screens().SetCurrentScreen(nullptr);
    }
    // The destructor's body runs before the members are destroyed, so the global pointer stops
    // referring to this clock while the clock still exists.
    ~GuiScreenTest() override { g_pRealClock = savedClock; }

    CGUIScreen* AddScreen(const char* name) {
        CGUIScreen* screen = new CGUIScreen;
        screen->SetId(CGUIObject::NameToId(name, 29));
        gui.Screens().AddScreen(screen);
        return screen;
    }
    // Every button is 100 by 30. Play therefore spans x 10 to 110 and y 10 to 40, and Quit the
    // same x with y 50 to 80; the pointer test picks its coordinates from these rectangles.
    CGUIButtonCtrl* AddButton(CGUIScreen* screen, const char* name, float x, float y) {
        CGUIButtonCtrl* button = new CGUIButtonCtrl;
        button->SetId(CGUIObject::NameToId(name, 29));
        button->SetPosition(x, y);
        button->SetWidth(100);
        button->SetHeight(30);
        screen->AddCtrl(button);
        return button;
    }
    // Runs two frames, one with the input held and one with it released. The clock does not move
    // here, so without the released frame a second press of the same input would look like one
    // long hold and would not fire. If the press changes the screen, the second frame is the new
    // screen's first.
    void Press(int32_t code) {
        g_held[code] = 1;
        gui.Update();
        g_held[code] = 0;
        gui.Update();  // released: the next press fires at once
    }
    // Moving the counter alone is not enough: the clock has to tick before it reports the new
    // time. For example, 300 ms adds 3,000,000 counts.
    void AdvanceMs(int64_t ms) {
        time.counter += ms * 10'000;
        clock.Tick();
    }

    // The order of these members matters. The scope takes the renderer's address and the clock
    // takes the time source's, so each follows what it points to; destruction runs in reverse, so
    // the GUI goes first while the others still exist.
    FakeRenderer renderer;
    ScopedGUI scope;
    StepTime time;
    CClock clock;
    CClock* savedClock = nullptr;
    CGUI gui;
    CGUIScreen *a = nullptr, *b = nullptr, *c = nullptr;
    CGUIButtonCtrl *play = nullptr, *quit = nullptr;
};

TEST(GuiEventIds, SelectAndStartSwapAndOthersKeepTheirNumber) {
    // Codes 16 and 17 change places and each other code maps to itself. Values just outside the
    // range, 18 and -1, give -1.
    for (int32_t code = 0; code < kGUIInputCount; ++code) {
        const int32_t want = code == 16 ? 17 : code == 17 ? 16 : code;
        EXPECT_EQ(InputToEventId(code), want);
    }
    EXPECT_EQ(InputToEventId(18), -1);
    EXPECT_EQ(InputToEventId(-1), -1);
}

TEST_F(GuiScreenTest, InputIsIgnoredOnTheScreensFirstFrame) {
    gui.SetCurrentScreen(a);
    EXPECT_EQ(a->GetSelected(), quit);  // no default: the last control
    a->SelectCtrl(play);
    g_held[GUI_INPUT_ACTION] = 1;
    gui.Update();
    EXPECT_EQ(gui.GetCurrentScreen(), a);
    EXPECT_EQ(gui.IsInputConsumed(), 0);
    // No time has passed since the ignored frame, yet the input fires now. The first frame must
    // therefore leave the held input's repeat timer untouched, or this press would have to wait
    // 250 ms.
    gui.Update();
    EXPECT_EQ(gui.IsInputConsumed(), 1);
    EXPECT_EQ(gui.GetCurrentScreen(), b);
    // B's first frame: the held input repeats later, but B ignores this frame anyway.
    AdvanceMs(300);
    // After 300 ms the 250 ms repeat is due, so a result of 0 comes from the first-frame rule and
    // not from the timer.
    gui.Update();
    EXPECT_EQ(gui.IsInputConsumed(), 0);
}

TEST_F(GuiScreenTest, HistoryAndBack) {
    gui.SetCurrentScreen(a);
    gui.Update();
    a->SelectCtrl(play);
    Press(GUI_INPUT_ACTION);
    ASSERT_EQ(gui.GetCurrentScreen(), b);
    // A has no Back record: it started the history, B followed.
    EXPECT_EQ(gui.Screens().GetHistoryDepth(), 2);
    gui.Update();
    Press(GUI_INPUT_CANCEL);
    EXPECT_EQ(gui.GetCurrentScreen(), a);
    EXPECT_EQ(gui.Screens().GetHistoryDepth(), 1);
    // With one entry left, Back still returns 1 and stays on that screen; the history does not
    // become empty.
    EXPECT_EQ(gui.Screens().Back(), 1);
    EXPECT_EQ(gui.GetCurrentScreen(), a);
    EXPECT_EQ(a->GetSelected(), play);  // kept from before

    // A screen without a way back starts a new history.
    gui.SetCurrentScreen(b);
    // B has a Back record and is added after A, but C has none, so entering it drops both and
    // leaves C as the only entry.
    gui.SetCurrentScreen(c);
    EXPECT_EQ(gui.Screens().GetHistoryDepth(), 1);
    EXPECT_EQ(gui.Screens().GetHistory(0), c);
}

TEST_F(GuiScreenTest, HistoryIsBounded) {
    gui.SetCurrentScreen(a);
    // Entering the current screen again still adds an entry, so this overfills the history. The
    // oldest entries are the ones dropped: were new ones refused instead, A would remain at the
    // bottom and the Back calls below would end on it, not on B.
    for (int i = 0; i < 100; ++i) gui.SetCurrentScreen(b);
    EXPECT_EQ(gui.Screens().GetHistoryDepth(), CGUIScreenManager::kHistorySize);
    for (int i = 0; i < 100; ++i) gui.Screens().Back();
    EXPECT_EQ(gui.GetCurrentScreen(), b);
    EXPECT_EQ(gui.Screens().GetHistoryDepth(), 1);
}

TEST_F(GuiScreenTest, HeldInputRepeatsEvery250Ms) {
    CGUIInput* right = gui.Events().GetInput(GUI_INPUT_RIGHT);
    // The test polls this input directly instead of running frames, so only the repeat timer
    // decides the result.
    right->SetPollFunction([](int32_t code) { return g_held[code]; });
    g_held[GUI_INPUT_RIGHT] = 1;
    struct Step {
        int64_t advance;
        int held;
        int fires;
    };
    // The first poll fires at once. At 100 and 249 ms nothing happens, at 250 ms it fires, and the
    // next interval again ends exactly 250 ms later. Releasing resets the timer, so the press 10
    // ms after the release fires immediately, and the poll 10 ms after that does not.
    const Step steps[] = {{0, 1, 1}, {100, 1, 0}, {149, 1, 0}, {1, 1, 1}, {249, 1, 0}, {1, 1, 1},
                          {10, 0, 0}, {10, 1, 1}, {10, 1, 0}};
    for (const Step& step : steps) {
        AdvanceMs(step.advance);
        g_held[GUI_INPUT_RIGHT] = step.held;
        EXPECT_EQ(right->Poll(), step.fires) << "at " << clock.GetMilliseconds();
    }
}

TEST_F(GuiScreenTest, PointerSelectsTheControlUnderItWhenItMoves) {
    int changes = 0;
    // The hook's lambda captures nothing and so cannot reach a local counter; a static pointer can
    // be used without a capture.
    static int* s_changes = nullptr;
    s_changes = &changes;
    g_GUIScreenChangeHook = [](int accepts) { *s_changes += accepts; };
    gui.SetCurrentScreen(a);
    EXPECT_EQ(changes, 1);
    // Uses up A's first frame while the pointer rests at (0, 0), so the move to (20, 20), inside
    // Play, is seen by an ordinary frame.
    gui.Update();
    g_pointerX = 20;
    g_pointerY = 20;
    gui.Update();
    EXPECT_EQ(a->GetSelected(), play);
    EXPECT_EQ(gui.Screens().GetPointerHit(), play);
    EXPECT_EQ(gui.Screens().IsPointerOverControl(), 1);
    // Selected by the keyboard while the pointer rests: the pointer does not take it back.
    a->SelectCtrl(quit);
    gui.Update();
    EXPECT_EQ(a->GetSelected(), quit);
    // Over a disabled control nothing is selected.
    play->SetStateFlags(GUI_STATE_DISABLED, GUI_STATE_PRESENT);
    play->SetState(GUI_STATE_DISABLED);
    // One unit is enough to count as movement and leaves the pointer inside Play, so the disabled
    // state alone explains the missing hit.
    g_pointerX = 21;
    gui.Update();
    EXPECT_EQ(a->GetSelected(), quit);
    EXPECT_EQ(gui.Screens().GetPointerHit(), nullptr);
    EXPECT_EQ(gui.Screens().IsPointerOverControl(), 0);
    // The rectangle test is strict.
    g_pointerX = 10;
    // The point (10, 55) lies on Quit's left edge and well inside its height, so only a comparison
    // that excludes the edge gives no hit.
    g_pointerY = 55;
    gui.Update();
    EXPECT_EQ(gui.Screens().GetPointerHit(), nullptr);
}

TEST_F(GuiScreenTest, SelectControlLinksFallThroughDisabledTargetsAndEndInRings) {
    gui.SetCurrentScreen(a);
    gui.Update();
    a->SelectCtrl(quit);
    CGUIEvent* up = quit->AddEvent(GUI_INPUT_UP);
    up->action = GUI_ACTION_SELECT_CONTROL;
    up->target = play;
    Press(GUI_INPUT_UP);
    EXPECT_EQ(a->GetSelected(), play);

    // A disabled target passes the input on to its own record for it.
    a->SelectCtrl(quit);
    play->SetStateFlags(GUI_STATE_DISABLED, GUI_STATE_PRESENT);
    play->SetState(GUI_STATE_DISABLED);
    // Up now goes from Quit to the disabled Play, whose own Up record names Quit. Quit is enabled,
    // so the walk stops there and the selection ends where it began.
    CGUIEvent* onward = play->AddEvent(GUI_INPUT_UP);
    onward->action = GUI_ACTION_SELECT_CONTROL;
    onward->target = quit;
    Press(GUI_INPUT_UP);
    EXPECT_EQ(a->GetSelected(), quit);

    // Two disabled controls naming each other: the walk ends.
    quit->SetStateFlags(GUI_STATE_DISABLED, GUI_STATE_PRESENT);
    quit->SetState(GUI_STATE_DISABLED);
    g_GUIEventQueue.SetConsumer([](int32_t id, CGUIObject* o) { g_consumed.emplace_back(id, o); return 0; });
    Press(GUI_INPUT_UP);
    EXPECT_EQ(a->GetSelected(), quit);

    // Notify Control forwards the input; an Ignore record consumes it silently.
    CGUIEvent* forward = a->AddEvent(GUI_INPUT_DOWN);
    forward->action = GUI_ACTION_NOTIFY_CONTROL;
    forward->target = play;
    CGUIEvent* ignore = quit->AddEvent(GUI_INPUT_LEFT);
    ignore->action = GUI_ACTION_IGNORE;
    g_consumed.clear();
    Press(GUI_INPUT_LEFT);
    EXPECT_TRUE(g_consumed.empty());
}

TEST_F(GuiScreenTest, NotifyActionsReachTheGameThroughTheQueue) {
    gui.SetCurrentScreen(a);
    gui.Update();
    a->SelectCtrl(quit);
    // Without a consumer nothing is queued.
    Press(GUI_INPUT_DELETE);
    EXPECT_EQ(gui.DispatchQueuedEvent(), 0);

    // Setting the callback lets notifications enter the queue. A press only queues one; the
    // callback runs when the event is dispatched, one event per call, and the return value 0 means
    // the queue was empty.
    gui.SetEventCallback([](int32_t id, CGUIObject* o) { g_consumed.emplace_back(id, o); return 0; });
    Press(GUI_INPUT_DELETE);
    Press(GUI_INPUT_SELECT);
    EXPECT_EQ(gui.DispatchQueuedEvent(), 1);
    EXPECT_EQ(gui.DispatchQueuedEvent(), 1);
    EXPECT_EQ(gui.DispatchQueuedEvent(), 0);
    ASSERT_EQ(g_consumed.size(), 2u);
    EXPECT_EQ(g_consumed[0], std::make_pair(6, static_cast<CGUIObject*>(quit)));
    // The game receives event ids rather than input codes: Select has code 16 and arrives as 17,
    // through the swap in InputToEventId.
    EXPECT_EQ(g_consumed[1].first, 17);

    // A full queue keeps what the game has not taken yet.
    g_consumed.clear();
    // Forty presses offer twice what the queue holds. Nothing is dispatched in between, so the
    // first 20 stay and the later ones are dropped.
    for (int i = 0; i < 40; ++i) Press(GUI_INPUT_DELETE);
    while (gui.DispatchQueuedEvent()) {
    }
    EXPECT_EQ(g_consumed.size(), static_cast<size_t>(CGUIEventQueue::kSize));
}

// The queue holds all 20 entries, oldest first, across the wrap of its ring; the 21st is refused.
TEST(GuiEventQueue, HoldsTwentyInOrderAcrossTheWrap) {
    CGUIEventQueue queue;
    EXPECT_FALSE(queue.Push(1, nullptr));  // no consumer yet
    queue.SetConsumer([](int32_t, CGUIObject*) { return 0; });
    int32_t id = 0;
    CGUIObject* object = nullptr;
    for (int round = 0; round < 2; ++round) {
        // Each pair leaves the queue empty but moves its start on by one, so the 20 entries that
        // follow have to run past the end of the ring.
        for (int i = 0; i < 7; ++i) {  // moves the ring's start on the second round
            ASSERT_TRUE(queue.Push(-1, nullptr));
            ASSERT_EQ(queue.Pop(id, object), 1);
        }
        for (int32_t i = 0; i < CGUIEventQueue::kSize; ++i) EXPECT_TRUE(queue.Push(100 + i, nullptr)) << i;
        // The refused entry must not overwrite a stored one; the pops below still return 100 to
        // 119 in order.
        EXPECT_FALSE(queue.Push(999, nullptr));
        for (int32_t i = 0; i < CGUIEventQueue::kSize; ++i) {
            ASSERT_EQ(queue.Pop(id, object), 1) << i;
            EXPECT_EQ(id, 100 + i);
        }
        EXPECT_EQ(queue.Pop(id, object), 0);
        EXPECT_TRUE(queue.IsEmpty());
    }
}

TEST_F(GuiScreenTest, EventModeDecidesWhetherTheGameHearsNotifications) {
    g_GUINotifyHook = [](int32_t id, CGUIObject* o) {
        g_notified.emplace_back(id, o);
        return 0;
    };
    // Screen changes run in mode 0: entering selects quietly.
    gui.SetCurrentScreen(a);
    EXPECT_TRUE(g_notified.empty());
    // Changing the screen must put mode 1 back when it is done, otherwise the selection made next
    // would go unheard as well.
    EXPECT_EQ(GetGUIEventMode(), 1);
    a->SelectCtrl(play);
    ASSERT_FALSE(g_notified.empty());
    EXPECT_EQ(g_notified.back(), std::make_pair(static_cast<int32_t>(GUI_EVENT_CTRL_SELECTED), static_cast<CGUIObject*>(play)));
    g_notified.clear();
    SetGUIEventMode(0);
    play->SendEvent(GUI_EVENT_STATE_CHANGE);
    EXPECT_TRUE(g_notified.empty());
}

TEST_F(GuiScreenTest, DefaultControlOnFirstEntryOnly) {
    a->SetDefault(play);
    gui.SetCurrentScreen(a);
    EXPECT_EQ(a->GetSelected(), play);
    // Replaces the default selection, so the second entry shows that a remembered control wins
    // over the default.
    a->SelectCtrl(quit);
    gui.SetCurrentScreen(b);
    gui.SetCurrentScreen(a);
    EXPECT_EQ(a->GetSelected(), quit);
    // Controls that cannot be selected leave the screen without a selection.
    c->GetCtrl(0)->SetFlags(static_cast<uint16_t>(c->GetCtrl(0)->GetFlags() & ~GUI_FLAG_SELECTABLE));
    gui.SetCurrentScreen(c);
    EXPECT_EQ(c->GetSelected(), nullptr);
}

TEST_F(GuiScreenTest, RenderDrawsTheCurrentScreenWithTheGUIStates) {
    CGUICustomCtrl* custom = new CGUICustomCtrl;
    // Position (5, 6) and size 10 by 10 put the opposite corner at (15, 16). The expected lines
    // are the four edges between those corners, followed by the two diagonals.
    custom->SetPosition(5, 6);
    custom->SetWidth(10);
    custom->SetHeight(10);
    c->AddCtrl(custom);
    gui.SetCurrentScreen(c);
    // Entering the screen may already have drawn or set states, so the log is emptied to leave
    // only what Render does. The whole list is compared, so an extra call or a changed order fails
    // too.
    renderer.log.clear();
    gui.Render();
    // Mode 2, blending on, depth and filtering off; then the button (no children: nothing) and
    // the custom control's green placeholder; filtering and depth restored, blending off.
    const std::vector<std::string> want = {
        "shader 2", "blend 1", "depth 0", "filter 0",
        "line 5,6-15,6 FF00FF00", "line 15,6-15,16 FF00FF00", "line 15,16-5,16 FF00FF00",
        "line 5,16-5,6 FF00FF00", "line 5,6-15,16 FF00FF00", "line 15,6-5,16 FF00FF00",
        "filter 0", "depth 1", "blend 0"};
    EXPECT_EQ(renderer.log, want);
}

// The demo data's menu, driven by its own event records: Down walks the list, Right raises the
// slider and the toggle.
TEST_F(GuiScreenTest, DemoMenuIsDrivenByItsEventRecords) {
    const std::string path = plat::ProgramDirectory() + "/data/OW_FrontEnd.gui";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the demo data are not built";
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first argument are needed; without them the line would
    // declare a function instead of reading the file into a vector.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CGUI demo;
    // This is a second GUI beside the fixture's, so it needs its own poll function. It reads the
    // same held inputs.
    demo.SetInputPollFunction([](int32_t code) { return g_held[code]; });
    ASSERT_TRUE(demo.LoadFromMemory(bytes.data(), bytes.size(), "OW_FrontEnd.gui"));
    CGUIScreen* menu = demo.Screens().FindScreen(CGUIObject::NameToId("DemoMenu", 29));
    ASSERT_NE(menu, nullptr);
    demo.SetCurrentScreen(menu);
    demo.Update();
    auto id = [](const char* name) { return CGUIObject::NameToId(name, 29); };
    EXPECT_EQ(menu->GetSelected(), menu->FindCtrl(id("Start")));
    // The fixture's Press updates its own GUI, so the demo needs this counterpart with the same
    // held and released frames.
    auto press = [&](int32_t code) {
        g_held[code] = 1;
        demo.Update();
        g_held[code] = 0;
        demo.Update();
    };
    press(GUI_INPUT_DOWN);
    EXPECT_EQ(menu->GetSelected(), menu->FindCtrl(id("Options")));
    press(GUI_INPUT_DOWN);
    auto* volume = dynamic_cast<CGUISliderCtrl*>(menu->FindCtrl(id("Volume")));
    // The cast gives null both when the control is missing and when it is of another type, so the
    // check has to come before the first use.
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(menu->GetSelected(), volume);
    press(GUI_INPUT_RIGHT);
    press(GUI_INPUT_RIGHT);
    press(GUI_INPUT_RIGHT);
    EXPECT_FLOAT_EQ(volume->GetValue(), 100.0f);
    press(GUI_INPUT_DOWN);
    auto* subtitles = dynamic_cast<CGUIToggleCtrl*>(menu->FindCtrl(id("Subtitles")));
    ASSERT_NE(subtitles, nullptr);
    press(GUI_INPUT_RIGHT);
    EXPECT_EQ(subtitles->GetValue(), 1);
    press(GUI_INPUT_DOWN);
    auto* name = dynamic_cast<CGUITextCtrl*>(menu->FindCtrl(id("PlayerName")));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(menu->GetSelected(), name);
    EXPECT_EQ(guitest::Narrow(name->GetText(GUI_STATE_HIGHLIGHT)), "Player");
    // Cancel is ignored on the menu: nothing goes back.
    press(GUI_INPUT_CANCEL);
    EXPECT_EQ(demo.GetCurrentScreen(), menu);
}

}  // namespace
