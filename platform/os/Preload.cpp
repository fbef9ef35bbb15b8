// The preload list of the dynamic loader. Also compiled into the launcher's hook library, which
// takes itself out of the list as it loads; so this file calls nothing else of the layer.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/os/Os.h"

namespace plat {

namespace {

std::string CanonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

}  // namespace

std::vector<std::string> SplitPreloadList(std::string_view value) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find_first_of(" :", start);
        if (end == std::string_view::npos) end = value.size();
        if (end > start) entries.emplace_back(value.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

void RemoveLibraryFromPreload(const void* addressInLibrary) {
    const char* value = getenv("LD_PRELOAD");
    if (value == nullptr) return;
    Dl_info info{};
    if (dladdr(addressInLibrary, &info) == 0 || info.dli_fname == nullptr) return;
    const std::string self = CanonicalPath(info.dli_fname);
    std::string kept;
    for (const std::string& entry : SplitPreloadList(value)) {
        // A name without a slash is looked for in the library folders, not taken as a file.
        if (entry.find('/') != std::string::npos && CanonicalPath(entry) == self) continue;
        if (!kept.empty()) kept += ':';
        kept += entry;
    }
    if (kept.empty()) {
        unsetenv("LD_PRELOAD");
    } else {
        setenv("LD_PRELOAD", kept.c_str(), 1);
    }
}

}  // namespace plat
