// The level's breakable glass: the panes of the ".env" glass section, followed by one generic
// pane for loose shards, held by the glass manager that the environment owns. This file reads
// and keeps the panes; the shard ring, shattering and drawing build on these records.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Plane.h"
#include "Core/Vector.h"
#include "render/Colour.h"

class CEnvInstance;
class CTexturePage;
class CVertexBuffer;

constexpr uint32_t PANEF_INTACT = 0x1;
constexpr uint32_t PANEF_BROKEN = 0x2;
constexpr uint32_t PANEF_TIMED = 0x4;
constexpr uint32_t PANEF_ATTACHED = 0x8;
constexpr int kPaneMaxVertices = 32;
constexpr int kGlassDefaultCapacity = 16;

struct PanePolygon {
    FPLANE plane;
    uint32_t vertexCount = 0;
    FVEC3 vertices[kPaneMaxVertices];
};

class CPane {
public:
    // Reads one pane record (after its "<PANE>"); 1, or 0 when it does not end in "</PANE>".
    // keep 0 reads the record and drops it (a pane past the capacity).
    int Read(const char** cursor, const char* end, int32_t version, int keep);
    void InitialiseAsGeneric();
    void FreeDynamicMemory();

    CVertexBuffer* mesh = nullptr;  // built with the drawing side
    CColour colour;
    CColour specular;
    float power = 0.0f;
    int32_t reserved = 0;
    int32_t splitCount = 0;
    float thickness = 0.0f;
    std::vector<uint8_t> lights;
    FVEC3 centre;
    float speedBehind = 0.0f;
    float speedFront = 0.0f;
    float floorBehind = 0.0f;  // a timed pane's shard timer once broken
    float floorFront = 0.0f;
    CTexturePage* reflection = nullptr;
    float reflectionFactor = 0.5f;
    uint32_t flags = 0;
    PanePolygon polygon;
    CEnvInstance* attached = nullptr;
    uint32_t attachedHash = 0;
    int32_t dropped = 0;  // read but not kept (reported)
};

class CGlazier {
public:
    explicit CGlazier(uint32_t shardCapacity);
    ~CGlazier();
    CGlazier(const CGlazier&) = delete;
    CGlazier& operator=(const CGlazier&) = delete;

    // Makes the shard ring (the shards arrive with shattering; until then none is made).
    void CreateGeometry();
    // Reads the glass section; 1, or 0 when its words are not where they must be (the panes
    // read so far stay).
    int Read(const char** cursor, const char* end, int32_t version);
    void ResetPanes();
    // The pane at the index (the generic pane at GetPaneCount()); null outside the array.
    CPane* GetPane(int32_t index);
    void SetDefaultReflection(CTexturePage* page, float factor);

    int32_t GetPaneCount() const { return m_paneCount; }
    int32_t GetCapacity() const { return m_capacity; }
    uint32_t GetShardCapacity() const { return m_shardCapacity; }
    CTexturePage* GetDefaultReflection() const { return m_defaultReflection; }

private:
    void FreePanes();

    std::vector<CPane> m_panes;  // capacity + 1: the read panes, then the generic pane
    uint32_t m_nextShard = 0;
    uint32_t m_shardCapacity = 0;
    int32_t m_paneCount = 0;
    int32_t m_capacity = 0;
    CTexturePage* m_defaultReflection = nullptr;
    float m_defaultFactor = 0.5f;
};
