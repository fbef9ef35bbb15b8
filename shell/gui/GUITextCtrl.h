// A control that shows text in one of the GUI fonts: per state a localised string (by id) or a
// literal UTF-16 text it holds. A literal text control can become the program's text entry and
// take typed characters.
#pragma once

#include <cstdint>

#include "shell/gui/GUIBaseCtrl.h"

class CGUIFont;

class CGUITextCtrl : public CGUIBaseCtrl {
public:
    CGUITextCtrl();
    ~CGUITextCtrl() override;

    int UsesFont(const CGUIFont* font) const override;
    void ReplaceFont(CGUIFont* oldFont, CGUIFont* newFont) override;
    void Update() override;
    void Reset() override;
    void DrawContent(float x, float y, float width, float height, int32_t state) override;
    void GetContentSize(float& width, float& height) const override { width = height = 0.0f; }
    void SetSelected(int on) override;
    bool Load(ByteReader& reader, const CGUILoadContext& context) override;

    // Length 0 frees the state's buffer; otherwise a buffer of length + 1 characters keeps as
    // much of the old text as fits.
    void SetMaxStringLength(uint32_t length, int32_t state);
    uint32_t GetMaxStringLength(int32_t state) const {
        return IsValidState(state) && m_text[state].buffer ? m_text[state].value : 0;
    }
    void SetText(const char16_t* text, int32_t state);
    // Into every present state.
    void SetText(const char16_t* text);
    const char16_t* GetText(int32_t state) const;
    void SetStringId(uint32_t id);
    uint32_t GetValue(int32_t state) const { return IsValidState(state) ? m_text[state].value : 0; }
    // Copies the text, cut until text and suffix fit the buffer and the control's width.
    void SetTextFitted(const char16_t* text, const char16_t* suffix, int32_t state);
    void SetTextFitted(const char16_t* text, const char16_t* suffix);
    int GetTextWidth(const char16_t* text, int32_t state) const;
    void MeasureText(GUIRect& out, float x, float y, float width, float height, int32_t state) const;
    void SetStateFont(CGUIFont* font, int32_t state) {
        if (IsValidState(state)) m_text[state].font = font;
    }
    CGUIFont* GetStateFont(int32_t state) const;
    void SetStateAlignment(uint8_t alignment, int32_t state) {
        if (IsValidState(state)) m_text[state].alignment = alignment;
    }
    bool IsStateLocalised(int32_t state) const { return (GetStateFlags(state) & GUI_STATE_LOCALISED) != 0; }
    // The text the state shows (the localised string, or its buffer, or an empty text).
    const char16_t* GetDisplayText(int32_t state) const;

    // Text entry into the current state's buffer: caret -1 is the end of the text; a limit of
    // 0 takes the buffer's length.
    void BeginEdit(int32_t caret, int32_t filterMode, int32_t limit);
    static void EndEdit();
    void ProcessTyping();
    static int IsCharAllowed(uint32_t character);
    bool IsEditing() const;

private:
    struct TextState {
        CGUIFont* font = nullptr;
        uint32_t value = 0;
        char16_t* buffer = nullptr;
        uint8_t alignment = 17;
        uint8_t style = 0;
    };
    void ResetTextFields();
    void FreeBuffers();
    void TypeCharacter(char16_t character);

    TextState m_text[kGUIStateCount];
};
