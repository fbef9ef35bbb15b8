/*
 * Keeps the current world pointer, which starts at and falls back to a neutral instance.
 */
#include "render/SceneWorld.h"

namespace {
CSceneWorld g_neutralWorld;
CSceneWorld* g_world = &g_neutralWorld;
}  // namespace

CSceneWorld* GetSceneWorld() { return g_world; }

void SetSceneWorld(CSceneWorld* world) { g_world = world ? world : &g_neutralWorld; }
