// Folder listings kept in memory, so that a game path can be matched to the names on disk without
// regard to case and without reading each folder on every lookup. Not thread-safe by itself.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat {

class DirectoryCache {
public:
    enum class Lookup { Found, Missing, Unlistable };

    // Finds the entry of `folder` (an absolute path) whose name equals `name` without regard to
    // case; an entry of exactly that case wins over others. A miss re-reads a listing that may
    // be stale, so a file created after the folder was listed is still found.
    Lookup Find(const std::string& folder, std::string_view name, std::string& found);
    // This process's own change to an entry of `folder`: call `BeforeChange` just before it and
    // `AfterChange` with its answer once it is made. A listing that was current before the change
    // stays current with `name` added (`present`) or taken out, so a game that writes files into
    // a folder it also looks up misses in (the animation caches beside their sources) does not
    // read the whole folder again after each write. A change by another process in the same tick
    // of the folder's clock as ours is seen only at the folder's next change.
    bool BeforeChange(const std::string& folder);
    void AfterChange(const std::string& folder, std::string_view name, bool present, bool wasCurrent);
    void Clear();

private:
    struct Listing {
        // Lower-case name to the names on disk (usually one).
        std::unordered_map<std::string, std::vector<std::string>> names;
        timespec modified{};
        // True when the folder had not changed for a while when it was read: then an unchanged
        // modification time proves the listing current.
        bool settled = false;
    };

    static bool Read(const std::string& folder, Listing& listing);
    bool Match(const Listing& listing, std::string_view name, std::string& found);
    static bool IsCurrent(const std::string& folder, const Listing& listing);

    std::unordered_map<std::string, Listing> listings_;
    // Reused for the lower-case form of each name looked up, so a hit allocates nothing.
    std::string lowered_;
};

// ASCII lower case, as the original file system compared names; other bytes are kept.
std::string LowerAscii(std::string_view text);
// The same into a buffer the caller keeps, which saves an allocation per name.
void LowerAsciiInto(std::string_view text, std::string& lower);

}  // namespace plat
