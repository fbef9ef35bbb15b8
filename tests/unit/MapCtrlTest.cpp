// The mission map against the recording sprite and text renderers: fitting, rotation and zoom of
// the image, the player's marker, the labels and the objective marker inside and outside the drawn
// region, and the text shown without a map.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "SoldierKitSupport.h"
#include "player/LocalPlayer.h"
#include "shell/GameLinks.h"
#include "shell/Mission.h"
#include "shell/gui/GUICustomCtrl.h"
#include "shell/gui/GUIFont.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/screens/MapCtrl.h"
#include "shell/screens/NotebookMapPage.h"
#include "shell/screens/NotebookPage.h"
#include "world/Region.h"

namespace map_ctrl_test {

FVEC3 g_playerPosition;

class PositionLinks : public CGameLinks {
public:
    FVEC3 GetHLOPosition(const CHLO*) const override { return g_playerPosition; }
    // A key doubles as its own coordinates: 70 gives (70, 0, 70). A negative key returns false and
    // leaves out untouched, which is why the overlay added with -1 needs its position set by hand.
    bool GetWaypointPosition(int32_t key, FVEC3& out) const override {
        if (key < 0) return false;
        out = FVEC3{static_cast<float>(key), 0.0f, static_cast<float>(key)};
        return true;
    }
};

// A marker that records where it is drawn.
class RecordingMarker : public CGUICustomCtrl {
public:
    // The size of 10 by 6 matters to the objective test, which expects the marker shifted by half
    // of it, 5 and 3.
    RecordingMarker() {
        for (int s = 0; s < kGUIStateCount; ++s) SetStateFlags(s, GUI_STATE_PRESENT);
        CGUIBaseCtrl::SetWidth(10);
        CGUIBaseCtrl::SetHeight(6);
    }
    // Keeps just the corner it is given. Nothing clears the list, so a test that draws several
    // times compares running totals.
    void DrawContent(float x, float y, float, float, int32_t) override { draws.push_back({x, y}); }
    std::vector<FVEC2> draws;
};

// Takes centre and half extents, not corners: Box(50, 50, 50, 50) covers x and z from 0 to 100,
// the north-east quarter of a world reaching from -100 to 100.
CRegion Box(float cx, float cz, float ex, float ez) {
    CRegion region;
    region.kind = REGION_BOX;
    region.box.centre = FVEC3{cx, 0.0f, cz};
    region.box.halfExtents = FVEC3{ex, 50.0f, ez};
    return region;
}

class MapCtrlTest : public testing::Test {
protected:
    // The sprite sizes and the font name are registered with the renderer before the sheet and the
    // font are loaded by those names. Sprite 0 is square and sprite 1 twice as wide as high, so a
    // wrong fit of the turned image shows up in the numbers.
    MapCtrlTest() : scope(&renderer) {
        renderer.sheets["map"] = {guitest::SpriteDef{256, 256}, guitest::SpriteDef{200, 100}};
        sheet.reset(renderer.LoadSpriteSheet("map"));
        renderer.fonts["Demo"] = 1;
        font.LoadFont("Demo");
        SetGameLinks(&links);
        soldier = kit.Soldier(0);
        g_localPlayers[0].controlledUnit = soldier;
        g_pMission = &mission;

        label = new CGUITextCtrl;
        label->SetId(CMapCtrl::kLabelId);
        for (int s = 0; s < kGUIStateCount; ++s) {
            label->SetStateFlags(s, GUI_STATE_PRESENT);
            label->SetStateFont(&font, s);
            label->SetMaxStringLength(20, s);
        }
        label->CGUIBaseCtrl::SetWidth(100);
        label->CGUIBaseCtrl::SetHeight(10);
        screen.AddCtrl(label);
        player = new RecordingMarker;
        player->SetId(CMapCtrl::kPlayerMarkerId);
        screen.AddCtrl(player);
        objective = new RecordingMarker;
        objective->SetId(CMapCtrl::kObjectiveMarkerId);
        screen.AddCtrl(objective);
        map = new CMapCtrl;
        map->SetId(CMapCtrl::kId);
        screen.AddCtrl(map);
        // Comes last because the label and both markers must already be on the screen with their
        // ids.
        map->FindMarkers(&screen);
    }
    // The body runs before the members are destroyed, so the globals let go of links, soldier and
    // mission while these still exist. The position is reset because it is a global and would
    // carry over into the next test.
    ~MapCtrlTest() override {
        SetGameLinks(nullptr);
        g_localPlayers[0].controlledUnit = nullptr;
        g_pMission = nullptr;
        g_playerPosition = FVEC3{};
    }

    std::vector<std::string> Quads() const { return renderer.Lines("quad map "); }

    // Declared ahead of scope, which takes its address in the constructor. Members die in reverse
    // order, so the renderer also outlives the sheet, the font and the screen.
    guitest::FakeRenderer renderer;
    guitest::ScopedGUI scope;
    std::unique_ptr<CGUISpriteSheet> sheet;
    CGUIFont font;
    PositionLinks links;
    CMission mission;
    CGUIScreen screen;
    soldierkit::SoldierKit kit;
    CHLOGrunt* soldier = nullptr;
    CGUITextCtrl* label = nullptr;
    RecordingMarker* player = nullptr;
    RecordingMarker* objective = nullptr;
    CMapCtrl* map = nullptr;
};

TEST_F(MapCtrlTest, TheImageIsFittedRotatedAndZoomed) {
    const CRegion world = Box(0.0f, 0.0f, 100.0f, 100.0f);
    const CRegion quarter = Box(50.0f, 50.0f, 50.0f, 50.0f);
    struct Case {
        const char* name;
        int32_t sprite;
        const CRegion* zoom;
        float angle;
        float width, height;
        const char* quad;
    };
    // In the first case 256x256 scales to 200x200 and is centred at (400 - 200) / 2 = 100. Turned
    // by 90, the 200x100 sprite covers 100x200, so 300 / 200 = 1.5 is the largest scale that fits.
    // The quad is logged before turning, as 300x150 centred in the control, hence y from 75 to
    // 225. The quarter spans u 0.5 to 1, and v 0 to 0.5 because north is at the top of the image.
    const Case cases[] = {
        {"square image in a wide control: fits the height, centred", 0, nullptr, 0.0f, 400, 200,
         "quad map 0 100,0-300,200 uv 0,0-1,1 angle 0"},
        {"turned by 90: fitted with width and height exchanged", 1, nullptr, 90.0f, 300, 300,
         "quad map 1 0,75-300,225 uv 0,0-1,1 angle 90"},
        {"turned by -90 is the same", 1, nullptr, -90.0f, 300, 300, "quad map 1 0,75-300,225 uv 0,0-1,1 angle -90"},
        {"zoomed to the north-east quarter, enlarged", 0, &quarter, 0.0f, 256, 256,
         "quad map 0 0,0-256,256 uv 0.5,0-1,0.5 angle 0"},
    };
    for (const Case& c : cases) {
        renderer.log.clear();
        map->SetSource(CMapCtrl::Source{sheet.get(), &world, c.sprite, c.zoom, c.angle});
        map->DrawContent(0, 0, c.width, c.height, GUI_STATE_NORMAL);
        const auto quads = Quads();
        // An assertion that stops the test, since quads[0] below must not be read from an empty
        // vector.
        ASSERT_EQ(quads.size(), 1u) << c.name;
        EXPECT_EQ(quads[0], c.quad) << c.name;
        EXPECT_EQ(renderer.filter, 1) << c.name;
        EXPECT_EQ(renderer.shader, 3) << c.name;
    }
}

TEST_F(MapCtrlTest, ThePlayerMarkerTurnsByTheMapRotationLessTheHeading) {
    const CRegion world = Box(0.0f, 0.0f, 100.0f, 100.0f);
    map->SetSource(CMapCtrl::Source{sheet.get(), &world, 0, nullptr, 0.0f});
    // East of the centre and north of it: right of and above the image's centre.
    g_playerPosition = FVEC3{50.0f, 30.0f, 50.0f};
    soldier->Instance->SetRotation(FVEC3{0.0f, 30.0f, 0.0f});
    map->DrawContent(0, 0, 256, 256, GUI_STATE_NORMAL);
    ASSERT_EQ(player->draws.size(), 1u);
    // x is (50 + 100) / 200 * 256 = 192, and y counts down from the north edge: (100 - 50) / 200 *
    // 256 = 64. The player's marker is expected at the projected point itself, without the
    // half-size shift of the objective's.
    EXPECT_FLOAT_EQ(player->draws[0].x, 192.0f);
    EXPECT_FLOAT_EQ(player->draws[0].y, 64.0f);
    EXPECT_FLOAT_EQ(player->GetStateAngle(GUI_STATE_NORMAL), -30.0f);
    // The map draws the marker itself, so a draw is recorded although the marker's own visible
    // flag is clear.
    EXPECT_FALSE(player->GetFlags() & GUI_FLAG_VISIBLE);

    // A map turned by 90 degrees turns the marker and its place with it.
    map->SetSource(CMapCtrl::Source{sheet.get(), &world, 0, nullptr, 90.0f});
    g_playerPosition = FVEC3{50.0f, 0.0f, 0.0f};
    map->DrawContent(0, 0, 256, 256, GUI_STATE_NORMAL);
    ASSERT_EQ(player->draws.size(), 2u);
    EXPECT_FLOAT_EQ(player->GetStateAngle(GUI_STATE_NORMAL), 60.0f);
    CMapCtrl::Placement placed;
    // Place works out the image's position for the same rectangle as the draw, and Project needs
    // that result to turn a world point into a screen point.
    ASSERT_TRUE(map->Place(0, 0, 256, 256, placed));
    const FVEC2 expected = map->Project(g_playerPosition, placed, false);
    EXPECT_FLOAT_EQ(player->draws[1].x, expected.x);
    EXPECT_FLOAT_EQ(player->draws[1].y, expected.y);
    // The check that does not lean on Project alone: a point due east of the centre, turned by a
    // quarter, lands on the vertical centre line, 256 / 2 = 128.
    EXPECT_NEAR(expected.x, 128.0f, 0.01f);

    // Outside the zoom region the player is not drawn.
    const CRegion quarter = Box(50.0f, 50.0f, 50.0f, 50.0f);
    map->SetSource(CMapCtrl::Source{sheet.get(), &world, 0, &quarter, 0.0f});
    g_playerPosition = FVEC3{-50.0f, 0.0f, -50.0f};
    map->DrawContent(0, 0, 256, 256, GUI_STATE_NORMAL);
    // Still the two draws from before; (-50, -50) lies outside the quarter's 0 to 100.
    EXPECT_EQ(player->draws.size(), 2u);
}

TEST_F(MapCtrlTest, LabelsAndTheObjectiveOutsideTheDrawnRegionAreNotDrawn) {
    const CRegion world = Box(0.0f, 0.0f, 100.0f, 100.0f);
    const CRegion quarter = Box(50.0f, 50.0f, 50.0f, 50.0f);
    mission.AddMapOverlay("INSIDE", 60);
    mission.AddMapOverlay("OUTSIDE", -1);
    // The next line moves the second overlay through next, so the test depends on overlays being
    // kept in the order they were added.
    ASSERT_NE(mission.overlays->next, nullptr);
    mission.overlays->next->position = FVEC3{-20.0f, 0.0f, -20.0f};
    const uint8_t key = mission.AddObjective(0x10, nullptr, nullptr, nullptr, 0, 0.0f);
    MissionObjective* target = mission.FindObjective(key);
    ASSERT_NE(target, nullptr);
    // Resolved through PositionLinks to (70, 0, 70), inside the quarter. The objective is looked
    // up by its key and also made the current one before the draw.
    target->targetWaypoint = 70;
    mission.currentObjective = target;

    map->SetSource(CMapCtrl::Source{sheet.get(), &world, 0, &quarter, 0.0f});
    map->DrawContent(0, 0, 256, 256, GUI_STATE_NORMAL);
    const auto texts = renderer.Lines("text Demo");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("'INSIDE'"), std::string::npos);
    ASSERT_EQ(objective->draws.size(), 1u);
    CMapCtrl::Placement placed;
    ASSERT_TRUE(map->Place(0, 0, 256, 256, placed));
    const FVEC2 at = map->Project(FVEC3{70.0f, 0.0f, 70.0f}, placed, false);
    // With 0 to 100 stretched over 256 pixels, 70 east is 179.2 across and 70 north is 76.8 down,
    // so the marker's corner belongs at about 174.2 and 73.8.
    EXPECT_FLOAT_EQ(objective->draws[0].x, at.x - 5.0f);
    EXPECT_FLOAT_EQ(objective->draws[0].y, at.y - 3.0f);
    EXPECT_FALSE(label->GetFlags() & GUI_FLAG_VISIBLE);
    EXPECT_FALSE(objective->GetFlags() & GUI_FLAG_VISIBLE);

    // The objective moved out of the quarter: no marker.
    target->targetWaypoint = 200;
    map->DrawContent(0, 0, 256, 256, GUI_STATE_NORMAL);
    // The count stays at 1 from the first draw, as waypoint 200 resolves to (200, 0, 200).
    EXPECT_EQ(objective->draws.size(), 1u);
}

TEST_F(MapCtrlTest, WithoutAMapItSaysSoAndADegenerateMapDrawsNothing) {
    // No source has been set yet, which is the state that brings up the message.
    map->DrawContent(10, 20, 300, 200, GUI_STATE_NORMAL);
    const auto texts = renderer.Lines("text Demo 'No Map Available'");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("colour FF646464"), std::string::npos);
    EXPECT_TRUE(Quads().empty());
    EXPECT_FALSE(player->GetFlags() & GUI_FLAG_VISIBLE);

    // Regions without extent and sprites outside the sheet draw nothing at all.
    const CRegion flat = Box(0.0f, 0.0f, 0.0f, 100.0f);
    const CRegion world = Box(0.0f, 0.0f, 100.0f, 100.0f);
    // The flat box has no width but does have depth, so one empty axis is enough, whether it is
    // the map's region or the zoom. The sheet holds sprites 0 and 1, so 5 and -1 miss it at either
    // end.
    const CMapCtrl::Source sources[] = {
        {sheet.get(), &flat, 0, nullptr, 0.0f},
        {sheet.get(), &world, 0, &flat, 0.0f},
        {sheet.get(), &world, 5, nullptr, 0.0f},
        {sheet.get(), &world, -1, nullptr, 0.0f},
    };
    // Drops the message drawn above, which would otherwise count as text in the checks below.
    renderer.log.clear();
    for (const CMapCtrl::Source& source : sources) {
        map->SetSource(source);
        map->DrawContent(0, 0, 100, 100, GUI_STATE_NORMAL);
    }
    EXPECT_TRUE(Quads().empty());
    EXPECT_TRUE(renderer.Lines("text").empty());

    // A map control without its label still draws its image and no text.
    CMapCtrl bare;
    // This control never went through FindMarkers, so it has no label to write with. Its draw
    // without a source must add no quad, because the total below is 1.
    bare.DrawContent(0, 0, 100, 100, GUI_STATE_NORMAL);
    bare.SetSource(CMapCtrl::Source{sheet.get(), &world, 0, nullptr, 0.0f});
    bare.DrawContent(0, 0, 100, 100, GUI_STATE_NORMAL);
    EXPECT_EQ(Quads().size(), 1u);
    EXPECT_TRUE(renderer.Lines("text").empty());
}

TEST_F(MapCtrlTest, NotebookPagesShowTheMissionMapOrTheObjectivesOwn) {
    CRegion world = Box(0.0f, 0.0f, 100.0f, 100.0f);
    CRegion first = Box(10.0f, 10.0f, 40.0f, 40.0f);
    CRegion closeUp = Box(20.0f, 20.0f, 5.0f, 5.0f);
    // The source refers to regions by address, as the comparisons below show, so the boxes are
    // locals declared before the page that uses them.
    mission.mapView.region = &world;
    mission.mapView.sprite = 1;
    mission.mapView.angle = 90.0f;
    // The two regions, the 3 and the 270 come back below as the detail page's region, zoom, sprite
    // and angle.
    const uint8_t key = mission.AddObjective(0x10, &first, &closeUp, nullptr, 3, 270.0f);
    MissionObjective* target = mission.FindObjective(key);
    ASSERT_NE(target, nullptr);

    CNotebookMapPage page;
    auto* pageMap = new CMapCtrl;
    pageMap->SetId(CMapCtrl::kId);
    page.AddCtrl(pageMap);
    CNotebookPage objectives(CNotebookPage::kObjectivePage, 0);
    page.ShowPage(&objectives);
    // The demo mission has no image loaded: no sheet, so the map says it has none.
    EXPECT_EQ(pageMap->GetSource().region, &world);
    EXPECT_EQ(pageMap->GetSource().sprite, 1);
    EXPECT_EQ(pageMap->GetSource().zoom, nullptr);
    EXPECT_EQ(pageMap->GetSource().sheet, nullptr);

    CNotebookPage details(CNotebookPage::kDetailPage, 2);
    details.objective = target;
    page.ShowPage(&details);
    EXPECT_EQ(pageMap->GetSource().region, &first);
    EXPECT_EQ(pageMap->GetSource().zoom, &closeUp);
    EXPECT_EQ(pageMap->GetSource().sprite, 3);
    EXPECT_FLOAT_EQ(pageMap->GetSource().angle, 270.0f);
    page.ShowPage(nullptr);
    // Showing no page clears the source, so the map does not hold on to the last objective's
    // regions.
    EXPECT_EQ(pageMap->GetSource().region, nullptr);
}

}  // namespace map_ctrl_test
