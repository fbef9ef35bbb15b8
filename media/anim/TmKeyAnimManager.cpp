/*
 * Keeps loaded key animations in an owned list in load order and looks them up by the hash of
 * their name. LoadAnim searches the list first, then tries the common folder and then the folder
 * of the current language, and appends what it finds. A failed load is not remembered, so the next
 * request for that name tries the files again.
 */
#include "media/anim/TmKeyAnimManager.h"

#include "Core/Catalogue.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/Locale.h"
#include "Core/MemTrack.h"
#include "media/anim/TmKeyAnim.h"
#include "shell/GameSystem.h"

#include <cstdio>

CTmKeyAnimManager* g_pTmKeyAnimManager = nullptr;

namespace tmkeyanimmanager {

constexpr size_t kPathSize = 512;
constexpr int kLanguageFolders = 8;
constexpr const char* kFolder = "Data\\Characters\\KeyAnims\\";

// Reads the file into a new key animation; null when it cannot be read.
CTmKeyAnim* ReadKeyAnim(const char* path) {
    if (!FileExists(path)) return nullptr;
    MEM_OWNER("TmKeyAnimManager", "ReadKeyAnim");
    CTmKeyAnim* anim = new CTmKeyAnim;
    // The animation is not in the list yet, so after a failed read it can be deleted here with
    // nothing else pointing to it.
    if (anim->Read(path)) return anim;
    MEM_OWNER("TmKeyAnimManager", "ReadKeyAnim");
    delete anim;
    return nullptr;
}

}  // namespace tmkeyanimmanager

CTmKeyAnimManager::~CTmKeyAnimManager() { Purge(); }

CTmKeyAnim* CTmKeyAnimManager::LoadAnim(const char* name) {
    using namespace tmkeyanimmanager;
    if (name == nullptr || name[0] == 0) return nullptr;
    // The hash and both paths are made from this stem. CTmKeyAnim::Read hashes the SplitPathName
    // result of its path too, which is what lets FindAnim match later requests.
    const char* stem = SplitPathName(name);
    if (CTmKeyAnim* loaded = FindAnim(CalcHashNoCase(stem))) return loaded;

    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s%s.kan", kFolder, stem);
    const bool building = IsCatalogBuildMode() != 0;
    if (building) {
        // Every language's copy is registered in the catalogue being built.
        (void)FileExists(path);
        for (int language = 0; language < kLanguageFolders; ++language) {
            char languagePath[kPathSize];
            std::snprintf(languagePath, sizeof languagePath, "%s%s%s.kan", kFolder, GetLanguageFolder(language), stem);
            (void)FileExists(languagePath);
        }
        SuspendCatalogs();
    }
    CTmKeyAnim* anim = ReadKeyAnim(path);
    if (anim == nullptr) {
        // Without a locale object, language 0 is used.
        const int language = g_pLocale != nullptr ? g_pLocale->GetCurrentLanguage() : 0;
        std::snprintf(path, sizeof path, "%s%s%s.kan", kFolder, GetLanguageFolder(language), stem);
        anim = ReadKeyAnim(path);
    }
    // This comes before the null return so that each SuspendCatalogs is paired with a
    // RestoreCatalogs, found or not.
    if (building) RestoreCatalogs();
    if (anim == nullptr) return nullptr;
    if (tail != nullptr) tail->next = anim;
    else head = anim;
    tail = anim;
    return anim;
}

// Walks the list from the head, so the cost grows with n. With two animations loaded, 0 and 1 give
// an animation and 2 gives null.
CTmKeyAnim* CTmKeyAnimManager::GetAnim(int n) const {
    if (n < 0) return nullptr;
    CTmKeyAnim* anim = head;
    for (int i = 0; anim != nullptr && i < n; ++i) anim = anim->next;
    return anim;
}

CTmKeyAnim* CTmKeyAnimManager::FindAnim(uint32_t nameHash) const {
    for (CTmKeyAnim* anim = head; anim != nullptr; anim = anim->next) {
        if (anim->nameHash == nameHash) return anim;
    }
    return nullptr;
}

// Pointers handed out earlier are dead after this, and so are the tracks and keys inside those
// animations. Players bound to such tracks must not be updated again.
void CTmKeyAnimManager::Purge() {
    while (head != nullptr) {
        CTmKeyAnim* following = head->next;
        MEM_OWNER("TmKeyAnimManager", "CTmKeyAnimManager::Purge");
        delete head;
        head = following;
    }
    tail = nullptr;
}
