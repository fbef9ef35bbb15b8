// owcat: packs a folder into a catalogue the game reads, lists a catalogue's index and extracts
// an entry by name.
//
// Catalogue layout: 2600 index entries of three little-endian 32-bit numbers {key, offset,
// size} at offset 0 (a key of 0 marks a free entry), a filler of zeros up to 0x8000, then the
// entries' bytes one after another in index order. The key is the case-insensitive name hash
// of the entry's catalogue name: the file name alone, except for ".kan" and ".mvs" files, which
// keep their folders ("Data\Anims\Walk.kan"). The game reads a catalogue front to back, so
// files should be stored in the order in which it opens them (--order).
#include "Core/ByteStream.h"
#include "Core/Hash.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The index takes 2600 * 12 = 31200 bytes, which leaves 1568 bytes of filler before kDataStart at
// 32768. Pack writes this layout and ReadIndex parses it, so a change to any of these numbers
// makes existing catalogues unreadable.
constexpr uint32_t kEntryCount = 2600;
constexpr uint32_t kIndexBytes = kEntryCount * 12;
constexpr uint32_t kDataStart = 0x8000;

const char kUsage[] =
    "usage: owcat pack FOLDER CATALOGUE [--gzip] [--prefix PREFIX] [--order LIST]\n"
    "       owcat list CATALOGUE [--names FOLDER [--prefix PREFIX]]\n"
    "       owcat extract CATALOGUE NAME [-o FILE]\n"
    "\n"
    "pack     stores every file below FOLDER (names beginning with '.' are left out) in a new\n"
    "         catalogue. Each file's game name is PREFIX followed by its path below FOLDER with\n"
    "         '\\' between folders; only \".kan\" and \".mvs\" files keep their folders in the key.\n"
    "         Two files with the same key are refused, since the game could not tell them apart.\n"
    "         --gzip   compresses the catalogue (the game reads both forms; it also tries the\n"
    "                  name with \".gz\" appended)\n"
    "         --order  a text file of game names, one a line, stored first in that order (the\n"
    "                  game reads fastest in the order in which it opens its files); the rest\n"
    "                  follow sorted by name\n"
    "list     prints each used index entry: slot, key, offset and size; with --names, the name\n"
    "         of each file below FOLDER whose key matches\n"
    "extract  writes the entry that the game would open under NAME to FILE (or stdout)\n"
    "\n"
    "Exit status: 0 done, 1 failed (reported on stderr), 2 bad usage.\n";

// Returns the bad-usage exit status, so a command can end with "return Usage()" from any point of
// its argument parsing.
int Usage()
{
    std::cerr << kUsage;
    return 2;
}

// Changes ASCII letters only and ignores the locale, so the same name gives the same result on
// every machine. Key, the extension test and the order list matching all rely on that.
std::string Upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The entry's catalogue name as the game forms it from the name it opens.
std::string CatalogueName(const std::string& gameName)
{
    // A colon counts as a separator too, so a name such as "disk:Walk.dds" is reduced to
    // "Walk.dds".
    const size_t lastSeparator = gameName.find_last_of("\\/:");
    const std::string fileName = lastSeparator == std::string::npos ? gameName : gameName.substr(lastSeparator + 1);
    const size_t dot = fileName.find_last_of('.');
    const std::string ext = dot == std::string::npos ? "" : Upper(fileName.substr(dot));
    if (ext == ".KAN" || ext == ".MVS") {
        const size_t colon = gameName.find_last_of(':');
        std::string kept = colon == std::string::npos ? gameName : gameName.substr(colon + 1);
        // Leading backslashes go, so "C:\Data\Anims\Walk.kan" and "Data\Anims\Walk.kan" both
        // become "Data\Anims\Walk.kan" and share one key.
        kept.erase(0, kept.find_first_not_of('\\'));
        return kept;
    }
    return fileName;
}

// Pack, List and Extract all take their keys from here, which is what lets a packed entry be found
// again. Folders drop out for ordinary files: "Data\Tex\a.dds" and "Other\A.DDS" hash the same
// text, "A.DDS", and therefore clash in Pack.
uint32_t Key(const std::string& gameName)
{
    return CalcHashNoCase(Upper(CatalogueName(gameName)).c_str());
}

// One file to be packed. The size is taken once, in Collect, and both the offsets in the index and
// the number of bytes copied later depend on it.
struct Source {
    std::string gameName;
    fs::path path;
    uint64_t size = 0;
};

// Every file below the folder with its game name, sorted by game name.
std::vector<Source> Collect(const fs::path& folder, const std::string& prefix)
{
    std::vector<Source> sources;
    // The iterator is kept explicit because the body has to call disable_recursion_pending on it.
    // The throwing overloads are used, so an unreadable folder ends in the handler in main.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string leaf = it->path().filename().string();
        if (!leaf.empty() && leaf[0] == '.') {
            // Without this only the folder's own name would be skipped and the files below it
            // would still be collected.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        // A folder is passed over here as an entry, but the next ++it still descends into it.
        if (!it->is_regular_file()) continue;
        std::string relative;
        // The path is joined part by part so that the game name has backslashes whatever separator
        // the platform uses: Anims/Walk.kan with the prefix "Data\" becomes "Data\Anims\Walk.kan".
        // Nothing is inserted after the prefix, so it must bring its own final backslash.
        for (const fs::path& part : fs::relative(it->path(), folder)) {
            if (!relative.empty()) relative += '\\';
            relative += part.string();
        }
        sources.push_back(Source{prefix + relative, it->path(), it->file_size()});
    }
    // Directory iteration has no fixed order; sorting makes the catalogue's layout repeatable. The
    // comparison is bytewise, so "Z" comes before "a".
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.gameName < b.gameName; });
    return sources;
}

// Moves the listed files to the front of sources and leaves the rest in their sorted order. It
// returns false only if the list can't be opened, and sources is then unchanged.
bool ApplyOrder(std::vector<Source>& sources, const std::string& listFile)
{
    std::ifstream in(listFile);
    if (!in) {
        std::cerr << "owcat: cannot read the order list " << listFile << "\n";
        return false;
    }
    std::vector<Source> ordered;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string wanted = Upper(line);
        // The full game name is compared, prefix and folders included, not the key. The list must
        // therefore write names as Collect builds them, though case doesn't matter.
        auto it = std::find_if(sources.begin(), sources.end(), [&](const Source& s) { return Upper(s.gameName) == wanted; });
        if (it == sources.end()) {
            std::cerr << "owcat: warning: " << line << " in the order list is not in the folder\n";
            continue;
        }
        ordered.push_back(*it);
        // Taking the file out of sources keeps it from being stored twice. A name listed a second
        // time is no longer found and only brings the warning.
        sources.erase(it);
    }
    ordered.insert(ordered.end(), sources.begin(), sources.end());
    sources = std::move(ordered);
    return true;
}

// Writes the header and then each source's bytes in the order of the vector, which must be the
// order Pack used for the offsets. Everything goes to a temporary file beside the target, so a
// failed run leaves an existing catalogue as it was.
bool WriteOut(const std::string& target, const std::vector<uint8_t>& header, const std::vector<Source>& sources, bool gzip)
{
    const std::string temporary = target + ".owcat-tmp";
    gzFile packed = nullptr;
    std::ofstream plain;
    if (gzip) {
        packed = gzopen(temporary.c_str(), "wb6");
    } else {
        plain.open(temporary, std::ios::binary | std::ios::trunc);
    }
    if (gzip ? packed == nullptr : !plain) {
        std::cerr << "owcat: cannot write " << temporary << "\n";
        return false;
    }
    // gzwrite takes an unsigned length and returns an int, so both casts need small pieces. The
    // header is 32768 bytes and a chunk at most 1 MiB.
    auto write = [&](const void* data, size_t size) {
        if (size == 0) return true;
        if (gzip) return gzwrite(packed, data, static_cast<unsigned>(size)) == static_cast<int>(size);
        plain.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        return static_cast<bool>(plain);
    };
    bool ok = write(header.data(), header.size());
    std::vector<char> chunk(1 << 20);
    for (const Source& source : sources) {
        std::ifstream in(source.path, std::ios::binary);
        // Exactly the recorded size is copied, since the offsets of all later entries are already
        // fixed. A file that has shrunk since Collect makes the read fail and the pack with it;
        // bytes added since then are left out.
        uint64_t left = source.size;
        while (ok && left > 0) {
            // A file of 2.5 MiB is copied as 1048576, 1048576 and 524288 bytes.
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
            if (!in.read(chunk.data(), static_cast<std::streamsize>(n))) {
                std::cerr << "owcat: cannot read " << source.path.string() << "\n";
                ok = false;
                break;
            }
            ok = write(chunk.data(), n);
            left -= n;
        }
    }
    if (gzip) {
        // gzclose stands first in the condition so that it runs even after an earlier failure. It
        // also writes out the remaining compressed data, so its result decides whether the file is
        // complete.
        ok = gzclose(packed) == Z_OK && ok;
    } else {
        plain.close();
        // Closing flushes the stream's buffer, so a full disk may show up only here.
        ok = ok && !plain.fail();
    }
    std::error_code error;
    // The file has to be closed before it is renamed. The error_code overload keeps a failed
    // rename from throwing past the clean-up below.
    if (ok) fs::rename(temporary, target, error);
    if (!ok || error) {
        fs::remove(temporary, error);
        std::cerr << "owcat: cannot write " << target << "\n";
        return false;
    }
    return true;
}

// Checks everything that can be checked before WriteOut creates a file: arguments, file count,
// keys and offsets. The order of sources is settled first, because it decides both the index slots
// and the placement of the data.
int Pack(const std::vector<std::string>& args)
{
    std::string folder, target, prefix, order;
    bool gzip = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option that lacks its value, such as a final "--order", fails its own test, reaches
        // the one for a leading '-' and ends in Usage.
        if (args[i] == "--gzip") gzip = true;
        else if (args[i] == "--prefix" && i + 1 < args.size()) prefix = args[++i];
        else if (args[i] == "--order" && i + 1 < args.size()) order = args[++i];
        else if (!args[i].empty() && args[i][0] == '-') return Usage();
        else if (folder.empty()) folder = args[i];
        else if (target.empty()) target = args[i];
        else return Usage();
    }
    if (folder.empty() || target.empty()) return Usage();
    if (!fs::is_directory(folder)) {
        std::cerr << "owcat: " << folder << " is not a folder\n";
        return 1;
    }
    std::vector<Source> sources = Collect(folder, prefix);
    if (!order.empty() && !ApplyOrder(sources, order)) return 1;
    // This limit also keeps the header within kDataStart, which the subtraction for the zeros
    // further down needs.
    if (sources.size() > kEntryCount) {
        std::cerr << "owcat: " << sources.size() << " files do not fit the index of " << kEntryCount << " entries\n";
        return 1;
    }

    // Maps each key to the first file that has it. The loop runs to the end instead of stopping at
    // the first clash, so one run reports them all.
    std::map<uint32_t, std::string> seen;
    bool clash = false;
    for (const Source& source : sources) {
        const uint32_t key = Key(source.gameName);
        auto [it, added] = seen.emplace(key, source.gameName);
        if (!added) {
            std::fprintf(stderr, "owcat: \"%s\" and \"%s\" have the same key 0x%08X; the game cannot tell them apart\n",
                         it->second.c_str(), source.gameName.c_str(), key);
            clash = true;
        } else if (key == 0) {
            std::fprintf(stderr, "owcat: the key of \"%s\" is 0, which marks a free entry\n", source.gameName.c_str());
            clash = true;
        }
    }
    if (clash) return 1;

    ByteWriter header;
    uint64_t offset = kDataStart;
    for (const Source& source : sources) {
        // Index fields are 32 bits wide, so the end of each entry must fit as well as its start.
        // The sum is done in 64 bits and can't wrap before the test.
        if (offset + source.size > 0xFFFFFFFFull) {
            std::cerr << "owcat: the catalogue would pass 4 GB at " << source.gameName << "\n";
            return 1;
        }
        // Entries follow each other without padding: files of 10 and 5 bytes get the offsets 32768
        // and 32778, and the next one would start at 32783.
        header.U32(Key(source.gameName));
        header.U32(static_cast<uint32_t>(offset));
        header.U32(static_cast<uint32_t>(source.size));
        offset += source.size;
    }
    // These zeros cover the unused index slots as well as the filler, and a zero key is what marks
    // a slot free. With 3 files the header is at 36 and 32732 zeros follow.
    header.Zeros(kDataStart - header.Position());
    if (!WriteOut(target, header.Buffer(), sources, gzip)) return 1;
    std::printf("owcat: packed %zu files (%llu bytes) into %s%s\n", sources.size(),
                static_cast<unsigned long long>(offset - kDataStart), target.c_str(), gzip ? " (gzip)" : "");
    return 0;
}

// A key of 0 stands for a free slot and also for one that ReadIndex refused, so users of the
// entries need just that one test.
struct IndexEntry {
    uint32_t key, offset, size;
};

// Reads the index as the game does: entries that point into the index or claim more bytes than
// the catalogue can deliver (a plain file what it stores, a compressed one deflate's largest
// expansion of it) are reported and left out.
std::optional<std::vector<IndexEntry>> ReadIndex(gzFile file, const std::string& name)
{
    // The filler is read along with the index, so even a catalogue without entries must hold 32768
    // bytes. The file is left positioned at kDataStart.
    std::vector<uint8_t> bytes(kDataStart);
    if (gzread(file, bytes.data(), kDataStart) != static_cast<int>(kDataStart)) {
        std::cerr << "owcat: " << name << " is too short for a catalogue index\n";
        return std::nullopt;
    }
    std::error_code error;
    const uint64_t stored = fs::file_size(name, error);
    // gzdirect tells whether zlib passes the bytes through unchanged. A compressed file of 100000
    // bytes gets a limit of 103200000. If the size can't be read the limit is 0 and every used
    // entry is refused.
    uint64_t limit = error ? 0 : (gzdirect(file) ? stored : stored * 1032);
    // With this cap the end of an accepted entry fits in 32 bits.
    if (limit > 0xFFFFFFFFull) limit = 0xFFFFFFFFull;

    ByteReader reader(bytes.data(), kIndexBytes);
    std::vector<IndexEntry> entries(kEntryCount);
    size_t refused = 0;
    for (IndexEntry& entry : entries) {
        entry.key = reader.U32();
        entry.offset = reader.U32();
        entry.size = reader.U32();
        // The cast makes the sum 64 bits wide. Otherwise an offset of 0xFFFFFF00 with a size of
        // 0x200 would wrap to 0x100 and pass the limit.
        if (entry.key != 0 && (entry.offset < kDataStart || static_cast<uint64_t>(entry.offset) + entry.size > limit)) {
            ++refused;
            // The entry is cleared in place, not erased, so the slot numbers that List prints
            // still match the file.
            entry = IndexEntry{0, 0, 0};
        }
    }
    if (refused) {
        std::cerr << "owcat: " << name << ": " << refused
                  << " index entries point into the index or past the catalogue's end and are ignored\n";
    }
    return entries;
}

// gzopen reads plain files as well as compressed ones, so callers need not know which they have. A
// non-null handle is the caller's to close.
gzFile OpenCatalogue(const std::string& name)
{
    gzFile file = gzopen(name.c_str(), "rb");
    if (!file) std::cerr << "owcat: cannot open " << name << "\n";
    return file;
}

int List(const std::vector<std::string>& args)
{
    std::string catalogue, names, prefix;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--names" && i + 1 < args.size()) names = args[++i];
        else if (args[i] == "--prefix" && i + 1 < args.size()) prefix = args[++i];
        else if (!args[i].empty() && args[i][0] == '-') return Usage();
        else if (catalogue.empty()) catalogue = args[i];
        else return Usage();
    }
    if (catalogue.empty()) return Usage();
    std::map<uint32_t, std::string> known;
    if (!names.empty()) {
        if (!fs::is_directory(names)) {
            std::cerr << "owcat: " << names << " is not a folder\n";
            return 1;
        }
        // Keys can't be turned back into names, so the names come from hashing the files of a
        // folder. If two share a key, emplace keeps the first in sorted order.
        for (const Source& source : Collect(names, prefix)) known.emplace(Key(source.gameName), source.gameName);
    }
    gzFile file = OpenCatalogue(catalogue);
    if (!file) return 1;
    const auto entries = ReadIndex(file, catalogue);
    // The entries are already a copy in memory, so the file can be closed before the result is
    // tested.
    gzclose(file);
    if (!entries) return 1;
    std::printf("%-5s %-10s %-10s %-10s %s\n", "slot", "key", "offset", "size", "name");
    size_t used = 0;
    for (size_t i = 0; i < entries->size(); ++i) {
        const IndexEntry& e = (*entries)[i];
        if (e.key == 0) continue;
        ++used;
        auto it = known.find(e.key);
        std::printf("%-5zu 0x%08X %-10u %-10u %s\n", i, e.key, e.offset, e.size, it == known.end() ? "" : it->second.c_str());
    }
    std::printf("%zu of %u entries used\n", used, kEntryCount);
    return 0;
}

int Extract(const std::vector<std::string>& args)
{
    std::string catalogue, name, output;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) output = args[++i];
        else if (!args[i].empty() && args[i][0] == '-') return Usage();
        else if (catalogue.empty()) catalogue = args[i];
        else if (name.empty()) name = args[i];
        else return Usage();
    }
    if (catalogue.empty() || name.empty()) return Usage();
    gzFile file = OpenCatalogue(catalogue);
    if (!file) return 1;
    const auto entries = ReadIndex(file, catalogue);
    // The name goes through the same reduction as in Pack: an ordinary file is found with or
    // without its folders, a ".kan" or ".mvs" file only with the folders it was packed under.
    const uint32_t key = Key(name);
    const IndexEntry* found = nullptr;
    if (entries) {
        for (const IndexEntry& e : *entries) {
            // A name whose key is 0 must not match, or it would pick the first free slot.
            if (e.key == key && key != 0) { found = &e; break; }
        }
    }
    if (!found) {
        // When the index couldn't be read, ReadIndex has already given the reason, so nothing more
        // is printed.
        if (entries) std::fprintf(stderr, "owcat: %s (key 0x%08X) is not in %s\n", name.c_str(), key, catalogue.c_str());
        gzclose(file);
        return 1;
    }
    // The buffer grows with what is really read, never to what the index claims.
    std::vector<char> bytes;
    // Offsets count uncompressed bytes, which is also how gzseek counts. Accepted entries start at
    // kDataStart or later, where ReadIndex left the file, so the seek never has to go back.
    bool ok = gzseek(file, static_cast<z_off_t>(found->offset), SEEK_SET) == static_cast<z_off_t>(found->offset);
    constexpr uint32_t kChunk = 1u << 20;
    while (ok && bytes.size() < found->size) {
        const uint32_t want = std::min<uint32_t>(kChunk, found->size - static_cast<uint32_t>(bytes.size()));
        const size_t at = bytes.size();
        bytes.resize(at + want);
        const int got = gzread(file, bytes.data() + at, want);
        // A short read means that the catalogue ends early. The whole entry is then given up and
        // no partial output is written.
        if (got != static_cast<int>(want)) ok = false;
    }
    gzclose(file);
    if (!ok) {
        std::cerr << "owcat: " << catalogue << " ends inside the entry " << name << "\n";
        return 1;
    }
    if (output.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in an error state in which write does nothing, so this test
    // covers the open as well.
    if (!out) {
        std::cerr << "owcat: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    // The commands report expected failures themselves; this handler is for the filesystem calls
    // that throw, such as those in Collect, and turns them into status 1.
    try {
        if (command == "pack") return Pack(args);
        if (command == "list") return List(args);
        if (command == "extract") return Extract(args);
    } catch (const fs::filesystem_error& error) {
        std::cerr << "owcat: " << error.what() << "\n";
        return 1;
    }
    // Reached only when the command is none of the three.
    return Usage();
}
