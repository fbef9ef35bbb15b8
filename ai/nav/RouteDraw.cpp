// The route display: every route marker as a small cross on the ground and every link as a line
// to its neighbour, drawn into the viewport being rendered with the device's line drawing, and
// the level's waypoints labelled with their modes through the level's text renderer.
#include "ai/nav/RoutingData.h"

#include <vector>

#include "Core/Matrix.h"
#include "Core/ServiceTrace.h"
#include "ai/nav/RouteMarker.h"
#include "render/RenderDevice.h"
#include "render/TextDisplayRenderer.h"
#include "world/WaypointManager.h"

namespace routedraw {

// The member order must match kLineFvf, and the struct's size is passed to the device as the
// vertex stride.
struct LineVertex {
    float x, y, z;
    uint32_t colour;
};
constexpr uint32_t kLineFvf = 0x042;  // position and colour
// Reach of a cross to each side of its marker on x and z, so it spans 30 units.
constexpr float kCrossHalf = 15.0f;
constexpr uint32_t kMarkerColour = 0xFFFFFF00u;
constexpr uint32_t kLinkColour = 0xFF00FFFFu;
constexpr uint32_t kIsolatedColour = 0xFFFF4040u;
// Lines per draw call.
constexpr size_t kBatchLines = 1000;

constexpr float kLabelHeight = 60.0f;

}  // namespace routedraw

// Builds a two-letter label plus its terminator, which is why the buffer needs three characters.
// Modes 1 and 3 give "CX"; a mode outside its table shows as a dash.
void WaypointModeLabel(int32_t mode, int32_t secondMode, char16_t out[3])
{
    static const char16_t kModes[] = u"PCS";
    static const char16_t kSecondModes[] = u"PCSX";
    out[0] = mode >= 0 && mode < 3 ? kModes[mode] : u'-';
    out[1] = secondMode >= 0 && secondMode < 4 ? kSecondModes[secondMode] : u'-';
    out[2] = 0;
}

// Returns how many labels were printed. Waypoints without a position are skipped and not counted.
int DrawWaypointLabels(CTextDisplayFont* text, const CWaypointManager* waypoints)
{
    if (text == nullptr || waypoints == nullptr) return 0;
    int drawn = 0;
    for (int32_t i = 0; i < waypoints->GetCount(); ++i) {
        const FVEC3* at = waypoints->GetPosition(i);
        if (at == nullptr) continue;
        char16_t label[3];
        WaypointModeLabel(waypoints->GetMode(i), waypoints->GetSecondMode(i), label);
        text->PrintInWorld(label, FVEC3{at->x, at->y + routedraw::kLabelHeight, at->z}, 0);
        ++drawn;
    }
    return drawn;
}

void DrawRouteMarkers(int32_t viewport)
{
    ServiceTrace("CMarkerManager::Draw %d", viewport);
    using routedraw::LineVertex;
    CRenderDevice* device = ReadyRenderDevice();
    const CMarkerManager* markers = g_pMarkerManager;
    // Leaving here also skips the waypoint labels at the end, so they appear only when there are
    // markers.
    if (device == nullptr || markers == nullptr || markers->GetCount() == 0) return;
    // Kept between frames so that a drawn frame allocates nothing once it has grown.
    static std::vector<LineVertex> s_vertices;
    s_vertices.clear();
    for (uint32_t i = 0; i < markers->GetCount(); ++i) {
        const CRouteMarker& m = *markers->GetMarker(i);
        const FVEC3& p = m.position;
        const uint32_t colour = (m.flags & RMF_ISOLATED) != 0 ? routedraw::kIsolatedColour : routedraw::kMarkerColour;
        const float c = routedraw::kCrossHalf;
        // The two diagonals of the cross, lying flat at the marker's own height.
        s_vertices.push_back({p.x - c, p.y, p.z - c, colour});
        s_vertices.push_back({p.x + c, p.y, p.z + c, colour});
        s_vertices.push_back({p.x - c, p.y, p.z + c, colour});
        s_vertices.push_back({p.x + c, p.y, p.z - c, colour});
        for (const CRouteLink& link : m.links) {
            // An empty slot holds kNoMarker. The range test is needed because GetMarkerPosition
            // does not check its index.
            if (link.neighbour == kNoMarker || link.neighbour >= markers->GetCount()) continue;
            const FVEC3& q = markers->GetMarkerPosition(link.neighbour);
            // Links are one-way, so two markers linked in both directions get the same line twice.
            s_vertices.push_back({p.x, p.y, p.z, routedraw::kLinkColour});
            s_vertices.push_back({q.x, q.y, q.z, routedraw::kLinkColour});
        }
    }
    // The returned value is given back to SetLighting once the lines are drawn.
    const uint32_t lighting = device->SetLighting(0);
    device->SetTexture(0, nullptr);
    _MATRIX identity;
    identity.Identity();
    // The vertices already hold world positions, so they must not be moved again.
    device->SetWorldMatrix(identity);
    device->SetVertexShader(routedraw::kLineFvf);
    const size_t lines = s_vertices.size() / 2;
    // 2500 lines go out as 1000, 1000 and 500. Each line takes two vertices, so batch starts are
    // doubled to index the list.
    for (size_t first = 0; first < lines; first += routedraw::kBatchLines) {
        const size_t count = lines - first < routedraw::kBatchLines ? lines - first : routedraw::kBatchLines;
        device->DrawLinesUP(static_cast<uint32_t>(count), &s_vertices[first * 2], sizeof(LineVertex));
    }
    device->SetLighting(static_cast<int>(lighting));
    DrawWaypointLabels(markers->GetTextRenderer(), g_pWaypointManager);
}
