// A level's world loaded headless on the null device as the level start loads it (the pool sizes,
// the switch kinds, the statistics tables, the ".env" text with its crawl surface, switch and
// game-object models and the game objects the factory makes from its records, the render-effects
// files, the effect sprite sheet), shared by owenv load and the octree, ray and sweep commands so
// that instance order and callbacks are the same for all of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CClock;
class CHLOManager;
class CEnvironment;
class CLateRenderer;
class CLights;
class CMaterialManager;
class COrderTable;
class COrderTableHeap;
class CRenderCamera;
class CRenderContext;
class CRenderDevice;
class CScratchWorldManagers;
class CSpriteRender;
class CVertexShaderManager;
class CPixelShaderManager;
class CTextureManager;
namespace plat {
class GfxObject;
}

class CLevelWorld {
public:
    CLevelWorld();
    ~CLevelWorld();
    CLevelWorld(const CLevelWorld&) = delete;
    CLevelWorld& operator=(const CLevelWorld&) = delete;

    // Enters the data folder FOLDER and reads level NAME's world: 1 when its ".env" was read,
    // 0 with a message on standard error. The reports made meanwhile are kept. The statistics
    // tables of the folder are loaded first and the game objects are made (kept by the HLO manager
    // the world makes when none exists) until the world goes.
    int Load(const char* folder, const char* name);
    // Enters FOLDER and makes the empty world for level NAME (device, managers, switch kinds,
    // environment) without reading its ".env": 1, or 0 with a message on standard error.
    int Prepare(const char* folder, const char* name);
    CTextureManager* GetTextures() const { return m_textures.get(); }
    // Before Load or Prepare: the world draws with this graphics object (owned from then on)
    // instead of the null device.
    void UseGraphics(plat::GfxObject* object) { m_graphics = object; }
    // Before Load or Prepare: the light slots of the world (32 by default; the game's has 200,
    // and levels name their lights by slot).
    void UseLightSlots(int count) { m_lightSlots = count; }

    bool HasEnvironment() const { return m_environment != nullptr; }
    CEnvironment& GetEnvironment() const { return *m_environment; }
    CScratchWorldManagers& GetManagers() const { return *m_managers; }
    const std::vector<std::string>& GetReports() const;
    // The world camera, the real clock and the device the world pass draws with.
    CRenderCamera& GetCamera() const { return *m_camera; }
    CClock& GetRealClock() const { return *m_realClock; }
    CRenderDevice& GetDevice() const { return *m_device; }

private:
    void MakeObjectSide();
    void FreeObjectSide();

    plat::GfxObject* m_graphics = nullptr;
    int m_lightSlots = 32;
    std::unique_ptr<CHLOManager> m_objects;  // the manager made for this world, when it made one
    bool m_statsLoaded = false;
    std::unique_ptr<CRenderDevice> m_device;
    // On a graphics backend, the game's shaders and the draws that use them (the sky, grass
    // waving in its render effect, bump mapping), installed as the game's start-up does.
    std::unique_ptr<CVertexShaderManager> m_vertexShaders;
    std::unique_ptr<CPixelShaderManager> m_pixelShaders;
    CVertexShaderManager* m_savedVertexShaders = nullptr;
    CPixelShaderManager* m_savedPixelShaders = nullptr;
    std::unique_ptr<CTextureManager> m_textures;
    std::unique_ptr<CMaterialManager> m_materials;
    std::unique_ptr<CRenderContext> m_context;
    std::unique_ptr<CLights> m_lights;
    // The world pass's parts: camera, order table with its heap, late renderer, real clock.
    std::unique_ptr<CRenderCamera> m_camera;
    std::unique_ptr<COrderTable> m_orderTable;
    std::unique_ptr<COrderTableHeap> m_orderHeap;
    std::unique_ptr<CLateRenderer> m_lateRenderer;
    // The effect sprites ("Effects.img") of glows, particles and the sky, when the folder has them.
    std::unique_ptr<CSpriteRender> m_effectSprites;
    std::unique_ptr<CClock> m_realClock;
    std::unique_ptr<CScratchWorldManagers> m_managers;
    std::unique_ptr<CEnvironment> m_environment;
};
