// The ".evo" object-file reader: node records one after another, each read field by field into
// a CEnvObject node of the object pool, with its texture and material lists, bounds, geometry,
// collision trees and transform keys. Every count is checked against the bytes left before
// anything is sized from it; a truncated or lying file fails with its code and report and every
// node goes back to its pool.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CEnvObject;
class CFileCache2;
class CRenderContext;
struct TransformData;

// Codes of ReadInEnvObjectLevel.
constexpr int EVO_LAST_NODE = 1;
constexpr int EVO_MORE_NODES = 0;
constexpr int EVO_INVALID = -1;
constexpr int EVO_BAD_VERSION = -2;
constexpr int EVO_NOT_LANDSCAPE = -3;
constexpr int EVO_NOT_ENV = -4;
constexpr int EVO_NOT_TRANSFORMANIM = -5;
constexpr int EVO_NOT_VERTEXANIM = -6;

// Reads one node record into current. 1 after the last node, 0 when another follows, or a
// negative code.
int ReadInEnvObjectLevel(CFileCache2* file, CEnvObject* first, CEnvObject* current, int32_t expectedType);
// The transform data block at the file position, or null when it is damaged.
TransformData* ReadTransformData(CFileCache2* file);
// Reads every node record of the file into the list that starts with first. 1 or 0.
int LoadEnvObjectNodes(CEnvObject* first, CFileCache2* file, int32_t expectedType);
// Opens the ".evo" file of the name and loads it; null on failure (reported).
CEnvObject* LoadEnvObject(int32_t expectedType, const char* fileName, CRenderContext* context,
                          CEnvObject* templateObject, int loadMode);
