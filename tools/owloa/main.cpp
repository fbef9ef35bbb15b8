// owloa: shows what a resource list (".loa") would do, or checks it, without loading anything.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Core/DebugMessage.h"
#include "player/AnimSlots.h"
#include "player/script/Loader.h"

namespace {

// Runs a resource list through the loader's own parser, with ListActions standing in for the
// actions that would load something. main picks dump or check, keeps ToStderr installed as the
// report sink during Load, and turns the loader's result into the exit status. The loader calls
// back into ReadList for the text of a list and into Keyword and ListEnd as it proceeds; these
// print the trace in dump mode. m_depth ties them together: ReadList raises it and ListEnd lowers
// it.
const char kUsage[] =
    "usage: owloa dump FILE [--root DIR]\n"
    "       owloa check FILE [--root DIR]\n"
    "\n"
    "Reads the resource list as the game's loader does, but loads nothing: dump prints every\n"
    "keyword with the tokens it read, each included list where it starts and ends with its depth\n"
    "(the list itself is depth 0), how each list ended (END, failed, end of text, unreadable) and\n"
    "the result. The loader's reports go to standard error. check prints only the reports.\n"
    "Lists named by INCLUDE are found as the game finds them, below the game's data folder DIR;\n"
    "without --root, the first folder above FILE that holds the included list (letter case does\n"
    "not matter). An ANIM whose slot is no animation slot fails, as it does in the game.\n"
    "\n"
    "Exit status: 0 when the list ends at END with nothing failed; 1 when it does not (an\n"
    "unknown slot, an include cycle, lists nested more than 16 deep, a missing END or an\n"
    "unreadable list); 2 on bad usage.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

void ToStderr(const char* line, void*) { std::fprintf(stderr, "owloa: %s\n", line); }

namespace fs = std::filesystem;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The path of a game file name below the folder, each part matched without regard to case.
bool FindBelow(const fs::path& folder, const std::string& name, fs::path& found) {
    fs::path at = folder;
    std::string rest = name;
    for (char& c : rest) c = c == '\\' ? '/' : c;
    size_t start = 0;
    // The last part sets start to one past the size, which ends the loop. For "a/b" (size 3) the
    // parts are "a", then start 2 gives "b", then start 4 stops.
    while (start <= rest.size()) {
        const size_t slash = rest.find('/', start);
        const std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? rest.size() + 1 : slash + 1;
        if (part.empty() || part == ".") continue;
        std::error_code error;
        // An exact match wins over another entry that differs only in case, and saves scanning the
        // folder.
        if (fs::exists(at / part, error)) {
            at /= part;
            continue;
        }
        bool matched = false;
        // If the folder cannot be opened, the error overload yields an empty range, so the part
        // counts as not found.
        for (const fs::directory_entry& entry : fs::directory_iterator(at, error)) {
            if (Lower(entry.path().filename().string()) == Lower(part)) {
                at = entry.path();
                matched = true;
                break;
            }
        }
        if (!matched) return false;
    }
    // Written before the test below, so a caller may use found only when the result is true.
    found = at;
    return fs::is_regular_file(found);
}

class ListActions : public CLoader::Actions {
public:
    ListActions(const std::string& top, const std::string& root, bool print) : m_top(top), m_root(root), m_print(print) {}

    bool ReadList(const char* fileName, std::string& text) override {
        Line(m_depth, std::string("list \"") + fileName + "\" (depth " + std::to_string(m_depth) + ")");
        // Raised ahead of both failure returns, so the count balances only if ListEnd is also
        // called for an unreadable list.
        const int32_t depth = m_depth++;
        fs::path path;
        // The top list is a path from the command line and is opened as given; only deeper names
        // are game names that need Resolve.
        if (depth == 0) {
            path = fileName;
        } else if (!Resolve(fileName, path)) {
            return false;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        text.assign(std::istreambuf_iterator<char>(in), {});
        return true;
    }
    int32_t LoadEnvironment(const char*) override { return 1; }
    // The one action that can fail: the slot name must be known to FindAnimSlot. The second
    // argument is not looked at, and the other loads simply report success with 1.
    int32_t AnimLoadToSlot(const char* slotName, const char*) override {
        if (FindAnimSlot(slotName) >= 0) return 1;
        DebugMessage("Anim '%s' slot name not defined in code!", slotName);
        return 0;
    }
    int32_t LoadKeyAnim(const char*) override { return 1; }
    void Keyword(int32_t depth, const char* keyword, const std::vector<std::string>& tokens) override {
        std::string line = keyword;
        for (const std::string& token : tokens) line += " \"" + token + "\"";
        Line(depth + 1, line);
    }
    void ListEnd(int32_t depth, const char* fileName, const char* how, int32_t result) override {
        --m_depth;
        Line(depth, std::string("end of \"") + fileName + "\": " + how + ", result " + std::to_string(result));
    }

private:
    void Line(int32_t depth, const std::string& text) const {
        // The width argument pads an empty string to two blanks per depth, so depth 0 starts at
        // the margin.
        if (m_print) std::printf("%*s%s\n", depth * 2, "", text.c_str());
    }
    // Below --root, or below the first folder above the top list that holds the name.
    bool Resolve(const std::string& name, fs::path& path) const {
        if (!m_root.empty()) return FindBelow(m_root, name, path);
        std::error_code error;
        // Made absolute first, because a bare file name has no parent folder to climb from.
        fs::path folder = fs::absolute(fs::path(m_top), error).parent_path();
        while (true) {
            if (FindBelow(folder, name, path)) return true;
            // The file system's root is its own parent, which ends the climb; an empty path is
            // what a failed absolute leaves.
            if (folder == folder.parent_path() || folder.empty()) return false;
            folder = folder.parent_path();
        }
    }

    std::string m_top;
    std::string m_root;
    bool m_print;
    int32_t m_depth = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--root")) return Usage();
    const bool dump = args[0] == "dump";
    if (!dump && args[0] != "check") return Usage();
    ListActions actions(args[1], args.size() == 4 ? args[3] : std::string(), dump);
    CLoader loader(&actions);
    SetDebugMessageSink(&ToStderr, nullptr);
    const int32_t result = loader.Load(args[1].c_str());
    SetDebugMessageSink(nullptr, nullptr);
    if (dump) std::printf("result %d\n", result);
    return result == 1 ? 0 : 1;
}
