// The set of render objects a mesh draws with: device, camera, texture and material managers,
// the order table with its entry heap, the light set and the late renderer. None is owned. The
// engine root builds the world's context; meshes made without a context use it.
#pragma once

class CRenderDevice;
class CRenderCamera;
class CTextureManager;
class CMaterialManager;
class COrderTableHeap;
class COrderTable;
class CLights;
class CLateRenderer;

struct RenderObjects {
    CRenderDevice* device = nullptr;
    CRenderCamera* camera = nullptr;
    CTextureManager* textures = nullptr;
    CMaterialManager* materials = nullptr;
    COrderTableHeap* orderHeap = nullptr;
    COrderTable* orderTable = nullptr;
    CLights* lights = nullptr;
    CLateRenderer* lateRenderer = nullptr;
};

class CRenderContext {
public:
    // Copies the objects and points the order table back at the new context.
    explicit CRenderContext(const RenderObjects& objects);

    CRenderDevice* device;
    CRenderCamera* camera;
    CTextureManager* textures;
    CMaterialManager* materials;
    COrderTableHeap* orderHeap;
    COrderTable* orderTable;
    CLights* lights;
    CLateRenderer* lateRenderer;
};

// The world's context (null before the engine root makes it).
CRenderContext* GetWorldRenderContext();
void SetWorldRenderContext(CRenderContext* context);
// The given context, or the world's when none is given.
inline CRenderContext* ContextOrWorld(CRenderContext* context) { return context ? context : GetWorldRenderContext(); }
