// The mission map of the notebook and in-game screens: the map image fitted into the control
// (optionally zoomed to a part of it), the player's marker turned to the player's heading, the
// map's labels and the selected objective's marker. Without a map it says "No Map Available".
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "Core/VectorUtil.h"
#include "shell/gui/GUICustomCtrl.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUISpriteRenderSheet.h"

class CGUIScreen;
class CGUISpriteSheet;
class CRegion;
struct MissionMapView;
struct MissionObjective;

class CMapCtrl : public CGUICustomCtrl {
public:
    static constexpr uint32_t kId = 0x7E2FBD50u;
    static constexpr uint32_t kLabelId = 0x08FBEFDFu;
    static constexpr uint32_t kPlayerMarkerId = 0x23C6D41Au;
    static constexpr uint32_t kObjectiveMarkerId = 0x7603F74Eu;
    static constexpr uint32_t kImageColour = 0xB4FFFFFFu;
    static constexpr uint32_t kNoMapColour = 0xFF646464u;

    // What the control shows: the sheet holding the image, the region the whole image shows, the
    // image's sprite, an optional zoom region and the image's rotation in degrees.
    struct Source {
        CGUISpriteSheet* sheet = nullptr;
        const CRegion* region = nullptr;
        int32_t sprite = 0;
        const CRegion* zoom = nullptr;
        float angle = 0.0f;
    };

    // Where the image goes in the control: its rectangle (before rotation), the part of the
    // texture it shows and its scale. False when there is nothing to draw.
    struct Placement {
        float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
        float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
        float scale = 0.0f;
    };

    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    void SetSource(const Source& source) { m_source = source; }
    const Source& GetSource() const { return m_source; }
    // A map of the mission (its general view, or an objective's own), drawn from its image.
    void SetMissionMap(const MissionMapView& view, const CRegion* zoom);
    // The markers and the label: the controls of the screen with their ids.
    void FindMarkers(CGUIScreen* screen);
    // The map control of the screen gets the source (nothing when the screen has none).
    static CMapCtrl* SetScreenSource(CGUIScreen* screen, const Source& source) {
        auto* map = screen ? dynamic_cast<CMapCtrl*>(screen->FindCtrl(kId)) : nullptr;
        if (map) map->SetSource(source);
        return map;
    }

    bool Place(float x, float y, float width, float height, Placement& out) const;
    // The world point on the placed image, relative to the image's top-left corner (see Place).
    FVEC2 Project(const FVEC3& point, const Placement& placement, bool clamp) const;
    // Whether the point lies in the drawn region (the zoom region, else the map's); with flat
    // the point's height is taken as the region's.
    bool IsInDrawnRegion(const FVEC3& point, bool flat) const;

private:
    const CRegion* DrawnRegion() const { return m_source.zoom ? m_source.zoom : m_source.region; }
    void DrawNoMap(float x, float y, float width, float height);
    void HideMarkers();

    Source m_source;
    CGUISpriteRenderSheet m_missionSheet;
    CGUIBaseCtrl* m_label = nullptr;
    CGUIBaseCtrl* m_playerMarker = nullptr;
    CGUIBaseCtrl* m_objectiveMarker = nullptr;
    const MissionObjective* m_objective = nullptr;
};
