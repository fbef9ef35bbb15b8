// Folder scans with the wildcard rules of the original file search.
#include "platform/os/DirectoryCache.h"
#include "platform/os/Os.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace plat {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kEpochDifference = 11'644'473'600ull;

char LowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// '*' and '?' only, without regard to case. Linear in practice: on a mismatch only the last
// '*' is retried, one character further on.
bool PlainMatch(std::string_view pattern, std::string_view name) {
    size_t p = 0;
    size_t n = 0;
    size_t starP = std::string_view::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || LowerChar(pattern[p]) == LowerChar(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

uint64_t ToFileTime(const timespec& time) {
    if (time.tv_sec < -static_cast<int64_t>(kEpochDifference)) {
        return 0;
    }
    const uint64_t seconds = static_cast<uint64_t>(time.tv_sec + static_cast<int64_t>(kEpochDifference));
    return seconds * 10'000'000ull + static_cast<uint64_t>(time.tv_nsec) / 100u;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (PlainMatch(pattern, name)) {
        return true;
    }
    // A trailing ".*" also matches a name without an extension, so "*.*" lists every entry
    // (the folder scans rely on it to find sub-folders) and "a*.*" finds "abc".
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           PlainMatch(pattern.substr(0, pattern.size() - 2), name) && name.find('.') == std::string_view::npos;
}

std::vector<FindData> FindFiles(std::string_view gamePattern) {
    std::vector<FindData> found;
    const std::string pattern = MapSlashes(MapDrivePath(gamePattern));
    const size_t slash = pattern.rfind('/');
    const std::string folderPart = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : pattern.substr(0, slash);
    const std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (namePattern.empty()) {
        return found;
    }
    const std::string folder = ResolvePath(folderPart);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return found;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !WildcardMatch(namePattern, name)) {
            continue;
        }
        struct stat info{};
        const std::string full = folder + "/" + std::string(name);
        // A dangling link or an entry removed during the scan is not listed.
        if (stat(full.c_str(), &info) != 0) {
            continue;
        }
        FindData data;
        data.name = std::string(name);
        data.isDirectory = S_ISDIR(info.st_mode);
        data.attributes = data.isDirectory ? kFileAttributeDirectory : 0;
        if ((info.st_mode & S_IWUSR) == 0) data.attributes |= kFileAttributeReadOnly;
        if (name[0] == '.') data.attributes |= kFileAttributeHidden;
        if (data.attributes == 0) data.attributes = kFileAttributeNormal;
        data.size = data.isDirectory ? 0 : static_cast<uint64_t>(info.st_size);
        data.writeTime = ToFileTime(info.st_mtim);
        found.push_back(std::move(data));
    }
    closedir(dir);
    // The order of the original file system's listings: by name without regard to case.
    std::sort(found.begin(), found.end(), [](const FindData& a, const FindData& b) {
        const std::string lowerA = LowerAscii(a.name);
        const std::string lowerB = LowerAscii(b.name);
        return lowerA != lowerB ? lowerA < lowerB : a.name < b.name;
    });
    return found;
}

}  // namespace plat
