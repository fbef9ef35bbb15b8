// Loads key animations (".kan") once and hands them out by name. One global, made by the
// engine root and purged with the environment.
#pragma once

#include <cstdint>

class CTmKeyAnim;

class CTmKeyAnimManager {
public:
    CTmKeyAnimManager() = default;
    ~CTmKeyAnimManager();
    CTmKeyAnimManager(const CTmKeyAnimManager&) = delete;
    CTmKeyAnimManager& operator=(const CTmKeyAnimManager&) = delete;

    // The loaded key animation of that name (letter case and a ".kan" ending do not matter), or
    // loads "Data\Characters\KeyAnims\<name>.kan", then the same folder's current-language
    // folder; null when neither can be read.
    CTmKeyAnim* LoadAnim(const char* name);
    // The n-th loaded key animation in load order, or null.
    CTmKeyAnim* GetAnim(int n) const;
    CTmKeyAnim* FindAnim(uint32_t nameHash) const;
    void Purge();

    CTmKeyAnim* head = nullptr;
    CTmKeyAnim* tail = nullptr;
};

// Made by the engine root; null before start-up and after shut-down.
extern CTmKeyAnimManager* g_pTmKeyAnimManager;
