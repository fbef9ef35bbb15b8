/*
 * Keeps a list of materials in which values equal within a small tolerance share one entry, and
 * owns that list until its destructor deletes it. The constructor files plain white first, and
 * later materials are linked behind that head node. Loading an object file is a series of
 * AddMaterial calls, after which a mesh finds its material by index or by the key that
 * CreateMaterial computed.
 */
#include "render/MaterialManager.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "render/EvoStream.h"

#include <cmath>

namespace {

// An absolute limit for each component: 0.5 and 0.500005 count as equal, 0.5 and 0.50001 do not.
constexpr float kMaterialTolerance = 7.6e-6f;

bool Near(const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i) {
        // The negated test makes a NaN count as different, so a material holding one never matches
        // and gets a new entry each time.
        if (!(std::fabs(a[i] - b[i]) <= kMaterialTolerance)) return false;
    }
    return true;
}

}  // namespace

CMaterialManager::CMaterialManager()
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    AddMaterial(white, none, 0.0f, none);
}

CMaterialManager::~CMaterialManager()
{
    if (m_list != nullptr) m_list->DeleteList();
    m_list = nullptr;
    m_count = 0;
}

CMaterial* CMaterialManager::AddMaterial(const float colour[4], const float specular[4], float power,
                                         const float emissive[4])
{
    for (ListNode<CMaterial>* node = m_list; node != nullptr; node = node->Next()) {
        CMaterial* m = node->Data();
        if (Near(m->colour, colour, 4) && Near(m->specular, specular, 4) && Near(&m->power, &power, 1) &&
            Near(m->emissive, emissive, 4)) {
            // The first match wins and keeps the values and key it was created with.
            return m;
        }
    }
    MEM_OWNER("TextureManager", "CMaterialManager::AddMaterial");
    auto* node = new ListNode<CMaterial>;
    CMaterial* m = node->Data();
    for (int i = 0; i < 4; ++i) {
        m->colour[i] = colour[i];
        m->specular[i] = specular[i];
        m->emissive[i] = emissive[i];
    }
    m->power = power;
    // Has to follow the copying above, because the device material and the key are both built from
    // these fields.
    m->CreateMaterial();
    if (m_list == nullptr) {
        m_list = node;
    } else {
        node->Append(m_list);
    }
    ++m_count;
    return m;
}

CMaterial* CMaterialManager::GetMaterial(int index) const
{
    if (index < 0 || index >= m_count || m_list == nullptr) return nullptr;
    ListNode<CMaterial>* node = m_list->GetNth(index);
    return node != nullptr ? node->Data() : nullptr;
}

CMaterial* CMaterialManager::FindMaterialByKey(uint32_t key) const
{
    for (ListNode<CMaterial>* node = m_list; node != nullptr; node = node->Next()) {
        if (node->Data()->key == key) return node->Data();
    }
    return nullptr;
}

int CMaterialManager::ReadMaterialList(CFileCache2* handle)
{
    CEvoStream in(handle);
    char tag[4] = {};
    in.Bytes(tag, 4);
    if (in.Failed() || tag[0] != 'M' || tag[1] != 'A' || tag[2] != 'T' || tag[3] != 'L') {
        DebugMessage("MATL section not found in .EVO file");
        return 0;
    }
    const uint32_t count = in.U32();
    // id, colour, specular, power, emissive: 14 words a material.
    if (!in.Expect(count, 14 * 4)) {
        DebugMessage("MATL section of %u materials is longer than the file", count);
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        float colour[4], specular[4], emissive[4];
        // The id is read only to move the stream on; lookups go by key or list index.
        in.U32();
        for (float& c : colour) c = in.F32();
        for (float& c : specular) c = in.F32();
        const float power = in.F32();
        for (float& c : emissive) c = in.F32();
        if (in.Failed()) {
            DebugMessage("MATL section ends inside material %u", i);
            return 0;
        }
        // Reached only with a complete material. Those added before a later failure stay
        // registered, and repeated ones merge, so the count may grow by less than the section's.
        AddMaterial(colour, specular, power, emissive);
    }
    return 1;
}
