/*
 * Reads one record in fixed order: sprite set name, sprite index, then a text kept either as a
 * string id or as an owned wide copy.
 */
#include "shell/gui/GUIDataSet.h"

#include "Core/ByteStream.h"
#include "Core/Locale.h"
#include "Core/MemTrack.h"
#include "Core/StrUtil.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUISpriteManager.h"

CGUIDataSet::~CGUIDataSet() { delete[] text; }

bool CGUIDataSet::Load(ByteReader& reader, const CGUILoadContext& context) {
    char name[kGUINameSize] = {};
    const int32_t setLength = reader.I32();
    if (reader.Failed()) return false;
    if (setLength > 0) {
        // Asks for one byte more than is left, so the skip runs past the end.
        if (static_cast<uint32_t>(setLength) > reader.Remaining()) return reader.Skip(reader.Remaining() + 1);
        const size_t length = static_cast<size_t>(setLength);
        // Keeps room for the terminator that the zeroed buffer supplies; the rest of a long name
        // is skipped so the next field lines up.
        const size_t kept = length < sizeof name - 1 ? length : sizeof name - 1;
        reader.Bytes(name, kept);
        reader.Skip(length - kept);
        spriteSet = context.spriteManager ? context.spriteManager->FindByName(name) : nullptr;
    }
    const int32_t spriteLength = reader.I32();
    if (spriteLength > 0) {
        const uint32_t index = reader.U32();
        // The stored length does not include the index just read.
        if (!reader.Skip(static_cast<uint32_t>(spriteLength))) return false;
        if (spriteSet) sprite = static_cast<int32_t>(index);
    }
    localised = reader.U32();
    char textBytes[kGUINameSize];
    if (!GUIReadString(reader, textBytes, sizeof textBytes)) return false;
    if (localised) {
        const uint32_t id = CLocale::HashString(textBytes);
        // The all-ones hash is stored as id 0.
        stringId = id == 0xFFFFFFFFu ? 0 : id;
    } else {
        delete[] text;
        size_t length = 0;
        while (textBytes[length]) ++length;
        MEM_OWNER("GUIDataSet", "CGUIDataSet::Load");
        text = new char16_t[length + 1];
        StrToWStr(text, textBytes);
    }
    return reader.Ok();
}
