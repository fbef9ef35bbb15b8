// One shared device material: colour (used for diffuse and ambient), specular colour and power,
// emissive colour, and the key by which mesh files name it.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxTypes.h"

class CMaterial {
public:
    CMaterial() = default;
    ~CMaterial();
    CMaterial(const CMaterial&) = delete;
    CMaterial& operator=(const CMaterial&) = delete;

    // (Re)builds the device material and the key from the values.
    void CreateMaterial();

    uint32_t key = 0;
    float colour[4] = {};
    float specular[4] = {};
    float power = 0.0f;
    float emissive[4] = {};
    plat::Material* material = nullptr;
};
