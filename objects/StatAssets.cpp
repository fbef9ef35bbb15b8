// The game's own source of the statistics records' models, textures and animations.
#include "objects/Stats.h"

#include "media/anim/AnimManager.h"
#include "render/TextureManager.h"
#include "shell/Kelm.h"
#include "world/Environment.h"

namespace statassets {

// Stat models are taken whatever kind of model their file holds.
CEnvObject* GameModel(const char* name)
{
    if (!g_pEnvironment) return nullptr;
    if (CEnvObject* loaded = g_pEnvironment->FindEnvObject(name)) return loaded;
    return g_pEnvironment->FindOrLoadModel(-1, name);
}

CTexturePage* GameTexture(const char* name)
{
    return g_pWorldTextureManager ? g_pWorldTextureManager->AddTexture(name, 0) : nullptr;
}

CAnim* GameAnimation(const char* name) { return g_pAnimManager ? g_pAnimManager->AddAnimation(name) : nullptr; }

const StatAssetSource kGameAssets{&GameModel, &GameTexture, &GameAnimation};
const StatAssetSource* s_assets = &kGameAssets;

}  // namespace statassets

void SetStatAssetSource(const StatAssetSource* source)
{
    statassets::s_assets = source ? source : &statassets::kGameAssets;
}

const StatAssetSource& StatAssets() { return *statassets::s_assets; }
