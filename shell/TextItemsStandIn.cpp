/*
 * Stores a text and a position for each item in a static array, with GetTextItem as the single
 * range check behind both setters. It defines the same functions as shell/TextItems.cpp, so a
 * program can link only one of the two.
 */
#include "shell/TextItemsStandIn.h"

#include "Core/ServiceTrace.h"

namespace textitemsstandin {
TextItemRecord g_items[kTextItems];
}

TextItemRecord* GetTextItem(int32_t item) {
    return item >= 0 && item < kTextItems ? &textitemsstandin::g_items[item] : nullptr;
}

int32_t SetTextItemText(int32_t item, const char16_t* text) {
    TextItemRecord* record = GetTextItem(item);
    if (record == nullptr) return 0;
    int n = 0;
    for (; text != nullptr && n < kTextItemSize - 1 && text[n] != u'\0'; ++n) record->text[n] = text[n];
    // With a null text n is still 0, so this empties the item.
    record->text[n] = u'\0';
    TraceStandInCall("shell", "text item %d set", item);
    return 1;
}

int32_t SetTextItemPosition(int32_t item, const FVEC4& position) {
    TextItemRecord* record = GetTextItem(item);
    if (record == nullptr) return 0;
    record->position = position;
    return 1;
}

void ClearTextItems() {
    for (TextItemRecord& item : textitemsstandin::g_items) item = TextItemRecord{};
}
