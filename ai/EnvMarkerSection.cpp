/*
 * Walks the marker records of a level text and throws their values away, so only the cursor's
 * advance and the return code reach the caller. Each pass handles one record and ends by reading
 * the word that decides the next pass.
 */
#include "ai/EnvMarkerSection.h"

#include "Core/TextScan.h"

#include <cstring>

int readEnvMarkerSection(const char** cursor, int32_t version)
{
    char word[64];
    sscanf1(cursor, "%s", word);
    for (;;) {
        if (std::strcmp(word, "ENDMARKERS") == 0) return 1;
        if (std::strcmp(word, "NEWENVMARKER") != 0) return 0;
        int32_t index = 0;
        int32_t flags = 0;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        sscanf1(cursor, "%d %f%f%f", &index, &x, &y, &z);
        // The version tests decide which fields the text holds; reading one that an older text
        // lacks would swallow the next value and shift every later read.
        if (version >= 24) sscanf1(cursor, "%d", &flags);
        for (int link = 0; link < 5; ++link) {
            int32_t neighbour = 0, kind = 0;
            float weight = 0.0f, value = 0.0f;
            sscanf1(cursor, "%d", &neighbour);
            if (version >= 43) sscanf1(cursor, "%f %d", &weight, &kind);
            if (version >= 72) sscanf1(cursor, "%f", &value);
        }
        char name[64];
        sscanf1(cursor, "%s", name);
        // A second word follows the name when this flag bit is set. Below version 24 flags stays
        // 0, so none is expected.
        if ((flags & 0x400) != 0) sscanf1(cursor, "%s", name);
        sscanf1(cursor, "%s", word);
    }
}
