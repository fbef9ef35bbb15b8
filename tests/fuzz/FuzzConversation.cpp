// Conversation data: read in the language the first byte picks, then every actor's lines looked
// up as a running conversation would.
#include "FuzzSupport.h"

#include "media/movie/ConversationManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const int language = input.Byte() % 8;
    CConversationManager manager;
    if (!manager.set.Read(input.Rest(), input.RestSize(), language, nullptr)) return 0;
    for (int c = 0; c < manager.set.count; ++c) {
        for (int a = 0; a < manager.set.conversations[static_cast<size_t>(c)].actorCount; ++a) {
            const CActorConv* actor = manager.GetActorLines(c, a);
            uint32_t total = 0;
            for (int l = 0; actor && l < actor->lineCount; ++l) total += actor->lines[static_cast<size_t>(l)].duration;
            (void)total;
        }
    }
    return 0;
}
