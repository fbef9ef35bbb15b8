// The look a uniform gives a soldier: the names of its body texture, bump texture, body mesh and
// hat, built from the soldier's face record and the uniform record, their look-ups (the mesh and
// the hat are never loaded here), and the level start's pass that prepares every uniform lying
// in the level for every soldier of the player's side, so that changing clothes loads nothing.
#pragma once

#include <cstdint>
#include <string>

class CEnvObject;
class CHLOGrunt;
class CHLOInventory;
class CTexturePage;
struct FaceStat;
struct UniformStat;

// The names, with bounded formatting: "%s_%s.bmp"; the bump name's "%s_%s" cut at 34 characters,
// then "%sBUMP.tga"; the mesh "%s_%s".
std::string UniformTextureName(const FaceStat& face, const UniformStat& uniform);
std::string UniformBumpName(const FaceStat& face, const UniformStat& uniform);
std::string UniformMeshName(const FaceStat& face, const UniformStat& uniform);

// The soldier's face record, or null.
const FaceStat* SoldierFace(const CHLOGrunt* soldier);

CEnvObject* GetUniformHat(const CHLOInventory* item);
CEnvObject* GetUniformMesh(const CHLOGrunt* soldier, const CHLOInventory* item);
CTexturePage* GetUniformTexture(const CHLOGrunt* soldier, const CHLOInventory* item);
CTexturePage* GetUniformBumpTexture(const CHLOGrunt* soldier, const CHLOInventory* item);
void PrepareUniformLook(CHLOGrunt* soldier, const CHLOInventory* item);
// The same for a uniform record (one the soldier will wear before its item exists).
void PrepareUniformStatLook(CHLOGrunt* soldier, const UniformStat* uniform);
CHLOGrunt* FindUniformCarrier(const CHLOInventory* item);
void PrepareUniformForPlayerSide(const CHLOInventory* item);
// The level start's pass, after the identifiers are given.
void PrepareLevelUniforms();

// How many looks were prepared (tools and tests read it).
extern int32_t g_uniformPreparations;
// What the last uniform put on gave its soldier ("skin P, model M, hat H", "kept" for a part the
// level holds nothing for): the event log's line of the player's change of clothes.
extern std::string g_lastUniformLook;
