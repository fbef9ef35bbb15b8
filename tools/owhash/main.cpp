// owhash: prints the hashes the game computes for names, so that an identifier met in a save,
// a catalogue or a log can be matched with its name.
#include <cstdio>
#include <cstring>
#include <vector>

#include "Core/Hash.h"
#include "Core/MemTrack.h"

namespace {

void PrintUsage(std::FILE* to) {
    std::fputs(
        "usage: owhash [--help] [--] NAME...\n"
        "\n"
        "Prints one line per NAME with the hashes the game computes for it, in hexadecimal:\n"
        "  hash    the case-sensitive name hash\n"
        "  nocase  the name hash with A-Z taken as a-z\n"
        "  pjw     the 28-bit name-table hash, with A-Z taken as a-z\n"
        "Quote names that hold spaces or backslashes; put -- before names that start with '-'.\n"
        "\n"
        "Exit status: 0 on success, 2 on bad usage.\n",
        to);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> names;
    MEM_OWNER("owhash", "main");
    names.reserve(static_cast<size_t>(argc));
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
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
