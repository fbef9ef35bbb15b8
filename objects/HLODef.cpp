#include "objects/HLODef.h"

#include <cstring>

_HLODEF::_HLODEF()
{
    for (float& value : statOverrides) value = kHLOStatDefault;
    std::strcpy(statWord, "NONE");
    std::strcpy(texture, "NOTEXTURE");
    viewOffsets[0] = FVEC3{0.0f, 100.0f, -400.0f};
    viewOffsets[1] = FVEC3{0.0f, 100.0f, 100.0f};
}
