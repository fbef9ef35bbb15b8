/*
 * Copies an animated instance's name into static storage, cutting it to 63 characters plus the
 * terminator.
 */
#include "shell/LevelCallbacks.h"

#include <cstdio>

#include "objects/HLOSeams.h"
#include "world/EnvInstance.h"

const char* instanceNameCallback(const CEnvInstance* instance) {
    static char s_name[64];
    // Returns a literal, so the text from the previous call stays intact.
    if (instance == nullptr) return "";
    if (instance->owner != nullptr) {
        if (const char* own = HLOName(instance->owner)) {
            std::snprintf(s_name, sizeof s_name, "%s", own);
            return s_name;
        }
    }
    std::snprintf(s_name, sizeof s_name, "%s", instance->GetName().c_str());
    return s_name;
}
