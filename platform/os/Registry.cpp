// The settings store behind the registry calls: one text file, ConfigDirectory()/registry.ini,
// read on first use and written through on every change. Each write goes to a new file that
// then replaces the old one, so a crash mid-write never leaves a half-written store.
#include "platform/os/Os.h"
#include "platform/os/SettingsStore.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>

namespace plat {

namespace {

// Far beyond any real settings file; a larger one is junk, not settings.
constexpr size_t kMaxStoreBytes = 4u << 20;

// The mutex guards the store and the two fields that tell whether, and from which path, it was
// filled. Load, Current and Save take no lock themselves: their callers must already hold it.
struct Registry {
    std::mutex mutex;
    SettingsStore store;
    std::string loadedFrom;
    bool loaded = false;
};

// Built on the first call, so code that runs during static initialisation can use it too.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

std::string StorePath() {
    return ConfigDirectory() + "/registry.ini";
}

// These names must also stand in kRootNames in SettingsStore.cpp, or Normalise rejects each path
// under that root.
const char* RootName(RegRoot root) {
    switch (root) {
    case RegRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case RegRoot::CurrentUser: return "HKEY_CURRENT_USER";
    case RegRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case RegRoot::Users: return "HKEY_USERS";
    }
    return nullptr;
}

// Empty for a root value outside the enumeration, which no key path can then match.
std::string KeyPath(RegRoot root, std::string_view key) {
    const char* rootName = RootName(root);
    if (rootName == nullptr) {
        return std::string();
    }
    std::string path = rootName;
    path += '\\';
    path += key;
    return path;
}

void ReportDamage(const std::string& path, const std::string& why) {
    std::cerr << "Settings file " << path << " is damaged (" << why << "); using default settings\n";
}

// Reads the file as text; false with a reason when it exists but cannot be used.
bool ReadStoreFile(const std::string& path, std::string& text, bool& missing, std::string& why) {
    // Lets Load tell a first run, where no file exists yet, from a file that is there but cannot
    // be read.
    missing = false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        // errno is read straight after the failed open, before another library call can change it.
        missing = errno == ENOENT;
        why = std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[8192];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Checked before appending, so the text never grows past the limit; a file of exactly
        // 4194304 bytes is still accepted.
        if (text.size() + count > kMaxStoreBytes) {
            std::fclose(file);
            why = "larger than " + std::to_string(kMaxStoreBytes) + " bytes";
            return false;
        }
        text.append(buffer, count);
    }
    // fread returns 0 both at the end of the file and on an error. Only the stream can tell which,
    // so it is asked before it is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        why = "read error";
        return false;
    }
    return true;
}

// The registry is marked as loaded before the file is read. A missing or damaged file therefore
// gives an empty store that stays in use, and is not read and reported again on each call.
void Load(Registry& registry) {
    const std::string path = StorePath();
    registry.store.Clear();
    registry.loadedFrom = path;
    registry.loaded = true;
    std::string text;
    bool missing = false;
    std::string why;
    if (!ReadStoreFile(path, text, missing, why)) {
        if (!missing) {
            ReportDamage(path, why);
        }
        return;
    }
    if (!registry.store.Parse(text, why)) {
        ReportDamage(path, why);
    }
}

// The store for the current roots: tests and tools move OSTWICK_HOME between calls.
SettingsStore& Current(Registry& registry) {
    // The path is worked out anew on each call, because ConfigDirectory follows the environment; a
    // different result drops the old contents and loads the new file.
    if (!registry.loaded || registry.loadedFrom != StorePath()) {
        Load(registry);
    }
    return registry.store;
}

// Writes to the path the store was loaded from. The caller holds the lock.
bool Save(const Registry& registry) {
    const std::string& path = registry.loadedFrom;
    if (!CreateDirectories(ConfigDirectory())) {
        std::cerr << "Settings not saved: cannot create " << ConfigDirectory() << '\n';
        return false;
    }
    // The temporary file lies in the same folder as the store, since rename can only replace a
    // file within one file system. The process id keeps two running processes from writing to the
    // same temporary file.
    const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    const std::string text = registry.store.Serialize();
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr) {
        // fflush hands the stdio buffer to the system before fsync forces it to disk; both must
        // come before the rename, or a crash could leave the new name on incomplete data.
        written = std::fflush(file) == 0 && fsync(fileno(file)) == 0 && written;
        // The close comes first in the condition so that it runs even after a failed write.
        written = std::fclose(file) == 0 && written;
    }
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::cerr << "Settings not saved to " << path << ": " << std::strerror(errno) << '\n';
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Applies a change and writes it through; a change that cannot be saved is undone, so memory
// and disk never disagree.
template <typename Change>
bool Modify(Change change) {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    SettingsStore& store = Current(registry);
    // The change edits the store in place, so the copy to go back to must be taken beforehand.
    SettingsStore before = store;
    bool changed = false;
    // A change that returns false must have left the store untouched, because nothing is rolled
    // back here. Returning true without setting changed means the store already held the wanted
    // state, and the file is not rewritten.
    if (!change(store, changed)) {
        return false;
    }
    if (!changed) {
        return true;
    }
    if (!Save(registry)) {
        store = std::move(before);
        return false;
    }
    return true;
}

// Copies the value out while the lock is held, since the pointer from FindValue leads into the
// store and a later change could invalidate it. Unless the result is Ok, out is not touched.
RegResult Query(RegRoot root, std::string_view key, std::string_view name, bool wantDword, SettingsStore::Value& out) {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    const SettingsStore::Value* value = Current(registry).FindValue(KeyPath(root, key), name);
    if (value == nullptr) {
        return RegResult::NotFound;
    }
    if (value->isDword != wantDword) {
        return RegResult::WrongType;
    }
    out = *value;
    return RegResult::Ok;
}

// Setting what is already there succeeds without a disk write. Names match without regard to case,
// so writing the same data under another spelling also counts as no change.
bool SetValue(RegRoot root, std::string_view key, const SettingsStore::Value& value) {
    return Modify([&](SettingsStore& store, bool& changed) {
        const std::string path = KeyPath(root, key);
        const SettingsStore::Value* existing = store.FindValue(path, value.name);
        if (existing != nullptr && existing->isDword == value.isDword && existing->dword == value.dword &&
            existing->text == value.text) {
            return true;
        }
        changed = store.SetValue(path, value);
        return changed;
    });
}

}  // namespace

bool RegKeyExists(RegRoot root, std::string_view key) {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    return Current(registry).HasKey(KeyPath(root, key));
}

// Creating a key that exists succeeds without a save; otherwise its missing parents are created
// with it, and one save covers them all.
bool RegCreateKey(RegRoot root, std::string_view key) {
    return Modify([&](SettingsStore& store, bool& changed) {
        const std::string path = KeyPath(root, key);
        if (store.HasKey(path)) {
            return true;
        }
        changed = store.CreateKey(path);
        return changed;
    });
}

// Writes to value only on Ok, so a default the caller put there beforehand survives a missing or
// wrongly typed entry.
RegResult RegQueryDword(RegRoot root, std::string_view key, std::string_view name, uint32_t& value) {
    SettingsStore::Value found;
    const RegResult result = Query(root, key, name, true, found);
    if (result == RegResult::Ok) {
        value = found.dword;
    }
    return result;
}

RegResult RegQueryString(RegRoot root, std::string_view key, std::string_view name, std::string& value) {
    SettingsStore::Value found;
    const RegResult result = Query(root, key, name, false, found);
    if (result == RegResult::Ok) {
        value = std::move(found.text);
    }
    return result;
}

// The text stays empty, so replacing a string entry of this name changes its type and drops the
// old string.
bool RegSetDword(RegRoot root, std::string_view key, std::string_view name, uint32_t value) {
    SettingsStore::Value entry;
    entry.name = std::string(name);
    entry.isDword = true;
    entry.dword = value;
    return SetValue(root, key, entry);
}

bool RegSetString(RegRoot root, std::string_view key, std::string_view name, std::string_view value) {
    SettingsStore::Value entry;
    entry.name = std::string(name);
    entry.text = std::string(value);
    return SetValue(root, key, entry);
}

// Deleting a value that does not exist returns false and leaves the file alone.
bool RegDeleteValue(RegRoot root, std::string_view key, std::string_view name) {
    return Modify([&](SettingsStore& store, bool& changed) {
        changed = store.DeleteValue(KeyPath(root, key), name);
        return changed;
    });
}

// Reads the file again even when its path has not changed, which picks up edits made outside the
// program. Successful changes were already written through, so they are not lost by this.
void RegReload() {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    Load(registry);
}

}  // namespace plat
