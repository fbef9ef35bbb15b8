/*
 * Shows text for each control state, either a locale string looked up by id or a literal UTF-16
 * buffer the state owns, and lets a literal buffer be edited from the keyboard. Load fills the
 * states from a layout file; DrawContent and MeasureText pass GetDisplayText to the renderer of
 * the state's font. Editing runs through the shared g_GUITextEntry: BeginEdit points it at the
 * current state's buffer, Update feeds it typed codes through ProcessTyping, and EndEdit copies
 * the result to the other states and clears it. A literal state needs SetMaxStringLength before
 * SetText, because SetText allocates nothing.
 */
#include "shell/gui/GUITextCtrl.h"

#include <cstring>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Input.h"
#include "Core/Locale.h"
#include "Core/MemTrack.h"
#include "Core/StrUtil.h"
#include "shell/GameSystem.h"
#include "shell/gui/GUIFont.h"
#include "shell/gui/GUIFontManager.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUIRenderer.h"
#include "shell/gui/GUITextEntry.h"
#include "shell/gui/GUITextRenderer.h"

// It borrows pointers to a control and to that control's buffer, so code here that frees an edited
// buffer calls EndEdit first.
GUITextEntryState g_GUITextEntry;

namespace {

const char16_t kEmptyText[1] = {0};

// Navigation codes that the input layer puts among the typed characters.
constexpr uint32_t kKeyLeft = 0x10000;
constexpr uint32_t kKeyRight = 0x20000;
constexpr uint32_t kKeyUp = 0x30000;
constexpr uint32_t kKeyDown = 0x40000;
constexpr uint32_t kKeyHome = 0x50000;
constexpr uint32_t kKeyEnd = 0x60000;
constexpr uint32_t kKeyInsert = 0x70000;
constexpr uint32_t kKeyDelete = 0x80000;
constexpr uint32_t kKeyPageUp = 0x90000;
constexpr uint32_t kKeyPageDown = 0xA0000;

// The ranges are Unicode code points and leave gaps at 0xE6, 0xF0, 0xF7, 0xFE and 0xFF; 0xE9
// passes, while its upper case form 0xC9 does not.
bool IsAccentedLower(uint32_t c) {
    return (c >= 0xE0 && c <= 0xE5) || (c >= 0xE7 && c <= 0xEF) || (c >= 0xF1 && c <= 0xF6) ||
           (c >= 0xF8 && c <= 0xFD);
}

bool IsLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }

// The length of a text, never counting past capacity characters.
int32_t TextLength(const char16_t* text, int32_t capacity) {
    int32_t n = 0;
    while (text && n < capacity && text[n]) ++n;
    return n;
}

}  // namespace

CGUITextCtrl::CGUITextCtrl() : CGUIBaseCtrl(TEXT_CTRL) { ResetTextFields(); }

CGUITextCtrl::~CGUITextCtrl() {
    if (g_GUITextEntry.target == this) EndEdit();
    FreeBuffers();
}

void CGUITextCtrl::FreeBuffers() {
    for (TextState& text : m_text) {
        delete[] text.buffer;
        text.buffer = nullptr;
    }
}

void CGUITextCtrl::ResetTextFields() {
    if (g_GUITextEntry.target == this) EndEdit();
    FreeBuffers();
    for (int i = 0; i < kGUIStateCount; ++i) {
        m_states[i].flags |= GUI_STATE_LOCALISED;
        m_text[i] = TextState{};
    }
}

void CGUITextCtrl::Reset() {
    CGUIBaseCtrl::Reset();
    ResetTextFields();
}

int CGUITextCtrl::UsesFont(const CGUIFont* font) const {
    for (const TextState& text : m_text) {
        if (font && text.font == font) return 1;
    }
    return 0;
}

void CGUITextCtrl::ReplaceFont(CGUIFont* oldFont, CGUIFont* newFont) {
    for (TextState& text : m_text) {
        if (text.font == oldFont) text.font = newFont;
    }
}

CGUIFont* CGUITextCtrl::GetStateFont(int32_t state) const { return IsValidState(state) ? m_text[state].font : nullptr; }
// Sets how many characters a state can hold, without the terminator, by moving its text to a new
// buffer. Shortening cuts the text: "Continue" with length 4 becomes "Cont".
void CGUITextCtrl::SetMaxStringLength(uint32_t length, int32_t state) {
    if (!IsValidState(state)) return;
    TextState& text = m_text[state];
    // The entry points straight at this buffer, which is about to be deleted; ending the edit
    // first also copies the typed text to the other states.
    if (g_GUITextEntry.target == this && g_GUITextEntry.buffer == text.buffer) EndEdit();
    if (length == 0) {
        delete[] text.buffer;
        text.buffer = nullptr;
        text.value = 0;
        return;
    }
    MEM_OWNER("GUITextCtrl", "CGUITextCtrl::SetMaxStringLength");
    char16_t* buffer = new char16_t[length + 1];
    buffer[0] = 0;
    if (text.buffer) {
        const int32_t kept = TextLength(text.buffer, static_cast<int32_t>(length));
        std::memcpy(buffer, text.buffer, sizeof(char16_t) * kept);
        buffer[kept] = 0;
        delete[] text.buffer;
    }
    text.buffer = buffer;
    text.value = length;
}

// For a literal state value is the maximum length, so a longer source is cut there: with value 5,
// "Options" is stored as "Optio". A state without a buffer is left alone, and a running edit is
// not ended.
void CGUITextCtrl::SetText(const char16_t* source, int32_t state) {
    if (!IsValidState(state) || !source) return;
    TextState& text = m_text[state];
    if (!text.buffer) return;
    const int32_t length = TextLength(source, static_cast<int32_t>(text.value));
    std::memcpy(text.buffer, source, sizeof(char16_t) * length);
    text.buffer[length] = 0;
}

void CGUITextCtrl::SetText(const char16_t* source) {
    for (int i = 0; i < kGUIStateCount; ++i) {
        if (IsStatePresent(i)) SetText(source, i);
    }
}

const char16_t* CGUITextCtrl::GetText(int32_t state) const {
    return IsValidState(state) && m_text[state].buffer ? m_text[state].buffer : kEmptyText;
}

void CGUITextCtrl::SetStringId(uint32_t id) {
    for (int i = 0; i < kGUIStateCount; ++i) {
        if (IsStatePresent(i)) m_text[i].value = id;
    }
}

const char16_t* CGUITextCtrl::GetDisplayText(int32_t state) const {
    if (!IsValidState(state)) return kEmptyText;
    if (IsStateLocalised(state)) return g_pLocale ? g_pLocale->GetString(m_text[state].value) : kEmptyText;
    return m_text[state].buffer ? m_text[state].buffer : kEmptyText;
}

int CGUITextCtrl::GetTextWidth(const char16_t* text, int32_t state) const {
    if (!IsValidState(state) || !m_text[state].font) return 0;
    CGUITextRenderer* renderer = m_text[state].font->GetTextRender();
    if (!renderer) return 0;
    // The scale is kept by the font's renderer, not by this control, so it is set again before
    // each measuring or drawing.
    renderer->SetScale(m_states[state].scaleX);
    return renderer->MeasureLine(text);
}

// Cuts the text one character at a time from the end until it and the suffix fit both the buffer
// and the control's width. A text that fits together with the suffix stays whole and gets no
// suffix. With a maximum of 10, a 10-character text and a 3-character suffix, 8 + 3 is too long,
// so 7 characters and the suffix are kept if they are narrow enough.
void CGUITextCtrl::SetTextFitted(const char16_t* source, const char16_t* suffix, int32_t state) {
    if (!IsValidState(state) || !source || !m_text[state].buffer) return;
    SetText(source, state);
    TextState& text = m_text[state];
    const int32_t maxLength = static_cast<int32_t>(text.value);
    const int32_t suffixLength = TextLength(suffix, maxLength);
    int32_t length = TextLength(text.buffer, maxLength);
    if (!suffix) suffix = kEmptyText;
    auto fits = [&](int32_t n) {
        if (n + suffixLength > maxLength) return false;
        char16_t joined[1024];
        const int32_t total = n + suffixLength < 1023 ? n + suffixLength : 1023;
        for (int32_t i = 0; i < total; ++i) joined[i] = i < n ? text.buffer[i] : suffix[i - n];
        joined[total] = 0;
        return GetTextWidth(joined, state) <= static_cast<int>(GetWidth());
    };
    if (fits(length)) return;
    while (length > 0 && !fits(length)) --length;
    const int32_t room = maxLength - length;
    const int32_t kept = suffixLength < room ? suffixLength : room;
    for (int32_t i = 0; i < kept; ++i) text.buffer[length + i] = suffix[i];
    text.buffer[length + kept] = 0;
}

void CGUITextCtrl::SetTextFitted(const char16_t* source, const char16_t* suffix) {
    for (int i = 0; i < kGUIStateCount; ++i) {
        if (IsStatePresent(i)) SetTextFitted(source, suffix, i);
    }
}

void CGUITextCtrl::MeasureText(GUIRect& out, float x, float y, float width, float height, int32_t state) const {
    out = GUIRect{};
    if (!IsValidState(state) || !m_text[state].font || width <= 1.0f || height <= 1.0f) return;
    CGUITextRenderer* renderer = m_text[state].font->GetTextRender();
    if (!renderer) return;
    const GUIRect rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + width),
                       static_cast<int32_t>(y + height)};
    renderer->SetScale(m_states[state].scaleX);
    renderer->PrintFormatted(GetDisplayText(state), &rect, m_text[state].alignment, m_text[state].style, 0, &out,
                             0, nullptr, -1);
}

void CGUITextCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    if (!IsValidState(state) || !m_text[state].font || width <= 1.0f || height <= 1.0f || !g_pGUIRenderer) return;
    CGUITextRenderer* renderer = m_text[state].font->GetTextRender();
    if (!renderer) return;
    g_pGUIRenderer->SetFiltering(0);
    g_pGUIRenderer->SetShaderMode(3);
    renderer->SetScale(m_states[state].scaleX);
    renderer->SetColour(m_states[state].colour);
    int cursor = -1;
    // The caret is an index into the edited buffer, so it is not passed for a localised state,
    // whose text comes from the locale; -1 draws no cursor.
    if (!IsStateLocalised(state) && g_GUITextEntry.target == this) cursor = g_GUITextEntry.caret;
    const GUIRect rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + width),
                       static_cast<int32_t>(y + height)};
    renderer->PrintFormatted(GetDisplayText(state), &rect, m_text[state].alignment, m_text[state].style,
                             (m_states[state].flags & GUI_STATE_FILTERED) ? 1 : 0, nullptr, 0, nullptr, cursor);
}

void CGUITextCtrl::Update() {
    if (g_GUITextEntry.target == this) ProcessTyping();
}

void CGUITextCtrl::SetSelected(int on) {
    // The entry is ended before the base class handles the change. Deselecting a control whose
    // selected flag is already clear leaves a running edit alone.
    if (!on && g_GUITextEntry.target == this && (GetFlags() & GUI_FLAG_SELECTED)) EndEdit();
    CGUIBaseCtrl::SetSelected(on);
}

bool CGUITextCtrl::IsEditing() const { return g_GUITextEntry.target == this; }

// Starts an edit in the current state's buffer; without a buffer it does nothing, and an edit
// running elsewhere goes on. The limit counts the terminator: with value 10, limit 5 takes 4 typed
// characters, limit 0 gives capacity 10 and limit 50 is cut to 11.
void CGUITextCtrl::BeginEdit(int32_t caret, int32_t filterMode, int32_t limit) {
    TextState& text = m_text[GetState()];
    if (!text.buffer) return;
    // Ending the other control's edit copies its text to its other states before the entry is
    // overwritten.
    if (g_GUITextEntry.target && g_GUITextEntry.target != this) EndEdit();
    // The entry never runs past the buffer, whatever limit the caller asks for.
    const int32_t bufferSize = static_cast<int32_t>(text.value) + 1;
    int32_t capacity = limit > 0 ? limit : static_cast<int32_t>(text.value);
    if (capacity > bufferSize) capacity = bufferSize;
    const int32_t length = TextLength(text.buffer, static_cast<int32_t>(text.value));
    const int32_t end = length < capacity ? length : capacity;
    g_GUITextEntry.buffer = text.buffer;
    g_GUITextEntry.capacity = capacity;
    g_GUITextEntry.caret = (caret < 0 || caret > end) ? end : caret;
    g_GUITextEntry.target = this;
    g_GUITextEntry.insertMode = 1;
    g_GUITextEntry.filterMode = filterMode;
    InputBeginTextEntry();
}

// Static, because it works on whichever control the entry points to. The edited text goes to that
// control's other present states, cut to each one's length; states without a buffer stay as they
// are.
void CGUITextCtrl::EndEdit() {
    CGUITextCtrl* target = g_GUITextEntry.target;
    if (target && g_GUITextEntry.buffer) {
        for (int i = 0; i < kGUIStateCount; ++i) {
            // The edited buffer is skipped, since SetText would memcpy it onto itself.
            if (target->m_text[i].buffer != g_GUITextEntry.buffer && target->IsStatePresent(i)) {
                target->SetText(g_GUITextEntry.buffer, i);
            }
        }
    }
    g_GUITextEntry = GUITextEntryState{};
    InputEndTextEntry();
}

int CGUITextCtrl::IsCharAllowed(uint32_t character) {
    const uint32_t c = character & 0xFF;
    if (c == 124 || c == 163 || c == 172) return 0;
    switch (g_GUITextEntry.filterMode) {
    case GUI_FILTER_LETTERS: return IsLetter(c) || IsAccentedLower(c);
    case GUI_FILTER_DIGITS: return IsDigit(c);
    case GUI_FILTER_LETTERS_DIGITS_SPACE: return IsLetter(c) || IsDigit(c) || c == ' ' || IsAccentedLower(c);
    case GUI_FILTER_LOWER: return c >= 'a' && c <= 'z';
    case GUI_FILTER_FILE_NAME: {
        const uint32_t lower = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
        return IsDigit(lower) || (lower >= 'a' && lower <= 'z') || lower == ' ' || IsAccentedLower(lower);
    }
    // Typing is refused, but ProcessTyping still handles caret movement and deletion, which do not
    // come through here.
    case GUI_FILTER_NONE: return 0;
    default: return 1;
    }
}

void CGUITextCtrl::TypeCharacter(char16_t character) {
    char16_t* buffer = g_GUITextEntry.buffer;
    const int32_t capacity = g_GUITextEntry.capacity;
    const int32_t length = TextLength(buffer, capacity);
    int32_t& caret = g_GUITextEntry.caret;
    if (g_GUITextEntry.filterMode == GUI_FILTER_FILE_NAME && character >= 'A' && character <= 'Z') {
        character = static_cast<char16_t>(character - 'A' + 'a');
    }
    // One place stays reserved for the terminator: capacity 10 takes a text of up to 9 characters.
    if (length >= capacity - 1) return;
    // Overwriting at the end of the text has no character to replace, so it appends as inserting
    // does. In "abd" with the caret at 2, typing c moves d to index 3, puts c at 2 and the
    // terminator at 4.
    if (g_GUITextEntry.insertMode == 1 || caret >= length) {
        for (int32_t i = length; i > caret; --i) buffer[i] = buffer[i - 1];
        buffer[caret] = character;
        buffer[length + 1] = 0;
    } else {
        buffer[caret] = character;
    }
    ++caret;
}

void CGUITextCtrl::ProcessTyping() {
    for (;;) {
        if (g_GUITextEntry.target != this || !g_GUITextEntry.buffer) return;
        const uint32_t code = InputGetTypedChar();
        if (code == 0) return;
        char16_t* buffer = g_GUITextEntry.buffer;
        const int32_t length = TextLength(buffer, g_GUITextEntry.capacity);
        int32_t& caret = g_GUITextEntry.caret;
        // SetText may have shortened the text since the last pass without touching the caret.
        if (caret > length) caret = length;
        switch (code) {
        case 8:
            if (caret > 0) {
                // Closes the gap and moves the terminator too: "abc" with the caret at 2 becomes
                // "ac" with the caret at 1.
                for (int32_t i = caret - 1; i < length; ++i) buffer[i] = buffer[i + 1];
                --caret;
            }
            continue;
        case 13:
            EndEdit();
            return;
        case 9: case 27: case kKeyUp: case kKeyDown: case kKeyPageUp: case kKeyPageDown:
            continue;
        case kKeyLeft:
            if (caret > 0) --caret;
            continue;
        case kKeyRight:
            if (caret < length) ++caret;
            continue;
        case kKeyHome:
            caret = 0;
            continue;
        case kKeyEnd:
            caret = length;
            continue;
        case kKeyInsert:
            g_GUITextEntry.insertMode = g_GUITextEntry.insertMode == 1 ? 2 : 1;
            continue;
        case kKeyDelete:
            if (caret < length) {
                for (int32_t i = caret; i < length; ++i) buffer[i] = buffer[i + 1];
            }
            continue;
        default:
            break;
        }
        // Control characters and codes beyond UTF-16 units are not text.
        if (code <= 26 || code > 0xFFFF) continue;
        if (IsCharAllowed(code)) TypeCharacter(static_cast<char16_t>(code));
    }
}

// Reads the common control data, then one record per state whose layout depends on the file
// version. A field that is not used must still be read, or the ones after it would come from the
// wrong place. A false return can leave earlier states already filled in.
bool CGUITextCtrl::Load(ByteReader& reader, const CGUILoadContext& context) {
    if (!LoadCommon(reader, context)) return false;
    Place(context);
    const uint16_t v = context.version;
    const uint32_t count = reader.U32();
    if (reader.Failed() || count > kGUIStateCount) return false;
    for (uint32_t i = 0; i < count; ++i) {
        TextState& text = m_text[i];
        StateData& look = m_states[i];
        char name[kGUINameSize];
        if (!GUIReadString(reader, name, sizeof name)) return false;
        if (name[0]) text.font = context.fontManager ? context.fontManager->FindByName(name) : nullptr;
        // Files up to version 12 store the localised choice as a word of its own, which replaces
        // the flag the state had until then.
        if (v <= 12) {
            if (reader.U32()) look.flags |= GUI_STATE_LOCALISED;
            else look.flags = static_cast<uint16_t>(look.flags & ~GUI_STATE_LOCALISED);
        }
        if (look.flags & GUI_STATE_LOCALISED) {
            if (v < 18) {
                if (!GUIReadString(reader, name, sizeof name)) return false;
                const uint32_t id = CLocale::HashString(name);
                text.value = id == 0xFFFFFFFFu ? 0 : id;
            } else {
                text.value = reader.U32();
                if (!GUISkipString(reader)) return false;
            }
        } else {
            uint32_t maxLength = 0;
            if (v >= 26) {
                maxLength = reader.U32();
                if (reader.Failed()) return false;
                // The longest text a layout can hold; a larger buffer is cut down to it and the
                // rest of the file is still read.
                if (maxLength > kGUIMaxTextLength) {
                    DebugMessage("GUI layout: a text control asks for %u characters; %zu are kept", maxLength,
                                 kGUIMaxTextLength);
                    maxLength = static_cast<uint32_t>(kGUIMaxTextLength);
                }
                // Has to come before SetText, which cuts the text to this length; length 0 leaves
                // no buffer, and the literal below is read but not kept.
                SetMaxStringLength(maxLength, static_cast<int32_t>(i));
            }
            char literal[kGUIMaxTextLength + 1];
            if (!GUIReadString(reader, literal, sizeof literal)) return false;
            char16_t wide[kGUIMaxTextLength + 1];
            StrToWStr(wide, literal);
            if (v >= 26) {
                SetText(wide, static_cast<int32_t>(i));
            } else {
                const uint32_t length = static_cast<uint32_t>(std::strlen(literal));
                // Older files give no maximum, so the buffer gets 100 characters beyond the
                // literal: a 12-character text can grow to 112.
                SetMaxStringLength(length + 100, static_cast<int32_t>(i));
                if (look.flags & GUI_STATE_PRESENT) SetText(wide, static_cast<int32_t>(i));
                else SetMaxStringLength(0, static_cast<int32_t>(i));
            }
        }
        // Up to version 12 the alignment takes four bytes, of which the low one is kept; the style
        // byte exists from version 9 on.
        text.alignment = v >= 13 ? reader.U8() : static_cast<uint8_t>(reader.U32() & 0xFF);
        if (v >= 9) text.style = reader.U8();
    }
    return reader.Ok();
}
