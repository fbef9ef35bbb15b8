// The level's breakable glass: the panes of the ".env" glass section, followed by one generic
// pane for loose shards, held by the glass manager that the environment owns, and the ring of
// shards that a shattered pane (or a breaking object) throws out.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Core/Plane.h"
#include "Core/Vector.h"
#include "render/Colour.h"
#include "world/Shard.h"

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
    // Builds the drawn pane into the buffer: the polygon's front face along the plane normal and
    // its back face moved by the thickness against it, in the pane colour, with texture page 0 and
    // the default material; the buffer becomes the pane's mesh. 0 when it cannot be built.
    int BuildMesh(CVertexBuffer& buffer);

    CVertexBuffer* mesh = nullptr;  // owned by the glazier; null for the generic pane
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

    // Makes the shard ring of the shard capacity, every shard free.
    void CreateGeometry();
    // Reads the glass section; 1, or 0 when its words are not where they must be (the panes
    // read so far stay).
    int Read(const char** cursor, const char* end, int32_t version);
    void ResetPanes();
    // The pane at the index (the generic pane at GetPaneCount()); null outside the array.
    CPane* GetPane(int32_t index);
    const CPane* GetPaneConst(int32_t index) const;
    void SetDefaultReflection(CTexturePage* page, float factor);

    int32_t GetPaneCount() const { return m_paneCount; }
    int32_t GetCapacity() const { return m_capacity; }
    uint32_t GetShardCapacity() const { return m_shardCapacity; }
    CTexturePage* GetDefaultReflection() const { return m_defaultReflection; }

    // ---- Shattering and shards ----
    // Breaks a read pane: side 1 is a hit on the front (the side the normal points to), any other
    // value from behind; point (world space) null is the pane's centre. Returns the shards made;
    // a pane index that names no read pane is reported and nothing is done (-1).
    int ShatterPane(int32_t index, int side, const FVEC3* point);
    // Shatters every intact pane whose centre lies within the radius; returns how many.
    int ShatterPanesNear(const FVEC3& point, float radius);
    // Up to count loose shards of the given size at the position; returns how many were made.
    struct SpawnRecord {
        FVEC3 position;
        float size = 0.0f;
    };
    int SpawnShards(const SpawnRecord& record, int count);
    void Update(float dt);
    // Queues the shards in use and the intact panes that have a mesh into the order table of the
    // world's render context; an entry the heap cannot hold is not drawn this frame. Returns
    // the entries queued.
    int Render();
    // A free shard, looked for from the cursor (which follows); -1 when none is free.
    int GetFreeShard();
    // The first shard after start, in ring order, that belongs to the pane; start when none does.
    int FindNextShardOfPane(int start, int32_t pane) const;
    CShard* GetShard(int index) {
        if (index < 0 || static_cast<size_t>(index) >= m_shards.size()) return nullptr;
        return &m_shards[static_cast<size_t>(index)];
    }
    int CountShardsInUse() const {
        int count = 0;
        for (const CShard& shard : m_shards) count += shard.InUse() ? 1 : 0;
        return count;
    }

private:
    void FreePanes();
    void BuildPaneMeshes();
    void SetUpShard(CShard& shard, int32_t pane, const FVEC3& normal, float speedLimit);

    std::vector<CPane> m_panes;  // the read panes (at most the capacity), then the generic pane
    std::vector<CShard> m_shards;
    std::vector<std::unique_ptr<CVertexBuffer>> m_shardMeshes;
    std::vector<std::unique_ptr<CVertexBuffer>> m_paneMeshes;
    uint32_t m_nextShard = 0;
    uint32_t m_shardCapacity = 0;
    int32_t m_paneCount = 0;
    int32_t m_capacity = 0;
    CTexturePage* m_defaultReflection = nullptr;
    float m_defaultFactor = 0.5f;
};
