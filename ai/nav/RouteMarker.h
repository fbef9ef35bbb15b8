// The level's route markers: the nodes of the navigation graph, each with up to five one-way
// links, held in one array by the marker manager. They come from the level's ".rmd" file or are
// built one per walkable quad-tree leaf.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Core/Vector.h"

class CTextDisplayFont;
class CEnvironment;

constexpr uint16_t kNoMarker = 0xFFFF;
constexpr int kMarkerLinks = 5;
constexpr uint32_t kMaxMarkers = 65535;

// Marker flags.
constexpr uint16_t RMF_QUADTREE = 0x0001;
// The two ends of a ladder the routes climb.
constexpr uint16_t RMF_LADDERBOTTOM = 0x0004;
constexpr uint16_t RMF_LADDERTOP = 0x0008;
constexpr uint16_t RMF_ISOLATED = 0x0020;
constexpr uint16_t RMF_KNEEL = 0x0080;
constexpr uint16_t RMF_CRAWL = 0x0100;
constexpr uint16_t RMF_CONGESTION = 0x0200;

struct CRouteLink {
    uint16_t neighbour = kNoMarker;
    uint16_t kind = 0;
    float weight = 1.0f;
    float value = 20000.0f;
};

class CRouteMarker {
public:
    FVEC3 position{};
    CRouteLink links[kMarkerLinks];
    uint16_t island = 0;
    uint16_t flags = 0;
    float costFactor = 1.0f;

    void SetLink(int slot, uint16_t neighbour);
    int RemoveLink(uint16_t neighbour);
    // Slot 0..4 of the link to the neighbour, 0xFFFF when none.
    uint16_t GetLinkIndex(uint16_t neighbour) const;
    int CountLinks() const;
    void AddCost(float amount) { costFactor += amount; }
    void SetIsolated(int on) { flags = on ? (flags | RMF_ISOLATED) : (flags & ~RMF_ISOLATED); }
    void SetQuadTreeMarker(int on) { flags = on ? (flags | RMF_QUADTREE) : (flags & ~RMF_QUADTREE); }
};

class CMarkerManager {
public:
    CMarkerManager();
    explicit CMarkerManager(uint32_t count);

    int makeMarkers(uint32_t count);
    uint32_t GetCount() const { return m_count; }
    CRouteMarker* GetMarker(uint32_t index) { return index < m_count ? &m_markers[index] : nullptr; }
    const CRouteMarker* GetMarker(uint32_t index) const { return index < m_count ? &m_markers[index] : nullptr; }
    // Unchecked: the caller passes a valid index.
    const FVEC3& GetMarkerPosition(uint32_t index) const { return m_markers[index].position; }
    CRouteMarker* SetMarkerPosition(uint32_t index, const FVEC3& position);
    uint16_t GetLinkNeighbour(uint32_t index, int slot) const { return m_markers[index].links[slot].neighbour; }
    int IsLinked(uint16_t a, uint16_t b) const;
    // Into a's first empty slot without looking for an existing link; kind -1 leaves it 0.
    int AddLinkWithKind(uint16_t a, uint16_t b, int32_t kind);
    int RemoveLink(uint16_t a, uint16_t b);
    // A link a->b into a's first empty slot; refused (0) for 0xFFFF, an index outside the table,
    // a itself, an existing neighbour or a full marker.
    int AddLink(uint16_t a, uint16_t b, float weight);
    // Every slot of a leading to b; with both also every slot of b leading back to a.
    void SetLinkWeight(uint16_t a, uint16_t b, float weight, int both);
    void SetLinkKind(uint16_t a, uint16_t b, uint16_t kind, int both);
    // Nearest by 3-D distance, lowest index on ties; 0 when there are no markers.
    uint16_t FindNearestIndex(const FVEC3& position) const;
    // Null and 0xFFFF when none lies within 1e6.
    CRouteMarker* FindNearest(const FVEC3& position, uint16_t* outIndex);
    // Cost-factor decay of up to 100 markers and the reset of the sight-test counter.
    void Update();
    // 0 on a self link or a neighbour outside the table; otherwise flags linkless markers isolated.
    int Validate();
    void AddReverseLinks();
    void DropToGround(CEnvironment& environment);

    // The game's text renderer (its font), handed over at level start; the route display prints
    // the waypoints' labels with it.
    void SetTextRenderer(CTextDisplayFont* renderer) { m_textRenderer = renderer; }
    CTextDisplayFont* GetTextRenderer() const { return m_textRenderer; }
    float GetCostRaise() const { return m_costRaise; }
    uint32_t GetDecayCursor() const { return m_decayCursor; }
    // The sight tests of the nearest-marker scans, shared by all units: 3 a frame.
    uint32_t GetSightTests() const { return m_sightTests; }
    int TakeSightTest();

    uint32_t islandCount = 0;

private:
    std::unique_ptr<CRouteMarker[]> m_markers;
    uint32_t m_count = 0;
    CTextDisplayFont* m_textRenderer = nullptr;
    uint32_t m_decayCursor = 0;
    float m_costRaise = 0.3f;
    float m_decayRate = 1.0f;
    uint32_t m_sightTests = 0;
};

constexpr uint32_t kSightTestsPerFrame = 3;

// Reads a ".rmd" image: the manager, or null with the reason.
std::unique_ptr<CMarkerManager> ParseRouteMarkers(const uint8_t* data, size_t size, std::string* reason);
// Reads a ".rmd" file through the file layer (catalogue first); null with the reason.
std::unique_ptr<CMarkerManager> loadRouteMarkers(const char* path, std::string* reason);

// The marker manager of the running level; null while none runs.
extern CMarkerManager* g_pMarkerManager;
