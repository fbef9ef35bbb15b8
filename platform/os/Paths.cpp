// Game paths on a case-sensitive file system. The data names its files in whatever case its
// authors typed, so each component is matched to the name on disk without regard to case.
#include "platform/os/DirectoryCache.h"
#include "platform/os/Os.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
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
    return std::fopen(ResolvePath(gamePath).c_str(), mode);
}

bool DeleteFile(std::string_view gamePath) {
    return unlink(ResolvePath(gamePath).c_str()) == 0;
}

bool RenameFile(std::string_view from, std::string_view to) {
    return std::rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0;
}

bool CreateDirectory(std::string_view gamePath) {
    const std::string path = ResolvePath(gamePath);
    if (mkdir(path.c_str(), 0777) == 0) {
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
