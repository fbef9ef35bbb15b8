/*
 * Fits a map image into the control and draws markers and labels over it. DrawContent has Place
 * work out the rectangle, texture window and scale, draws the sheet with them, and gives the same
 * placement to Project, which turns world points into offsets from the image's top-left corner.
 * The source must be set before a map can appear, and FindMarkers must run before any marker or
 * label can. Those controls belong to the screen, so they are shown only for the moment they are
 * drawn.
 */
#include "shell/screens/MapCtrl.h"

#include <algorithm>
#include <cmath>

#include "objects/HUDUnitReads.h"
#include "shell/GameLinks.h"
#include "shell/Mission.h"
#include "shell/gui/GUIFont.h"
#include "shell/gui/GUIRenderer.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUISpriteSheet.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/gui/GUITextRenderer.h"
#include "shell/screens/HUDStatus.h"
#include "shell/screens/ScreenCtrls.h"
#include "world/Region.h"

namespace map_ctrl {

constexpr uint32_t kNoMapAlignment = 12;

// A region's centre and its half extents in x and z (a sphere's radius both ways).
struct Extents {
    float cx = 0.0f, cz = 0.0f, ex = 0.0f, ez = 0.0f;
};

// A null region gives zero extents, which Place refuses and Project treats as no offset from the
// centre.
Extents RegionExtents(const CRegion* region) {
    Extents out;
    if (!region) return out;
    if (region->kind == REGION_SPHERE) {
        out = Extents{region->sphere.centre.x, region->sphere.centre.z, region->sphere.radius, region->sphere.radius};
    } else {
        out = Extents{region->box.centre.x, region->box.centre.z, region->box.halfExtents.x, region->box.halfExtents.z};
    }
    return out;
}

// Unlike RegionExtents this needs a region that is not null; IsInDrawnRegion checks that first.
float RegionHeight(const CRegion* region) {
    return region->kind == REGION_SPHERE ? region->sphere.centre.y : region->box.centre.y;
}

// Whether the image lies on its side (turned by 90 or 270 degrees).
bool IsSideways(float angle) {
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below. The
    // comparison is exact, so 89.9 counts as upright.
    float turned = std::fmod(angle, 360.0f);
    if (turned < 0.0f) turned += 360.0f;
    return turned == 90.0f || turned == 270.0f;
}

}  // namespace map_ctrl

void CMapCtrl::SetMissionMap(const MissionMapView& view, const CRegion* zoom) {
    m_missionSheet.SetSprites(view.image);
    // The regions are only pointed at, so they must stay alive as long as this source is in use.
    m_source = Source{view.image ? &m_missionSheet : nullptr, view.region, view.sprite, zoom, view.angle};
}

void CMapCtrl::FindMarkers(CGUIScreen* screen) {
    if (!screen) return;
    m_label = screen->FindCtrl(kLabelId);
    m_playerMarker = screen->FindCtrl(kPlayerMarkerId);
    m_objectiveMarker = screen->FindCtrl(kObjectiveMarkerId);
}

bool CMapCtrl::Place(float x, float y, float width, float height, Placement& out) const {
    const Source& s = m_source;
    if (!s.sheet || !s.region || s.sprite < 0 || s.sprite >= s.sheet->GetSpriteCount()) return false;
    const map_ctrl::Extents map = map_ctrl::RegionExtents(s.region);
    // Written as a negated test so that NaN is refused along with zero and negative extents, which
    // would otherwise become divisors.
    if (!(map.ex > 0.0f) || !(map.ez > 0.0f)) return false;
    out = Placement{};
    if (s.zoom) {
        const map_ctrl::Extents zoom = map_ctrl::RegionExtents(s.zoom);
        if (!(zoom.ex > 0.0f) || !(zoom.ez > 0.0f)) return false;
        // Only the window's centre is clamped. With map.cx 0, map.ex 100, zoom.cx 50 and zoom.ex
        // 25, uc is 0.75 and hu 0.125, so u runs from 0.625 to 0.875. v subtracts because it falls
        // as z rises.
        const float uc = std::clamp(0.5f + (zoom.cx - map.cx) / (2.0f * map.ex), 0.0f, 1.0f);
        const float vc = std::clamp(0.5f - (zoom.cz - map.cz) / (2.0f * map.ez), 0.0f, 1.0f);
        const float hu = zoom.ex / map.ex * 0.5f;
        const float hv = zoom.ez / map.ez * 0.5f;
        out.u0 = uc - hu;
        out.u1 = uc + hu;
        out.v0 = vc - hv;
        out.v1 = vc + hv;
    }
    // Size of the visible part in image pixels: a 512 wide sprite with a u window of 0.25 counts
    // as 128 wide.
    const float imageWidth = static_cast<float>(s.sheet->GetWidth(s.sprite)) * (out.u1 - out.u0);
    const float imageHeight = static_cast<float>(s.sheet->GetHeight(s.sprite)) * (out.v1 - out.v0);
    if (!(imageWidth > 0.0f) || !(imageHeight > 0.0f)) return false;
    const bool sideways = map_ctrl::IsSideways(s.angle);
    // A sideways image takes up its height across and its width down, so only the fit swaps them;
    // the stored size stays unrotated. A 200 by 100 image turned by 90 in a 100 by 100 control
    // gets scale min(1, 0.5) and is stored as 100 by 50.
    const float fitWidth = sideways ? imageHeight : imageWidth;
    const float fitHeight = sideways ? imageWidth : imageHeight;
    out.scale = std::min(width / fitWidth, height / fitHeight);
    out.width = imageWidth * out.scale;
    out.height = imageHeight * out.scale;
    // Centres the unrotated rectangle, which may overhang when sideways: a 200 by 100 image in a
    // 100 by 200 control keeps scale 1 and starts 50 to the left of x.
    out.left = x + (width - out.width) * 0.5f;
    out.top = y + (height - out.height) * 0.5f;
    return true;
}

FVEC2 CMapCtrl::Project(const FVEC3& point, const Placement& placement, bool clamp) const {
    const map_ctrl::Extents region = map_ctrl::RegionExtents(DrawnRegion());
    // The image's size before scaling.
    const float a = placement.scale > 0.0f ? placement.width / placement.scale : 0.0f;
    const float b = placement.scale > 0.0f ? placement.height / placement.scale : 0.0f;
    FVEC2 p{0.0f, 0.0f};
    // Offsets are counted from the image's centre in unscaled pixels: with a 512 and region.ex
    // 100, a point 50 along x from the centre lands at 128. z is negated because it rises as the
    // image's y falls.
    if (region.ex > 0.0f) p.x = (point.x - region.cx) * a / (2.0f * region.ex);
    if (region.ez > 0.0f) p.y = -(point.z - region.cz) * b / (2.0f * region.ez);
    // Done before the rotation, so the limits are the image's own edges at any angle.
    if (clamp) {
        p.x = std::clamp(p.x, -a * 0.5f, a * 0.5f);
        p.y = std::clamp(p.y, -b * 0.5f, b * 0.5f);
    }
    p.x *= placement.scale;
    p.y *= placement.scale;
    const FVEC2 centre{a * placement.scale * 0.5f, b * placement.scale * 0.5f};
    FVEC2 out;
    Rotate2DPointsOffset(&p, &out, &centre, m_source.angle, 1);
    return out;
}

bool CMapCtrl::IsInDrawnRegion(const FVEC3& point, bool flat) const {
    const CRegion* region = DrawnRegion();
    if (!region) return false;
    FVEC3 tested = point;
    // Uses the centre's height, so a sphere is tested at its widest circle and a point far above
    // or below still counts.
    if (flat) tested.y = map_ctrl::RegionHeight(region);
    return IsPointInRegion(region, tested) != 0;
}

void CMapCtrl::HideMarkers() {
    HideScreenCtrl(m_label);
    HideScreenCtrl(m_playerMarker);
    HideScreenCtrl(m_objectiveMarker);
}

void CMapCtrl::DrawNoMap(float x, float y, float width, float height) {
    HideMarkers();
    auto* label = dynamic_cast<CGUITextCtrl*>(m_label);
    // The message borrows the font of the label's current state; without a label, font or text
    // renderer nothing is printed.
    CGUIFont* font = label ? label->GetStateFont(label->GetState()) : nullptr;
    CGUITextRenderer* text = font ? font->GetTextRender() : nullptr;
    if (!text) return;
    text->SetScale(100.0f);
    text->SetColour(kNoMapColour);
    const GUIRect rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + width),
                       static_cast<int32_t>(y + height)};
    text->PrintFormatted(u"No Map Available", &rect, map_ctrl::kNoMapAlignment, 0, 0, nullptr, 0, nullptr, -1);
}

void CMapCtrl::DrawContent(float x, float y, float width, float height, int32_t) {
    m_objective = g_pMission ? g_pMission->currentObjective : nullptr;
    if (!m_source.sheet || !m_source.region) {
        DrawNoMap(x, y, width, height);
        return;
    }
    Placement placed;
    // A map that is set but cannot be placed draws nothing at all, unlike a missing one, which
    // prints the message.
    if (!Place(x, y, width, height, placed)) {
        HideMarkers();
        return;
    }
    if (g_pGUIRenderer) {
        g_pGUIRenderer->SetFiltering(1);
        g_pGUIRenderer->SetShaderMode(3);
    }
    CGUISpriteSheet* sheet = m_source.sheet;
    sheet->SetScale(100.0f);
    sheet->SetColour(kImageColour);
    sheet->DrawRotated(m_source.sprite, static_cast<int>(placed.left), static_cast<int>(placed.top),
                       static_cast<int>(placed.left + placed.width), static_cast<int>(placed.top + placed.height),
                       placed.u0, placed.v0, placed.u1, placed.v1, m_source.angle);

    // Each marker is drawn here and hidden again, so the screen does not draw it a second time.
    CHLO* unit = HUDControlledUnit();
    if (m_playerMarker && unit) {
        const FVEC3 position = GameLinks().GetHLOPosition(unit);
        // Without a zoom the player's marker is drawn even when the unit is outside the map's
        // region; with one, only inside the zoom region, whatever the height.
        if (!m_source.zoom || IsInDrawnRegion(position, true)) {
            const FVEC2 p = Project(position, placed, false);
            ShowScreenCtrl(m_playerMarker);
            m_playerMarker->SetState(GUI_STATE_NORMAL);
            // The image's angle is included so that the marker turns with the map: angle 90 and
            // heading 30 give 60.
            m_playerMarker->SetStateAngle(m_source.angle - HLOUnitGetHeading(unit), GUI_STATE_NORMAL);
            m_playerMarker->DrawAtPosition(placed.left + p.x, placed.top + p.y);
            HideScreenCtrl(m_playerMarker);
        }
    }
    if (auto* label = dynamic_cast<CGUITextCtrl*>(m_label)) {
        ShowScreenCtrl(label);
        // One label control serves all overlays, given a new text and drawn again for each.
        for (const MapOverlay* overlay = g_pMission ? g_pMission->overlays : nullptr; overlay; overlay = overlay->next) {
            // The real height counts here, so an overlay above or below the drawn region is left
            // out.
            if (!IsInDrawnRegion(overlay->position, false)) continue;
            const FVEC2 p = Project(overlay->position, placed, false);
            char16_t name[MapOverlay::kNameSize] = {};
            // Stopping one short keeps the last element zero as the terminator. The step through
            // unsigned char prevents sign extension where char is signed: byte 0xE9 becomes
            // 0x00E9, not 0xFFE9.
            for (int i = 0; i + 1 < MapOverlay::kNameSize && overlay->name[i]; ++i) {
                name[i] = static_cast<char16_t>(static_cast<unsigned char>(overlay->name[i]));
            }
            // shown picks the label's state; the loop does not skip an overlay because of it.
            label->SetState(overlay->shown);
            label->SetText(name);
            label->DrawAtPosition(placed.left + p.x - label->GetWidth() * 0.5f,
                                  placed.top + p.y - label->GetHeight() * 0.5f);
        }
        HideScreenCtrl(label);
    }
    if (m_objectiveMarker && m_objective && g_pMission) {
        HideScreenCtrl(m_objectiveMarker);
        const FVEC3 position = g_pMission->GetObjectivePosition(m_objective);
        if (IsInDrawnRegion(position, true)) {
            ShowScreenCtrl(m_objectiveMarker);
            const FVEC2 p = Project(position, placed, false);
            m_objectiveMarker->SetState(GUI_STATE_NORMAL);
            m_objectiveMarker->DrawAtPosition(placed.left + p.x - m_objectiveMarker->GetWidth() * 0.5f,
                                              placed.top + p.y - m_objectiveMarker->GetHeight() * 0.5f);
        }
    }
    // Reached with or without an objective, so a marker shown earlier does not stay visible.
    HideScreenCtrl(m_objectiveMarker);
}
