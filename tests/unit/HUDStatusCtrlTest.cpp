// The HUD's status controls against real soldiers, a guard dog and items (made without a level)
// and the recording sprite and text renderers: item counts and icons, the item panel, the action icon, the health, hold and
// progress bars.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tools/owhash/HashSolve.h"
#include "GameStateTestSupport.h"
#include "GuiTestSupport.h"
#include "HUDItemPanelSupport.h"
#include "objects/HLOInventory.h"
#include "objects/HUDUnitReads.h"
#include "objects/HLOWeapon.h"
#include "objects/Stats.h"
#include "objects/StatNames.h"
#include "objects/HLOGameLinks.h"
#include "objects/WeaponStats.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "PlayerHUDTestSupport.h"
#include "SoldierKitSupport.h"
#include "shell/Cheat.h"
#include "shell/GameLinks.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIFont.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUISpriteSet.h"
#include "AlarmMonitorSupport.h"
#include "objects/HLOGrunt.h"
#include "objects/PlayLevelSettings.h"
#include "shell/screens/AlarmLampsCtrl.h"
#include "shell/screens/CompassCtrl.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDScreen.h"
#include "shell/screens/HUDTimerCtrl.h"
#include "shell/screens/HUDTimerPanelCtrl.h"
#include "shell/Mission.h"
#include "shell/screens/ObjectiveArrowCtrl.h"
#include "shell/screens/ProximityBarCtrl.h"
#include "shell/screens/ScreenCtrls.h"
#include "shell/screens/ScreenIds.h"
#include "shell/gui/GUISliderCtrl.h"
#include "shell/screens/SearchlightCtrl.h"
#include "shell/screens/SliderFillCtrl.h"
#include "shell/screens/SliderKnobCtrl.h"
#include "shell/screens/SpritePairCtrl.h"
#include "shell/screens/TargetArrowCtrl.h"
#include "shell/screens/TimerHandCtrl.h"
#include "media/camera/CameraManager.h"
#include "shell/screens/HUDActionIconCtrl.h"
#include "shell/screens/HUDBarCtrl.h"
#include "shell/screens/HUDItemCountCtrl.h"
#include "shell/screens/HUDItemCtrl.h"
#include "shell/screens/HUDStatus.h"
#include "shell/screens/ProgressBarCtrl.h"

namespace hud_status_test {

// A level that records the events it is sent with their argument blocks and sets the block's
// result for one chosen event.
struct AskedLevel {
    // The event callback is a plain function with no object behind it, so what it answers and
    // records lives in function-local statics. They keep their values from one test to the next,
    // and a test must set or clear them before use. A code of -1 means that no event is answered.
    static int& Answering() {
        static int code = -1;
        return code;
    }
    static std::vector<std::vector<int>>& Asked() {
        static std::vector<std::vector<int>> asked;
        return asked;
    }
    static int OnEvent(int code, int* args) {
        // The block is copied before the result is written, so a record shows what the caller
        // sent. The caller must pass at least four ints; the result goes into the third.
        Asked().push_back({code, args[0], args[1], args[2], args[3]});
        if (code == Answering()) args[2] = 1;
        return 1;
    }
    static LevelFuncs& Table() {
        // OnEvent sits in the third slot and the others are null, so a test that installs this
        // table may drive the level through events alone.
        static LevelFuncs table{nullptr, nullptr, &OnEvent, nullptr, nullptr, nullptr};
        return table;
    }
};

// Gives each test a soldier under local player 0, a GUI with the two sprite sets the controls look
// up, and a recording renderer. Much of what the controls read is program-wide, so the constructor
// installs it and the destructor takes it out again.
class HUDStatusCtrlTest : public testing::Test {
protected:
    HUDStatusCtrlTest() : scope(&renderer) {
        std::string sheetName;
        // The controls find their sprite set by an id that is the hash of its name. A name that
        // hashes to the id is worked out here, and the fake sheet is registered under it so that
        // Read finds it.
        EXPECT_TRUE(SolveNameHash(kHUDBarSpriteSetId, "hudbar", sheetName));
        renderer.sheets[sheetName] = std::vector<guitest::SpriteDef>(20);
        auto* set = new CGUISpriteSet;
        EXPECT_EQ(set->Read(sheetName.c_str()), 1);
        gui.Sprites().Add(set);
        barSheet = sheetName;
        EXPECT_TRUE(SolveNameHash(kHUDSpritePairSetId, "pair", pairSheet));
        // The widths of 40 and 60 matter to the sprite pair test, where the second sprite starts
        // where the first ends.
        renderer.sheets[pairSheet] = {guitest::SpriteDef{40, 10}, guitest::SpriteDef{60, 12}};
        auto* pair = new CGUISpriteSet;
        EXPECT_EQ(pair->Read(pairSheet.c_str()), 1);
        gui.Sprites().Add(pair);
        g_pGUI = &gui;
        // The grenade-launching rifle's record gives the alternative weapon's picture.
        savedGrenadeRifle = g_grenadeRifleStat;
        // 77 differs from the 40 that the other pictured items give, so a test can tell which
        // record the sprite came from.
        grenadeRifle.interfaceImage = 77;
        g_grenadeRifleStat = &grenadeRifle;
        SetGameLinks(&links);
        player = kit.Soldier(0);
        g_localPlayers[0].controlledUnit = player;
        ResetPlayerHUDState();
        // Makes "now" 1000 at the start of a test; several expected times below count from it.
        clocks.Step(1000);
    }
    // Runs after a failed ASSERT as well, so the pointers to this fixture's members and the flags
    // a test set do not reach the next test. The hold reference and the tick state are static and
    // need the same care.
    ~HUDStatusCtrlTest() override {
        g_pGUI = nullptr;
        g_grenadeRifleStat = savedGrenadeRifle;
        SetGameLinks(nullptr);
        g_localPlayers[0].controlledUnit = nullptr;
        ResetPlayerHUDState();
        g_cheatFlagC = 0;
        CHUDBarCtrl::SetHoldReference(0.0f);
        g_hudTick = HUDTickState{};
        ClearPublishedGameControls();
        g_localPlayers[0].spottedWarning = 0;
        g_localPlayers[0].warningRumble = 0;
    }

    // The bar sprite's quads, as "left,top-right,bottom uv u" lines.
    std::vector<std::string> BarQuads() const {
        // Keeps the lines for sprite 13 of the bar sheet and cuts off all up to and including " 13
        // ", which is four characters long. The order of the log is kept, so the first string is
        // the quad drawn first, which lies behind.
        std::vector<std::string> out;
        for (const std::string& line : renderer.Lines("quad " + barSheet + " 13 ")) {
            out.push_back(line.substr(line.find(" 13 ") + 4));
        }
        return out;
    }

    static void Present(CGUIBaseCtrl& control) {
        for (int s = 0; s < kGUIStateCount; ++s) control.SetStateFlags(s, GUI_STATE_PRESENT);
    }
    // The heading is the rotation about y, in degrees. Heading reads the same component back, so
    // the two can be used together to turn a unit by a step.
    static void Face(CHLO* unit, float heading) { unit->Instance->SetRotation(FVEC3{0.0f, heading, 0.0f}); }
    static float Heading(const CHLO* unit) {
        FVEC3 r;
        unit->GetRotation(&r);
        return r.y;
    }
    // Sets the position directly, without any movement over time.
    static void MoveTo(CHLO* unit, const FVEC3& at) { unit->Instance->SetPosition(at, 0); }
    // A soldier of the other side at the place.
    CHLOGrunt* Enemy(const FVEC3& at) { return kit.Soldier(1, 100.0f, 100, at); }

    // The order of declaration counts: the scope takes the renderer's address in the constructor,
    // so the renderer must exist before it and go after it.
    guitest::FakeRenderer renderer;
    guitest::ScopedGUI scope;
    gamestate::TestClocks clocks;
    CGUI gui;
    CHLOGameLinks links;
    std::string barSheet;
    std::string pairSheet;
    soldierkit::SoldierKit kit;
    // Borrowed from the kit, which made the soldier.
    CHLOGrunt* player = nullptr;
    WeaponStat grenadeRifle;
    const WeaponStat* savedGrenadeRifle = nullptr;
};

TEST_F(HUDStatusCtrlTest, ItemCountTextFollowsTheKindAndTheMagazine) {
    struct Case {
        const char* name;
        CHLOInventory* item;
        int32_t totalOnly;
        const char* text;   // null: no count
    };
    // A weapon of the magazine with its quantity, the rounds loaded and the loose rounds.
    auto weapon = [this](uint8_t magazine, int32_t quantity, uint32_t loaded, uint32_t loose, int32_t weaponClass = 1) {
        // A negative quantity becomes a very large unsigned number here. The control reads it as
        // signed again, which is how the -5 and -3 cases reach the "counts as none" path.
        return kit.Weapon(weaponClass, magazine, static_cast<uint32_t>(quantity), loaded, loose);
    };
    // In the cases with a slash the two numbers add up to quantity plus loose rounds: 45 + 60 =
    // 105 = 15 + 90. The left one is the remainder of the quantity by the magazine, 45 mod 30 =
    // 15, and a remainder of 0 reads as a whole magazine, as with 60. When the loaded value equals
    // the magazine the left side is 0 and the whole 105 stands on the right.
    const Case cases[] = {
        {"some rounds fired", weapon(30, 45, 15, 60), 0, "15/90"},
        {"a full magazine", weapon(30, 45, 30, 60), 0, "0/105"},
        {"quantity a whole number of magazines", weapon(30, 60, 15, 60), 0, "30/90"},
        {"total only", weapon(30, 45, 15, 60), 1, "45"},
        {"quantity 255 hides the count", weapon(30, 255, 15, 60), 0, nullptr},
        {"a quantity past the signed range counts as none", weapon(30, -5, 15, 60), 0, "30/30"},
        {"no magazine", weapon(0, 45, 15, 60), 0, nullptr},
        {"weapon class 5 shows none", weapon(30, 45, 15, 60, WEAPON_ANTI_TANK), 0, nullptr},
        {"thrown weapon, always shown", weapon(1, -3, 0, 0, WEAPON_GRENADE), 0, "0"},
        {"grenades carried", weapon(1, 2, 0, 0, WEAPON_GRENADE), 0, "2"},
        {"an endless thrown weapon shows no count", weapon(255, 255, 0, 0, WEAPON_GRENADE), 0, nullptr},
        {"counted pieces", kit.Item(kit.ItemRecord(kItemKindPieces), 7), 0, "7"},
        {"other kinds show none", kit.Item(kit.ItemRecord(STAT_UNIFORM), 3), 0, nullptr},
    };
    for (const Case& c : cases) {
        char text[48] = {};
        const bool shown = CHUDItemCountCtrl::CountText(c.item, c.totalOnly, text, sizeof text);
        // The return value tells whether there is a count at all. The text is compared only where
        // one is expected, since a false return promises nothing about the buffer.
        EXPECT_EQ(shown, c.text != nullptr) << c.name;
        if (c.text) {
            EXPECT_STREQ(text, c.text) << c.name;
        }
    }
    char text[48];
    EXPECT_FALSE(CHUDItemCountCtrl::CountText(nullptr, 0, text, sizeof text));
}

TEST_F(HUDStatusCtrlTest, EndlessAmmunitionRefillsAnEmptyWeaponBeforeCounting) {
    // The quantity is 0 and the magazine 60, so a refill shows up as 60.
    CHLOWeapon* rifle = kit.Weapon(1, 60, 0, 0);
    char text[48];
    ASSERT_TRUE(CHUDItemCountCtrl::CountText(rifle, 1, text, sizeof text));
    EXPECT_STREQ(text, "0");
    g_cheatFlagC = 1;
    ASSERT_TRUE(CHUDItemCountCtrl::CountText(rifle, 1, text, sizeof text));
    EXPECT_STREQ(text, "60");
    // The refill is written into the weapon itself and not just into the text, so asking for the
    // count has a side effect while the flag is set.
    EXPECT_EQ(rifle->quantity, 60u);
}

TEST_F(HUDStatusCtrlTest, ItemCountDrawsItsTextAndNothingWithoutAnItem) {
    renderer.fonts["Demo"] = 1;
    CGUIFont font;
    font.LoadFont("Demo");
    CHUDItemCountCtrl count;
    Present(count);
    count.SetMaxStringLength(40, GUI_STATE_NORMAL);
    count.SetStateFont(&font, GUI_STATE_NORMAL);
    count.CGUIBaseCtrl::SetWidth(100);
    count.CGUIBaseCtrl::SetHeight(20);
    // Drawn first with no item set: the control must manage without one and put out no text.
    count.DrawContent(0, 0, 100, 20, GUI_STATE_NORMAL);
    EXPECT_TRUE(renderer.Lines("text").empty());
    // The same numbers as the first case of the count test, 45 with 15 loaded and 60 loose, so the
    // drawn string can be compared with it.
    count.SetItem(kit.Weapon(1, 30, 45, 15, 60));
    count.DrawContent(0, 0, 100, 20, GUI_STATE_NORMAL);
    const auto lines = renderer.Lines("text Demo '15/90'");
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(HUDStatusCtrlTest, TheCountAndSpriteReadTheItemsRecordAndCounts) {
    WeaponStat rifleStat;
    rifleStat.type = STAT_WEAPON;
    rifleStat.weaponClass = WEAPON_ASSAULT_RIFLE;
    rifleStat.roundsPerMagazine = 30;
    rifleStat.interfaceImage = 40;
    rifleStat.fireModes = FIRE_SINGLE;
    // The bare item is made from the record's address. The record is declared first and so
    // outlives the item that refers to it.
    std::unique_ptr<CHLOInventory> rifle(CHLOInventory::MakeBare(&rifleStat, 301));
    auto* weapon = static_cast<CHLOWeapon*>(rifle.get());
    weapon->quantity = 45;
    weapon->shotsFired = 15;
    char text[48] = {};
    // 45 mod 30 leaves 15 on the left. With no loose rounds the rest is 45 - 15 = 30.
    ASSERT_TRUE(CHUDItemCountCtrl::CountText(rifle.get(), 0, text, sizeof text));
    EXPECT_STREQ(text, "15/30");
    ASSERT_TRUE(CHUDItemCountCtrl::CountText(rifle.get(), 1, text, sizeof text));
    EXPECT_STREQ(text, "45");
    EXPECT_EQ(HUDItemSprite(rifle.get()), 40);
    // The refill cheat fills an empty magazine before it is counted.
    weapon->quantity = 0;
    weapon->shotsFired = 0;
    g_cheatFlagC = 1;
    ASSERT_TRUE(CHUDItemCountCtrl::CountText(rifle.get(), 1, text, sizeof text));
    EXPECT_STREQ(text, "30");
    g_cheatFlagC = 0;

    ItemStat kitStat;
    kitStat.type = STAT_MEDI_KIT;
    kitStat.roundsPerPack = 3;
    kitStat.interfaceImage = 12;
    // This local hides the fixture's kit inside the test. Its quantity is not set by hand: the 3
    // comes from the record's pack size.
    std::unique_ptr<CHLOInventory> kit(CHLOInventory::MakeBare(&kitStat, 302));
    ASSERT_TRUE(CHUDItemCountCtrl::CountText(kit.get(), 0, text, sizeof text));
    EXPECT_STREQ(text, "3");
}

TEST_F(HUDStatusCtrlTest, ItemSpriteByKind) {
    struct Case {
        int32_t kind, weaponClass, fireMode, sprite;
    };
    // Columns are kind, weapon class, fire mode and sprite. The pair with class 8 shows that the
    // fire mode decides: 256 takes the picture 77 of the grenade rifle's record set up by the
    // fixture, while 255 stays with the weapon's own 40. A sprite of -1 means that the kind has no
    // icon.
    const Case cases[] = {
        {5, 1, 0, 40}, {5, 8, 256, 77}, {5, 8, 255, 40}, {6, 0, 0, 40}, {13, 0, 0, -1},
        {30, 0, 0, -1}, {31, 0, 0, 40}, {4, 0, 0, -1}, {32, 0, 0, -1},
    };
    for (const Case& c : cases) {
        // Just the weapon kind has a class to set; the other kinds are made from a record of that
        // kind with a quantity of 1.
        CHLOInventory* item = c.kind == STAT_WEAPON ? kit.Weapon(c.weaponClass, 30, 30, 30)
                                                    : kit.Item(kit.ItemRecord(c.kind), 1);
        item->fireMode = c.fireMode;
        EXPECT_EQ(HUDItemSprite(item), c.sprite) << "kind " << c.kind << " class " << c.weaponClass;
    }
    EXPECT_EQ(HUDItemSprite(nullptr), -1);
}

TEST_F(HUDStatusCtrlTest, ItemPanelFollowsTheHeldItem) {
    CHUDItemCtrl panel;
    // The children must be in the panel before Refresh, which hands them the icon and the item.
    // The panel owns them; the two names here are borrowed pointers.
    const auto [picture, count] = huditempanel::AddItemPanelChildren(panel, true);
    count->SetTotalOnly(1);

    CHLOWeapon* rifle = kit.Weapon(1, 30, 45, 15, 60);
    // The panel is not told about the change. It reads the controlled unit's current item when
    // Refresh is called, so each change below is followed by a Refresh.
    player->CurrentItem = rifle;
    panel.Refresh();
    EXPECT_EQ(picture->GetStateSprite(GUI_STATE_NORMAL), 40);
    EXPECT_EQ(count->GetItem(), rifle);
    EXPECT_TRUE(panel.GetFlags() & GUI_FLAG_VISIBLE);

    // An item without an icon hides the panel and leaves the picture alone.
    player->CurrentItem = kit.Item(kit.ItemRecord(13), 1);
    panel.Refresh();
    EXPECT_FALSE(panel.GetFlags() & GUI_FLAG_VISIBLE);
    EXPECT_EQ(picture->GetStateSprite(GUI_STATE_NORMAL), 40);

    // The restricted weapon shows only while allowed, with its stand-in icon while busy.
    player->CurrentItem = kit.Weapon(CHUDItemCtrl::kRestrictedSubtype, 30, 45, 15, 60);
    panel.Refresh();
    EXPECT_FALSE(panel.GetFlags() & GUI_FLAG_VISIBLE);
    panel.SetRestrictedWeapon(1);
    g_localPlayers[0].timedAction.running = 1;
    panel.Refresh();
    EXPECT_TRUE(panel.GetFlags() & GUI_FLAG_VISIBLE);
    EXPECT_EQ(picture->GetStateSprite(GUI_STATE_NORMAL), CHUDItemCtrl::kRestrictedSprite);
}

// Neither the picture nor the count is added, so Refresh meets null children. The visible flag
// must still follow the item.
TEST_F(HUDStatusCtrlTest, ItemPanelWithoutChildrenOrUnitDoesWhatItCan) {
    CHUDItemCtrl panel;
    player->CurrentItem = kit.Weapon(1, 30, 45, 15, 60);
    panel.Refresh();
    EXPECT_TRUE(panel.GetFlags() & GUI_FLAG_VISIBLE);
    g_localPlayers[0].controlledUnit = nullptr;
    panel.Refresh();
    EXPECT_FALSE(panel.GetFlags() & GUI_FLAG_VISIBLE);
    // A return of 0 means that the panel did not handle the event.
    EXPECT_EQ(panel.OnEvent(GUI_EVENT_ACTION, nullptr), 0);
}

TEST_F(HUDStatusCtrlTest, ActionIconsAndReminderSounds) {
    struct Case {
        int32_t action, icon;
    };
    // Pairs of action and icon, with -1 for no icon. Different actions may share one, as 5 and 35
    // do. The values -1 and 37 check that an action without an entry falls back to no icon.
    const Case cases[] = {{0, -1}, {2, 5}, {5, 14}, {8, 10}, {13, 9}, {16, 13}, {18, 8},
                          {20, 7}, {28, 11}, {34, -1}, {35, 14}, {36, 8}, {37, -1}, {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(CHUDActionIconCtrl::ActionIcon(c.action), c.icon) << c.action;
    EXPECT_EQ(CHUDActionIconCtrl::ActionSound(18), 1336);
    EXPECT_EQ(CHUDActionIconCtrl::ActionSound(5), 622);

    CHUDActionIconCtrl icon;
    auto* picture = new CGUIPictureCtrl;
    picture->SetId(CHUDActionIconCtrl::kIconChildId);
    // The full alpha and the odd colour make it visible which bits the pulse writes: the top eight
    // change and the lower 24 must survive.
    picture->SetStateColour(0xFF123456u, GUI_STATE_NORMAL);
    icon.AddSubCtrl(picture);

    g_localPlayers[0].contextActionKind = 18;
    // The first draw with an action plays its sound at once and notes the time, 3000.
    clocks.StepTo(3000);
    icon.DrawContent(0, 0, 32, 32, GUI_STATE_NORMAL);
    EXPECT_EQ(picture->GetStateSprite(GUI_STATE_NORMAL), 8);
    EXPECT_EQ(icon.GetLastSoundTime(), 3000u);
    // 3000 mod 2000 is 1000: the pulse is at its top; the colour keeps its lower 24 bits.
    EXPECT_EQ(picture->GetStateColour(GUI_STATE_NORMAL), 0xFF123456u);
    // 4000 mod 2000 is 0, the bottom of the pulse, where the alpha is 40. The sound is only 1000
    // ms old and is not repeated.
    clocks.StepTo(4000);
    icon.DrawContent(0, 0, 32, 32, GUI_STATE_NORMAL);
    EXPECT_EQ(icon.GetLastSoundTime(), 3000u);
    EXPECT_EQ(picture->GetStateColour(GUI_STATE_NORMAL) >> 24, 40u);
    // 2001 ms after the last sound it plays again, and the noted time moves on.
    clocks.StepTo(5001);
    icon.DrawContent(0, 0, 32, 32, GUI_STATE_NORMAL);
    EXPECT_EQ(icon.GetLastSoundTime(), 5001u);

    // An action without an icon draws nothing and plays nothing.
    g_localPlayers[0].contextActionKind = 0;
    // The clock is far past the repeat time here, so it is the missing icon alone that keeps the
    // sound from playing.
    clocks.StepTo(9000);
    icon.DrawContent(0, 0, 32, 32, GUI_STATE_NORMAL);
    EXPECT_EQ(icon.GetLastSoundTime(), 5001u);
}

// The armour quad is drawn first with health plus armour, and the health quad over it, so the
// armour shows only where it sticks out. With 50 and 25 of 100 on a bar 200 wide from x 10, the
// right edges are 10 + 150 = 160 and 10 + 100 = 110.
TEST_F(HUDStatusCtrlTest, HealthBarShowsArmourBehindHealth) {
    CHUDBarCtrl bar(CHUDBarCtrl::kHealthMode);
    player->Life = 50.0f;
    player->BodyArmour = 25;
    bar.DrawContent(10, 20, 200, 10, GUI_STATE_NORMAL);
    EXPECT_EQ(BarQuads(), (std::vector<std::string>{"10,20-160,30 uv 0,0-0.75,1 angle 0",
                                                    "10,20-110,30 uv 0,0-0.5,1 angle 0"}));
    // Armour on top of full health fills the bar and stops at its end.
    renderer.log.clear();
    // 100 + 25 would be 1.25 of the bar; the fraction is held at 1, so the right edge stays at
    // 210.
    player->Life = 100.0f;
    bar.DrawContent(10, 20, 200, 10, GUI_STATE_NORMAL);
    EXPECT_EQ(BarQuads(), (std::vector<std::string>{"10,20-210,30 uv 0,0-1,1 angle 0",
                                                    "10,20-210,30 uv 0,0-1,1 angle 0"}));
    // No maximum health, no unit: nothing.
    renderer.log.clear();
    // The third argument is the maximum, 0 here. The bar must draw nothing instead of dividing by
    // it.
    g_localPlayers[0].controlledUnit = kit.Soldier(0, 50.0f, 0);
    bar.DrawContent(10, 20, 200, 10, GUI_STATE_NORMAL);
    g_localPlayers[0].controlledUnit = nullptr;
    bar.DrawContent(10, 20, 200, 10, GUI_STATE_NORMAL);
    EXPECT_TRUE(BarQuads().empty());
}

TEST_F(HUDStatusCtrlTest, HealthBarFollowsTheSoldiersLifeAsHeIsHit) {
    // Life over the record's maximum, the body armour behind it.
    CHLOGrunt* unit = kit.Soldier(0, 150.0f, 200);
    unit->Flags2 |= HLOF2_DAMAGEABLE;
    unit->BodyArmour = 20;
    g_localPlayers[0].controlledUnit = unit;
    CHUDBarCtrl bar(CHUDBarCtrl::kHealthMode);
    bar.DrawContent(10, 20, 200, 10, GUI_STATE_NORMAL);
    EXPECT_EQ(BarQuads(), (std::vector<std::string>{"10,20-180,30 uv 0,0-0.85,1 angle 0",
                                                    "10,20-160,30 uv 0,0-0.75,1 angle 0"}));
    // A hit shortens the health part; the armour still shows behind it.
    unit->Life = 50.0f;
    renderer.log.clear();
    bar.DrawContent(10, 20, 200, 10, GUI_STATE_NORMAL);
    EXPECT_EQ(BarQuads(), (std::vector<std::string>{"10,20-80,30 uv 0,0-0.35,1 angle 0",
                                                    "10,20-60,30 uv 0,0-0.25,1 angle 0"}));
    g_localPlayers[0].controlledUnit = nullptr;
}

TEST_F(HUDStatusCtrlTest, HoldBarFollowsThePartnerOrTheGuardDog) {
    CHUDBarCtrl bar(CHUDBarCtrl::kHoldMode);
    bar.DrawContent(0, 0, 100, 8, GUI_STATE_NORMAL);
    EXPECT_TRUE(BarQuads().empty());

    // The partner's life is measured against the hold reference and not against his maximum: 30 of
    // 60 is half of the bar's 100.
    CHLOGrunt* held = kit.Soldier(1, 30.0f);
    player->StrangleVictim = held;
    // The fraction is dropped. The reference is static and shared by the bars, so it can be set
    // before or after one is made.
    CHUDBarCtrl::SetHoldReference(60.7f);   // kept as 60
    EXPECT_EQ(CHUDBarCtrl::GetHoldReference(), 60.0f);
    bar.DrawContent(0, 0, 100, 8, GUI_STATE_NORMAL);
    EXPECT_EQ(BarQuads(), std::vector<std::string>{"0,0-50,8 uv 0,0-0.5,1 angle 0"});
    // The same from the other side of the hold: the strangler is the partner.
    renderer.log.clear();
    // StrangleVictim is cleared first, so the bar can find its partner only through Strangler.
    player->StrangleVictim = nullptr;
    player->Strangler = held;
    bar.DrawContent(0, 0, 100, 8, GUI_STATE_NORMAL);
    EXPECT_EQ(BarQuads(), std::vector<std::string>{"0,0-50,8 uv 0,0-0.5,1 angle 0"});

    // A hold that began with no reference draws the frame alone.
    renderer.log.clear();
    // A reference that is not positive leaves nothing to divide by, so no quad is drawn although
    // the hold goes on.
    CHUDBarCtrl::SetHoldReference(-4.0f);
    bar.DrawContent(0, 0, 100, 8, GUI_STATE_NORMAL);
    EXPECT_TRUE(BarQuads().empty());

    // A guard dog that has seized the player: its life is the savaging meter.
    renderer.log.clear();
    player->Strangler = nullptr;
    // The dog is measured by its own maximum: life 10 of 40 is 0.25. The hold reference is still
    // the negative one from above and has no part in it.
    CHLOAnimal* dog = kit.Dog(1, 10.0f, 40);
    player->SeizedBy = dog;
    bar.DrawContent(0, 0, 100, 8, GUI_STATE_NORMAL);
    EXPECT_EQ(BarQuads(), std::vector<std::string>{"0,0-25,8 uv 0,0-0.25,1 angle 0"});
    // A soldier holding him is no dog: no bar.
    renderer.log.clear();
    // SeizedBy alone is not enough; the unit it names must be a dog for the bar to use its life.
    player->SeizedBy = kit.Soldier(1);
    bar.DrawContent(0, 0, 100, 8, GUI_STATE_NORMAL);
    EXPECT_TRUE(BarQuads().empty());
    player->SeizedBy = nullptr;
}

TEST_F(HUDStatusCtrlTest, ProgressBarClampsAndHidesAtEachStageStart) {
    struct Case {
        TimedActionProgress progress;
        float fraction;
    };
    // The first field chooses the pair. With 1 the two floats are divided, 1.5 / 6 = 0.25; with 0
    // the two integers are, 3 / 4 = 0.75. A divisor of 0 gives 0, and results outside 0 to 1 are
    // clamped, as with 9 / 6 and -1 / 4.
    const Case cases[] = {
        {{1, 1.5f, 6.0f, 0, 0}, 0.25f}, {{1, 9.0f, 6.0f, 0, 0}, 1.0f}, {{1, 1.0f, 0.0f, 0, 0}, 0.0f},
        {{0, 0.0f, 0.0f, 3, 4}, 0.75f}, {{0, 0.0f, 0.0f, 3, 0}, 0.0f}, {{1, -1.0f, 4.0f, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SetPlayerTimedProgress(c.progress);
        EXPECT_FLOAT_EQ(CProgressBarCtrl::Progress(), c.fraction);
    }
    CProgressBarCtrl bar;
    // One step of two done: half of the 64 pixels.
    SetPlayerTimedProgress(TimedActionProgress{0, 0.0f, 0.0f, 1, 2});
    bar.DrawContent(0, 0, 64, 8, GUI_STATE_NORMAL);
    EXPECT_EQ(BarQuads(), std::vector<std::string>{"0,0-32,8 uv 0,0-0.5,1 angle 0"});

    // The flag is set by hand, so the refresh has something to clear. The event's return of 1
    // marks it as handled, unlike the action event.
    bar.SetFlags(static_cast<uint16_t>(bar.GetFlags() | GUI_FLAG_VISIBLE));
    EXPECT_EQ(bar.OnEvent(GUI_EVENT_REFRESH, nullptr), 1);
    EXPECT_FALSE(bar.GetFlags() & GUI_FLAG_VISIBLE);
    EXPECT_EQ(bar.OnEvent(GUI_EVENT_ACTION, nullptr), 0);
}

TEST_F(HUDStatusCtrlTest, TimerPairNeedsTheTimerPanel) {
    CGUIScreen screen;
    auto* lamps = new CGUIPictureCtrl;
    lamps->SetId(0x9CC4EE71u);
    // Starts hidden, so that staying hidden and being hidden by the call cannot be confused with a
    // default.
    lamps->SetFlags(static_cast<uint16_t>(lamps->GetFlags() & ~GUI_FLAG_VISIBLE));
    screen.AddCtrl(lamps);
    // The screen has only one control of the pair at this point. The call must leave it hidden,
    // since the panel's presence decides whether anything is shown.
    ShowHUDTimerPair(&screen, 1);
    EXPECT_FALSE(lamps->GetFlags() & GUI_FLAG_VISIBLE);
    auto* panel = new CGUIPictureCtrl;
    panel->SetId(0x6412152Bu);
    screen.AddCtrl(panel);
    ShowHUDTimerPair(&screen, 1);
    EXPECT_TRUE(lamps->GetFlags() & GUI_FLAG_VISIBLE);
    // Hiding takes both controls down together.
    ShowHUDTimerPair(&screen, 0);
    EXPECT_FALSE(lamps->GetFlags() & GUI_FLAG_VISIBLE);
    EXPECT_FALSE(panel->GetFlags() & GUI_FLAG_VISIBLE);
    // A null screen is accepted and does nothing.
    ShowHUDTimerPair(nullptr, 1);
}

TEST_F(HUDStatusCtrlTest, TimerEmptiesItsDiscAndStopsTheTick) {
    // The marker is looked up through the GUI's registered screens, so the HUD screen needs its
    // real id and a place in the list. Room is made with GrowScreens before the screen is added.
    auto* hud = new CGUIScreen;
    hud->SetId(screen_id::kHUD);
    auto* marker = new CGUIPictureCtrl;
    marker->SetId(kHUDTickMarkerId);
    hud->AddCtrl(marker);
    gui.Screens().GrowScreens(4);
    ASSERT_TRUE(gui.Screens().AddScreen(hud));
    // Hidden first, so that Start is what makes it visible.
    HideScreenCtrl(marker);

    CHUDTimerCtrl timer;
    // The hand below is given no timer of its own, so the timer is published here before either of
    // them is used.
    g_pHUDTimerCtrl = &timer;
    CTimerHandCtrl hand;
    // Starts at the fixture's time of 1000 and turns on the tick and its marker with it.
    timer.Start(60000);
    EXPECT_EQ(timer.GetStartTime(), 1000u);
    EXPECT_EQ(g_hudTick.ticking, 1);
    EXPECT_TRUE(marker->GetFlags() & GUI_FLAG_VISIBLE);
    timer.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
    EXPECT_FLOAT_EQ(timer.GetRemainingAngle(), 360.0f);
    // One segment for each 20 degrees begun: 360 / 20 = 18 gives 19, and 19.9 / 20 = 0 gives 1.
    EXPECT_EQ(CHUDTimerCtrl::DiscSegments(360.0f), 19);
    EXPECT_EQ(CHUDTimerCtrl::DiscSegments(19.9f), 1);

    clocks.Step(15000);
    // A quarter of the minute is gone, so 270 degrees are left on the disc. The hand shows the
    // part that has passed, 360 - 270 = 90. The timer is drawn before the hand, which follows the
    // angle that this draw worked out.
    timer.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
    EXPECT_FLOAT_EQ(timer.GetRemainingAngle(), 270.0f);
    hand.DrawContent(0, 0, 8, 32, GUI_STATE_NORMAL);
    EXPECT_FLOAT_EQ(hand.GetStateAngle(GUI_STATE_NORMAL), 90.0f);

    clocks.Step(45000);
    // The end is noticed while drawing: at exactly 60 s nothing is left, and this draw stops the
    // timer, the tick and the marker.
    timer.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
    EXPECT_EQ(timer.IsRunning(), 0);
    EXPECT_EQ(timer.GetDuration(), 0u);
    EXPECT_EQ(g_hudTick.ticking, 0);
    EXPECT_FALSE(marker->GetFlags() & GUI_FLAG_VISIBLE);

    // Stopped early: the tick ends and the marker goes at once.
    timer.Start(30000);
    EXPECT_TRUE(marker->GetFlags() & GUI_FLAG_VISIBLE);
    // Starting with a duration of 0 is the way to stop. It takes effect in the call, with no draw
    // needed.
    timer.Start(0);
    EXPECT_EQ(timer.IsRunning(), 0);
    EXPECT_EQ(g_hudTick.ticking, 0);
    EXPECT_FALSE(marker->GetFlags() & GUI_FLAG_VISIBLE);
}

TEST_F(HUDStatusCtrlTest, ALoadedTimerGoesOnFromItsSavedStart) {
    clocks.Step(100000);   // now 101000
    CHUDTimerCtrl timer;
    g_pHUDTimerCtrl = &timer;
    struct Case {
        uint32_t duration, start;
        int32_t running;
        float angle;   // after drawing
    };
    // Now is 101000. A start of 86000 leaves 45 of 60 seconds, three quarters of the circle. A
    // start of 41000 ends at 101000, and a countdown with nothing left does not run. The angle is
    // checked only for the running case.
    const Case cases[] = {
        {60000, 86000, 1, 270.0f},    // 15 s of 60 gone
        {60000, 41000, 0, 0.0f},      // ran out exactly now
        {60000, 20000, 0, 0.0f},      // long gone
        {0, 101000, 0, 0.0f},         // no countdown
    };
    for (const Case& c : cases) {
        // Stops what the case before left running, so each restart begins from the same state.
        timer.Start(0);
        RestartHUDTimer(c.duration, c.start);
        EXPECT_EQ(timer.IsRunning(), c.running) << c.start;
        EXPECT_EQ(g_hudTick.ticking, c.running) << c.start;
        if (c.running) {
            timer.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
            EXPECT_FLOAT_EQ(timer.GetRemainingAngle(), c.angle) << c.start;
        }
    }
    // The save header's timer goes through the game links.
    timer.Start(60000);
    uint32_t duration = 0, start = 0;
    // False means that no countdown runs. The two outputs are then not to be relied on, and the
    // later checks look at the return value alone.
    ASSERT_TRUE(GameLinks().GetOnScreenTimer(duration, start));
    EXPECT_EQ(duration, 60000u);
    EXPECT_EQ(start, 101000u);
    GameLinks().SetOnScreenTimer(60000, 86000);
    EXPECT_EQ(timer.GetStartTime(), 86000u);
    GameLinks().SetOnScreenTimer(0, 0);
    EXPECT_FALSE(GameLinks().GetOnScreenTimer(duration, start));
    g_pHUDTimerCtrl = nullptr;
    // With no published control the restart must do nothing; the query then reports no timer.
    RestartHUDTimer(60000, 86000);   // no timer control: nothing
    EXPECT_FALSE(GameLinks().GetOnScreenTimer(duration, start));
}

TEST_F(HUDStatusCtrlTest, AlarmLampsBlinkFasterTheFresherTheAlarm) {
    // The argument is the share of the alarm's time that is left. The interval goes from 999 ms at
    // 0 down to 100 at 1, and the alpha from 120 up to 254.
    EXPECT_EQ(CAlarmLampsCtrl::BlinkInterval(1.0f), 100u);
    EXPECT_EQ(CAlarmLampsCtrl::BlinkInterval(0.0f), 999u);
    EXPECT_EQ(CAlarmLampsCtrl::LampAlpha(1.0f), 254u);
    EXPECT_EQ(CAlarmLampsCtrl::LampAlpha(0.0f), 120u);

    CAlarmLampsCtrl lamps;
    CGUIPictureCtrl* lamp[4];
    for (int i = 0; i < 4; ++i) {
        lamp[i] = new CGUIPictureCtrl;
        lamp[i]->SetId(CAlarmLampsCtrl::kLampIds[i]);
        lamps.AddSubCtrl(lamp[i]);
    }
    // Looks the four children up by id. It has to come after they are added, and without it a draw
    // has no lamps to colour.
    lamps.SetUpLamps();
    alarmmonitor::ScopedAlarm alarm(1, 1, 0.5f);
    // Nobody tracks the player: nothing.
    lamps.DrawContent(0, 0, 50, 10, GUI_STATE_NORMAL);
    EXPECT_EQ(lamps.GetBlinkPhase(), 0);

    // A tracker is needed as well as a raised alarm; from here on the lamps react.
    player->TrackedBy = Enemy(FVEC3{});
    lamps.DrawContent(0, 0, 50, 10, GUI_STATE_NORMAL);
    EXPECT_EQ(lamps.GetBlinkPhase(), 1);
    // Half of the alarm's time is left: 999 - 899 / 2 = 549.5, cut to 549. The alpha is 120 + 134
    // / 2 = 187, which is the BB in the colour, with red for alarm level 1.
    EXPECT_EQ(lamps.GetNextToggleTime(), 1000u + 549u);
    for (CGUIPictureCtrl* l : lamp) EXPECT_EQ(l->GetStateColour(GUI_STATE_NORMAL), 0xBBFF0000u);
    // Now is exactly the toggle time, and the phase holds. It changes one millisecond later.
    clocks.Step(549);
    lamps.DrawContent(0, 0, 50, 10, GUI_STATE_NORMAL);
    EXPECT_EQ(lamps.GetBlinkPhase(), 1);
    clocks.Step(1);
    alarm.Set(1, 2, 0.5f);
    lamps.DrawContent(0, 0, 50, 10, GUI_STATE_NORMAL);
    EXPECT_EQ(lamps.GetBlinkPhase(), 0);
    // 600 ms is more than the interval of about 550, so the lamps change back and take the yellow
    // of level 2.
    clocks.Step(600);
    // The alarm's time runs down with the clock: half of it is left again.
    alarm.Set(1, 2, 0.5f);
    lamps.DrawContent(0, 0, 50, 10, GUI_STATE_NORMAL);
    EXPECT_EQ(lamp[0]->GetStateColour(GUI_STATE_NORMAL), 0xBBFFFF00u);

    // A time-out of none shows the slow blink, not a division by zero.
    CPlayLevelSettings noTimeOut;
    // The share left would be divided by this time-out. With 0 the share counts as 0, which gives
    // the slow interval of 999.
    noTimeOut.TableA[noTimeOut.Level] = 0.0f;
    CPlayLevelSettings* const settings = g_pPlayLevelSettings;
    g_pPlayLevelSettings = &noTimeOut;
    clocks.Step(1000);
    lamps.DrawContent(0, 0, 50, 10, GUI_STATE_NORMAL);
    EXPECT_EQ(lamps.GetNextToggleTime(), clocks.game.GetMilliseconds() + 999u);
    // The settings pointer goes back before the local object it pointed to ends.
    g_pPlayLevelSettings = settings;
}

// A stage start's refresh of the HUD finds the alarm lamps' children (so a raised alarm colours
// them) and forgets the tick sound's handle of the stage before.
TEST_F(HUDStatusCtrlTest, TheHudsStageStartSetsUpTheLampsAndForgetsTheTickSound) {
    CHUDScreen hud;
    auto* lamps = new CAlarmLampsCtrl;
    lamps->SetId(CHUDScreen::kAlarmLampsId);
    auto* lamp = new CGUIPictureCtrl;
    // Only one of the four lamps is present, so the set-up also has to cope with missing children.
    lamp->SetId(CAlarmLampsCtrl::kLampIds[2]);
    lamps->AddSubCtrl(lamp);
    hud.AddCtrl(lamps);
    // Stands for a handle left over from an earlier stage; the refresh must set it to 0.
    g_hudTick.emitter = 7;
    hud.OnEvent(GUI_EVENT_REFRESH, nullptr);
    EXPECT_EQ(g_hudTick.emitter, 0u);

    player->TrackedBy = Enemy(FVEC3{});
    alarmmonitor::ScopedAlarm alarm(1, 1, 0.5f);
    lamps->DrawContent(0, 0, 50, 10, GUI_STATE_NORMAL);
    // The alpha varies with the time left on the alarm, so it is masked out and the colour alone
    // compared.
    EXPECT_EQ(lamp->GetStateColour(GUI_STATE_NORMAL) & 0x00FFFFFFu, 0xFF0000u) << "the lamp is lit red";
}

TEST_F(HUDStatusCtrlTest, ProximityMarkerSettlesAtTheEdges) {
    CProximityBarCtrl bar;
    bar.DrawState(0, 100, 10, 200, GUI_STATE_NORMAL);
    EXPECT_EQ(bar.GetMarkerPosition(), 0.0f);   // nobody tracks the player

    CHLOGrunt* guard = Enemy(FVEC3{5000.0f, 0.0f, 0.0f});
    player->TrackedBy = guard;
    // The marker moves toward its place over time and does not jump, so 400 frames of 16 ms, 6.4
    // seconds, let it settle. The control covers y 100 to 300, and a tracker 5000 away belongs at
    // the lower edge.
    for (int frame = 0; frame < 400; ++frame) {
        clocks.Step(16);
        bar.DrawState(0, 100, 10, 200, GUI_STATE_NORMAL);
    }
    EXPECT_NEAR(bar.GetMarkerPosition(), 300.0f, 1.5f);

    // About 67 units away, which counts as close: the marker goes to the upper edge at 100.
    MoveTo(guard, FVEC3{60.0f, 0.0f, 30.0f});
    for (int frame = 0; frame < 400; ++frame) {
        clocks.Step(16);
        bar.DrawState(0, 100, 10, 200, GUI_STATE_NORMAL);
    }
    EXPECT_NEAR(bar.GetMarkerPosition(), 100.0f, 0.5f);
}

TEST_F(HUDStatusCtrlTest, SpritePairIsCentredOnTheControl) {
    CSpritePairCtrl pair;
    pair.DrawContent(10, 5, 200, 20, GUI_STATE_NORMAL);
    const auto lines = renderer.Lines("sprite " + pairSheet);
    ASSERT_EQ(lines.size(), 2u);
    // The first sprite is 40 wide, so the second begins at 45 + 40 = 85, directly beside it.
    EXPECT_NE(lines[0].find(" 0 at 45,5 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" 1 at 85,6 "), std::string::npos) << lines[1];
    EXPECT_EQ(renderer.shader, 3);
    EXPECT_EQ(renderer.filter, 0);
}

TEST_F(HUDStatusCtrlTest, SliderPartsFollowTheEnclosingSlider) {
    CGUISliderCtrl slider;
    slider.SetRange(0.0f, 1.0f, 0.1f);
    slider.SetValue(0.5f);
    CSliderFillCtrl fill;
    float filled = -1.0f;
    // Returns false when there is no slider above the control, and the output is not to be used
    // then.
    EXPECT_FALSE(CSliderFillCtrl::FilledWidth(fill, 101.0f, &filled));   // outside a slider
    fill.SetParent(&slider);
    ASSERT_TRUE(CSliderFillCtrl::FilledWidth(fill, 101.0f, &filled));
    // Half of 101 comes out as a whole 50 and not as 50.5.
    EXPECT_EQ(filled, 50.0f);
    // An empty range would mean dividing by zero. The call still succeeds, with a width of 0.
    slider.SetRange(0.0f, 0.0f, 0.1f);
    ASSERT_TRUE(CSliderFillCtrl::FilledWidth(fill, 101.0f, &filled));
    EXPECT_EQ(filled, 0.0f);
    // The value is set again after the range, since the empty range left no room for 0.5.
    slider.SetRange(0.0f, 1.0f, 0.1f);
    slider.SetValue(0.5f);

    // The knob's texture anchored top-right lands at the end of the fill.
    CSliderKnobCtrl knob;
    knob.SetStateFlags(GUI_STATE_NORMAL, GUI_STATE_PRESENT | GUI_STATE_TEXTURE);
    knob.SetStateTexture(renderer.AddTexture("knob.bmp"), GUI_STATE_NORMAL);
    knob.SetStateAnchor(1, GUI_STATE_NORMAL);
    // Outside a slider the knob has no value to follow and draws nothing.
    knob.DrawContent(10, 0, 200, 16, GUI_STATE_NORMAL);
    EXPECT_TRUE(renderer.Lines("tiled").empty());
    knob.SetParent(&slider);
    knob.DrawContent(10, 0, 200, 16, GUI_STATE_NORMAL);
    // The value of 0.5 gives half of the 200 pixels, so the area runs from 10 to 110, and the
    // texture's origin is at its right end.
    const auto lines = renderer.Lines("tiled knob 10,0 100x16");
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(renderer.log);
    EXPECT_NE(lines[0].find("origin 110,0"), std::string::npos) << lines[0];
    // The two parts were linked to the slider by hand and never added to it as children, so the
    // links are undone by hand before the locals are destroyed.
    fill.SetParent(nullptr);
    knob.SetParent(nullptr);
}

TEST_F(HUDStatusCtrlTest, CompassNeedleTakesTheShortWayRound) {
    CCompassCtrl compass;
    compass.ResetCompass();
    // Set after the reset, so that the needle starts from a known angle. From 350 to 10 the short
    // way is 20 degrees up through 360, while the long way would be 340 down.
    compass.SetStateAngle(350.0f, GUI_STATE_NORMAL);
    Face(player, 10.0f);
    clocks.Step(100);
    compass.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
    EXPECT_NEAR(compass.GetStateAngle(GUI_STATE_NORMAL), 356.0f, 0.01f);   // + 0.1 s x 3 x 20
}

TEST_F(HUDStatusCtrlTest, CompassSwingsPastAStoppedTurnAndSettles) {
    // Runs the turn both ways; the sign of step flips what counts as past the heading.
    for (const float step : {10.0f, -10.0f}) {
        CCompassCtrl compass;
        compass.ResetCompass();
        Face(player, 180.0f);
        compass.SetStateAngle(180.0f, GUI_STATE_NORMAL);
        // Two draws at an unchanged heading give the compass a resting state, so the turn that
        // follows is the only movement it sees.
        compass.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
        compass.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
        for (int frame = 0; frame < 3; ++frame) {
            // Three steps of 10 end at 210 or 150. Even with a swing of 60 the angle stays clear
            // of 0 and 360, so plain subtraction measures the overshoot below.
            Face(player, Heading(player) + step);
            clocks.Step(20);
            compass.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
        }
        clocks.Step(20);
        compass.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);   // the turn has stopped
        // The swing begins in the first frame without a turn, and its sign follows the direction
        // of the turn that stopped.
        EXPECT_EQ(compass.GetAmplitude(), step > 0 ? 60.0f : -60.0f);
        float furthest = 0.0f;
        for (int frame = 0; frame < 80; ++frame) {
            clocks.Step(20);
            compass.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
            // Positive when the needle is beyond the heading in the direction of the turn,
            // whichever way that was.
            const float past = (compass.GetStateAngle(GUI_STATE_NORMAL) - Heading(player)) * (step > 0 ? 1.0f : -1.0f);
            if (past > furthest) furthest = past;
        }
        EXPECT_GT(furthest, 5.0f);
        EXPECT_LE(furthest, 60.0f);
        // After 80 frames of 20 ms, 1.6 seconds, the swing has ended and the remaining offset is
        // below one degree.
        EXPECT_EQ(compass.GetAmplitude(), 0.0f);
        EXPECT_LT(std::fabs(compass.GetSwingOffset()), 1.0f);
    }
}

TEST_F(HUDStatusCtrlTest, CompassShowsTheSideOfAHitAndRumblesOnARedAlarm) {
    // The quadrants are 90 degrees wide and centred on 0, 90, 180 and 270, so 44 still belongs to
    // the front and 46 to the next side. 350 wraps round to the front.
    EXPECT_EQ(CCompassCtrl::HitQuadrant(0.0f), 0);
    EXPECT_EQ(CCompassCtrl::HitQuadrant(44.0f), 0);
    EXPECT_EQ(CCompassCtrl::HitQuadrant(46.0f), 1);
    EXPECT_EQ(CCompassCtrl::HitQuadrant(180.0f), 2);
    EXPECT_EQ(CCompassCtrl::HitQuadrant(350.0f), 0);

    CCompassCtrl compass;
    compass.ResetCompass();
    player->LastAttacker = Enemy(FVEC3{0.0f, 0.0f, -10.0f});   // straight behind a unit facing +z
    alarmmonitor::ScopedAlarm alarm(1, 1, 0.5f);
    compass.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
    EXPECT_EQ(CCompassCtrl::GetHitTime(2), 1000u);
    // Drawing takes the hit: it clears the attacker, so one hit is recorded once, and stamps the
    // times with now.
    EXPECT_EQ(player->LastAttacker, nullptr);
    EXPECT_EQ(player->LastDamageTime, 1000u);
    EXPECT_EQ(g_localPlayers[0].spottedWarning, 2);
    EXPECT_EQ(g_localPlayers[0].warningRumble, 1);

    // The warning lasts 3000 ms from the hit: still on at 2999, off at exactly 3000.
    clocks.Step(2999);
    compass.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
    EXPECT_EQ(g_localPlayers[0].spottedWarning, 2);
    clocks.Step(1);
    compass.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
    EXPECT_EQ(g_localPlayers[0].spottedWarning, 0);
}

// Each time the HUD is selected its compass starts afresh: in the timer panel, or beside it.
TEST_F(HUDStatusCtrlTest, TheHudResetsItsCompassWhenSelected) {
    // The compass is found both as a child of the timer panel and as a control of the screen
    // itself.
    for (const bool inPanel : {true, false}) {
        CHUDScreen hud;
        auto* compass = new CCompassCtrl;
        compass->SetId(CHUDScreen::kCompassId);
        if (inPanel) {
            auto* panel = new CGUIGroupCtrl;
            panel->SetId(CHUDScreen::kTimerPanelId);
            panel->AddSubCtrl(compass);
            hud.AddCtrl(panel);
        } else {
            hud.AddCtrl(compass);
        }
        player->LastAttacker = Enemy(FVEC3{0.0f, 0.0f, -10.0f});
        compass->DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
        // Makes sure that a hit is on record, as otherwise the check after the selection would
        // pass without proving anything.
        ASSERT_NE(CCompassCtrl::GetHitTime(2), 0u);
        hud.OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);
        EXPECT_EQ(CCompassCtrl::GetHitTime(2), 0u) << (inPanel ? "in the panel" : "beside it");
    }
}

// A yellow hit (the alarm not at level 1) asks a running level by event 37, then 38 when 37 gave no
// result, and rumbles gently only when one of them set the result; with no level the raised alarm
// alone decides.
TEST_F(HUDStatusCtrlTest, CompassAsksTheLevelBeforeAYellowRumble) {
    struct Case {
        bool level;
        int answering;        // the event whose result the level sets; -1 for none
        int32_t alarmUp;
        std::vector<int> asked;
        int32_t spottedWarning;
    };
    // In the first case 37 sets the result, so 38 is not asked. In the second 37 leaves it unset
    // and 38 follows. The fourth has the alarm down and still warns, and the last two run with no
    // level at all.
    const Case cases[] = {
        {true, 37, 1, {37}, 1},
        {true, 38, 1, {37, 38}, 1},
        {true, -1, 1, {37, 38}, 0},
        {true, 37, 0, {37}, 1},     // the level decides even with the alarm down
        {false, -1, 1, {}, 1},
        {false, -1, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " answering " << c.answering << " alarm " << c.alarmUp);
        // The record and the answer are static, so each case clears the one and sets the other
        // before drawing.
        AskedLevel::Asked().clear();
        AskedLevel::Answering() = c.answering;
        g_pLevelTable = c.level ? &AskedLevel::Table() : nullptr;
        alarmmonitor::ScopedAlarm alarm(c.alarmUp, 2, 0.5f);
        // The warning is program-wide and would otherwise carry over from the case before.
        g_localPlayers[0].spottedWarning = 0;
        g_localPlayers[0].warningRumble = 0;
        CCompassCtrl compass;
        compass.ResetCompass();
        clocks.Step(5000);   // past the cleared hit times, so only this hit's quadrant is lit
        player->LastAttacker = Enemy(FVEC3{10.0f, 0.0f, 0.0f});
        compass.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
        std::vector<int> codes;
        for (const std::vector<int>& event : AskedLevel::Asked()) {
            codes.push_back(event[0]);
            // The first element is the event code, so the block's own words start at index 1.
            EXPECT_EQ(event[1], player->ID) << "the controlled unit's id";
            EXPECT_EQ(event[2], -1);
        }
        EXPECT_EQ(codes, c.asked);
        EXPECT_EQ(g_localPlayers[0].spottedWarning, c.spottedWarning);
    }
    // The fourth word tells the level whether the player's uniform is below the monitor's
    // disguise threshold.
    for (const int32_t threshold : {0, 5}) {
        AskedLevel::Asked().clear();
        g_pLevelTable = &AskedLevel::Table();
        alarmmonitor::ScopedAlarm alarm(1, 2, 0.5f);
        alarm.monitor.disguiseThreshold = threshold;
        CCompassCtrl compass;
        compass.ResetCompass();
        clocks.Step(5000);
        player->LastAttacker = Enemy(FVEC3{10.0f, 0.0f, 0.0f});
        compass.DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
        // Stops before the index below when no event was sent at all.
        ASSERT_FALSE(AskedLevel::Asked().empty());
        EXPECT_EQ(AskedLevel::Asked()[0][4], threshold > 2 ? 1 : 0) << "threshold " << threshold;
    }
    CCompassCtrl().ResetCompass();   // the hit times are program-wide
    // The fixture's destructor does not touch the level table, so it is taken out here.
    g_pLevelTable = nullptr;
}

TEST_F(HUDStatusCtrlTest, SearchlightsSweepInStepAlongAFigureOfEight) {
    // The sweep angle is shared by all searchlights and static, so it is reset before the test and
    // again after it.
    CSearchlightCtrl::ResetSweep();
    std::vector<CSearchlightCtrl> lights(16);
    for (int frame = 0; frame < 3; ++frame) {
        clocks.Step(250);
        // Sixteen lights are drawn at the same instant, and the angle must advance by the time
        // passed and not once for each light: 3 x 0.25 s x 60 = 45 degrees.
        for (CSearchlightCtrl& light : lights) light.DrawContent(0, 0, 100, 80, GUI_STATE_NORMAL);
    }
    EXPECT_NEAR(CSearchlightCtrl::GetSweepAngle(), 45.0f, 0.01f);   // 0.75 s at 60 degrees a second

    struct Case {
        float angle, cx, cy;
    };
    // A full figure takes 720 degrees: the upper loop from 0 to 360, the lower from 360 to 720.
    // Both cross the middle at 50,40. At 90 the beam is at the right edge in the upper half, y 20;
    // one turn later, at 450, it is at the right edge in the lower half, y 60.
    const Case cases[] = {{0.0f, 50.0f, 40.0f}, {90.0f, 100.0f, 20.0f}, {180.0f, 50.0f, 0.0f},
                          {450.0f, 100.0f, 60.0f}, {540.0f, 50.0f, 80.0f}};
    for (const Case& c : cases) {
        const FVEC2 centre = CSearchlightCtrl::BeamCentre(c.angle, 0, 0, 100, 80);
        EXPECT_NEAR(centre.x, c.cx, 0.1f) << c.angle;
        EXPECT_NEAR(centre.y, c.cy, 0.1f) << c.angle;
    }
    CSearchlightCtrl::ResetSweep();
}

TEST_F(HUDStatusCtrlTest, ObjectiveArrowPointsFromTheHeadingToTheObjective) {
    CMission mission;
    CMission* saved = g_pMission;
    g_pMission = &mission;
    CObjectiveArrowCtrl arrow;
    // An angle of 5 serves as a mark: it stays if the arrow does not work out a new one.
    arrow.SetStateAngle(5.0f, GUI_STATE_NORMAL);
    MissionObjective objective;
    mission.currentObjective = &objective;
    arrow.DrawContent(0, 0, 16, 16, GUI_STATE_NORMAL);   // an objective without a place
    EXPECT_EQ(arrow.GetStateAngle(GUI_STATE_NORMAL), 5.0f);

    // The arrow shows heading minus bearing, 30 - 90 = -60. The result is left negative and not
    // brought into 0 to 360.
    objective.targetUnit = Enemy(FVEC3{10.0f, 0.0f, 0.0f});   // yaw 90 from the player at the origin
    Face(player, 30.0f);
    arrow.DrawContent(0, 0, 16, 16, GUI_STATE_NORMAL);
    EXPECT_NEAR(arrow.GetStateAngle(GUI_STATE_NORMAL), -60.0f, 0.01f);
    // The objective is declared after the mission and destroyed before it, so the mission lets go
    // of its pointer first.
    mission.currentObjective = nullptr;
    g_pMission = saved;
}

TEST_F(HUDStatusCtrlTest, TargetArrowPointsAtANearTrackerRelativeToTheView) {
    CCameraManager cameras(nullptr);
    cameras.ReadSection("ENDC", 60);
    // The test cannot go on without the cameras that ReadSection set up.
    ASSERT_GT(cameras.GetCameraCount(), 1);
    cameras.SetActiveCamera(0, 1);
    // The view's yaw of 100 is the base of the angles expected below; the player's own heading
    // plays no part in them.
    cameras.SetCameraAngles(FVEC3{0.0f, 100.0f, 0.0f}, 1);
    g_pCameraManager = &cameras;
    CTargetArrowCtrl arrow;
    Present(arrow);
    arrow.SetStateAngle(5.0f, GUI_STATE_NORMAL);
    arrow.DrawContent(0, 0, 16, 16, GUI_STATE_NORMAL);   // nobody tracks the player
    EXPECT_EQ(arrow.GetStateAngle(GUI_STATE_NORMAL), 5.0f);

    CHLOGrunt* tracker = Enemy(FVEC3{});
    player->TrackedBy = tracker;
    struct Case {
        FVEC3 position;
        float angle;   // 5: not drawn
    };
    // The limit of 4000 is inclusive: a tracker exactly there is shown, and one at 4001 is not.
    const Case cases[] = {
        {FVEC3{3000.0f, 0.0f, 0.0f}, 10.0f},      // yaw 90: 100 - 90
        {FVEC3{0.0f, 0.0f, 4000.0f}, 100.0f},     // yaw 0, exactly at 4000
        {FVEC3{0.0f, 0.0f, 4001.0f}, 5.0f},       // too far: the arrow keeps its angle
    };
    for (const Case& c : cases) {
        // Angle and colour go back to their marks in each case, so a value left by the case before
        // cannot pass for a new one.
        arrow.SetStateAngle(5.0f, GUI_STATE_NORMAL);
        arrow.SetStateColour(0xFFFFFFFFu, GUI_STATE_NORMAL);
        MoveTo(tracker, c.position);
        arrow.DrawContent(0, 0, 16, 16, GUI_STATE_NORMAL);
        EXPECT_NEAR(arrow.GetStateAngle(GUI_STATE_NORMAL), c.angle, 0.01f) << c.position.x << "," << c.position.z;
        // The colour is written only when the arrow is drawn, so an unchanged white confirms that
        // the far tracker was left out.
        EXPECT_EQ(arrow.GetStateColour(GUI_STATE_NORMAL), c.angle == 5.0f ? 0xFFFFFFFFu : CTargetArrowCtrl::kColour);
    }
    // The manager is a local of this test, so the global pointer is cleared before it ends.
    g_pCameraManager = nullptr;
}

// At a level start the HUD readies its status controls: the refresh finds the alarm lamps (so they
// light at the first alarm) and entering the HUD clears the compass inside its timer panel (a hit
// taken in an earlier level no longer shows).
TEST_F(HUDStatusCtrlTest, TheHudReadiesItsLampsAndClearsItsCompassAtALevelStart) {
    CHUDScreen hud;
    auto* lamps = new CAlarmLampsCtrl;
    lamps->SetId(CHUDScreen::kAlarmLampsId);
    CGUIPictureCtrl* lamp[4];
    for (int i = 0; i < 4; ++i) {
        lamp[i] = new CGUIPictureCtrl;
        lamp[i]->SetId(CAlarmLampsCtrl::kLampIds[i]);
        lamps->AddSubCtrl(lamp[i]);
    }
    auto* panel = new CHUDTimerPanelCtrl;
    panel->SetId(CHUDScreen::kTimerPanelId);
    auto* compass = new CCompassCtrl;
    compass->SetId(CHUDScreen::kCompassId);
    panel->AddSubCtrl(compass);
    ASSERT_TRUE(hud.AddCtrl(lamps));
    ASSERT_TRUE(hud.AddCtrl(panel));

    CHLOGrunt* enemy = Enemy(FVEC3{0.0f, 0.0f, -10.0f});
    // One enemy plays both parts: as the attacker he gives the compass a hit from behind, quadrant
    // 2, and as the tracker he lets the lamps react to the alarm.
    player->LastAttacker = enemy;
    player->TrackedBy = enemy;
    alarmmonitor::ScopedAlarm alarm(1, 1, 0.5f);
    compass->DrawContent(0, 0, 64, 64, GUI_STATE_NORMAL);
    ASSERT_EQ(CCompassCtrl::GetHitTime(2), 1000u);
    lamps->DrawContent(0, 0, 50, 10, GUI_STATE_NORMAL);
    // Nothing has looked the lamps up yet, so their colour is still the untouched white although
    // the alarm is raised.
    EXPECT_EQ(lamp[0]->GetStateColour(GUI_STATE_NORMAL), 0xFFFFFFFFu) << "lamps not yet found";

    // The two events do different work: the refresh finds the lamps, and the selection clears the
    // compass inside the panel.
    hud.OnEvent(GUI_EVENT_REFRESH, nullptr);
    hud.OnEvent(GUI_EVENT_SCREEN_SELECTED, nullptr);
    EXPECT_EQ(CCompassCtrl::GetHitTime(2), 0u);
    // A second is longer than the slowest blink interval of 999 ms. The alarm runs down meanwhile,
    // so it is set back to half, which gives the alpha BB expected below.
    clocks.Step(1000);
    alarm.Set(1, 1, 0.5f);
    lamps->DrawContent(0, 0, 50, 10, GUI_STATE_NORMAL);
    EXPECT_EQ(lamp[0]->GetStateColour(GUI_STATE_NORMAL), 0xBBFF0000u);
}

}  // namespace hud_status_test
