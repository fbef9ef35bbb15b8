// The creation record of a game object: what the ".env" HLO reader gathers for the object
// factory. The constructor clears it and sets the defaults that files of older versions lack.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CEnvInstance;
class CEnvObject;

constexpr int kHLOMaxGroups = 25;
constexpr int kHLOMaxConnectors = 256;
constexpr int kHLOMaxLights = 8;
constexpr int kHLOOptionTableSize = 800;
constexpr int kHLOShortName = 35;   // names of at most 34 characters
constexpr int kHLOLongName = 256;   // names of at most 255 characters
constexpr int kRenderInfoMaxEntries = 32;
constexpr int kRenderInfoNameSize = 64;  // names of at most 63 characters
constexpr float kHLOStatDefault = -1000.0f;

// Creation flags.
constexpr uint32_t HLOCF_OPTION1 = 0x1;
constexpr uint32_t HLOCF_OPTION8 = 0x8;
constexpr uint32_t HLOCF_OPTION10 = 0x10;
constexpr uint32_t HLOCF_OPTION20 = 0x20;
constexpr uint32_t HLOCF_OPTION200 = 0x200;

// A render-info block as the ".env" text gives it, before it is applied to an instance.
struct _RENDERINFOBLOCK {
    int32_t blockFlags = 0;  // 0x1 material entries follow, 0x2 an effect index follows
    int32_t count = 0;
    struct Entry {
        char usedName[kRenderInfoNameSize] = {};
        float value = 0.0f;
        char replacementName[kRenderInfoNameSize] = {};
    } entries[kRenderInfoMaxEntries];
    int32_t effectIndex = -1;
};

struct _HLODEF {
    _HLODEF();

    int32_t identifier = 0;
    uint32_t nameHash = 0;  // CalcHashNoCase of the object name
    FVEC3 position;
    FVEC3 rotation;
    CEnvObject* modelObject = nullptr;
    int32_t modelType = -1;
    CEnvInstance* parentInstance = nullptr;
    char modelName[kHLOLongName] = {};
    char parentName[kHLOLongName] = {};
    char texture[kHLOLongName] = {};  // "NOTEXTURE" for none
    uint8_t valueA = 0;
    uint8_t valueB = 0;
    uint8_t valueC = 0;
    char statName[kHLOShortName] = {};
    int32_t valueD = 0;
    int32_t valueE = 0;
    int32_t valueF = 0;
    int32_t valueG = 1;
    int32_t valueH = -1;
    uint32_t instanceFlags = 0;
    uint32_t renderFlags = 0;
    uint32_t creationFlags = 0;

    // Statistics overrides 1 to 8 (index 0 is override 1); -1000.0 takes the statistic's default.
    float statOverrides[8];
    int32_t statValues[8] = {};  // the integers of the statistics block, in file order
    uint32_t linkedInstanceHash = 0;
    char statWord[kHLOLongName] = {};  // "NONE" before it was written
    int32_t statNameCounts[2] = {};
    char statNames[2][kHLOMaxGroups][kHLOShortName] = {};
    uint32_t optionWord = 0;
    float optionValues[6] = {};  // the values of options 0x1, 0x2, 0x4, 0x8, 0x10, 0x20
    int32_t option40Value = 0;
    float option40Float = 0.0f;
    int32_t pathKind = -1;
    float pathValues[8] = {};
    int32_t optionTail[2] = {};
    uint8_t optionTable[kHLOOptionTableSize] = {};

    int32_t groupCount = 0;
    struct Group {
        char name[kHLOShortName] = {};
        int32_t values[2] = {};
    } groups[kHLOMaxGroups];

    float scalePair[2] = {1.0f, 1.0f};
    FVEC3 viewOffsets[2];
    int32_t viewValue = 1;
    int32_t lightMode = 1;
    int32_t lightCount = 0;
    int32_t lights[kHLOMaxLights] = {};

    int32_t connectorCount = 0;
    struct Connector {
        char connectorName[kHLOLongName] = {};
        int32_t typeHint = 0;
        char objectName[kHLOLongName] = {};
    } connectors[kHLOMaxConnectors];

    int32_t hasRenderInfo = 0;
    _RENDERINFOBLOCK renderInfo;
};
