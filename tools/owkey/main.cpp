// owkey: shows a key file as the game reads it, or checks that the game reads every line of it.
#include <cstdio>
#include <cstring>
#include <vector>

#include "Core/DebugMessage.h"
#include "player/ControlMapper.h"
#include "player/KeyFile.h"

namespace {

const char kUsage[] =
    "usage: owkey dump FILE\n"
    "       owkey check FILE\n"
    "\n"
    "dump prints each control's three binding slots as the game reads them from the key file\n"
    "(\"-\" for an unbound slot), then every line the game skips and why. check prints only the\n"
    "skipped lines.\n"
    "\n"
    "Exit status: 0 every line is read, 1 a line is skipped, 2 the file cannot be read or bad usage.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Takes the place of the message sink while the key file is read and discards what it is given.
void Quiet(const char*, void*) {}

}  // namespace

// Loads the file through readKeyFile, the source of both the bindings and the list of skipped
// lines, then prints the bindings for dump and the skipped lines for either command.
int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) return Usage();
    const bool dump = std::strcmp(argv[1], "dump") == 0;
    if (!dump && std::strcmp(argv[1], "check") != 0) return Usage();
    CControlMapper mapper;
    if (!mapper.Create(1, kBindingsPerControl, kControlCount)) return 2;
    std::vector<KeyFileIssue> issues;
    // The skipped lines are printed below; the game's own reports would repeat them.
    SetDebugMessageSink(&Quiet, nullptr);
    const bool read = readKeyFile(argv[2], &mapper, 0, &issues);
    // Reset before the result is looked at, so the failure path leaves no silent sink behind
    // either.
    SetDebugMessageSink(nullptr, nullptr);
    if (!read) {
        std::fprintf(stderr, "owkey: cannot read %s\n", argv[2]);
        // An unreadable file gives 2, which scripts can tell from the 1 that reports skipped
        // lines.
        return 2;
    }
    if (dump) {
        for (int32_t control = 0; control < static_cast<int32_t>(kControlCount); ++control) {
            std::printf("%2d %-16s", control, controlNameFromId(control));
            for (uint32_t slot = 0; slot < kBindingsPerControl; ++slot) {
                char text[64] = "";
                const int32_t binding = mapper.GetBinding(0, slot, static_cast<uint32_t>(control));
                // A slot without text for its binding prints as a dash. The note is added only to
                // text that was produced, and the limit counts the space left less one for the
                // final zero: after 10 characters, 64 - 10 - 1 = 53.
                if (!bindingToText(text, sizeof text, binding)) std::snprintf(text, sizeof text, "-");
                else if (!IsBindingUsable(binding)) std::strncat(text, " (no such input)", sizeof text - std::strlen(text) - 1);
                // Pads to 24 characters to align the columns; longer text is not cut and pushes
                // the rest of the row along.
                std::printf(" %-24s", text);
            }
            std::printf("\n");
        }
    }
    for (const KeyFileIssue& issue : issues) std::printf("%s:%d: skipped: %s\n", argv[2], issue.line, issue.reason.c_str());
    // The status depends on the skipped lines alone, so dump also returns 1 after printing every
    // control.
    return issues.empty() ? 0 : 1;
}
