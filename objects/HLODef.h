// The creation record of a game object: what the ".env" reader gathers for every game-object record
// and what spawners and kinds fill to make objects in code. The record is large (about 135 KB):
// it is never put on the stack; code that makes objects takes one from the HLO manager's record
// pool (CHLOManager::TakeRecord) and gives it back.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CEnvInstance;
class CEnvObject;

constexpr int kHLOMaxItems = 25;
constexpr int kHLOMaxAttachments = 256;
constexpr int kHLOMaxLights = 8;
constexpr int kHLOIndexFlagCount = 800;
constexpr int kHLOKindParamCount = 36;
constexpr int kHLOShortName = 35;   // names of at most 34 characters
constexpr int kHLOLongName = 256;   // names of at most 255 characters
constexpr int kRenderInfoMaxEntries = 32;
constexpr int kRenderInfoNameSize = 64;  // names of at most 63 characters
constexpr float kHLOStatDefault = -1000.0f;

// Flags bits a creation record sets for the object (the record's Flags become the HLO's).
constexpr uint32_t HLOCF_OPTION1 = 0x1;      // starts active
constexpr uint32_t HLOCF_OPTION8 = 0x8;
constexpr uint32_t HLOCF_OPTION10 = 0x10;    // made inactive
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

// Where the ".env" reader puts the numbers of a record's statistics block among the kind
// parameters (numbered from 1); the kinds read them by these numbers. The values a file may leave
// out lie in words whose default is what the reader gave them before (0, and -1 for the path
// kind); the integers every file of a version gives take the words with other defaults.
constexpr int HLOKP_OPTIONVALUES = 1;     // 1 to 6: the floats of options 0x1 to 0x20
constexpr int HLOKP_OPTION40 = 7;         // 7 and 8: option 0x40's integer and float
constexpr int HLOKP_OLDOPTIONTAIL = 11;   // the integer files between versions 21 and 35 give
constexpr int HLOKP_STATOVERRIDES = 12;   // 12 to 19: stat overrides 1 to 8
constexpr int HLOKP_PATHVALUES = 21;      // 21 to 28: the path's floats
constexpr int HLOKP_OPTIONTAIL = 31;      // the integer files from version 66 give
constexpr int HLOKP_OPTIONWORD = 32;      // the option word announcing the values above
constexpr int HLOKP_PATHKIND = 33;        // option 0x100's path kind (-1: none given)
constexpr int HLOKP_LINKEDINSTANCE = 35;  // name hash of the linked instance
constexpr int HLOKP_AITYPE = 36;          // the unit's AI type (-1: the kind's default)
// The block's six integers, in file order (words 9, 10, 20, 29, 34 and 30).
constexpr int kHLOStatValueWords[6] = {9, 10, 20, 29, 34, 30};

// One word of the kind-parameter block: an integer or a float, as the kind that reads it takes it.
union HLOKindWord {
    int32_t i;
    float f;
};

struct _HLODEF {
    _HLODEF() { Reset(); }
    // Clears the whole record and sets the defaults: Damageable 1, the kind parameters' defaults
    // (the eight stat overrides -1000.0), the second value -1 and the two scales 1.0.
    void Reset();

    // The kind parameters are numbered 1 to 36; a number outside gives a shared zero word.
    HLOKindWord& KindParam(int number);
    const HLOKindWord& KindParam(int number) const;
    // Stat overrides 1 to 8 (kind parameters 12 to 19); -1000.0 takes the stat record's value.
    float StatOverride(int number) const { return KindParam(11 + number).f; }
    void SetStatOverride(int number, float value) { KindParam(11 + number).f = value; }

    // Copies a name into one of the record's name fields, cut to the field with a report when
    // longer; false when it was cut.
    static bool CopyName(char* field, int fieldSize, const char* name, const char* what);

    int32_t ID;
    uint32_t ScriptNameHash;  // CalcHashNoCase of the script name
    char ScriptName[kHLOLongName];  // the name itself, for reports and the animation's names
    FVEC3 Position;
    FVEC3 Rotation;           // degrees
    char ObjectName[kHLOLongName];
    CEnvObject* EnvObject;    // the model, when already found
    CEnvInstance* GroundInstance;
    char TextureName[kHLOLongName];  // empty or "NOTEXTURE" for none
    uint8_t Player;
    int8_t Priority;
    uint8_t Variant;
    char StatName[kHLOShortName];
    int32_t StatType;
    int32_t Damageable;
    // Names given for the kinds: the file's second name list.
    int32_t ExtraNameCount;
    char ExtraNames[kHLOMaxItems][kHLOShortName];
    uint8_t IndexFlags[kHLOIndexFlagCount];
    HLOKindWord KindParams[kHLOKindParamCount];
    char KindWord[kHLOLongName];  // the statistics block's word; "NONE" for none
    int32_t Type;                 // set by the factory
    int32_t InstanceKind;         // -1 the model's own kind; 4 hierarchical
    int32_t AttachCount;
    char AttachConnectors[kHLOMaxAttachments][kHLOLongName];
    char AttachObjects[kHLOMaxAttachments][kHLOLongName];
    int32_t AttachTypeHints[kHLOMaxAttachments];
    int32_t StartWaypoint;
    int32_t ItemCount;
    char ItemNames[kHLOMaxItems][kHLOShortName];
    int32_t ItemValues[kHLOMaxItems];
    int32_t ItemValues2[kHLOMaxItems];
    uint32_t Flags;
    int32_t Collidable;
    uint32_t InstanceFlags;
    uint32_t InstanceFlags2;
    FVEC3 VehicleVectors[2];
    int32_t VehicleValue;
    int32_t CopyLights;
    int32_t LightCount;
    int32_t Lights[kHLOMaxLights];
    char GroundName[kHLOLongName];  // "Root" for none
    int32_t ExtraValue;
    float ExtraScales[2];
    // Names read by the door and the vehicle: the file's first name list and its two integers.
    int32_t TriggerNameCount;
    char TriggerNames[kHLOMaxItems][kHLOShortName];
    int32_t TriggerValues[2];
    int32_t HasRenderBlock;
    _RENDERINFOBLOCK RenderBlock;
};
