/*
 * Keeps the surface records and the table of decals per surface, both read from text. A surface's
 * number is its position, so order must be kept as records move between the linked list used for
 * building and the array used for fast lookup. Read fills the list and computes the derived flags,
 * which the collision queries then fetch through a callback. ReadDecals sizes its table by the
 * current surface count, so the surfaces must be read before the decals.
 */
#include "render/SurfaceManager.h"

#include "Core/Collision.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "render/TextureManager.h"

#include <cstring>

namespace {

CSurfaceManager* g_surfaceManager = nullptr;

// Looks past blanks and commas on its own copy of the pointer, so the caller's cursor does not
// move. The text must end in a zero byte.
bool AtEnd(const char* cursor)
{
    while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n' || *cursor == ',') ++cursor;
    return *cursor == 0;
}

// Surface files hold a few hundred surfaces at most (numbers are masked to 9 bits); more than
// this is a damaged count.
constexpr int32_t kMaxSurfaces = 4096;
constexpr int32_t kMaxDecalKinds = 256;

}  // namespace

namespace {

// The collision queries' view of the program's surface table: the bits computed after reading
// (pass-through for instances and shots, no friction, support), which the queries' ignore masks
// are matched against. The first word's effect flags (marks, footprints, blood) share bit values
// with the query flags and must not make a ray pass a surface.
uint32_t ProgramSurfaceFlags(uint32_t id)
{
    // An unknown number, or no manager, gives no flags.
    const _SURFACEPROP* surface = g_surfaceManager ? g_surfaceManager->GetSurface(id) : nullptr;
    return surface ? surface->derivedFlags : 0;
}

}  // namespace

CSurfaceManager* GetSurfaceManager() { return g_surfaceManager; }

void SetSurfaceManager(CSurfaceManager* manager)
{
    g_surfaceManager = manager;
    // Passing null also removes the callback, so the queries stop asking for surfaces.
    SetCollisionSurfaceFlags(manager ? ProgramSurfaceFlags : nullptr);
}

CSurfaceManager::CSurfaceManager()
{
    // A new manager has one default record as surface 0. Read discards it with the rest.
    Add(_SURFACEPROP{});
}

CSurfaceManager::~CSurfaceManager()
{
    DeleteAll();
    MEM_OWNER("Surfaces", "CSurfaceManager::~CSurfaceManager");
    delete[] m_decals;
    m_decals = nullptr;
}

// Invalidates pointers obtained from GetSurface. The decal table is kept and goes only with the
// manager or the next ReadDecals.
void CSurfaceManager::DeleteAll()
{
    if (m_list != nullptr) m_list->DeleteList();
    m_list = nullptr;
    MEM_OWNER("Surfaces", "CSurfaceManager::DeleteAll");
    delete[] m_array;
    m_array = nullptr;
    m_arrayCount = 0;
    m_isArray = 0;
    m_count = 0;
}

void CSurfaceManager::Add(const _SURFACEPROP& record)
{
    // After the list was dropped for the array, the list is rebuilt first so that numbers stay.
    if (m_list == nullptr && m_isArray && m_arrayCount > 0) {
        const int kept = m_arrayCount;
        // The count starts again because the loop below counts each record as it is put back.
        m_count = 0;
        for (int i = 0; i < kept; ++i) {
            MEM_OWNER("Surfaces", "CSurfaceManager::Add");
            auto* node = new ListNode<_SURFACEPROP>;
            *node->Data() = m_array[i];
            if (m_list == nullptr) {
                m_list = node;
            } else {
                node->Append(m_list);
            }
            ++m_count;
        }
    }
    MEM_OWNER("Surfaces", "CSurfaceManager::Add");
    auto* node = new ListNode<_SURFACEPROP>;
    *node->Data() = record;
    if (m_list == nullptr) {
        m_list = node;
    } else {
        node->Append(m_list);
    }
    ++m_count;
    // Marks the array as out of date, so lookups use the list until ArrayFromList runs again.
    m_isArray = 0;
}

// Copies the list into one block, so that a lookup is an index and not a walk. When the array is
// current the copy is skipped, but the list can still be dropped by a later call.
void CSurfaceManager::ArrayFromList(int dropList)
{
    if (!m_isArray) {
        MEM_OWNER("Surfaces", "CSurfaceManager::ArrayFromList");
        delete[] m_array;
        m_array = nullptr;
        m_arrayCount = 0;
        if (m_count > 0) {
            MEM_OWNER("Surfaces", "CSurfaceManager::ArrayFromList");
            m_array = new _SURFACEPROP[static_cast<size_t>(m_count)];
            int i = 0;
            for (ListNode<_SURFACEPROP>* node = m_list; node != nullptr && i < m_count; node = node->Next()) {
                m_array[i++] = *node->Data();
            }
            m_arrayCount = i;
        }
        m_isArray = 1;
    }
    // The list may go only once the array holds the records. Add rebuilds it from there if needed.
    if (dropList && m_list != nullptr) {
        m_list->DeleteList();
        m_list = nullptr;
    }
}

_SURFACEPROP* CSurfaceManager::GetSurface(uint32_t id) const
{
    // Bits above the mask are ignored, so an id may carry other data there.
    const int index = static_cast<int>(id & kSurfaceMask);
    if (index >= m_count) return nullptr;
    if (m_isArray) return index < m_arrayCount ? &m_array[index] : nullptr;
    if (m_list == nullptr) return nullptr;
    ListNode<_SURFACEPROP>* node = m_list->GetNth(index);
    return node != nullptr ? node->Data() : nullptr;
}

const SurfaceDecal* CSurfaceManager::GetDecal(uint32_t id, int kind) const
{
    const int index = static_cast<int>(id & kSurfaceMask);
    // Checked against the surface count at the time the decals were read, which can differ from
    // the present one.
    if (m_decals == nullptr || index >= m_decalSurfaces || kind < 0 || kind >= m_kindsPerSurface) return nullptr;
    // One row per surface: with 4 kinds, surface 3 and kind 1 is entry 13.
    return &m_decals[index * m_kindsPerSurface + kind];
}

void CSurfaceManager::CountSoundSurfaces(int* total, int* marked) const
{
    int n = 0;
    for (int i = 0; i < m_count; ++i) {
        const _SURFACEPROP* s = GetSurface(static_cast<uint32_t>(i));
        if (s != nullptr && (s->flags & _SURFACEPROP::FLAG_USED_BY_TREE)) ++n;
    }
    if (total != nullptr) *total = m_count;
    if (marked != nullptr) *marked = n;
}

int CSurfaceManager::LoadSurfaceSoundBanks()
{
    for (int i = 0; i < m_count; ++i) {
        _SURFACEPROP* s = GetSurface(static_cast<uint32_t>(i));
        if (s == nullptr) continue;
        // Cleared first, so surfaces without the mark or a bank name end with a null handle. Read
        // clears the marks, so they must be set between Read and this call.
        s->soundBankHandle = nullptr;
        if ((s->flags & _SURFACEPROP::FLAG_USED_BY_TREE) && s->soundBank[0] != 0 && m_soundBankLoader != nullptr) {
            s->soundBankHandle = m_soundBankLoader(s->soundBank, 1);
        }
    }
    return 1;
}

// Parses the surfaces and moves the caller's cursor past them. The old surfaces are gone even if
// the cursor is null. Text that ends early returns 0 but keeps the records read so far, while a
// count out of range is treated as 0 and still returns 1.
int CSurfaceManager::Read(const char** cursor)
{
    DeleteAll();
    if (cursor == nullptr || *cursor == nullptr) return 0;

    char tag[64];
    int32_t version = 0;
    int32_t count = 0;
    sscanf1(cursor, "%s%d", tag, &version);
    sscanf1(cursor, "%d", &count);
    if (count < 0 || count > kMaxSurfaces) {
        DebugMessage("Surface file announces %d surfaces; reading none", count);
        count = 0;
    }

    int result = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (AtEnd(*cursor)) {
            DebugMessage("Surface file ends after %d of %d surfaces", i, count);
            result = 0;
            break;
        }
        _SURFACEPROP s;
        std::memset(s.words, 0, sizeof s.words);
        s.intValue = 0;
        s.floatValue = 0.0f;

        char name[128];
        uint32_t unused = 0;
        sscanf1(cursor, "%s", name);
        if (version < 4) {
            sscanf1(cursor, "%08x%08x%f%d%d", &unused, &s.words[0], &s.floatValue, &s.intValue,
                    reinterpret_cast<int32_t*>(&s.flags));
            // Older files hold only the first word, so the other four are filled with ones.
            for (int w = 1; w < 5; ++w) s.words[w] = 0xFFFFFFFFu;
        } else {
            sscanf1(cursor, "%08x%08x%08x%08x%08x%08x%f%d%d", &unused, &s.words[0], &s.words[1], &s.words[2],
                    &s.words[3], &s.words[4], &s.floatValue, &s.intValue, reinterpret_cast<int32_t*>(&s.flags));
            // The size goes with the buffer so that a long name cannot run past it.
            if (version >= 5) sscanf1(cursor, "%s", ScanString{s.soundBank, sizeof s.soundBank});
        }
        for (int32_t& v : s.values) sscanf1(cursor, "%d", &v);
        if (version >= 4 && (s.flags & _SURFACEPROP::FLAG_DEBRIS)) {
            CSurfaceDebris& d = s.debris;
            int32_t variants = 0;
            sscanf1(cursor, "%d", &variants);
            if (variants < 0 || variants > CSurfaceDebris::kMaxVariants) {
                DebugMessage("Surface %d: %d debris variants, at most %d are kept", i, variants,
                             CSurfaceDebris::kMaxVariants);
            }
            int32_t stored = 0;
            // Surplus variants are read but not stored, which keeps the cursor in step with the
            // fields that follow. With 6 variants, 4 are kept and all 6 are consumed.
            for (int32_t v = 0; v < variants && !AtEnd(*cursor); ++v) {
                char spriteName[64];
                int32_t colour = 0;
                sscanf1(cursor, "%s", spriteName);
                sscanf1(cursor, "%d", &colour);
                if (stored < CSurfaceDebris::kMaxVariants) {
                    d.sprites[stored] = m_spriteNames != nullptr ? FindValueByName(m_spriteNames, spriteName) : -1;
                    d.colours[stored] = static_cast<uint32_t>(colour);
                    ++stored;
                }
            }
            d.variantCount = stored;
            // The file gives each maximum before its minimum.
            sscanf1(cursor, "%d%d%d%f%f%f%f", reinterpret_cast<int32_t*>(&d.debrisFlags), &d.maxCount, &d.minCount,
                    &d.fastSpeed, &d.slowSpeed, &d.maxSize, &d.minSize);
        }
        // The mark is run-time state, so a value found in the file is dropped.
        s.flags &= ~static_cast<uint32_t>(_SURFACEPROP::FLAG_USED_BY_TREE);
        Add(s);
    }
    m_isArray = 0;
    ComputeDerivedFlags();
    return result;
}

// Walks the list only, so it must run before the list is dropped. A floatValue of 0, flags 0x2 and
// intValue 0x30 give 0x1, 0x2, 0x40, 0x4 and 0x8, together 0x4F.
void CSurfaceManager::ComputeDerivedFlags()
{
    for (ListNode<_SURFACEPROP>* node = m_list; node != nullptr; node = node->Next()) {
        _SURFACEPROP* s = node->Data();
        uint32_t d = s->floatValue == 0.0f ? 1u : 0u;
        if (s->flags & 0x2) {
            d |= 0x2;
            if (d & 0x1) d |= 0x40;
        }
        if (s->intValue & 0x10) d |= 0x4;
        if (s->intValue & 0x20) d |= 0x8;
        if (s->intValue & 0x40) d |= 0x10;
        if (s->intValue & 0x04) d |= 0x80;
        s->derivedFlags = d;
    }
}

// Loads the decal text and rebuilds the table with the caller's number of kinds, not the file's.
// If the file cannot be loaded, the old table stays.
int CSurfaceManager::ReadDecals(const char* fileName, CTextureManager* textures, int kindsPerSurface,
                                CLinearBuffer* buffer)
{
    int mark = -1;
    // With a mark, the text lives in the buffer and goes when the mark is popped. With no buffer
    // or a negative mark it is on the heap and must be deleted at the end.
    if (buffer != nullptr) mark = buffer->PushMark();
    char* text = nullptr;
    uint32_t length = 0;
    if (!loadFile(fileName, &text, &length, mark >= 0 ? buffer : nullptr)) {
        if (mark >= 0) buffer->PopToMark(mark);
        return 0;
    }
    if (kindsPerSurface < 0) kindsPerSurface = 0;
    if (kindsPerSurface > kMaxDecalKinds) kindsPerSurface = kMaxDecalKinds;
    m_kindsPerSurface = kindsPerSurface;

    const char* cursor = text;
    int32_t unused = 0, fileSurfaces = 0, fileKinds = 0;
    sscanf1(&cursor, "%d%d%d", &unused, &fileSurfaces, &fileKinds);
    if (fileKinds < 0 || fileKinds > kMaxDecalKinds) {
        DebugMessage("Decal file \"%s\" names %d kinds per surface; reading none", fileName, fileKinds);
        fileKinds = 0;
        fileSurfaces = 0;
    }

    MEM_OWNER("Surfaces", "CSurfaceManager::ReadDecals");
    delete[] m_decals;
    m_decals = nullptr;
    m_decalSurfaces = 0;
    const size_t entries = static_cast<size_t>(m_count) * static_cast<size_t>(kindsPerSurface);
    if (entries > 0) {
        MEM_OWNER("Surfaces", "CSurfaceManager::ReadDecals");
        m_decals = new SurfaceDecal[entries];
        m_decalSurfaces = m_count;
    }
    // Stops at the shortest of the table, the file's count and the text. Surfaces not reached keep
    // default entries.
    for (int i = 0; i < m_count && i < fileSurfaces && !AtEnd(cursor); ++i) {
        // Runs over the file's kinds to stay in step with the text. If the file has 4 and the
        // table 3, the fourth is skipped; if it has 2, the third keeps its default.
        for (int k = 0; k < fileKinds; ++k) {
            char name[128];
            float size = 0.0f;
            sscanf1(&cursor, "%s", name);
            sscanf1(&cursor, "%f", &size);
            // Kinds beyond the table's width are read past, never stored.
            if (k >= kindsPerSurface) continue;
            SurfaceDecal& entry = m_decals[static_cast<size_t>(i) * static_cast<size_t>(kindsPerSurface) +
                                           static_cast<size_t>(k)];
            entry.texture = (name[0] != 0 && textures != nullptr) ? textures->AddTexture(name, 0x01) : nullptr;
            entry.size = size;
        }
    }

    if (mark >= 0) {
        buffer->PopToMark(mark);
    } else {
        MEM_OWNER("Surfaces", "CSurfaceManager::ReadDecals");
        delete[] text;
    }
    return 1;
}
