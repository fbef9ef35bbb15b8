// owhash: prints the hashes the game computes for names, so that an identifier met in a save,
// a catalogue or a log can be matched with its name.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Hash.h"
#include "tools/owhash/HashSolve.h"
#include "Core/MemTrack.h"

namespace {

// Goes to stdout for help that was asked for and to stderr after bad usage. It returns, and the
// caller picks the exit status.
void PrintUsage(std::FILE* to) {
    std::fputs(
        "usage: owhash [--help] [--] NAME...\n"
        "       owhash solve [--prefix P] ID...\n"
        "\n"
        "Prints one line per NAME with the hashes the game computes for it, in hexadecimal:\n"
        "  hash    the case-sensitive name hash\n"
        "  nocase  the name hash with A-Z taken as a-z\n"
        "  pjw     the 28-bit name-table hash, with A-Z taken as a-z\n"
        "Quote names that hold spaces or backslashes; put -- before names that start with '-'.\n"
        "\n"
        "solve prints, for each ID (decimal or 0x hexadecimal), a lower-case name (P followed by\n"
        "letters) whose nocase hash, and hash, is ID: a layout can then name a control by the id\n"
        "the game looks for.\n"
        "\n"
        "Exit status: 0 on success, 1 when no name was found, 2 on bad usage.\n",
        to);
}

// owhash solve [--prefix P] ID...
int Solve(int argc, char** argv) {
    // One prefix serves the whole call: names are sought after all arguments are read, so a
    // --prefix behind an ID counts for that ID too, and the last one given wins.
    std::string prefix;
    std::vector<uint32_t> ids;
    for (int i = 2; i < argc; ++i) {
        // A --prefix with nothing behind it fails this test, is read as an ID below and is refused
        // there.
        if (std::strcmp(argv[i], "--prefix") == 0 && i + 1 < argc) {
            prefix = argv[++i];
            continue;
        }
        char* end = nullptr;
        const unsigned long long value = std::strtoull(argv[i], &end, 0);
        // The empty string needs its own test, since strtoull leaves end at its terminator. Base 0
        // reads 0x10 as 16 and 010 as 8. The text -1 wraps to the largest 64-bit value and falls
        // to the range check.
        if (!*argv[i] || *end || value > 0xFFFFFFFFull) {
            std::fprintf(stderr, "owhash: '%s' is not a 32-bit id\n\n", argv[i]);
            PrintUsage(stderr);
            return 2;
        }
        ids.push_back(static_cast<uint32_t>(value));
    }
    if (ids.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    int status = 0;
    for (uint32_t id : ids) {
        std::string name;
        if (SolveNameHash(id, prefix, name)) {
            std::printf("0x%08X\t%s\n", static_cast<unsigned>(id), name.c_str());
        } else {
            // An ID without a name sets the status, but the IDs after it are still tried.
            std::fprintf(stderr, "owhash: no name found for 0x%08X\n", static_cast<unsigned>(id));
            status = 1;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Holds pointers into argv, not copies. The arguments are all read before a hash is printed,
    // so an unknown option behind good names gives no partial output.
    std::vector<const char*> names;
    // The verb counts in first place alone: "owhash -- solve" prints the hashes of the word
    // itself.
    if (argc > 1 && std::strcmp(argv[1], "solve") == 0) return Solve(argc, argv);
    MEM_OWNER("owhash", "main");
    names.reserve(static_cast<size_t>(argc));
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone '-' is taken as a name, and so is everything after "--".
        if (!optionsEnded && arg[0] == '-' && arg[1] != 0) {
            if (std::strcmp(arg, "--") == 0) {
                optionsEnded = true;
                continue;
            }
            if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
                PrintUsage(stdout);
                return 0;
            }
            std::fprintf(stderr, "owhash: unknown option '%s'\n\n", arg);
            PrintUsage(stderr);
            return 2;
        }
        names.push_back(arg);
    }
    if (names.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    for (const char* name : names) {
        std::printf("%s\thash 0x%08X\tnocase 0x%08X\tpjw 0x%08X\n", name,
                    static_cast<unsigned>(CalcHash(name)), static_cast<unsigned>(CalcHashNoCase(name)),
                    static_cast<unsigned>(CalcHashPJW(name)));
    }
    return 0;
}
