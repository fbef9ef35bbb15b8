#include "render/Material.h"

#include "Core/Hash.h"
#include "Core/MemTrack.h"

#include <cstdio>

CMaterial::~CMaterial()
{
    MEM_OWNER("TextureManager", "CMaterial::~CMaterial");
    delete material;
}

void CMaterial::CreateMaterial()
{
    MEM_OWNER("TextureManager", "CMaterial::CreateMaterial");
    delete material;
    MEM_OWNER("TextureManager", "CMaterial::CreateMaterial");
    material = new plat::Material;
    material->diffuse = plat::ColorValue{colour[0], colour[1], colour[2], colour[3]};
    material->ambient = material->diffuse;
    material->specular = plat::ColorValue{specular[0], specular[1], specular[2], specular[3]};
    material->emissive = plat::ColorValue{emissive[0], emissive[1], emissive[2], emissive[3]};
    material->power = power;

    // The key is the hash of the values printed as text, as the mesh files were written with.
    // Each "%f" of a float prints at most 47 + 8 characters, so 13 of them fit easily.
    char text[1024];
    int length = std::snprintf(text, sizeof text, "%f%f%f%f", colour[0], colour[1], colour[2], colour[3]);
    length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%f%f%f%f", specular[0],
                            specular[1], specular[2], specular[3]);
    length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%f", power);
    std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%f%f%f%f", emissive[0], emissive[1],
                  emissive[2], emissive[3]);
    key = CalcHashNoCase(text);
}
