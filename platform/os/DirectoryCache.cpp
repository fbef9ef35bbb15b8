#include "platform/os/DirectoryCache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace plat {

namespace {

// A game reads a bounded set of folders; the bound only guards against a run that walks a
// whole disk.
constexpr size_t kMaxListings = 4096;
// File systems stamp folders with a coarse clock: whole seconds (or two) on some, the kernel's tick
// (at most 10 ms) on those that keep nanoseconds. A listing read within this time of the folder's
// last change may miss a later change that kept the same stamp.
constexpr long kSettleNanosecondsCoarse = 2'000'000'000;
constexpr long kSettleNanosecondsFine = 50'000'000;

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A stamp with a fraction of a second comes from a file system that keeps fine stamps; a whole
// second may be either, and is treated as coarse. A folder written to a moment ago (a test's or a
// new install's) would otherwise be read again on every miss for two seconds.
bool HasSettled(const timespec& modified, const timespec& now) {
    const long long age = (static_cast<long long>(now.tv_sec) - modified.tv_sec) * 1'000'000'000LL +
                          (now.tv_nsec - modified.tv_nsec);
    return age > (modified.tv_nsec != 0 ? kSettleNanosecondsFine : kSettleNanosecondsCoarse);
}

}  // namespace

void LowerAsciiInto(std::string_view text, std::string& lower) {
    lower.assign(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

std::string LowerAscii(std::string_view text) {
    std::string lower;
    LowerAsciiInto(text, lower);
    return lower;
}

bool DirectoryCache::Read(const std::string& folder, Listing& listing) {
    struct stat info{};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    listing.names.clear();
    listing.modified = info.st_mtim;
    listing.settled = HasSettled(info.st_mtim, now);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        listing.names[LowerAscii(name)].push_back(name);
    }
    closedir(dir);
    // Sorted so that a folder holding "a.txt" and "A.txt" resolves the same way on every run.
    for (auto& [lower, names] : listing.names) {
        std::sort(names.begin(), names.end());
    }
    return true;
}

bool DirectoryCache::Match(const Listing& listing, std::string_view name, std::string& found) {
    LowerAsciiInto(name, lowered_);
    const auto it = listing.names.find(lowered_);
    if (it == listing.names.end()) {
        return false;
    }
    const std::vector<std::string>& names = it->second;
    const auto exact = std::find(names.begin(), names.end(), name);
    found = exact != names.end() ? *exact : names.front();
    return true;
}

bool DirectoryCache::IsCurrent(const std::string& folder, const Listing& listing) {
    if (!listing.settled) {
        return false;
    }
    struct stat info{};
    return stat(folder.c_str(), &info) == 0 && SameTime(info.st_mtim, listing.modified);
}

DirectoryCache::Lookup DirectoryCache::Find(const std::string& folder, std::string_view name, std::string& found) {
    auto it = listings_.find(folder);
    if (it == listings_.end()) {
        Listing listing;
        if (!Read(folder, listing)) {
            return Lookup::Unlistable;
        }
        if (listings_.size() >= kMaxListings) {
            listings_.clear();
        }
        it = listings_.emplace(folder, std::move(listing)).first;
    } else if (Match(it->second, name, found)) {
        return Lookup::Found;
    } else if (!IsCurrent(folder, it->second)) {
        if (!Read(folder, it->second)) {
            listings_.erase(it);
            return Lookup::Unlistable;
        }
    }
    return Match(it->second, name, found) ? Lookup::Found : Lookup::Missing;
}

bool DirectoryCache::BeforeChange(const std::string& folder) {
    const auto it = listings_.find(folder);
    return it != listings_.end() && IsCurrent(folder, it->second);
}

void DirectoryCache::AfterChange(const std::string& folder, std::string_view name, bool present, bool wasCurrent) {
    const auto it = listings_.find(folder);
    if (it == listings_.end()) {
        return;
    }
    struct stat info{};
    if (!wasCurrent || stat(folder.c_str(), &info) != 0) {
        // Read again at the next miss, as after any change of unknown extent.
        it->second.settled = false;
        return;
    }
    Listing& listing = it->second;
    listing.modified = info.st_mtim;
    LowerAsciiInto(name, lowered_);
    std::vector<std::string>& names = listing.names[lowered_];
    const auto same = std::find(names.begin(), names.end(), name);
    if (present && same == names.end()) {
        names.emplace_back(name);
        std::sort(names.begin(), names.end());
    } else if (!present && same != names.end()) {
        names.erase(same);
    }
    if (names.empty()) {
        listing.names.erase(lowered_);
    }
}

void DirectoryCache::Clear() {
    listings_.clear();
}

}  // namespace plat
