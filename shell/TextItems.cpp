/*
 * Holds the text items in a static array and passes the filled ones to a screen-text list. Both
 * setters go through GetTextItem, whose null result is their only range check, and an empty first
 * character is what marks an item as unused.
 */
#include "shell/TextItems.h"

#include "shell/ScreenText.h"

namespace textitems {
TextItemRecord g_items[kTextItems];
constexpr uint32_t kColour = 0xFFFFFFFFu;
constexpr float kScale = 100.0f;
}  // namespace textitems

TextItemRecord* GetTextItem(int32_t item) {
    return item >= 0 && item < kTextItems ? &textitems::g_items[item] : nullptr;
}

int32_t SetTextItemText(int32_t item, const char16_t* text) {
    TextItemRecord* record = GetTextItem(item);
    if (record == nullptr) return 0;
    int n = 0;
    // Copies at most 255 characters, leaving the last place for the terminator.
    for (; text != nullptr && n < kTextItemSize - 1 && text[n] != u'\0'; ++n) record->text[n] = text[n];
    record->text[n] = u'\0';
    return 1;
}

int32_t SetTextItemPosition(int32_t item, const FVEC4& position) {
    TextItemRecord* record = GetTextItem(item);
    if (record == nullptr) return 0;
    record->position = position;
    return 1;
}

void ClearTextItems() {
    for (TextItemRecord& item : textitems::g_items) item = TextItemRecord{};
}

int32_t AddTextItemsTo(CScreenText& list) {
    int32_t added = 0;
    for (const TextItemRecord& item : textitems::g_items) {
        if (item.text[0] == u'\0') continue;
        // (The list holds fewer characters than an item: a longer text is cut there.)
        const int32_t before = list.Count();
        // The item counts as added only if the result of Add exceeds the count taken just before.
        if (list.Add(item.text, item.position.x, item.position.y, 0, textitems::kScale, textitems::kColour, 0) > before)
            ++added;
    }
    return added;
}
