/*
 * Parses a conversation block in one forward pass: version, strings file name, then conversations,
 * their actors, the actors' language blocks and the lines in them. The result is built in a local
 * vector and moved into the set at the end, so a failed read leaves the set empty, never half
 * filled. Counts are checked before memory is sized by them; a block or line count that does not
 * fit marks the reader as failed, which ends the nested loops.
 */
#include "media/movie/ConversationSet.h"

#include <string>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "media/camera/CameraManager.h"
#include "media/sound/Sound.h"

void CConversationSet::Free() {
    conversations.clear();
    count = 0;
}

int CConversationSet::Read(const uint8_t* data, size_t size, int language, std::string* stringsFile) {
    Free();
    ByteReader in(data, size);
    // A length-prefixed string, checked against what is left of the block.
    const auto readString = [&in](std::string& text) {
        const uint32_t length = in.U32();
        if (in.Failed()) return false;
        if (!in.CanRead(length, 1)) {
            in.Skip(in.Remaining() + 1);  // marks the block as cut short
            return false;
        }
        text.assign(reinterpret_cast<const char*>(in.Data() + in.Position()), length);
        return in.Skip(length);
    };
    const uint32_t version = in.U32();
    // The smallest a line takes in the block: its strings' lengths and three numbers.
    const size_t lineBytes = version >= 2 ? 20 : 16;
    if (in.Failed()) {
        DebugMessage("Conversation data: %zu bytes, too short for a version", size);
        return 0;
    }
    if (version > kConversationMaxVersion) {
        DebugMessage("Conversation data of version %u: only versions up to %u are read", version,
                     kConversationMaxVersion);
        return 0;
    }
    std::string text;
    if (version >= 3) {
        if (!readString(text)) {
            DebugMessage("Conversation data: the strings file name runs past the end");
            return 0;
        }
        // Filled in before the rest is checked, so the caller must look at the return value before
        // using it.
        if (stringsFile) *stringsFile = text;
    }
    const uint32_t conversationCount = in.U32();
    // Each conversation takes at least its id, its name's length and its actor count.
    if (in.Failed() || !in.CanRead(conversationCount, 12)) {
        DebugMessage("Conversation data: %u conversations do not fit in the block", conversationCount);
        return 0;
    }
    std::vector<CConv> read(conversationCount);
    for (uint32_t c = 0; c < conversationCount; ++c) {
        CConv& conv = read[c];
        conv.id = in.U32();
        // The conversation's name is read to get past it and then dropped.
        const uint32_t actorCount = readString(text) ? in.U32() : 0;
        if (in.Failed()) break;
        if (actorCount > kConversationMaxActors) {
            DebugMessage("Conversation %u has %u actors: a conversation holds at most %d", conv.id, actorCount,
                         kConversationMaxActors);
            return 0;
        }
        conv.actors.resize(actorCount);
        conv.actorCount = static_cast<int>(actorCount);
        for (uint32_t a = 0; a < actorCount && in.Ok(); ++a) {
            CActorConv& actor = conv.actors[a];
            const uint32_t blocks = in.U32();
            if (in.Failed() || !in.CanRead(blocks, 8)) {
                // Skipping past the end fails the reader, so the outer loops stop as well and the
                // check after them reports it.
                in.Skip(in.Remaining() + 1);
                break;
            }
            for (uint32_t b = 0; b < blocks && in.Ok(); ++b) {
                const uint32_t id = in.U32();
                const uint32_t lines = in.U32();
                if (in.Failed() || !in.CanRead(lines, lineBytes)) {
                    in.Skip(in.Remaining() + 1);
                    break;
                }
                // Blocks of other languages are still read line by line, since their strings vary
                // in length and the next block is found only by getting through them. A second
                // block of the wanted language would replace the first.
                const bool keep = static_cast<int64_t>(id) == language;
                if (keep) {
                    actor.lines.assign(lines, ConversationLine{});
                    actor.lineCount = static_cast<int>(lines);
                }
                for (uint32_t l = 0; l < lines && in.Ok(); ++l) {
                    std::string sample, camera;
                    if (!readString(sample)) break;
                    if (version >= 2 && !readString(camera)) break;
                    ConversationLine line;
                    line.subtitle = in.U32();
                    line.start = in.U32();
                    line.duration = in.U32();
                    if (in.Failed() || !keep) continue;
                    // The sample name without its folder.
                    const size_t slash = sample.find_last_of("\\/");
                    // For example, "speech/guard/halt" gives "halt"; a name without a folder is
                    // used whole.
                    const std::string leaf = slash == std::string::npos ? sample : sample.substr(slash + 1);
                    line.sample = g_pSoundManager ? g_pSoundManager->GetSampleId(leaf.c_str(), 0, 0) : 0;
                    // The camera is looked up once, at load, by a hash that ignores case. The line
                    // gets -1 when it names no camera or there is no camera manager at that
                    // moment.
                    line.camera = camera.empty() || !g_pCameraManager ? -1 : g_pCameraManager->FindCamera(CalcHashNoCase(camera.c_str()));
                    actor.lines[l] = line;
                }
            }
        }
    }
    if (in.Failed()) {
        DebugMessage("Conversation data: cut short or a count runs past the end of its %zu bytes", size);
        return 0;
    }
    conversations = std::move(read);
    count = static_cast<int>(conversationCount);
    return 1;
}
