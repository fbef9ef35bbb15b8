// owconv: writes conversation data at versions 1 to 3 from a readable description, and prints
// conversation data as the game reads it in a language.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "media/movie/ConversationSet.h"

namespace {

const char kOwconvUsage[] =
    "usage: owconv build DESC -o FILE [--version V]\n"
    "       owconv dump FILE [--language L]\n"
    "\n"
    "build   writes conversation data (version 1, 2 or 3; 3 by default) from DESC, one directive\n"
    "        a line ('#' starts a comment):\n"
    "          strings FILE                       the localised-strings file (version 3)\n"
    "          conversation ID NAME               starts a conversation (ID a number)\n"
    "          actor                              starts an actor of the conversation\n"
    "          block LANGUAGE                     starts the actor's lines in a language\n"
    "          line SAMPLE CAMERA SUBTITLE START DURATION\n"
    "                                             a line (CAMERA '-' for none; times in ms);\n"
    "                                             versions below 2 drop the camera\n"
    "dump    prints the conversations, actors and lines the game keeps for the language (0)\n"
    "\n"
    "Exit status: 0 done, 1 failed (reported on stderr), 2 bad usage.\n";

// The description is parsed into these three nested records first: a conversation holds actors, an
// actor is just its list of language blocks, and a block holds lines. Writing afterwards lets each
// count go out before its items.
struct OwconvLine {
    std::string sample, camera;
    uint32_t subtitle = 0, start = 0, duration = 0;
};
struct OwconvBlock {
    uint32_t language = 0;
    std::vector<OwconvLine> lines;
};
struct OwconvConversation {
    uint32_t id = 0;
    std::string name;
    std::vector<std::vector<OwconvBlock>> actors;
};

// Writes the byte count, then the bytes, with no terminator: "abc" gives 3 followed by three
// bytes, and an empty string gives a count of 0 and nothing more.
void OwconvString(ByteWriter& out, const std::string& text) {
    out.U32(static_cast<uint32_t>(text.size()));
    for (char c : text) out.U8(static_cast<uint8_t>(c));
}

// Returns 1, the exit status for a failure, so a caller can report and leave in one return
// statement.
int OwconvFail(const std::string& message) {
    std::cerr << "owconv: " << message << "\n";
    return 1;
}

// Reads the whole description before the output file is opened, so a bad directive stops the build
// with an existing output file untouched.
int OwconvBuild(const std::string& descPath, const std::string& out, uint32_t version) {
    std::ifstream in(descPath);
    if (!in) return OwconvFail("cannot read " + descPath);
    std::string strings, line;
    std::vector<OwconvConversation> conversations;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number in an error message matches the
        // line in the description.
        ++number;
        const size_t hash = line.find('#');
        // The cut is made at the first '#' wherever it stands, even inside a word, so a name or
        // path cannot contain one.
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        bool ok = true;
        if (key == "strings") {
            // A later strings directive replaces an earlier one. Below version 3 the directive is
            // still accepted, but its value is not written.
            ok = static_cast<bool>(words >> strings);
        } else if (key == "conversation") {
            OwconvConversation conv;
            // Words are split at white space, so a name is a single word and anything after it is
            // ignored. A conversation that fails to parse is still pushed, which does no harm
            // because the check at the end of the loop returns before the list is used.
            ok = static_cast<bool>(words >> conv.id >> conv.name);
            conversations.push_back(conv);
        } else if (key == "actor") {
            ok = !conversations.empty();
            if (ok) conversations.back().actors.emplace_back();
        } else if (key == "block") {
            OwconvBlock block;
            // The emptiness tests must come before back(), which is undefined on an empty vector.
            // They also enforce the nesting: a block needs an actor, and an actor needs a
            // conversation.
            ok = !conversations.empty() && !conversations.back().actors.empty() && static_cast<bool>(words >> block.language);
            if (ok) conversations.back().actors.back().push_back(block);
        } else if (key == "line") {
            OwconvLine l;
            // Requires an open block as well, so a line directly after "actor" is refused. All
            // five words must be present, and the last three must parse as numbers.
            ok = !conversations.empty() && !conversations.back().actors.empty() &&
                 !conversations.back().actors.back().empty() &&
                 static_cast<bool>(words >> l.sample >> l.camera >> l.subtitle >> l.start >> l.duration);
            if (l.camera == "-") l.camera.clear();
            if (ok) conversations.back().actors.back().back().lines.push_back(l);
        } else {
            ok = false;
        }
        if (!ok) return OwconvFail(descPath + ": line " + std::to_string(number) + ": cannot read \"" + line + "\"");
    }
    // The layout is depth first, with a count in front of each list. The reader has no other marks
    // to go by, so the order of these calls is the file format.
    ByteWriter data;
    data.U32(version);
    if (version >= 3) OwconvString(data, strings);
    data.U32(static_cast<uint32_t>(conversations.size()));
    for (const OwconvConversation& conv : conversations) {
        data.U32(conv.id);
        OwconvString(data, conv.name);
        data.U32(static_cast<uint32_t>(conv.actors.size()));
        for (const std::vector<OwconvBlock>& blocks : conv.actors) {
            data.U32(static_cast<uint32_t>(blocks.size()));
            for (const OwconvBlock& block : blocks) {
                data.U32(block.language);
                data.U32(static_cast<uint32_t>(block.lines.size()));
                for (const OwconvLine& l : block.lines) {
                    OwconvString(data, l.sample);
                    // A version 1 line goes straight from sample to subtitle. From version 2 on
                    // the camera string is present even when there is none, as a count of 0.
                    if (version >= 2) OwconvString(data, l.camera);
                    data.U32(l.subtitle);
                    data.U32(l.start);
                    data.U32(l.duration);
                }
            }
        }
    }
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data.Buffer().data()), static_cast<std::streamsize>(data.Buffer().size()));
    // A failed open leaves the stream in a failed state in which write does nothing, so this one
    // test covers both a failed open and a failed write.
    return file ? 0 : OwconvFail("cannot write " + out);
}

int OwconvDump(const std::string& path, int language) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return OwconvFail("cannot read " + path);
    // The extra parentheses around the first iterator keep the statement from being parsed as a
    // function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CConversationSet set;
    std::string strings;
    if (!set.Read(bytes.data(), bytes.size(), language, &strings)) return OwconvFail(path + ": not read (see above)");
    if (!strings.empty()) std::printf("strings %s\n", strings.c_str());
    for (int c = 0; c < set.count; ++c) {
        const CConv& conv = set.conversations[static_cast<size_t>(c)];
        std::printf("conversation %d id %u actors %d\n", c, conv.id, conv.actorCount);
        for (int a = 0; a < conv.actorCount; ++a) {
            const CActorConv& actor = conv.actors[static_cast<size_t>(a)];
            std::printf("  actor %d lines %d\n", a, actor.lineCount);
            for (const ConversationLine& l : actor.lines) {
                std::printf("    sample %u subtitle %u start %u duration %u camera %d\n", l.sample, l.subtitle, l.start,
                            l.duration, l.camera);
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The comma operator prints the usage text and then yields 2 as the result. Past this test
    // argv[2] can be used by both commands.
    if (argc < 3) return std::cerr << kOwconvUsage, 2;
    const std::string command = argv[1];
    if (command == "build") {
        if (argc < 5 || std::strcmp(argv[3], "-o") != 0) return std::cerr << kOwconvUsage, 2;
        uint32_t version = 3;
        // atoi gives 0 for text that is not a number, and a negative value becomes a very large
        // unsigned one, so the range check below refuses both, with status 1 rather than 2.
        if (argc == 7 && std::strcmp(argv[5], "--version") == 0) version = static_cast<uint32_t>(std::atoi(argv[6]));
        else if (argc != 5) return std::cerr << kOwconvUsage, 2;
        if (version < 1 || version > 3) return OwconvFail("the version is 1, 2 or 3");
        return OwconvBuild(argv[2], argv[4], version);
    }
    if (command == "dump") {
        int language = 0;
        // Text that is not a number becomes 0 here, which is also the default language.
        if (argc == 5 && std::strcmp(argv[3], "--language") == 0) language = std::atoi(argv[4]);
        else if (argc != 3) return std::cerr << kOwconvUsage, 2;
        return OwconvDump(argv[2], language);
    }
    std::cerr << kOwconvUsage;
    return 2;
}
