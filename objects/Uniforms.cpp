/*
 * Builds the asset names for a soldier in a uniform and finds, adds or loads what they name. The
 * Get functions return null and log a name they can't find, while PrepareUniformStatLook also
 * loads a missing mesh or hat. PrepareLevelUniforms walks the inventory lists, leaves out uniforms
 * that a soldier carries and hands the others to PrepareUniformForPlayerSide, which prepares them
 * for each soldier on the player's side. The texture, environment and object managers are globals
 * that may be null, and the code checks them before use.
 */
#include "objects/Uniforms.h"

#include <cstdio>

#include "Core/DebugMessage.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "render/TextureManager.h"
#include "shell/Kelm.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

int32_t g_uniformPreparations = 0;
std::string g_lastUniformLook;

namespace uniforms {

// The cut applies to the joined name before the ending is added, so a bump name has at most 34 + 8
// = 42 characters.
constexpr size_t kBumpCut = 34;
constexpr int32_t kMeshCatalogue = 4;
constexpr int32_t kHatCatalogue = 0;

std::string Joined(const char* a, const char* b)
{
    // Large enough for two parts of 63 characters, the underscore and the closing zero, 128 in
    // all.
    char text[2 * 64 + 2];
    std::snprintf(text, sizeof text, "%.63s_%.63s", a, b);
    return text;
}

void ReportMissing(const char* what, const std::string& name, const FaceStat& face, const UniformStat& uniform)
{
    DebugMessage(" Can't find \"%s\" uniform %s!\nFace Name = \"%s\" Uniform Name = \"%s\" ", name.c_str(), what,
                 face.faceName, uniform.UniformTypeName);
}

}  // namespace uniforms

std::string UniformTextureName(const FaceStat& face, const UniformStat& uniform)
{
    return uniforms::Joined(face.faceName, uniform.TextureName) + ".bmp";
}

std::string UniformBumpName(const FaceStat& face, const UniformStat& uniform)
{
    std::string joined = uniforms::Joined(face.faceName, uniform.TextureName);
    // A face name of 20 characters and a texture name of 18 join to 39, so the last five are
    // dropped. Names that differ only after the cut share one bump texture.
    if (joined.size() > uniforms::kBumpCut) joined.resize(uniforms::kBumpCut);
    return joined + "BUMP.tga";
}

std::string UniformMeshName(const FaceStat& face, const UniformStat& uniform)
{
    // Uses the body name, not the face name, so faces with the same body share a mesh.
    return uniforms::Joined(face.bodyName, uniform.MeshName);
}

const FaceStat* SoldierFace(const CHLOGrunt* soldier)
{
    // Face is an index into the face table. A negative or too large index, or a table without
    // records, gives null, which the callers treat as no look to build.
    if (soldier == nullptr || soldier->Face < 0 || soldier->Face >= g_faceStats.count || g_faceStats.records == nullptr)
        return nullptr;
    return &g_faceStats.records[soldier->Face];
}

CEnvObject* GetUniformHat(const CHLOInventory* item)
{
    const UniformStat* uniform = item != nullptr ? item->uniform : nullptr;
    // A uniform without a hat is a normal case and gives null without a message; only a hat that
    // is named but not found is reported.
    if (uniform == nullptr || uniform->HatName[0] == '\0') return nullptr;
    CEnvObject* hat = g_pEnvironment != nullptr ? g_pEnvironment->FindEnvObject(uniform->HatName) : nullptr;
    if (hat == nullptr)
        DebugMessage(" Can't find \"%s\" hat!\nUniform Name = \"%s\" ", uniform->HatName, uniform->UniformTypeName);
    return hat;
}

CEnvObject* GetUniformMesh(const CHLOGrunt* soldier, const CHLOInventory* item)
{
    const FaceStat* face = SoldierFace(soldier);
    const UniformStat* uniform = item != nullptr ? item->uniform : nullptr;
    if (face == nullptr || uniform == nullptr) return nullptr;
    const std::string name = UniformMeshName(*face, *uniform);
    // This is a look-up only. A mesh that hasn't been loaded yet comes back as null and is
    // reported, so the look has to be prepared first.
    CEnvObject* mesh = g_pEnvironment != nullptr ? g_pEnvironment->FindEnvObject(name.c_str()) : nullptr;
    if (mesh == nullptr) uniforms::ReportMissing("mesh", name, *face, *uniform);
    return mesh;
}

CTexturePage* GetUniformTexture(const CHLOGrunt* soldier, const CHLOInventory* item)
{
    const FaceStat* face = SoldierFace(soldier);
    const UniformStat* uniform = item != nullptr ? item->uniform : nullptr;
    if (face == nullptr || uniform == nullptr) return nullptr;
    const std::string name = UniformTextureName(*face, *uniform);
    // The second argument is 0 for the body texture and 1 for the bump texture. Without a texture
    // manager the page counts as missing and is reported here, unlike in PrepareUniformStatLook.
    CTexturePage* page = g_pWorldTextureManager != nullptr ? g_pWorldTextureManager->AddTexture(name.c_str(), 0) : nullptr;
    if (page == nullptr) uniforms::ReportMissing("texture", name, *face, *uniform);
    return page;
}

CTexturePage* GetUniformBumpTexture(const CHLOGrunt* soldier, const CHLOInventory* item)
{
    const FaceStat* face = SoldierFace(soldier);
    const UniformStat* uniform = item != nullptr ? item->uniform : nullptr;
    if (face == nullptr || uniform == nullptr) return nullptr;
    const std::string name = UniformBumpName(*face, *uniform);
    CTexturePage* page = g_pWorldTextureManager != nullptr ? g_pWorldTextureManager->AddTexture(name.c_str(), 1) : nullptr;
    if (page == nullptr) uniforms::ReportMissing("texture", name, *face, *uniform);
    return page;
}

void PrepareUniformLook(CHLOGrunt* soldier, const CHLOInventory* item)
{
    PrepareUniformStatLook(soldier, item != nullptr ? item->uniform : nullptr);
}

void PrepareUniformStatLook(CHLOGrunt* soldier, const UniformStat* uniform)
{
    using namespace uniforms;
    const FaceStat* face = SoldierFace(soldier);
    if (face == nullptr || uniform == nullptr) return;
    // Counted once face and uniform are known, whether or not the assets are then found.
    ++g_uniformPreparations;
    const std::string texture = UniformTextureName(*face, *uniform);
    const std::string mesh = UniformMeshName(*face, *uniform);
    // A world read without textures (a tool's) has no page to find: only a missing page is reported.
    if (g_pWorldTextureManager != nullptr && g_pWorldTextureManager->AddTexture(texture.c_str(), 0) == nullptr)
        ReportMissing("texture", texture, *face, *uniform);
    // Mesh and hat both need the environment; the texture has been dealt with by now.
    if (g_pEnvironment == nullptr) return;
    CEnvObject* body = g_pEnvironment->FindEnvObject(mesh.c_str());
    // Loads only what the look-up didn't find, so a second soldier with the same body reuses the
    // mesh.
    if (body == nullptr) body = g_pEnvironment->LoadObjectByType(kMeshCatalogue, mesh.c_str());
    // For a soldier without an instance the mesh is loaded but not bound, and that isn't reported.
    // The message below is for a mesh that could be neither found nor loaded.
    if (body != nullptr && soldier->Instance != nullptr) {
        // Bound once and handed back: the look is unchanged and the mesh is ready.
        CEnvObject* previous = soldier->Instance->object;
        soldier->Instance->SetEnvObject(body);
        soldier->Instance->SetEnvObject(previous);
    } else if (body == nullptr) {
        ReportMissing("mesh", mesh, *face, *uniform);
    }
    // The conditions run in order: no hat name ends the test, a hat already present ends it before
    // any loading, and the message appears only when loading fails too.
    if (uniform->HatName[0] != '\0' && g_pEnvironment->FindEnvObject(uniform->HatName) == nullptr &&
        g_pEnvironment->LoadObjectByType(kHatCatalogue, uniform->HatName) == nullptr)
        DebugMessage(" Can't find \"%s\" hat!\nUniform Name = \"%s\" ", uniform->HatName, uniform->UniformTypeName);
}

CHLOGrunt* FindUniformCarrier(const CHLOInventory* item)
{
    if (item == nullptr || g_pHLOManager == nullptr) return nullptr;
    for (int player = 0; player < kHLOPlayers; ++player) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next) {
            CHLOGrunt* soldier = AsGrunt(hlo);
            // A slot of 0 or more means the soldier has the item. The first carrier found ends the
            // search.
            if (soldier != nullptr && soldier->SlotOf(item) >= 0) return soldier;
        }
    }
    return nullptr;
}

void PrepareUniformForPlayerSide(const CHLOInventory* item)
{
    if (item == nullptr || g_pHLOManager == nullptr) return;
    for (int player = 0; player < kHLOPlayers; ++player) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next) {
            CHLOGrunt* soldier = AsGrunt(hlo);
            // The side is asked of each soldier, so the lists of all players have to be walked.
            if (soldier == nullptr || !soldier->IsPlayerSide()) continue;
            PrepareUniformLook(soldier, item);
            // The page itself isn't needed: the call is made so that the bump texture is added
            // now, which PrepareUniformLook doesn't do.
            GetUniformBumpTexture(soldier, item);
        }
    }
}

void PrepareLevelUniforms()
{
    if (g_pHLOManager == nullptr) return;
    for (int player = 0; player < kHLOPlayers; ++player) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, HLOT_INVENTORY); hlo != nullptr; hlo = hlo->Next) {
            const CHLOInventory* item = AsInventory(hlo);
            // Only uniforms that no active soldier carries go on. With three of them and four
            // player-side soldiers who have face records, the preparation count rises by 12.
            if (item == nullptr || item->StatType() != STAT_UNIFORM || FindUniformCarrier(item) != nullptr) continue;
            PrepareUniformForPlayerSide(item);
        }
    }
}
