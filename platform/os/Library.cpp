// Level modules. The game names them as Windows libraries ("LevelA.dll"); they are built as
// shared objects in levels/ beside the program.
#include "platform/os/Os.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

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

#if defined(__x86_64__)
constexpr uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kThisMachine = EM_AARCH64;
#else
constexpr uint16_t kThisMachine = EM_NONE;
#endif

}  // namespace

// The system loader trusts a module's headers: a file cut short, or built for another machine,
// can bring the process down inside it. A module is loaded only when it is a whole 64-bit
// little-endian shared object for this machine whose program headers, section headers and
// loaded segments lie in the file.
std::string CheckModuleImage(const uint8_t* bytes, size_t size) {
    Elf64_Ehdr header{};
    if (bytes == nullptr || size < sizeof header) return "it is too short for an ELF header";
    std::memcpy(&header, bytes, sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "it is not an ELF file";
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return "it is not a 64-bit little-endian ELF file";
    if (header.e_type != ET_DYN) return "it is not a shared object";
    if (header.e_machine != kThisMachine) return "it is built for another machine";
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0) return "its program headers are damaged";
    const uint64_t length = size;
    if (header.e_phoff > length || static_cast<uint64_t>(header.e_phnum) * sizeof(Elf64_Phdr) > length - header.e_phoff)
        return "its program headers run past the end of the file";
    // The section headers sit at the end of the file: a file cut short loses them first.
    if (header.e_shoff != 0 &&
        (header.e_shoff > length ||
         static_cast<uint64_t>(header.e_shnum) * header.e_shentsize > length - header.e_shoff))
        return "its section headers run past the end of the file";
    for (uint16_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        std::memcpy(&segment, bytes + header.e_phoff + i * sizeof(Elf64_Phdr), sizeof segment);
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
        if (segment.p_offset > length || segment.p_filesz > length - segment.p_offset)
            return "its segments run past the end of the file";
    }
    return std::string();
}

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
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), {});
    const std::string damage = CheckModuleImage(image.data(), image.size());
    if (!damage.empty()) {
        t_lastError = std::string(name) + ": not a loadable module (" + damage + ")";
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
