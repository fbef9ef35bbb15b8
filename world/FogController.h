// The environment's fog controller: up to eight layers of ground fog a level script sets, each a
// band of the world between two heights filled with a coloured haze. The late pass draws every
// layer that is on as a stack of translucent sheets around the camera, so that the haze a view
// looks through thickens with the depth of the band it crosses, and the distance fog takes the
// sheets further off.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "render/SpriteRender.h"

class CRenderCamera;
class CRenderDevice;

// A layer's two groups of values as the level gives them: first = {bottom height, top height,
// density 0..1 (the share of what lies behind the whole band that it hides)}, second = the haze's
// {red, green, blue}, each 0..1.
struct FogLayerValues {
    float first[3] = {};
    float second[3] = {};
};

class CFogController {
public:
    static constexpr int32_t kLayers = 8;
    // Sheets drawn for one layer, and the vertices of one sheet (two triangles).
    static constexpr int32_t kSheets = 8;
    static constexpr uint32_t kSheetVertices = 6;
    static constexpr uint32_t kLayerVertices = kSheets * kSheetVertices;

    // Every layer off (a new level starts without fog layers).
    void Clear();
    // The layer at an index, or null outside 0..kLayers - 1.
    FogLayerValues* GetLayer(int32_t layer) { return layer >= 0 && layer < kLayers ? &m_layers[layer] : nullptr; }
    const FogLayerValues* GetLayer(int32_t layer) const {
        return layer >= 0 && layer < kLayers ? &m_layers[layer] : nullptr;
    }
    // A layer is drawn when its top is above its bottom and its density above 0.
    static bool IsOn(const FogLayerValues& layer);
    // The sheets of a layer around a point, reaching the given distance from it on every side,
    // into out (room for kLayerVertices); answers the vertices written, 0 for a layer that is off.
    static uint32_t BuildSheets(const FogLayerValues& layer, const FVEC3& centre, float reach, SpriteVertex3D* out);
    // Draws the layers that are on around the camera, to its far distance; answers how many.
    int32_t Render(CRenderDevice& device, const CRenderCamera& camera) const;

private:
    FogLayerValues m_layers[kLayers];
};
