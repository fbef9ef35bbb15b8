// A text control that lays a list of localised strings out as consecutive pages in its
// rectangle and shows one page at a time. Only the game's control factory creates it.
#pragma once

#include <cstdint>

#include "shell/gui/GUIBaseCtrl.h"

class CGUIFont;
class CGUITextRenderer;

class CGUIPagedTextCtrl : public CGUIBaseCtrl {
public:
    static constexpr int kMaxRows = 10;

    CGUIPagedTextCtrl();

    int UsesFont(const CGUIFont* font) const override;
    void ReplaceFont(CGUIFont* oldFont, CGUIFont* newFont) override;
    void Reset() override;
    void DrawContent(float x, float y, float width, float height, int32_t state) override;
    bool Load(ByteReader& reader, const CGUILoadContext& context) override;

    // Appends a row with the id in the state's column; false when the table is full.
    bool AddString(uint32_t id, int32_t state);
    // One row per present state.
    void AddString(uint32_t id);
    void ClearStrings() { m_rowCount = 0; }
    int32_t GetRowCount() const { return m_rowCount; }
    uint32_t GetString(int32_t row, int32_t state) const {
        return row >= 0 && row < m_rowCount && IsValidState(state) ? m_rows[row][state] : 0;
    }
    int32_t CountPages(float x, float y, float width, float height, int32_t state);
    void SetPage(uint8_t page) { m_page = page; }
    uint8_t GetPage() const { return m_page; }
    void SetStateFont(CGUIFont* font, int32_t state) {
        if (IsValidState(state)) m_fonts[state] = font;
    }
    CGUIFont* GetStateFont(int32_t state) const { return IsValidState(state) ? m_fonts[state] : nullptr; }

private:
    void ResetPagedFields();
    // Walks the rows page by page, drawing the current page; returns the number of pages.
    int32_t LayOut(float x, float y, float width, float height, int32_t state, bool draw);

    CGUIFont* m_fonts[kGUIStateCount] = {};
    uint32_t m_rows[kMaxRows][kGUIStateCount] = {};
    int32_t m_rowCount = 0;
    uint8_t m_page = 0;
    uint8_t m_alignment[kGUIStateCount] = {17, 17, 17};
    uint8_t m_style[kGUIStateCount] = {};
};
