// Level modules. The game names them as Windows libraries ("LevelA.dll"); they are built as
// shared objects in levels/ beside the program.
#include "platform/os/Os.h"

#include <dlfcn.h>
#include <link.h>

namespace plat {

namespace {

thread_local std::string t_lastError;

std::string LibraryDirectory() {
    const std::string overridden = EnvText("OSTWICK_LEVELS");
    return overridden.empty() ? ProgramDirectory() + "/levels" : overridden;
}

bool HasDllExtension(std::string_view file) {
    if (file.size() < 4) {
        return false;
    }
    const std::string_view ext = file.substr(file.size() - 4);
    return ext[0] == '.' && (ext[1] == 'd' || ext[1] == 'D') && (ext[2] == 'l' || ext[2] == 'L') &&
           (ext[3] == 'l' || ext[3] == 'L');
}

}  // namespace

std::string LibraryPath(std::string_view name) {
    const std::string mapped = MapSlashes(name);
    const size_t slash = mapped.rfind('/');
    std::string file = slash == std::string::npos ? mapped : mapped.substr(slash + 1);
    if (HasDllExtension(file)) {
        file.replace(file.size() - 4, 4, ".so");
    } else if (file.find('.') == std::string::npos) {
        // The original loader adds ".dll" to a bare name.
        file += ".so";
    }
    return ResolvePath(LibraryDirectory() + "/" + file);
}

LibraryHandle LoadLibrary(std::string_view name) {
    const std::string path = LibraryPath(name);
    if (!FileExists(path)) {
        t_lastError = std::string(name) + ": no module " + path;
        return nullptr;
    }
    // The full path keeps the loader from searching its own folders for a file of that name.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        t_lastError = std::string(name) + ": " + (reason != nullptr ? reason : "cannot be loaded");
        return nullptr;
    }
    t_lastError.clear();
    return handle;
}

void* GetProcAddress(LibraryHandle library, const char* symbol) {
    if (library == nullptr || symbol == nullptr) {
        return nullptr;
    }
    dlerror();
    void* address = dlsym(library, symbol);
    if (address == nullptr) {
        const char* reason = dlerror();
        t_lastError = reason != nullptr ? reason : std::string(symbol) + ": not found";
    }
    return address;
}

bool FreeLibrary(LibraryHandle library) {
    if (library == nullptr) {
        return false;
    }
    if (dlclose(library) != 0) {
        const char* reason = dlerror();
        t_lastError = reason != nullptr ? reason : "cannot be unloaded";
        return false;
    }
    return true;
}

bool LibraryIsLoaded(std::string_view name) {
    const std::string path = LibraryPath(name);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

bool LibraryContains(LibraryHandle library, const void* address) {
    if (library == nullptr || address == nullptr) {
        return false;
    }
    link_map* libraryMap = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &libraryMap) != 0 || libraryMap == nullptr) {
        return false;
    }
    // The object whose segments hold the address, as the dynamic loader knows it.
    Dl_info info;
    link_map* holder = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0) {
        return false;
    }
    return holder == libraryMap;
}

std::string LastLibraryError() {
    return t_lastError;
}

}  // namespace plat
