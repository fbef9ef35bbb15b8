// Game paths on a case-sensitive file system. The data names its files in whatever case its
// authors typed, so each component is matched to the name on disk without regard to case.
#include "platform/os/DirectoryCache.h"
#include "platform/os/Os.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

std::mutex g_cacheMutex;
DirectoryCache g_cache;

std::vector<std::string_view> SplitComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

bool StatPath(std::string_view gamePath, struct stat& info) {
    return stat(ResolvePath(gamePath).c_str(), &info) == 0;
}

// An entry this process makes, replaces or removes, so that the folder's cached listing follows
// the change instead of being read again: the entry's folder as the listings name it (absolute)
// and its name on disk.
class OwnChange {
public:
    explicit OwnChange(const std::string& resolved) {
        const size_t slash = resolved.rfind('/');
        if (slash == std::string::npos) {
            folder_ = GetCurrentDirectory();
            name_ = resolved;
        } else {
            folder_ = resolved.substr(0, slash == 0 ? 1 : slash);
            name_ = resolved.substr(slash + 1);
            if (folder_.front() != '/') {
                const std::string current = GetCurrentDirectory();
                folder_ = current + (current.back() == '/' ? "" : "/") + folder_;
            }
        }
        valid_ = !name_.empty() && name_ != "." && name_ != ".." && folder_.find("/.") == std::string::npos;
        const std::lock_guard<std::mutex> lock(g_cacheMutex);
        wasCurrent_ = valid_ && g_cache.BeforeChange(folder_);
    }
    void Done(bool present) const {
        if (!valid_) {
            return;
        }
        const std::lock_guard<std::mutex> lock(g_cacheMutex);
        g_cache.AfterChange(folder_, name_, present, wasCurrent_);
    }

private:
    std::string folder_, name_;
    bool valid_ = false, wasCurrent_ = false;
};

bool MayCreate(const char* mode) {
    return mode != nullptr && (std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr);
}

}  // namespace

std::string MapSlashes(std::string_view gamePath) {
    std::string mapped(gamePath);
    for (char& c : mapped) {
        if (c == '\\') {
            c = '/';
        }
    }
    return mapped;
}

std::string ResolvePath(std::string_view gamePath) {
    const std::string path = MapSlashes(MapDrivePath(gamePath));
    if (path.empty()) {
        return path;
    }
    const bool absolute = path.front() == '/';
    const bool trailingSlash = path.size() > 1 && path.back() == '/';

    // `where` is the absolute folder reached so far, for the listings. The result is built from
    // `ups` leading ".." (of a relative path above the current folder) and `body`, which holds
    // each component after a '/'.
    std::string where = absolute ? std::string("/") : GetCurrentDirectory();
    std::string body;
    size_t ups = 0;
    struct Mark {
        size_t where, body;
    };
    // The lengths before each component, so ".." can take it off again.
    std::vector<Mark> marks;
    // Count of `marks` below which a component was not found: nothing under it can be listed.
    size_t missingDepth = SIZE_MAX;
    std::string found;

    const std::lock_guard<std::mutex> lock(g_cacheMutex);
    for (const std::string_view part : SplitComponents(path)) {
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            if (!marks.empty()) {
                where.resize(marks.back().where);
                body.resize(marks.back().body);
                marks.pop_back();
            } else if (!absolute) {
                // Above the current folder, which exists, so its parent does too.
                ++ups;
                const size_t slash = where.rfind('/');
                where.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
            }
            if (marks.size() <= missingDepth) {
                missingDepth = SIZE_MAX;
            }
            continue;
        }
        std::string_view onDisk = part;
        if (missingDepth == SIZE_MAX) {
            switch (g_cache.Find(where, part, found)) {
            case DirectoryCache::Lookup::Found:
                onDisk = found;
                break;
            case DirectoryCache::Lookup::Missing:
                missingDepth = marks.size();
                break;
            case DirectoryCache::Lookup::Unlistable:
                // Kept as written; a folder that cannot be listed may still be entered.
                break;
            }
        }
        marks.push_back(Mark{where.size(), body.size()});
        if (where.back() != '/') {
            where += '/';
        }
        where += onDisk;
        body += '/';
        body += onDisk;
    }

    std::string result;
    if (absolute) {
        result = body;
        if (result.empty()) {
            result.push_back('/');
        }
    } else {
        for (size_t i = 0; i < ups; ++i) {
            result += i == 0 ? ".." : "/..";
        }
        result.append(body, result.empty() && !body.empty() ? 1 : 0);
        if (result.empty()) {
            result.push_back('.');
        }
    }
    if (trailingSlash && result.back() != '/') {
        result += '/';
    }
    return result;
}

void FlushPathCache() {
    const std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache.Clear();
}

bool FileExists(std::string_view gamePath) {
    struct stat info{};
    return StatPath(gamePath, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(std::string_view gamePath) {
    struct stat info{};
    return StatPath(gamePath, info) && S_ISDIR(info.st_mode);
}

std::FILE* OpenFile(std::string_view gamePath, const char* mode) {
    const std::string path = ResolvePath(gamePath);
    if (!MayCreate(mode)) {
        return std::fopen(path.c_str(), mode);
    }
    const OwnChange change(path);
    std::FILE* file = std::fopen(path.c_str(), mode);
    change.Done(file != nullptr || access(path.c_str(), F_OK) == 0);
    return file;
}

bool DeleteFile(std::string_view gamePath) {
    const std::string path = ResolvePath(gamePath);
    const OwnChange change(path);
    const bool deleted = unlink(path.c_str()) == 0;
    change.Done(!deleted && access(path.c_str(), F_OK) == 0);
    return deleted;
}

bool RenameFile(std::string_view from, std::string_view to) {
    const std::string source = ResolvePath(from), target = ResolvePath(to);
    const OwnChange left(source), arrived(target);
    const bool renamed = std::rename(source.c_str(), target.c_str()) == 0;
    left.Done(!renamed && access(source.c_str(), F_OK) == 0);
    arrived.Done(access(target.c_str(), F_OK) == 0);
    return renamed;
}

bool CreateDirectory(std::string_view gamePath) {
    const std::string path = ResolvePath(gamePath);
    const OwnChange change(path);
    const bool made = mkdir(path.c_str(), 0777) == 0;
    change.Done(made || access(path.c_str(), F_OK) == 0);
    if (made) {
        return true;
    }
    struct stat info{};
    return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDirectories(std::string_view gamePath) {
    const std::string path = ResolvePath(gamePath);
    if (path.empty()) {
        return false;
    }
    // Each prefix is already resolved, so folders that exist in another case are reused.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return CreateDirectory(path);
}

std::string GetCurrentDirectory() {
    char local[PATH_MAX];
    if (getcwd(local, sizeof local) != nullptr) {
        return local;
    }
    std::vector<char> buffer(2 * PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return ".";
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool SetCurrentDirectory(std::string_view gamePath) {
    return chdir(ResolvePath(gamePath).c_str()) == 0;
}

std::string ProgramDirectory() {
    static const std::string directory = [] {
        std::vector<char> buffer(PATH_MAX);
        for (;;) {
            const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (length < 0) {
                return GetCurrentDirectory();
            }
            if (static_cast<size_t>(length) < buffer.size()) {
                const std::string exe(buffer.data(), static_cast<size_t>(length));
                const size_t slash = exe.rfind('/');
                return slash == 0 ? std::string("/") : exe.substr(0, slash);
            }
            buffer.resize(buffer.size() * 2);
        }
    }();
    return directory;
}

}  // namespace plat
