#include "world/Environment.h"

#include "world/EnvInstance.h"
#include "world/EnvObject.h"

CEnvironment* g_pEnvironment = nullptr;

CEnvironment::CEnvironment(CRenderDevice* device, CTextureManager* textures, CMaterialManager* materials,
                           COrderTableHeap* heap, COrderTable* table, CLateRenderer* lateRenderer, CLights* lights,
                           CClock* gameClock, CClock* realClock)
    : m_device(device),
      m_textures(textures),
      m_materials(materials),
      m_orderHeap(heap),
      m_orderTable(table),
      m_lateRenderer(lateRenderer),
      m_lights(lights),
      m_gameClock(gameClock),
      m_realClock(realClock) {}

CEnvironment::~CEnvironment() {
    for (CEnvInstance* list : {m_secondInstanceList, m_instanceList}) {
        while (list != nullptr) {
            CEnvInstance* next = list->nextInstance;
            g_EnvInstancePool.Delete(&list);
            list = next;
        }
    }
    m_instanceList = nullptr;
    m_secondInstanceList = nullptr;
    while (m_objectList != nullptr) {
        CEnvObject* next = m_objectList->nextObject;
        g_EnvObjectPool.Delete(&m_objectList);
        m_objectList = next;
    }
}

void CEnvironment::AddInstance(CEnvInstance* instance) {
    if (instance == nullptr) return;
    CEnvInstance*& head = m_listSelector != 0 ? m_secondInstanceList : m_instanceList;
    instance->nextInstance = head;
    head = instance;
    ++m_nameCounter;
}

CEnvObject* CEnvironment::AddEnvObject(CEnvObject* object) {
    if (object == nullptr) return nullptr;
    object->nextObject = m_objectList;
    m_objectList = object;
    object->FlagTurned();
    return object;
}
