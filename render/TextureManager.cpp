/*
 * Keeps a linked list of texture pages headed by a permanent "Default" page, and shares pages by
 * name while counting their users. AddTexture only registers a page and raises the dirty flag; the
 * pictures are read when LoadTextures runs, so that call has to follow a batch of new names.
 * ReadTextureList feeds AddTexture from a section of a model file. LoadTextures works in two
 * passes, and TEXFLAG_CHARACTER is what carries a page over to the second one, made with the
 * character catalogue open.
 */
#include "render/TextureManager.h"

#include "Core/Files.h"
#include "Core/StrUtil.h"
#include "Core/Catalogue.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "render/EvoStream.h"
#include "render/TextureDevice.h"

#include <cstring>

namespace {

// The name with its extension removed (folders kept), cut to the page's name size.
void StripExtension(const char* name, char* out, size_t outSize)
{
    size_t length = std::strlen(name);
    const char* dot = FindPathExtension(name);
    if (dot != nullptr) length = static_cast<size_t>(dot - name);
    // The cut leaves room for the terminator; outSize must be at least 1, or the subtraction would
    // wrap.
    if (length >= outSize) length = outSize - 1;
    std::memcpy(out, name, length);
    out[length] = 0;
}


constexpr int kCharacterCatalogue = 2;

}  // namespace

CTextureManager::CTextureManager()
{
    MEM_OWNER("TextureManager", "CTextureManager::CTextureManager");
    // The head node exists from the start, so AddTexture can append without testing for an empty
    // list, and its user count of 1 stands for the manager itself.
    m_pages = new ListNode<CTexturePage>;
    m_pages->Data()->SetTextureName("Default");
    m_pages->Data()->users = 1;
    m_count = 1;
}

CTextureManager::~CTextureManager()
{
    if (m_pages != nullptr) m_pages->DeleteList();
    m_pages = nullptr;
    m_count = 0;
    ResetPaletteCounter();
}

CTexturePage* CTextureManager::AddTexture(const char* name, uint32_t flags)
{
    if (name == nullptr || name[0] == 0) return nullptr;
    char stripped[CTexturePage::kNameSize];
    StripExtension(name, stripped, sizeof stripped);
    if (stripped[0] == 0) return nullptr;
    if (m_characterMode) flags |= TEXFLAG_CHARACTER;

    for (ListNode<CTexturePage>* node = m_pages; node != nullptr; node = node->Next()) {
        CTexturePage* page = node->Data();
        if (StrEqualNoCase(page->name, stripped)) {
            // A page that is already there keeps its own flags: those passed in are dropped, apart
            // from the character flag. The dirty flag is not raised either.
            ++page->users;
            if (m_characterMode) page->flags |= TEXFLAG_CHARACTER;
            return page;
        }
    }
    MEM_OWNER("TextureManager", "CTextureManager::AddTexture");
    auto* node = new ListNode<CTexturePage>;
    CTexturePage* page = node->Data();
    page->SetTextureName(stripped);
    page->flags = flags;
    page->users = 1;
    node->Append(m_pages);
    ++m_count;
    m_dirty = 1;
    return page;
}

void CTextureManager::LoadTextures(ProgressCallback progress)
{
    if (!m_dirty) return;
    // Cleared before loading, so a page that fails is not tried again until a newly added page
    // raises the flag; then each page still without a texture gets another attempt.
    m_dirty = 0;

    bool characterPages = false;
    int n = 0;
    // Starts at the second node, so the "Default" page is not loaded here.
    for (ListNode<CTexturePage>* node = m_pages != nullptr ? m_pages->Next() : nullptr; node != nullptr;
         node = node->Next()) {
        CTexturePage* page = node->Data();
        if (progress != nullptr && n % 16 == 0) progress(0, 0, 0);
        ++n;
        if (page->flags & TEXFLAG_CHARACTER) {
            characterPages = true;
            continue;
        }
        // A page missing from the open catalogue is tagged for the second pass. Nothing in this
        // class takes the tag off, so later loads skip the first attempt.
        if (page->texture == nullptr && !page->Load() && (GetFilingFlags() & FILING_FROM_CATALOG)) {
            page->flags |= TEXFLAG_CHARACTER;
            characterPages = true;
        }
    }
    if (!characterPages) return;

    const int previous = CloseCatalog();
    OpenCatalog(kCharacterCatalogue, nullptr, 0, 0);
    n = 0;
    for (ListNode<CTexturePage>* node = m_pages->Next(); node != nullptr; node = node->Next()) {
        CTexturePage* page = node->Data();
        // The first pass also reports character pages that are already loaded, so those are
        // skipped here.
        if (!(page->flags & TEXFLAG_CHARACTER) || page->texture != nullptr) continue;
        if (progress != nullptr && n % 16 == 0) progress(0, 0, 0);
        ++n;
        page->Load();
    }
    CloseCatalog();
    // The catalogue that was open before is put back, since later file lookups depend on it.
    if (previous >= 0) ReopenCatalog(previous);
}

void CTextureManager::RemoveTexture(CTexturePage* page)
{
    if (page == nullptr || IsCatalogBuildMode()) return;
    // The page is looked for by address and only touched once found, so a pointer that is not on
    // the list does nothing.
    for (ListNode<CTexturePage>* node = m_pages; node != nullptr; node = node->Next()) {
        if (node->Data() != page) continue;
        if (--page->users > 0) return;
        // The "Default" page heads the list and is never removed.
        if (node == m_pages) {
            page->users = 1;
            return;
        }
        node->Unlink();
        MEM_OWNER("TextureManager", "CTextureManager::RemoveTexture");
        delete node;
        --m_count;
        return;
    }
}

CTexturePage* CTextureManager::GetTexturePage(int index) const
{
    // An index is a position in the list with "Default" at 0; removing a page moves the later ones
    // down by one.
    if (index < 0 || index >= m_count || m_pages == nullptr) return nullptr;
    ListNode<CTexturePage>* node = m_pages->GetNth(index);
    return node != nullptr ? node->Data() : nullptr;
}

CTexturePage* CTextureManager::FindTextureByHash(uint32_t hash) const
{
    for (ListNode<CTexturePage>* node = m_pages; node != nullptr; node = node->Next()) {
        // The hash leaves out folders, so "a/brick" and "b/brick" have the same one and the page
        // registered first is returned.
        if (node->Data()->nameHash == hash) return node->Data();
    }
    return nullptr;
}

CTexturePage* CTextureManager::FindTexture(const char* name) const
{
    if (name == nullptr) return nullptr;
    char stripped[CTexturePage::kNameSize];
    StripExtension(name, stripped, sizeof stripped);
    for (ListNode<CTexturePage>* node = m_pages; node != nullptr; node = node->Next()) {
        // Unlike AddTexture, this counts no user, so the result must not be paired with
        // RemoveTexture.
        if (StrEqualNoCase(node->Data()->name, stripped)) return node->Data();
    }
    return nullptr;
}

int CTextureManager::ReadTextureList(CFileCache2* handle)
{
    CEvoStream in(handle);
    char tag[4] = {};
    in.Bytes(tag, 4);
    if (in.Failed() || std::memcmp(tag, "TEXL", 4) != 0) {
        DebugMessage("TEXL section not found in .EVO file");
        return 0;
    }
    const uint32_t count = in.U32();
    // Each record is a 4-byte word and a 64-byte name, so 10 textures need 680 bytes.
    if (!in.Expect(count, 4 + 64)) {
        DebugMessage("TEXL section of %u textures is longer than the file", count);
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        in.U32();
        // The 65th byte stays zero and ends a name that fills all 64.
        char name[65] = {};
        in.Bytes(name, 64);
        if (in.Failed()) {
            DebugMessage("TEXL section ends inside texture %u", i);
            return 0;
        }
        if (std::strcmp(name, "Default") == 0) continue;
        // Each listed name counts one user. On an error the pages added before it stay registered.
        if (AddTexture(name, TEXFLAG_MIPMAPS) == nullptr) {
            DebugMessage("Bad texture file.\n\"%s\"\n", name);
            return 0;
        }
    }
    return 1;
}
