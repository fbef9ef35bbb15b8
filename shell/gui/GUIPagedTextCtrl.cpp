/*
 * Flows a list of localised strings through a rectangle, breaking to a new page whenever the text
 * or the gap after it no longer fits. LayOut does the walk for both uses: CountPages runs it
 * without drawing, and DrawContent runs it to print the page held in m_page. The strings are
 * stored as ids in rows with one column per state, and are looked up in the locale at each walk.
 * Load fills fonts, rows, alignment and style from a block whose layout depends on the file
 * version.
 */
#include "shell/gui/GUIPagedTextCtrl.h"

#include "Core/ByteStream.h"
#include "Core/Locale.h"
#include "shell/GameSystem.h"
#include "shell/gui/GUIFont.h"
#include "shell/gui/GUIFontManager.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUIRenderer.h"
#include "shell/gui/GUITextRenderer.h"

namespace {

constexpr uint32_t kStyleFitLines = 8;
// Far more pages than ten strings can fill; ends a walk that a font without height could loop.
constexpr int32_t kMaxPages = 1000;

}  // namespace

CGUIPagedTextCtrl::CGUIPagedTextCtrl() : CGUIBaseCtrl(TEXT_CTRL) { ResetPagedFields(); }

void CGUIPagedTextCtrl::ResetPagedFields() {
    m_rowCount = 0;
    m_page = 0;
    for (int i = 0; i < kGUIStateCount; ++i) {
        m_fonts[i] = nullptr;
        // Without this flag LayOut prints nothing and reports one page.
        m_states[i].flags |= GUI_STATE_LOCALISED;
        m_alignment[i] = 17;
        m_style[i] = 0;
    }
}

void CGUIPagedTextCtrl::Reset() {
    CGUIBaseCtrl::Reset();
    ResetPagedFields();
}

int CGUIPagedTextCtrl::UsesFont(const CGUIFont* font) const {
    for (const CGUIFont* own : m_fonts) {
        // The test for null keeps a null query from matching a state that has no font.
        if (font && own == font) return 1;
    }
    return 0;
}

void CGUIPagedTextCtrl::ReplaceFont(CGUIFont* oldFont, CGUIFont* newFont) {
    for (CGUIFont*& own : m_fonts) {
        if (own == oldFont) own = newFont;
    }
}

bool CGUIPagedTextCtrl::AddString(uint32_t id, int32_t state) {
    if (!IsValidState(state) || m_rowCount >= kMaxRows) return false;
    // Only this state's column is written, and each call takes a new row whatever the state.
    m_rows[m_rowCount][state] = id;
    ++m_rowCount;
    return true;
}

void CGUIPagedTextCtrl::AddString(uint32_t id) {
    for (int i = 0; i < kGUIStateCount; ++i) {
        // With three present states one call uses three of the ten rows; once the table is full,
        // further ids are dropped.
        if (IsStatePresent(i)) AddString(id, i);
    }
}

int32_t CGUIPagedTextCtrl::CountPages(float x, float y, float width, float height, int32_t state) {
    const int32_t pages = LayOut(x, y, width, height, state, false);
    return pages < 1 ? 1 : pages;
}

void CGUIPagedTextCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    LayOut(x, y, width, height, state, true);
}

int32_t CGUIPagedTextCtrl::LayOut(float x, float y, float width, float height, int32_t state, bool draw) {
    // Whenever nothing can be laid out the answer is one page, so callers never have to deal with
    // zero.
    if (!IsValidState(state) || !m_fonts[state] || width <= 1.0f || height <= 1.0f) return 1;
    if (!(m_states[state].flags & GUI_STATE_LOCALISED) || m_rowCount == 0 || !g_pLocale) return 1;
    CGUITextRenderer* renderer = m_fonts[state]->GetTextRender();
    if (!renderer) return 1;
    if (draw && g_pGUIRenderer) {
        g_pGUIRenderer->SetFiltering(0);
        g_pGUIRenderer->SetShaderMode(3);
    }
    renderer->SetScale(m_states[state].scaleX);
    renderer->SetColour(m_states[state].colour);
    const int filtered = (m_states[state].flags & GUI_STATE_FILTERED) ? 1 : 0;
    const uint32_t style = m_style[state] | kStyleFitLines;
    const int32_t left = static_cast<int32_t>(x), right = static_cast<int32_t>(x + width);
    const int32_t top = static_cast<int32_t>(y), bottom = static_cast<int32_t>(y + height);
    const int32_t lineHeight = renderer->GetLineHeight();

    int32_t page = 0;
    int32_t cursorTop = top;
    for (int32_t row = 0; row < m_rowCount && page < kMaxPages; ++row) {
        const char16_t* text = g_pLocale->GetString(m_rows[row][state]);
        while (text && *text && page < kMaxPages) {
            const GUIRect rect{left, cursorTop, right, bottom};
            const char16_t* rest = nullptr;
            GUIRect measured;
            // Where a page starts is known only once the pages before it have been broken, so
            // those are walked with a measuring rectangle and just the current page is printed. A
            // page number past the end prints nothing.
            const bool drawing = draw && page == m_page;
            const int baseline = renderer->PrintFormatted(text, &rect, m_alignment[state], style, filtered,
                                                          drawing ? nullptr : &measured, 0, &rest, -1);
            if (rest && *rest) {
                // Nothing fitted on a fresh page: the text can never be shown; leave the row.
                if (rest == text && cursorTop == top) break;
                // Text is left over, so the page is full: the same string goes on from the top of
                // the next page.
                ++page;
                cursorTop = top;
                text = rest;
                continue;
            }
            text = nullptr;
            // With bottom 100 and line height 20, a baseline of 40 puts the next string at 60. A
            // baseline of 70 would put it at 90, where only 10 remain, so it opens a new page
            // instead. A line height of zero or less gives every following string its own page.
            if (lineHeight <= 0 || bottom - baseline < lineHeight) {
                ++page;
                cursorTop = top;
                break;
            }
            // The gap between two strings is one empty line; when it does not fit, the next
            // string begins a page.
            cursorTop = baseline + lineHeight;
            if (bottom - cursorTop < lineHeight) {
                ++page;
                cursorTop = top;
            }
        }
    }
    // A walk that ended exactly at a page break has not started the page it counted.
    return cursorTop == top && page > 0 ? page : page + 1;
}

bool CGUIPagedTextCtrl::Load(ByteReader& reader, const CGUILoadContext& context) {
    if (!LoadCommon(reader, context)) return false;
    Place(context);
    const uint16_t v = context.version;
    const uint32_t count = reader.U32();
    // The count is checked before it indexes the per-state arrays, which hold kGUIStateCount
    // entries.
    if (reader.Failed() || count > kGUIStateCount) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t state = static_cast<int32_t>(i);
        StateData& look = m_states[i];
        char name[kGUINameSize];
        if (!GUIReadString(reader, name, sizeof name)) return false;
        // An empty name leaves the state's font as it was.
        if (name[0]) m_fonts[i] = context.fontManager ? context.fontManager->FindByName(name) : nullptr;
        // Files up to version 12 store the localised flag here as a 32-bit value; for later ones
        // the flag already set on the state decides.
        if (v <= 12) {
            if (reader.U32()) look.flags |= GUI_STATE_LOCALISED;
            else look.flags = static_cast<uint16_t>(look.flags & ~GUI_STATE_LOCALISED);
        }
        if (look.flags & GUI_STATE_LOCALISED) {
            // Before version 18 the file names the string and the id is its hash; from 18 on the
            // id itself is stored, followed by a string that is only stepped over.
            if (v < 18) {
                if (!GUIReadString(reader, name, sizeof name)) return false;
                const uint32_t id = CLocale::HashString(name);
                AddString(id == 0xFFFFFFFFu ? 0 : id, state);
            } else {
                // The result is not looked at: when the table is full the id is lost, but the
                // reader stays in step with the file.
                AddString(reader.U32(), state);
                if (!GUISkipString(reader)) return false;
            }
        } else if (!GUISkipString(reader)) {
            return false;
        }
        // The field is one byte from version 13 on and four bytes before, of which the lowest is
        // kept.
        m_alignment[i] = v >= 13 ? reader.U8() : static_cast<uint8_t>(reader.U32() & 0xFF);
        if (v >= 9) m_style[i] = reader.U8();
    }
    return reader.Ok();
}
