// The world database of a level: every placed instance and every loaded object, the root
// instance that anchors the world's zones, the zone list and the world box, and the render
// objects the world draws with. Created by the engine root and reached through g_pEnvironment.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CClock;
class CEnvInstance;
class CEnvObject;
class CLateRenderer;
class CLights;
class CMaterialManager;
class COrderTable;
class COrderTableHeap;
class CRenderDevice;
class CTextureManager;

class CEnvironment {
public:
    CEnvironment(CRenderDevice* device, CTextureManager* textures, CMaterialManager* materials, COrderTableHeap* heap,
                 COrderTable* table, CLateRenderer* lateRenderer, CLights* lights, CClock* gameClock,
                 CClock* realClock);
    ~CEnvironment();
    CEnvironment(const CEnvironment&) = delete;
    CEnvironment& operator=(const CEnvironment&) = delete;

    CEnvInstance* GetFirstInstance() const { return m_instanceList; }
    // Pushes an instance made elsewhere on the main list and advances the name counter.
    void AddInstance(CEnvInstance* instance);
    CEnvObject* AddEnvObject(CEnvObject* object);
    CEnvObject* GetFirstObject() const { return m_objectList; }
    int32_t GetLoadedObjectCount() const { return m_loadedObjects; }
    void CountLoadedObject() { ++m_loadedObjects; }

private:
    CRenderDevice* m_device;
    CTextureManager* m_textures;
    CMaterialManager* m_materials;
    COrderTableHeap* m_orderHeap;
    COrderTable* m_orderTable;
    CLateRenderer* m_lateRenderer;
    CLights* m_lights;
    CClock* m_gameClock;
    CClock* m_realClock;
    int32_t m_nameCounter = 0;
    int32_t m_loadedObjects = 0;
    CEnvObject* m_objectList = nullptr;
    CEnvInstance* m_instanceList = nullptr;
    CEnvInstance* m_secondInstanceList = nullptr;
    int32_t m_listSelector = 0;
};

extern CEnvironment* g_pEnvironment;
