// The game's list controls against a real soldier, real items and real vehicles, with a companion
// soldier whose orders scripted hooks record: inventory stacking, the order menu's effect on the companion, the distraction cameras, the notebook's
// objective list, the stage list and the vehicle seat list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/ServiceTrace.h"
#include "GuiTestSupport.h"
#include "HUDItemPanelSupport.h"
#include "ai/brain/FollowBehaviours.h"
#include "media/camera/CameraManager.h"
#include "media/movie/SpeechQueue.h"
#include "SoldierKitSupport.h"
#include "VehicleKitSupport.h"
#include "objects/HUDUnitReads.h"
#include "player/LevelTable.h"
#include "objects/HUDVehicleReads.h"
#include "player/GameScriptOperations.h"
#include "player/LocalPlayer.h"
#include "PlayerHUDTestSupport.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUICustomCtrl.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/screens/CommandListCtrl.h"
#include "shell/screens/DistractionListCtrl.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDScreen.h"
#include "shell/screens/HUDItemCtrl.h"
#include "shell/screens/ScreenCtrls.h"
#include "shell/GameLinks.h"
#include "shell/screens/HUDItemCountCtrl.h"
#include "shell/screens/InventoryListCtrl.h"
#include "shell/screens/InventoryScreen.h"
#include "shell/Cheat.h"
#include "shell/GamePause.h"
#include "shell/screens/Notebook.h"
#include "shell/screens/NotebookPage.h"
#include "shell/screens/NotebookPageListCtrl.h"
#include "shell/screens/ProgressBarCtrl.h"
#include "shell/screens/StageListCtrl.h"
#include "shell/screens/VehicleSeatListCtrl.h"

namespace game_list_test {

// What the companion hooks record of the orders given to the companion (a real soldier).
struct CompanionOrders {
    // The pace test starts from this 0 and never sets it itself. It expects the first pace order
    // to write 2, so a different starting value would shift the whole expected sequence.
    int32_t movementMode = 0;
    // Null stands both for no order yet and for an order that ended the following, so a test has
    // to see the player here first before a later null proves anything.
    const CHLO* followTarget = nullptr;
    int32_t targetSets = 0;
    // Separates the two orders given to a seated companion: the follow order leaves this at 0, the
    // wait order raises it to 1.
    int32_t exits = 0;
};

// The companion (null for none) and its record.
CHLOGrunt* g_companion = nullptr;
// The hooks are lambdas without captures, so these two globals are their only way to the companion
// and its record. TearDown resets both, otherwise orders from one test would show up in the next.
CompanionOrders g_companionOrders;

// Links that let the controls measure distances and request actions without the rest of the game.
// Positions come from the object itself, and an action is written to the service trace and
// answered with 1 instead of being carried out. A test installs its own local instance and must
// take it out again with SetGameLinks(nullptr) before that local ends.
class PositionLinks : public CGameLinks {
public:
    FVEC3 GetHLOPosition(const CHLO* hlo) const override {
        // A null object is answered with a default FVEC3 rather than a dereference.
        FVEC3 at;
        if (hlo) hlo->GetPosition(&at);
        return at;
    }
    int RequestUnitAction(CHLO*, int32_t action) override {
        // The uniform test matches this text literally, both by its "RequestAction" prefix and as
        // the full line "RequestAction 169", so a change of the format has to be made there too.
        ServiceTrace("RequestAction %d", static_cast<int>(action));
        return 1;
    }
};

// Runs each test with the companion hooks routed to g_companionOrders, a soldier as the controlled
// unit of local player 0 and a running clock. The controls find all this through globals, which is
// why TearDown restores so many of them. Globals that single tests change beyond that set, such as
// the game links, the level table, the cheat flag, g_pGUI, the notebook and the stage table, are
// put back by those tests themselves.
class GameListCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        player = kit.Soldier(0);
        CompanionHooks& c = g_companionHooks;
        c.getCompanion = []() -> CHLO* { return g_companion; };
        // An order for a unit other than the companion is dropped here, so a control that ordered
        // the wrong unit would leave the record unchanged and fail the test's expectation.
        c.setFollowTarget = [](CHLO* u, CHLO* target) {
            if (u != g_companion) return;
            g_companionOrders.followTarget = target;
            ++g_companionOrders.targetSets;
        };
        c.getMovementMode = [](const CHLO* u) { return u == g_companion ? g_companionOrders.movementMode : 0; };
        c.setMovementMode = [](CHLO* u, int32_t mode) {
            if (u == g_companion) g_companionOrders.movementMode = mode;
        };
        c.exitVehicle = [](CHLO* u) {
            if (u == g_companion) ++g_companionOrders.exits;
        };
        // No sound bank is offered, so the speech checks rest on the queued lines and their
        // speakers, not on sounds.
        c.getSpeechBank = [](const CHLO*) -> CSoundBank* { return nullptr; };
        g_localPlayers[0].controlledUnit = player;
        // Moves the clock off its starting time. An end time of speech computed from it then
        // differs clearly from the 0 that stands for no speech in g_ordersSpeechEndTime.
        clock.AdvanceMs(5000);
        // The global borrows a member of the fixture, which is destroyed after each test, so
        // TearDown has to set it back to null.
        g_pGameClock = &clock;
        // The speech queues are global too. Clearing them before and after a test keeps line
        // counts such as 0, 1 or 2 independent of the test that ran before.
        SpeechQueueInit();
    }
    void TearDown() override {
        g_companionHooks = CompanionHooks{};
        g_companion = nullptr;
        g_companionOrders = CompanionOrders{};
        g_localPlayers[0] = CLocalPlayer{};
        g_pGameClock = nullptr;
        // Tests point this and g_pCameraManager at locals of their bodies. Those locals are
        // already gone when TearDown runs, so the pointers are only overwritten here, not
        // followed.
        g_pMission = nullptr;
        g_pCameraManager = nullptr;
        g_scriptGameWords = ScriptGameWords{};
        g_ordersSpeechEndTime = 0;
        ResetPlayerHUDState();
        SpeechQueueInit();
    }

    // Builds a text child that a list can write into: its normal state is marked present and gets
    // room for 120 characters. The control is handed to the group and the returned pointer serves
    // for inspection; the tests do not delete it.
    static CGUITextCtrl* AddText(CGUIGroupCtrl& group, uint32_t id) {
        auto* text = new CGUITextCtrl;
        text->SetId(id);
        text->SetStateFlags(GUI_STATE_NORMAL, GUI_STATE_PRESENT);
        text->SetMaxStringLength(120, GUI_STATE_NORMAL);
        // The qualified name calls the base class's SetWidth directly, whatever CGUITextCtrl
        // itself may declare under that name. The generous width leaves room for the texts on one
        // line.
        text->CGUIBaseCtrl::SetWidth(2000);
        group.AddSubCtrl(text);
        return text;
    }
    static CGUIPictureCtrl* AddPicture(CGUIGroupCtrl& group, uint32_t id) {
        auto* picture = new CGUIPictureCtrl;
        picture->SetId(id);
        group.AddSubCtrl(picture);
        return picture;
    }
    // Looks at the control's own flag bit alone; whether its parent is shown plays no part in the
    // answer.
    static bool Visible(const CGUIBaseCtrl* control) { return (control->GetFlags() & GUI_FLAG_VISIBLE) != 0; }
    // A companion soldier at the place; its orders are recorded in the record returned.
    CompanionOrders& Companion(const FVEC3& at = FVEC3{}) {
        // The hooks compare units with g_companion, so orders are recorded only after this
        // assignment. The reference returned is to the global record itself, which means a test
        // sees later orders through it without asking again.
        g_companion = kit.Soldier(0, 100.0f, 100, at);
        return g_companionOrders;
    }
    // Seats the unit in the vehicle's seat, as boarding does.
    static void Board(CHLOVehicle* vehicle, CHLOUnit* unit, int32_t seat) {
        // ASSERT_EQ leaves the function it stands in, which must return void. A refused seat
        // therefore marks the test as failed and ends this helper, while the calling test
        // continues.
        ASSERT_EQ(vehicle->TakeSeat(unit, seat), 1);
    }

    CClock clock;
    // The kit hands out raw pointers to soldiers, weapons and items that the tests use but do not
    // delete. As a fixture member it outlives the locals of a test body, including the lists and
    // screens that refer to its items.
    soldierkit::SoldierKit kit;
    CHLOGrunt* player = nullptr;
};

// Follows a list from empty to full and back to empty, watching the children that a row draw
// writes into. Entries are keyed by item record, so the number of entries and the number of items
// in an entry are checked separately.
TEST_F(GameListCtrlTest, InventoryItemsOfOneRecordStackAndAFifthRecordIsRefused) {
    CInventoryListCtrl list;
    list.SetId(CInventoryListCtrl::kSecondListId);
    CGUIPictureCtrl* picture = AddPicture(list, 0xA7319C1Eu);
    AddText(list, 0x9B59FBF9u);
    auto* count = new CHUDItemCountCtrl;
    count->SetId(0x7D21E627u);
    list.AddSubCtrl(count);
    CGUITextCtrl* stack = AddText(list, 0x5B14A4DEu);
    list.OnEvent(GUI_EVENT_REFRESH, nullptr);

    // Items 0-2 share the first record; 3, 4, 5 and 6 have one each.
    std::vector<CHLOInventory*> items;
    // The 30 is the sprite that the drawn picture must show further down. The record is made once,
    // outside the loop, because stacking depends on the items sharing this very pointer.
    ItemStat* shared = kit.ItemRecord(STAT_UNIFORM, 1, 30);
    // For i below 3 the shared record is used; items 3 to 6 get fresh records with sprites 33 to
    // 36. Seven items thus make five different records, one more than the list takes.
    for (int16_t i = 0; i < 7; ++i) items.push_back(kit.Item(i < 3 ? shared : kit.ItemRecord(STAT_UNIFORM, 1, 30 + i), 1));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.AddItem(items[static_cast<size_t>(i)], 0), 1);
    EXPECT_EQ(list.GetEntryCount(), 1);
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetEntry(0).count, 3);

    // With three items in the entry the draw writes " 3" into the stack text and hides the item
    // count control. A single item, drawn below as row 1, does the reverse.
    list.DrawItem(0);
    EXPECT_EQ(guitest::Narrow(stack->GetText(GUI_STATE_NORMAL)), " 3");
    EXPECT_TRUE(Visible(stack));
    EXPECT_FALSE(Visible(count));
    EXPECT_EQ(picture->GetStateSprite(GUI_STATE_NORMAL), 30);

    // The second argument asks for the new entry to be selected: row 1 becomes the selection here,
    // whereas the other additions pass 0.
    EXPECT_EQ(list.AddItem(items[3], 1), 1);
    EXPECT_EQ(list.GetSelection(), 1);
    list.DrawItem(1);
    EXPECT_FALSE(Visible(stack));
    EXPECT_TRUE(Visible(count));
    EXPECT_EQ(count->GetItem(), items[3]);
    EXPECT_EQ(list.AddItem(items[4], 0), 1);
    EXPECT_EQ(list.AddItem(items[5], 0), 1);
    // Rows 0 to 3 now hold the records of items 0, 3, 4 and 5. Item 6 brings a fifth record, so
    // the call answers 0 and the entry count stays at 4.
    EXPECT_EQ(list.AddItem(items[6], 0), 0);
    EXPECT_EQ(list.GetEntryCount(), 4);
    // A record already listed still stacks when the list is full.
    EXPECT_EQ(list.AddItem(items[1], 0), 1);
    // Item 1 was already counted among the first three, yet adding it again raises 3 to 4: the
    // list counts additions per record and does not look for the same item twice.
    EXPECT_EQ(list.GetEntry(0).count, 4);
    EXPECT_EQ(list.AddItem(nullptr, 0), 0);

    list.Clear();
    EXPECT_EQ(list.GetEntryCount(), 0);
    EXPECT_EQ(list.GetItemCount(), 0);
    // Clear also drops the selection, as a row number kept from the old contents would point past
    // the empty list.
    EXPECT_EQ(list.GetSelection(), -1);
    // Nothing to draw and no children: nothing happens.
    CInventoryListCtrl bare;
    // Without children the list still keeps its entries; it is the drawing that has nowhere to
    // write. Row 0 exists and row 7 does not, and neither draw may fail.
    EXPECT_EQ(bare.AddItem(items[0], 1), 1);
    bare.DrawItem(0);
    bare.DrawItem(7);
}

// An order is carried out when the list loses the selection, not when a row is chosen. Each step
// therefore selects the pace row and then sends the deselect event, after which the mode, the two
// spoken lines and the follow target are checked.
TEST_F(GameListCtrlTest, ThePaceOrderSwitchesTheCompanionBetweenWalkingAndRunning) {
    CompanionOrders& companion = Companion();
    CCommandListCtrl list;
    list.OnEvent(GUI_EVENT_CTRL_SELECTED, nullptr);
    EXPECT_EQ(list.GetItemCount(), CCommandListCtrl::kOrderCount);

    struct Step {
        int32_t modeAfter;
        int playerLine;
    };
    // Mode 0 counts as walking (1): the first order makes it run.
    const Step steps[] = {{2, 1077}, {1, 263}, {2, 1077}};
    for (const Step& step : steps) {
        list.Select(CCommandListCtrl::kPaceOrder);
        list.OnEvent(GUI_EVENT_CTRL_DESELECTED, nullptr);
        EXPECT_EQ(companion.movementMode, step.modeAfter);
        const SpeechQueue& queue = GetSpeechQueue(list.GetSpeechQueue());
        // The player's order comes first and the companion's answer second. The count is asserted,
        // not just expected, because the lines are read by index right after it.
        ASSERT_EQ(queue.lineCount, 2);
        EXPECT_EQ(queue.lines[0].eventId, step.playerLine);
        EXPECT_EQ(queue.lines[0].speaker, player);
        EXPECT_EQ(queue.lines[1].eventId, 2265);
        EXPECT_EQ(queue.lines[1].speaker, g_companion);
        EXPECT_EQ(companion.followTarget, nullptr);
        // Empties the queue so that the next step finds exactly its own two lines, and so that the
        // vehicle case below can expect none.
        SpeechQueueCancel(list.GetSpeechQueue());
    }
    // The clock does not move during the loop, so the end time of the last order can be computed
    // from the current time.
    EXPECT_EQ(g_ordersSpeechEndTime, clock.GetMilliseconds() + CCommandListCtrl::kSpeechTimeMs);

    // In a vehicle the pace order only stops following: no line, no change of pace.
    vehiclekit::VehicleKit vehicles;
    // The vehicle has two positions, numbered 0 and 1, and the companion takes the second.
    Board(vehicles.Vehicle(PROP_WHEELS, 2), g_companion, 1);
    list.Select(CCommandListCtrl::kPaceOrder);
    list.OnEvent(GUI_EVENT_CTRL_DESELECTED, nullptr);
    // The mode is still the 2 left by the third step. A pace change here would have turned it into
    // 1.
    EXPECT_EQ(companion.movementMode, 2);
    EXPECT_EQ(GetSpeechQueue(list.GetSpeechQueue()).lineCount, 0);
    EXPECT_EQ(companion.exits, 0);
}

// Gives the orders first with no companion at all, then to one seated in a vehicle, where
// following and waiting differ in whether the companion has to get out.
TEST_F(GameListCtrlTest, FollowAndWaitOrdersAndNoCompanion) {
    CCommandListCtrl list;
    list.OnEvent(GUI_EVENT_CTRL_SELECTED, nullptr);
    // Without a companion the order only takes a speech queue.
    list.Select(CCommandListCtrl::kFollowOrder);
    list.OnEvent(GUI_EVENT_CTRL_DESELECTED, nullptr);
    // A queue is taken even though nobody is there to speak to, but it stays without lines and the
    // speech end time stays 0.
    EXPECT_NE(list.GetSpeechQueue(), kSpeechQueueNone);
    EXPECT_EQ(GetSpeechQueue(list.GetSpeechQueue()).lineCount, 0);
    EXPECT_EQ(g_ordersSpeechEndTime, 0u);

    CompanionOrders& companion = Companion();
    vehiclekit::VehicleKit vehicles;
    Board(vehicles.Vehicle(PROP_WHEELS, 2), g_companion, 1);
    list.Select(CCommandListCtrl::kFollowOrder);
    list.OnEvent(GUI_EVENT_CTRL_DESELECTED, nullptr);
    EXPECT_EQ(companion.followTarget, player);
    EXPECT_EQ(GetSpeechQueue(list.GetSpeechQueue()).lines[0].eventId, 3717);
    EXPECT_EQ(companion.exits, 0);

    // The same seated companion now gets the wait order, so this one order must both clear the
    // follow target set above and make the companion leave the vehicle.
    list.Select(CCommandListCtrl::kWaitOrder);
    list.OnEvent(GUI_EVENT_CTRL_DESELECTED, nullptr);
    EXPECT_EQ(companion.followTarget, nullptr);
    EXPECT_EQ(GetSpeechQueue(list.GetSpeechQueue()).lines[0].eventId, 3525);
    EXPECT_EQ(companion.exits, 1);

    // The rows' icons.
    CGUIPictureCtrl* icon = AddPicture(list, CCommandListCtrl::kIconChildId);
    // One sprite per row, in row order. The icon is found through its child id when a row is
    // drawn, so it can be added this late.
    const int32_t sprites[] = {4, 13, 12};
    for (int32_t row = 0; row < 3; ++row) {
        list.DrawItem(row);
        EXPECT_EQ(icon->GetStateSprite(GUI_STATE_NORMAL), sprites[row]);
    }
    // There is no icon for row 3, and the draw leaves the child as it was: 12 is what row 2 put
    // there.
    list.DrawItem(3);
    EXPECT_EQ(icon->GetStateSprite(GUI_STATE_NORMAL), 12);
}

// Drives the HUD through button states frame by frame. The companion's distance decides what a
// press does: at 1600 the player calls out, at 1500 the orders list opens and the release of the
// button gives the order.
TEST_F(GameListCtrlTest, TheHudOpensTheOrdersOnlyForANearCompanionAndCallsAFarOne) {
    guitest::FakeRenderer renderer;
    guitest::ScopedGUI scope(&renderer);
    PositionLinks links;
    SetGameLinks(&links);
    CMission mission;
    mission.state = 1;
    g_pMission = &mission;
    Companion();
    CHUDScreen hud;
    auto* orders = new CCommandListCtrl;
    orders->SetId(CHUDScreen::kOrdersListId);
    // The HUD opens the list by selecting it, which needs this flag. The cast is there because the
    // bitwise or yields an int while the flags are 16 bits wide.
    orders->SetFlags(static_cast<uint16_t>(orders->GetFlags() | GUI_FLAG_SELECTABLE));
    hud.AddCtrl(orders);
    hud.OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);
    // A reference into the local player's control table, so each assignment below acts as the
    // input of the next Update. PRESSED with HELD is the frame of the press, HELD alone a later
    // frame, RELEASED the frame of letting go.
    int32_t& ordersButton = g_localPlayers[0].controlState[CHUDScreen::kOrdersControl];

    // Out of range: the player calls (line 966), the list stays shut; a second press while the
    // call plays queues nothing more.
    kit.Place(g_companion, FVEC3{0.0f, 0.0f, 1600.0f}, 0.0f);
    // The companion has just been placed out of reach, so this press must lead to a call and not
    // to the menu.
    ordersButton = CONTROL_PRESSED | CONTROL_HELD;
    hud.Update();
    EXPECT_NE(hud.GetSelected(), orders);
    const int32_t callQueue = orders->GetSpeechQueue();
    ASSERT_NE(callQueue, kSpeechQueueNone);
    ASSERT_EQ(GetSpeechQueue(callQueue).lineCount, 1);
    EXPECT_EQ(GetSpeechQueue(callQueue).lines[0].eventId, CHUDScreen::kCompanionCallLine);
    EXPECT_EQ(GetSpeechQueue(callQueue).lines[0].speaker, player);
    // The release in between makes the following press a new one. Only so does the unchanged line
    // count show that the running call held back a second one.
    ordersButton = CONTROL_RELEASED;
    hud.Update();
    ordersButton = CONTROL_PRESSED | CONTROL_HELD;
    hud.Update();
    EXPECT_EQ(orders->GetSpeechQueue(), callQueue);
    EXPECT_EQ(GetSpeechQueue(callQueue).lineCount, 1);
    // Ends the call, so that the near case does not start with the player still speaking.
    SpeechQueueCancel(callQueue);

    // Near: the list opens while the button is held and closing it gives the order.
    kit.Place(g_companion, FVEC3{0.0f, 0.0f, 1500.0f}, 0.0f);
    // A frame with the button up separates the next press from the earlier one.
    ordersButton = CONTROL_RELEASED;
    hud.Update();
    ordersButton = CONTROL_PRESSED | CONTROL_HELD;
    // Engagement blocks the opening although the companion is now near enough. After clearing it
    // the button is released and pressed again, since it is a fresh press that opens the list.
    g_localPlayers[0].engaged = 1;
    hud.Update();
    EXPECT_NE(hud.GetSelected(), orders) << "the player is otherwise engaged";
    g_localPlayers[0].engaged = 0;
    ordersButton = CONTROL_RELEASED;
    hud.Update();
    ordersButton = CONTROL_PRESSED | CONTROL_HELD;
    hud.Update();
    EXPECT_EQ(hud.GetSelected(), orders);
    EXPECT_TRUE(orders->GetFlags() & GUI_FLAG_VISIBLE);
    EXPECT_EQ(g_localPlayers[0].hudMenu, 1) << "the menu has the player's input";
    // Holding the button on keeps the list open; a frame without a new press must not close it.
    ordersButton = CONTROL_HELD;
    hud.Update();
    EXPECT_EQ(hud.GetSelected(), orders);
    orders->Select(CCommandListCtrl::kFollowOrder);
    // The release deselects the list, and the deselection is what carries out the chosen row. The
    // follow target checked below is the proof that the order went through the HUD and not through
    // a direct call.
    ordersButton = CONTROL_RELEASED;
    hud.Update();
    EXPECT_EQ(hud.GetSelected(), nullptr);
    EXPECT_FALSE(orders->GetFlags() & GUI_FLAG_VISIBLE);
    EXPECT_EQ(g_localPlayers[0].hudMenu, 0);
    EXPECT_EQ(g_companionOrders.followTarget, player);

    // Not while the mission is not running.
    mission.state = 0;
    // The companion is still near and the player free, so the mission state is the one condition
    // that now keeps the list shut.
    ordersButton = CONTROL_PRESSED | CONTROL_HELD;
    hud.Update();
    EXPECT_EQ(hud.GetSelected(), nullptr);
    // The links object is a local of this test and TearDown does not touch the links, so the
    // global must let go of it here.
    SetGameLinks(nullptr);
}

// Fills the soldier's slots with one candidate for each reason to skip an item, then compares the
// offered items by slot number for both settings of the cheat flag.
TEST_F(GameListCtrlTest, TheInventoryOffersAtMostTenItemsAndSkipsEmptyClassSixWeapons) {
    // Slot 1: an empty class-6 weapon that the refill cheat refills; slot 2: one it cannot (no
    // magazine); slot 3: the uniform being worn; slot 4: an empty weapon of another class
    // (offered); slot 7 empty; the rest plain items of a record each.
    std::vector<CHLOInventory*> items;
    // With 25 slots there are far more suitable items than the ten places, so the collection has
    // to stop by itself at the limit.
    for (int i = 0; i < 25; ++i) {
        CHLOInventory* item = nullptr;
        if (i == 1) item = kit.Weapon(6, 1, 0, 0);
        else if (i == 2) item = kit.Weapon(6, 0, 0, 0);
        else if (i == 3) item = kit.Item(kit.ItemRecord(CInventoryScreen::kUniformKind), 1);
        else if (i == 4) item = kit.Weapon(2, 30, 0, 0);
        else item = kit.Item(kit.ItemRecord(13), 1);
        items.push_back(item);
        // Slot 7 stays empty on the soldier, but its item is still pushed into the vector, so an
        // index into items equals the slot number throughout.
        if (i != 7) player->Items[i] = item;
    }
    // This flag marks the uniform as the one being worn; without it slot 3 would be offered as
    // well.
    items[3]->usedFlag = 1;
    struct Case {
        int32_t cheat;
        std::vector<size_t> offered;
    };
    // With the cheat off, slots 1, 2, 3 and 7 drop out and the tenth place goes to slot 13. With
    // it on, slot 1 is refilled and offered second, so everything after it moves back one place
    // and slot 12 becomes the last.
    const Case cases[] = {
        {0, {0, 4, 5, 6, 8, 9, 10, 11, 12, 13}},
        {1, {0, 1, 4, 5, 6, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        g_cheatFlagC = c.cheat;
        // A refill changes the weapon itself, so it is emptied again before each round to give
        // both rounds the same start.
        items[1]->quantity = 0;
        CHLOInventory* offered[CInventoryScreen::kMaxOffered] = {};
        const int32_t count = CInventoryScreen::CollectItems(player, offered);
        ASSERT_EQ(count, static_cast<int32_t>(c.offered.size())) << c.cheat;
        for (size_t i = 0; i < c.offered.size(); ++i) {
            EXPECT_EQ(offered[i], items[c.offered[i]]) << "cheat " << c.cheat << " place " << i;
        }
    }
    // The cheat flag is global and not among the things TearDown resets.
    g_cheatFlagC = 0;
    // Without a unit the answer is 0, and the output array is not written, which is why null can
    // be passed for it.
    EXPECT_EQ(CInventoryScreen::CollectItems(nullptr, nullptr), 0);
}

// Opens the same screen twice, on foot and then aboard a vehicle. The selected event decides each
// time which lists are filled and shown.
TEST_F(GameListCtrlTest, TheInventoryScreenFillsItsListsOrTheSeats) {
    guitest::FakeRenderer renderer;
    guitest::ScopedGUI scope(&renderer);
    std::vector<CHLOInventory*> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(kit.Item(kit.ItemRecord(13), 1));
        player->Items[i] = items.back();
    }
    // The six items have a record each, so four fill the first list and two go to the second. Item
    // 5 is the last of them and ends up in row 1 of the second list.
    player->CurrentItem = items[5];
    CInventoryScreen screen;
    // Gives a list its id and makes it selectable before adding it to the screen. It returns the
    // base type, hence the casts back at the calls.
    auto addList = [&](CGUIListCtrl* list, uint32_t id) {
        list->SetId(id);
        list->SetFlags(static_cast<uint16_t>(list->GetFlags() | GUI_FLAG_SELECTABLE));
        screen.AddCtrl(list);
        return list;
    };
    auto* first = static_cast<CInventoryListCtrl*>(addList(new CInventoryListCtrl, CInventoryScreen::kFirstListId));
    auto* second = static_cast<CInventoryListCtrl*>(addList(new CInventoryListCtrl, CInventoryScreen::kSecondListId));
    auto* seats = static_cast<CVehicleSeatListCtrl*>(addList(new CVehicleSeatListCtrl, CInventoryScreen::kSeatListId));
    screen.OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);
    EXPECT_EQ(first->GetEntryCount(), 4);
    EXPECT_EQ(second->GetEntryCount(), 2);
    // The list holding the current item is selected, on its row.
    EXPECT_EQ(screen.GetSelected(), second);
    // Item 4 is row 0 of this list and item 5, the one in hand, is row 1.
    EXPECT_EQ(second->GetSelection(), 1);
    EXPECT_TRUE(Visible(first));
    EXPECT_FALSE(Visible(seats));

    vehiclekit::VehicleKit vehicles;
    // A tracked vehicle with one weapon gives a driving row and a weapon row. The player takes
    // seat 0, so row 0 is the one selected.
    Board(vehicles.Vehicle(PROP_TRACKS, 2, {items[0]}), player, 0);
    screen.OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);
    EXPECT_EQ(screen.GetSelected(), seats);
    EXPECT_EQ(seats->GetItemCount(), 2);
    EXPECT_EQ(seats->GetSelection(), 0);
    EXPECT_FALSE(Visible(first));
    EXPECT_TRUE(Visible(seats));
    // The pause state is global and TearDown leaves it alone, so it is cleared here after the
    // screen has been opened.
    setGamePaused(0, 0);
}

// A level that records the drops it is asked about (event 44 with the item's identifier) and
// refuses them, as a level may.
struct DropAskingLevel {
    // OnEvent is a plain static function without a context argument, so the record has to be
    // reachable statically. It outlives a single use, and callers clear it before each one.
    static std::vector<int32_t>& Asked() {
        static std::vector<int32_t> asked;
        return asked;
    }
    static int OnEvent(int code, int* args) {
        // The item's identifier is the second argument. Other events are answered with the same 1
        // but leave no entry, and their arguments are not read.
        if (code == 44) Asked().push_back(args[1]);
        return 1;
    }
};

// Uses the rows one after another on the same soldier, so each step starts from what the previous
// one left in hand and worn. Drops are seen through the level's event handler, unit actions
// through the service trace.
TEST_F(GameListCtrlTest, UsingAnEntryWearsAUniformOrTakesTheItemInHand) {
    PositionLinks links;
    SetGameLinks(&links);
    // The event handler is the third entry of the table; the others stay null. The previous table
    // is kept and put back at the end because TearDown does not restore it.
    LevelFuncs level{nullptr, nullptr, &DropAskingLevel::OnEvent, nullptr, nullptr, nullptr};
    LevelFuncs* const savedLevel = g_pLevelTable;
    g_pLevelTable = &level;
    std::vector<CHLOInventory*> items;
    const int32_t kinds[] = {CInventoryScreen::kUniformKind, CInventoryScreen::kInertKind, 13,
                             CInventoryScreen::kDroppedKind, CInventoryScreen::kDroppedKind};
    for (int i = 0; i < 5; ++i) {
        items.push_back(kit.Item(kit.ItemRecord(kinds[i]), 1));
        player->Items[i] = items.back();
    }
    CInventoryListCtrl list;
    // Rows follow the order of adding: row 0 is the uniform, row 1 the inert item, row 2 the plain
    // one and row 3 the first of the dropped kind.
    for (CHLOInventory* item : items) list.AddItem(item, 0);
    // Performs one use of a row and returns the actions requested during it. The earlier drops are
    // cleared first and the trace covers the action event alone, so both records belong to this
    // use.
    auto use = [&](int32_t row) {
        DropAskingLevel::Asked().clear();
        list.Select(row);
        ServiceTraceStart();
        list.OnEvent(GUI_EVENT_ACTION, nullptr);
        ServiceTraceStop();
        // The requests to the game's links (a note of an unbuilt uniform look may come with them).
        std::vector<std::string> requests;
        for (const std::string& line : ServiceTraceLines())
            if (line.rfind("RequestAction", 0) == 0) requests.push_back(line);
        return requests;
    };
    // The soldier puts the uniform on; the dress is then reported to the level.
    const std::vector<std::string> dress{"RequestAction 169"};
    EXPECT_EQ(use(0), dress);
    EXPECT_EQ(player->GetWornUniform(), items[0]);
    // Wearing the uniform does not also take it in hand.
    EXPECT_EQ(player->CurrentItem, nullptr);
    EXPECT_TRUE(use(1).empty());
    EXPECT_EQ(player->CurrentItem, nullptr) << "an inert item is not taken in hand";
    // Taking the plain item drops both kind-29 items; taking one of them drops only the other.
    EXPECT_TRUE(use(2).empty());
    // The level refuses both drops, so the two items stay with the soldier. That is why the next
    // use can still find item 3 and is asked about item 4 a second time.
    EXPECT_EQ(player->CurrentItem, items[2]);
    EXPECT_EQ(DropAskingLevel::Asked(), (std::vector<int32_t>{items[3]->ID, items[4]->ID}));
    // Item 3 is now the one being taken, so it is left out of the drops although it is of the
    // dropped kind.
    use(3);
    EXPECT_EQ(player->CurrentItem, items[3]);
    EXPECT_EQ(DropAskingLevel::Asked(), std::vector<int32_t>{items[4]->ID});
    // No row, or no unit: nothing.
    EXPECT_TRUE(use(-1).empty());
    // With row -1 nothing is requested and no drop is asked about, so the guard has to come before
    // the dropping.
    EXPECT_TRUE(DropAskingLevel::Asked().empty());
    // The list takes its unit from the local player at the time of the action. With none there,
    // the soldier keeps item 3 in hand from the earlier use.
    g_localPlayers[0].controlledUnit = nullptr;
    EXPECT_TRUE(use(2).empty());
    EXPECT_TRUE(DropAskingLevel::Asked().empty());
    EXPECT_EQ(player->CurrentItem, items[3]);
    g_pLevelTable = savedLevel;
    SetGameLinks(nullptr);
}

// Runs a table of unit states through two HUD frames each: an idle one, in which the hold bar is
// judged, and one with the inventory button pressed, in which the change of screen is judged.
TEST_F(GameListCtrlTest, TheHudKeepsTheInventoryShutAndShowsTheHoldBarByTheUnitsState) {
    guitest::FakeRenderer renderer;
    guitest::ScopedGUI scope(&renderer);
    CGUI gui;
    g_pGUI = &gui;
    auto* hud = new CHUDScreen;
    hud->SetId(0x82B9E96Bu);
    gui.Screens().AddScreen(hud);
    // A plain screen under the inventory's id is enough, since the test asks only whether it
    // became the current one.
    auto* inventory = new CGUIScreen;
    inventory->SetId(CHUDScreen::kInventoryScreenId);
    gui.Screens().AddScreen(inventory);
    auto* holdBar = new CGUICustomCtrl;
    holdBar->SetId(CHUDScreen::kHoldBarId);
    hud->AddCtrl(holdBar);
    hud->OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);

    // The two weapons differ only in the last two arguments, so the first two cases show that it
    // is the empty state, not the subtype, that keeps the inventory shut.
    CHLOInventory* emptyShotgun = kit.Weapon(5, 2, 0, 0);
    CHLOInventory* loadedShotgun = kit.Weapon(5, 2, 4, 2);
    vehiclekit::VehicleKit vehicles;
    CHLOVehicle* jeep = vehicles.Vehicle(CHUDScreen::kInventoryVehicleKind, 2);
    CHLOVehicle* tank = vehicles.Vehicle(PROP_AMPHIBIOUS, 2);
    struct Case {
        const char* what;
        CHLOInventory* held;
        CHLOVehicle* vehicle;
        int32_t movementState;
        bool opens;
        bool holdBar;
    };
    // States 142 and 160 both show the hold bar and still let the inventory open, while state 186
    // blocks it without a bar.
    const Case cases[] = {
        {"on foot", loadedShotgun, nullptr, 0, true, false},
        {"an empty subtype-5 weapon in hand", emptyShotgun, nullptr, 0, false, false},
        {"movement state 186", nullptr, nullptr, 186, false, false},
        {"in a vehicle of kind 6", nullptr, jeep, 0, true, false},
        {"in another vehicle", nullptr, tank, 0, false, false},
        {"holding in state 142", nullptr, nullptr, 142, true, true},
        {"holding in state 160", nullptr, nullptr, 160, true, true},
    };
    for (const Case& c : cases) {
        // A case that opened the inventory leaves it as the current screen, so the HUD has to be
        // made current again before the next one.
        gui.SetCurrentScreen(hud);
        player->CurrentItem = c.held;
        // The soldier may still sit in the vehicle of the case before. Seat 0 is the one boarded
        // below, so clearing it puts the soldier on foot first.
        if (CHLOVehicle* aboard = CHLOVehicle::GetUnitVehicle(player)) aboard->ClearSeat(0);
        if (c.vehicle) Board(c.vehicle, player, 0);
        player->MovementState = c.movementState;
        // The idle frame keeps the button of the previous case from running on into this one, so
        // the next frame counts as a new press.
        g_localPlayers[0].controlState[CHUDScreen::kInventoryControl] = CONTROL_IDLE;
        hud->Update();
        EXPECT_EQ(Visible(holdBar), c.holdBar) << c.what;
        g_localPlayers[0].controlState[CHUDScreen::kInventoryControl] = CONTROL_PRESSED | CONTROL_HELD;
        hud->Update();
        EXPECT_EQ(gui.GetCurrentScreen() == inventory, c.opens) << c.what;
    }
    // The GUI is a local object, so the global must not keep pointing at it after the test.
    g_pGUI = nullptr;
}

TEST_F(GameListCtrlTest, TheItemPanelHidesInAVehicleAndRefreshesOnFoot) {
    CHUDScreen hud;
    auto* panel = new CHUDItemCtrl;
    panel->SetId(CHUDScreen::kItemPanelId);
    hud.AddCtrl(panel);
    // RefreshHUDItem takes no arguments and finds the panel through this global, so it is set here
    // and taken back at the end.
    g_gameScreens.hud = &hud;
    player->CurrentItem = kit.Item(kit.ItemRecord(6, 1, 40), 1);
    vehiclekit::VehicleKit vehicles;
    CHLOVehicle* car = vehicles.Vehicle(PROP_WHEELS, 2);
    Board(car, player, 0);
    // The panel is shown by hand first; otherwise its being hidden after the refresh would prove
    // nothing.
    ShowScreenCtrl(panel);
    RefreshHUDItem();
    EXPECT_FALSE(Visible(panel));
    car->ClearSeat(0);
    RefreshHUDItem();
    EXPECT_TRUE(Visible(panel));
    g_gameScreens.hud = nullptr;
    // With no HUD registered the refresh has nothing to work on and must simply return.
    RefreshHUDItem();
}

// Each frame the HUD refreshes the item panel when the player's item-change count has moved since
// it last looked (and only then), and shows the progress bar while a timed action shows progress.
TEST_F(GameListCtrlTest, TheHudFollowsTheItemChangesAndTheTimedActionsProgress) {
    CHUDScreen hud;
    auto* panel = new CHUDItemCtrl;
    panel->SetId(CHUDScreen::kItemPanelId);
    hud.AddCtrl(panel);
    auto* progress = new CProgressBarCtrl;
    progress->SetId(CHUDScreen::kProgressBarId);
    hud.AddCtrl(progress);
    hud.BroadcastEvent(GUI_EVENT_REFRESH, nullptr);
    hud.OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);
    EXPECT_FALSE(Visible(panel)) << "nothing in hand";
    EXPECT_FALSE(Visible(progress));

    player->CurrentItem = kit.Item(kit.ItemRecord(6, 1, 40), 1);
    hud.Update();
    EXPECT_FALSE(Visible(panel)) << "the count has not moved";
    // The HUD compares this count with the one it last saw. Any difference triggers a refresh, so
    // a jump from 0 to 2 counts as one change.
    g_localPlayers[0].itemChangeCount = 2;
    hud.Update();
    EXPECT_TRUE(Visible(panel)) << "the count moved: the panel shows the rifle";
    player->CurrentItem = nullptr;
    hud.Update();
    EXPECT_TRUE(Visible(panel)) << "no refresh until the count moves again";
    // A stage start forgets the count seen: the player's count 2 is a change again.
    hud.OnEvent(GUI_EVENT_REFRESH, nullptr);
    // The hand is empty by now, so the refresh forced by the forgotten count hides the panel that
    // had stayed visible until here.
    hud.Update();
    EXPECT_FALSE(Visible(panel));

    for (const int32_t shows : {1, 0}) {
        // The flag runs against the loop variable: 0 lets the progress bar show and 1 hides it.
        g_localPlayers[0].actionCompleteShown = (shows) ? 0 : 1;
        hud.Update();
        EXPECT_EQ(Visible(progress), shows == 1);
    }
    ResetPlayerHUDState();
}

// With the restricted weapon in hand, the panel shows its stand-in icon while the unit uses a
// target in mode 3 past use states 0 and 1, or strangles (state 142), and is busy with it.
TEST_F(GameListCtrlTest, TheRestrictedWeaponFollowsTheUnitsUseOfItsTarget) {
    CHUDScreen hud;
    auto* panel = new CHUDItemCtrl;
    panel->SetId(CHUDScreen::kItemPanelId);
    CGUIPictureCtrl* icon = huditempanel::AddItemPanelChildren(*panel, false).picture;
    hud.AddCtrl(panel);
    player->CurrentItem = kit.Weapon(CHUDItemCtrl::kRestrictedSubtype, 0, 0, 0, 0, 33);
    // The busy part of the condition holds for the whole table, so the cases differ only in
    // target, mode, use state and movement state.
    g_localPlayers[0].timedAction.running = 1;
    hud.OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);
    EXPECT_FALSE(Visible(panel));

    CHLOGrunt* victim = kit.Soldier(1);
    // Restricted cases stand next to unrestricted ones, so the panel has to change back as well as
    // forth. The second, third and fourth cases each alter one value of the first: the target, the
    // use state (1 instead of 2) or the mode.
    const struct {
        const char* what;
        HLOUnitUse use;
        int32_t movementState;
        bool restricted;
    } cases[] = {
        {"using the target in mode 3", {victim, CHUDScreen::kRestrictedUseMode, 2}, 0, true},
        {"no target", {nullptr, CHUDScreen::kRestrictedUseMode, 2}, 0, false},
        {"the first use states", {victim, CHUDScreen::kRestrictedUseMode, 1}, 0, false},
        {"another mode", {victim, 2, 2}, 0, false},
        {"strangling", {}, 142, true},
        {"holding in state 160", {}, 160, false},
    };
    for (const auto& c : cases) {
        // The test table holds the target as const while the soldier's field does not, hence the
        // cast.
        player->UseTarget = const_cast<CHLO*>(c.use.target);
        player->UseMode = c.use.mode;
        player->UseState = c.use.state;
        player->MovementState = c.movementState;
        hud.Update();
        EXPECT_EQ(panel->GetRestrictedWeapon(), c.restricted ? 1 : 0) << c.what;
        EXPECT_EQ(Visible(panel), c.restricted) << c.what << ": the panel refreshed";
        if (c.restricted) {
            EXPECT_EQ(icon->GetStateSprite(0), CHUDItemCtrl::kRestrictedSprite) << c.what;
        }
    }
    ResetPlayerHUDState();
}

// Lists the mission's active distractions and switches the view to the camera of the first one
// while the list is selected. Both entering and leaving clear the script's camera override.
TEST_F(GameListCtrlTest, TheDistractionListShowsTheFirstCameraUntilItIsLeft) {
    CCameraManager cameras(nullptr);
    // A section of an old level holds the full table of cameras.
    cameras.ReadSection("ENDC", 60);
    // Camera number 3 is used below, so the table must have more than three entries.
    ASSERT_GT(cameras.GetCameraCount(), 3);
    g_pCameraManager = &cameras;
    CMission mission;
    g_pMission = &mission;
    // Record 0 is off; record 1 is on with camera 3.
    mission.distractionCount = 2;
    mission.distractions[0].id = 50;
    mission.distractions[0].waypointKey = 4;
    mission.distractions[0].active = 0;
    mission.distractions[1].id = 51;
    mission.distractions[1].waypointKey = 5;
    // This flag says that the record has a camera, and the spare field holds its number, 3.
    mission.distractions[1].flags = 1;
    mission.distractions[1].spare = 3;

    CDistractionListCtrl list;
    CGUIPictureCtrl* icon = AddPicture(list, CDistractionListCtrl::kIconChildId);
    list.Fill();
    EXPECT_EQ(list.GetRecordCount(), 1);
    EXPECT_EQ(list.GetItemCount(), 1);
    list.DrawItem(0);
    // The icon is the record's own id. Seeing 51 and not 50 confirms that the inactive record 0
    // was passed over.
    EXPECT_EQ(icon->GetStateSprite(GUI_STATE_NORMAL), 51);

    // Set to a value other than 0 so that the reset made by the selection can be seen; the same is
    // done again before the deselection.
    g_scriptGameWords.cameraOverride = 9;
    EXPECT_EQ(list.OnEvent(GUI_EVENT_CTRL_SELECTED, nullptr), 1);
    EXPECT_EQ(cameras.GetActiveCamera(0), 3);
    EXPECT_EQ(g_scriptGameWords.cameraOverride, 0);
    EXPECT_EQ(list.GetSelection(), 0);
    // Moving the cursor does not move the camera.
    mission.distractions[0].active = 1;
    // Record 0 is listed again, so record 1 moves from row 0 to row 1, and selecting it must leave
    // the view as it is.
    list.Fill();
    list.Select(1);
    EXPECT_EQ(cameras.GetActiveCamera(0), 3);

    g_scriptGameWords.cameraOverride = 9;
    EXPECT_EQ(list.OnEvent(GUI_EVENT_CTRL_DESELECTED, nullptr), 1);
    // Leaving the list returns view 0 to camera 0, drops the selection and forgets that a camera
    // was switched.
    EXPECT_EQ(cameras.GetActiveCamera(0), 0);
    EXPECT_EQ(g_scriptGameWords.cameraOverride, 0);
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_EQ(list.IsCameraSwitched(), 0);

    // A first record without a camera leaves the view alone; a waypoint-less record is not listed.
    cameras.SetActiveCamera(0, 2);
    // Record 1 falls out by its key of -1, which leaves record 0, now active but without the
    // camera flag. Camera 2 was set beforehand as a value that neither entering nor leaving the
    // list would produce.
    mission.distractions[1].waypointKey = -1;
    list.OnEvent(GUI_EVENT_CTRL_SELECTED, nullptr);
    EXPECT_EQ(list.GetRecordCount(), 1);
    EXPECT_EQ(cameras.GetActiveCamera(0), 2);
    // Without a mission the list is empty.
    g_pMission = nullptr;
    list.Fill();
    EXPECT_EQ(list.GetItemCount(), 0);
}

// Puts three objectives on a page with the middle one completed, and follows how the list, the
// mission's current objective and the notebook's open page move together.
TEST_F(GameListCtrlTest, ADisabledObjectiveCannotBeSelectedAndDrawsDisabled) {
    CMission mission;
    g_pMission = &mission;
    MissionObjective objectives[3];
    objectives[0].textId = 100;
    objectives[1].textId = 101;
    objectives[1].flags = OBJ_EXISTS | OBJ_COMPLETED;
    objectives[2].textId = 102;
    CNotebookPage page(CNotebookPage::kObjectivePage, 0);
    CNotebookPage details(CNotebookPage::kDetailPage, 2);
    page.objectiveCount = 3;
    for (int i = 0; i < 3; ++i) page.objectives[i] = &objectives[i];
    // The detail page hangs on index 2, the same index as the third objective on the page, so a
    // row leads straight to its details.
    page.firstDetail[2] = &details;

    CNotebookPageListCtrl list;
    CGUITextCtrl* name = AddText(list, 0x1234u);
    // The text child needs this state marked present before the list can draw a row in it.
    name->SetStateFlags(GUI_STATE_DISABLED, GUI_STATE_PRESENT);
    list.SetPage(&page, &objectives[0]);
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetSelection(), 0);
    EXPECT_EQ(mission.currentObjective, &objectives[0]);

    EXPECT_EQ(list.IsItemSelectable(1), 0);
    // Asked for row 1, the list moves on to the next selectable row and returns 2. The caller has
    // to use the returned row, not the one it asked for.
    EXPECT_EQ(list.Select(1), 2);
    EXPECT_EQ(mission.currentObjective, &objectives[2]);
    list.DrawItem(1);
    EXPECT_EQ(name->GetState(), GUI_STATE_DISABLED);
    EXPECT_EQ(guitest::Narrow(name->GetText(GUI_STATE_NORMAL)), "");
    list.DrawItem(0);
    EXPECT_EQ(name->GetState(), GUI_STATE_NORMAL);

    // Action opens the objective's detail pages.
    CNotebook book;
    // The notebook is global and not reset by TearDown, so the old pointer is kept and restored
    // once the local book is done with.
    CNotebook* saved = g_pNotebook;
    g_pNotebook = &book;
    book.current = &page;
    EXPECT_EQ(list.OnEvent(GUI_EVENT_ACTION, nullptr), 1);
    EXPECT_EQ(book.current, &details);
    EXPECT_EQ(book.previous, &page);
    // The page remembers the objective whose details were opened, here the one selected in row 2.
    EXPECT_EQ(page.firstOpen, &objectives[2]);
    g_pNotebook = saved;

    // A selected objective that is not on the page selects no row and no objective.
    MissionObjective elsewhere;
    // Selecting by objective looks for the pointer on the page. This one is not among the three,
    // so the mission's current objective is cleared too instead of keeping the old one.
    list.SetPage(&page, &elsewhere);
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_EQ(mission.currentObjective, nullptr);
    list.SetPage(nullptr, nullptr);
    EXPECT_EQ(list.GetItemCount(), 0);
    // Even without a page the action counts as handled, but there is no row to open.
    EXPECT_EQ(list.OnEvent(GUI_EVENT_ACTION, nullptr), 1);
}

// Starts a level from the list through the global stage sequencer, then tries a row that has no
// level behind it. Mission state and current screen show whether a start took place.
TEST_F(GameListCtrlTest, TheStageListStartsTheChosenLevelWithNoScreenCurrent) {
    guitest::FakeRenderer renderer;
    guitest::ScopedGUI scope(&renderer);
    CGUI gui;
    g_pGUI = &gui;
    auto* screen = new CGUIScreen;
    screen->SetId(0x1A5DDBE9u);
    gui.Screens().AddScreen(screen);
    gui.SetCurrentScreen(screen);
    CMission mission;
    g_pMission = &mission;
    // Any value other than 0 would do: a start resets the state to 0, so a 7 that remains means
    // nothing was started.
    mission.state = 7;
    // Two levels made available.
    std::vector<int32_t> levelRows;
    // The rows are searched for and not fixed, so the test does not depend on where the table
    // keeps its levels. The loop stops after two named ones.
    for (int32_t i = 0; i < kStageTableRows && levelRows.size() < 2; ++i) {
        if (g_stageTable[i].type == STAGE_LEVEL && g_stageTable[i].name) levelRows.push_back(i);
    }
    ASSERT_EQ(levelRows.size(), 2u);
    // Only the lowest bit is added; the other availability bits of the row stay as they were.
    for (int32_t row : levelRows) g_stageTable[row].availability |= 1;

    CStageListCtrl list;
    CGUIPictureCtrl* icon = AddPicture(list, CStageListCtrl::kIconChildId);
    AddText(list, CStageListCtrl::kNameChildId);
    EXPECT_EQ(list.OnEvent(GUI_EVENT_CTRL_SELECTED, nullptr), 1);
    const int32_t available = list.GetItemCount();
    // Further levels may be available already, so two is the lower bound and the later rows are
    // computed from the actual count.
    EXPECT_GE(available, 2);
    list.DrawItem(0);
    EXPECT_EQ(icon->GetStateSprite(GUI_STATE_NORMAL), g_stageSequencer.GetAvailableLevel(0)->picture);

    list.Select(1);
    const StageRecord* chosen = g_stageSequencer.GetAvailableLevel(1);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(list.OnEvent(GUI_EVENT_ACTION, nullptr), 1);
    EXPECT_EQ(mission.state, 0);
    // The level's sequence starts from its beginning (its briefing).
    ASSERT_NE(g_stageSequencer.GetCurrentRow(), nullptr);
    EXPECT_EQ(g_stageSequencer.GetCurrentGroup(), chosen->group);
    EXPECT_EQ(gui.GetCurrentScreen(), nullptr);

    // A row beyond the levels starts nothing.
    gui.SetCurrentScreen(screen);
    // The item count is raised by hand to make rows that no level backs. With 2 levels available
    // the count becomes 5 and row 4 is chosen.
    list.SetItemCount(available + 3);
    list.Select(available + 2);
    mission.state = 7;
    EXPECT_EQ(list.OnEvent(GUI_EVENT_ACTION, nullptr), 1);
    EXPECT_EQ(mission.state, 7);
    EXPECT_EQ(gui.GetCurrentScreen(), screen);

    g_stageSequencer.ClearStage();
    // The test changed the availability in the global table, so the table and the current stage
    // are both reset for the tests that follow.
    ResetStageTable(g_stageTable);
    g_pGUI = nullptr;
}

// The seat list reads a real vehicle: a driven kind lists its driving row and then one row per
// weapon, a kind without a driving position lists its weapons from row 0, and choosing a row moves
// the player to that seat.
TEST_F(GameListCtrlTest, TheSeatListListsDrivingAndWeaponPositions) {
    // The last argument, 44, is the sprite by which the table below recognises a weapon row.
    CHLOWeapon* gun = kit.Weapon(WEAPON_MACHINE_GUN, 30, 30, 30, 0, 44);
    struct Case {
        const char* name;
        int32_t kind, positions, weapons;
        int32_t seat;   // the player's, -1 for not aboard
        int32_t role, rows, selected;
        std::vector<int32_t> sprites;   // per row
        int32_t seatAfter;   // once the last row is chosen
    };
    // Selection follows the player's seat: a gunner finds his own row selected, a passenger or
    // someone not aboard gets -1. A driven kind has the vehicle's sprite 21 in row 0 and its gun
    // in row 1, while kind 10 starts with a gun in row 0.
    const Case cases[] = {
        {"tracks: driving row and one gun", PROP_TRACKS, 3, 1, 2, kCrewRolePassenger, 2, -1, {21, 44}, 1},
        {"gunner stays in his own seat", PROP_WHEELS, 3, 1, 1, kCrewRoleGunner, 2, 1, {21, 44}, 1},
        {"kind 10: guns from row 0", PROP_NONE, 2, 2, 0, kCrewRoleGunner, 2, 0, {44, 44}, 1},
        {"kind 16 with fewer guns than positions: sprite 17", PROP_SEARCHLIGHT, 3, 1, 2, kCrewRolePassenger, 2, -1,
         {44, 17}, 1},
        {"not aboard", PROP_WHEELS, 1, 0, -1, kCrewRoleNotAboard, 1, -1, {21}, -1},
    };
    for (const Case& c : cases) {
        vehiclekit::VehicleKit vehicles;
        // The weapon list repeats the same gun pointer as often as the case asks, so rows can be
        // counted without making further weapons. The final 21 is the vehicle's own sprite,
        // expected on the driving row.
        CHLOVehicle* vehicle = vehicles.Vehicle(c.kind, c.positions, std::vector<CHLO*>(static_cast<size_t>(c.weapons), gun), 21);
        if (c.seat >= 0) Board(vehicle, player, c.seat);

        CVehicleSeatListCtrl list;
        CGUIPictureCtrl* picture = AddPicture(list, CVehicleSeatListCtrl::kPictureChildId);
        AddText(list, CVehicleSeatListCtrl::kNameChildId);
        auto* count = new CHUDItemCountCtrl;
        count->SetId(CVehicleSeatListCtrl::kCountChildId);
        list.AddSubCtrl(count);
        list.OnEvent(GUI_EVENT_REFRESH, nullptr);
        list.SetUp(vehicle, player);
        EXPECT_EQ(HLOVehicleGetCrewRole(vehicle, player, nullptr), c.role) << c.name;
        EXPECT_EQ(list.GetItemCount(), c.rows) << c.name;
        EXPECT_EQ(list.GetSelection(), c.selected) << c.name;
        for (size_t row = 0; row < c.sprites.size(); ++row) {
            list.DrawItem(static_cast<int32_t>(row));
            EXPECT_EQ(picture->GetStateSprite(GUI_STATE_NORMAL), c.sprites[row]) << c.name << " row " << row;
            // A weapon row hands its gun to the count control; the driving row and the row with
            // sprite 17 must set it to null, or the gun of a row drawn earlier would remain.
            const bool gunRow = c.sprites[row] == 44;
            EXPECT_EQ(count->GetItem(), gunRow ? static_cast<CHLOInventory*>(gun) : nullptr) << c.name << " row " << row;
        }
        // Takes the last row, which is row 1 in the cases with two rows and moves the player to
        // seat 1. The gunner sits there already and stays; the player who is not aboard remains at
        // -1.
        list.Select(c.rows - 1);
        list.OnEvent(GUI_EVENT_ACTION, nullptr);
        EXPECT_EQ(vehicle->GetCrewIndex(player), c.seatAfter) << c.name;
    }
}

// Anything that is not a vehicle answers the vehicle queries neutrally.
TEST_F(GameListCtrlTest, TheVehicleQueriesAnswerNeutrallyForAnythingButAVehicle) {
    // Two kinds of wrong argument go through the same checks: a null pointer and a real object
    // that is a soldier. The casts give the list one common element type.
    for (const CHLO* notVehicle : {static_cast<const CHLO*>(nullptr), static_cast<const CHLO*>(player)}) {
        EXPECT_EQ(HLOVehicleGetKind(notVehicle), -1);
        EXPECT_EQ(HLOVehicleGetPositionCount(notVehicle), 0);
        EXPECT_EQ(HLOVehicleGetStatsSprite(notVehicle), -1);
        EXPECT_EQ(HLOVehicleGetWeaponCount(notVehicle), 0);
        EXPECT_EQ(HLOVehicleGetWeapon(notVehicle, 0), nullptr);
        // Starts at 5 so that the 0 found afterwards shows that the query writes the seat even
        // when the answer is not aboard.
        int32_t seat = 5;
        EXPECT_EQ(HLOVehicleGetCrewRole(notVehicle, player, &seat), kCrewRoleNotAboard);
        EXPECT_EQ(seat, 0);
        EXPECT_EQ(HLOVehicleGetSeatKind(notVehicle, 0), kSeatKindNone);
        // Nothing is returned to check here; the call only has to come back without doing harm.
        HLOVehicleChangeSeat(const_cast<CHLO*>(notVehicle), 0, player, 0);
    }
    EXPECT_EQ(HLOUnitGetVehicle(player), nullptr);
    vehiclekit::VehicleKit vehicles;
    CHLOVehicle* car = vehicles.Vehicle(PROP_WHEELS, 2, {}, 21);
    EXPECT_EQ(HLOUnitGetVehicle(player), nullptr) << "on foot";
    EXPECT_EQ(HLOVehicleGetWeapon(car, 0), nullptr) << "a weapon index past the list";
    // With two positions the seats are 0 and 1, so 2 is the first number past the crew.
    EXPECT_EQ(HLOVehicleGetSeatKind(car, 2), kSeatKindNone) << "a seat past the crew";
    Board(car, player, 1);
    // The same query gave null before boarding, so the answer comes from the seat taken and not
    // from the vehicle merely existing.
    EXPECT_EQ(HLOUnitGetVehicle(player), car);
}

}  // namespace game_list_test
