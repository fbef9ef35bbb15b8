// A recording GUI renderer for the GUI tests: sprite sheets with sprites the test describes, a
// fixed-width font (8 pixels a character, 10 pixels a line) with the layout rules of the real text
// renderer that the GUI relies on, and a log of every state change and draw.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/TexturePage.h"
#include "shell/gui/GUIHooks.h"
#include "shell/gui/GUIPicture.h"
#include "shell/gui/GUIRenderer.h"
#include "shell/gui/GUISpriteSheet.h"
#include "shell/gui/GUITextEntry.h"
#include "shell/gui/GUITextRenderer.h"
#include "shell/gui/GUIEventQueue.h"
#include "shell/gui/GUIObject.h"

namespace guitest {

using Log = std::vector<std::string>;

// The attribute makes the compiler check the arguments against the format string. GCC takes it on
// a declaration but not on a definition, so the function is declared once before its body.
inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Output longer than 511 characters is cut to fit and still terminated, so a very long log
    // entry loses its tail instead of overrunning the buffer.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Null gives an empty string. Each character is cast down to one byte, so the result matches the
// source only for plain ASCII text.
inline std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
}

struct SpriteDef {
    int width = 16, height = 16, xOffset = 0, yOffset = 0;
    uint32_t nameHash = 0;
};

// Sizes and offsets come from the test's SpriteDef list, and the draw calls only add entries to
// the log. The log is borrowed, so its owner must outlive the sheet.
class FakeSheet : public CGUISpriteSheet {
public:
    FakeSheet(std::string name, std::vector<SpriteDef> sprites, Log* log)
        : m_name(std::move(name)), m_sprites(std::move(sprites)), m_log(log) {}

    int GetSpriteCount() const override { return static_cast<int>(m_sprites.size()); }
    // The sprite index is not checked here or in the getters below; it must lie from 0 to
    // GetSpriteCount() - 1.
    int GetWidth(int s) const override { return m_sprites[s].width; }
    int GetHeight(int s) const override { return m_sprites[s].height; }
    int GetXOffset(int s) const override { return m_sprites[s].xOffset; }
    int GetYOffset(int s) const override { return m_sprites[s].yOffset; }
    uint32_t GetNameHash(int s) const override { return m_sprites[s].nameHash; }
    void SetScale(float percent) override { SetScaleXY(percent, percent, 1); }
    void SetScaleXY(float x, float y, int mode) override {
        m_scaleX = x / 100.0f;
        m_scaleY = y / 100.0f;
        // A scale of 100 by 100 drops the mode to 0. The factors are stored whatever the mode:
        // after SetScaleXY(50, 100, 2) a 16-pixel sprite still measures 16, as bit 0 is clear, yet
        // DrawRotatedAt logs scale 50,100.
        m_mode = (x != 100.0f || y != 100.0f) ? mode : 0;
    }
    float GetSpriteWidth(int s) const override { return m_sprites[s].width * ((m_mode & 1) ? m_scaleX : 1.0f); }
    float GetSpriteHeight(int s) const override { return m_sprites[s].height * ((m_mode & 1) ? m_scaleY : 1.0f); }
    void SetColour(uint32_t argb) override { m_colour = argb; }
    void DrawRotatedAt(int s, int x, int y, float angle) override {
        m_log->push_back(Format("sprite %s %d at %d,%d angle %g colour %08X scale %g,%g", m_name.c_str(), s, x, y,
                                static_cast<double>(angle), m_colour, static_cast<double>(m_scaleX * 100),
                                static_cast<double>(m_scaleY * 100)));
    }
    // The entry holds the corners, texture coordinates and angle, but neither colour nor scale, so
    // a test cannot check those two through a quad.
    void DrawRotated(int s, int l, int t, int r, int b, float u0, float v0, float u1, float v1, float angle) override {
        m_log->push_back(Format("quad %s %d %d,%d-%d,%d uv %g,%g-%g,%g angle %g", m_name.c_str(), s, l, t, r, b,
                                static_cast<double>(u0), static_cast<double>(v0), static_cast<double>(u1),
                                static_cast<double>(v1), static_cast<double>(angle)));
    }

private:
    std::string m_name;
    std::vector<SpriteDef> m_sprites;
    Log* m_log;
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    int m_mode = 0;
    uint32_t m_colour = 0xFFFFFFFF;
};

// Every character advances 8 pixels (at 100 %), a line is 10 pixels high. Lines break at spaces
// or, for a word longer than the line, inside it; a newline ends a line.
class FakeText : public CGUITextRenderer {
public:
    FakeText(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}

    void SetScale(float percent) override { m_scale = percent / 100.0f; }
    void SetColour(uint32_t argb) override { m_colour = argb; }
    // The fraction is dropped: at 75 % a line is 7 pixels high, not 7.5.
    int GetLineHeight() const override { return static_cast<int>(10 * m_scale); }
    int MeasureLine(const char16_t* text) override {
        int n = 0;
        while (text && text[n] && text[n] != '\n') ++n;
        // The total is rounded, while PrintFormatted truncates the advance of a single character.
        // At 70 % one character measures 6 pixels here but advances 5 there.
        return static_cast<int>(n * 8 * m_scale + 0.5f);
    }
    // The text is first broken into lines, then each line gets its baseline. With an outRect the
    // call only measures and logs nothing. The result is the last baseline, or 0 for null text or
    // when no line fits.
    int PrintFormatted(const char16_t* text, const GUIRect* rect, uint32_t alignment, uint32_t style, int,
                       GUIRect* outRect, int, const char16_t** continuation, int cursor) override {
        if (continuation) *continuation = nullptr;
        if (!text) return 0;
        const int advance = static_cast<int>(8 * m_scale), line = GetLineHeight();
        const int width = rect->right - rect->left, height = rect->bottom - rect->top;
        int maxLines = 50;
        // Style bit 8 keeps only whole lines that fit the rectangle: a height of 35 with 10-pixel
        // lines allows 3. Without it the limit is 50 lines, whatever the height.
        if (style & 8) maxLines = line > 0 ? height / line : 0;
        if (maxLines <= 0 || advance <= 0) {
            // Nothing was placed, so the whole text is handed back as the remainder.
            if (continuation) *continuation = text;
            return 0;
        }
        const int perLine = width / advance;
        std::vector<std::u16string> lines;
        const char16_t* p = text;
        while (*p && static_cast<int>(lines.size()) < maxLines) {
            while (*p == ' ') ++p;
            const char16_t* start = p;
            const char16_t* lastBreak = nullptr;
            int n = 0;
            while (p[n] && p[n] != '\n' && n < perLine) {
                // Remembers the end of the last whole word that fits. With 5 characters a line,
                // "ab cdef" stops at the 'e', goes back to the end of "ab", and "cdef" becomes the
                // next line.
                if (p[n + 1] == ' ' || p[n + 1] == 0) lastBreak = p + n + 1;
                ++n;
            }
            const char16_t* end = p + n;
            if (p[n] && p[n] != '\n' && lastBreak) end = lastBreak;
            // A rectangle narrower than one character gives perLine 0. Taking one character anyway
            // moves the text pointer on; without this the loop would add empty lines until
            // maxLines.
            if (end == start && *end && *end != '\n') end = start + 1;
            lines.emplace_back(start, end);
            p = end;
            if (*p == '\n') ++p;
        }
        // Text is left over only when maxLines ended the loop. The pointer refers into the
        // caller's own string, so a further call can go on from there.
        if (continuation && *p) *continuation = p;
        int baseline = rect->top;
        for (size_t j = 0; j < lines.size(); ++j) {
            // Bit 0x10 aligns to the top and wins over 0x20, the bottom; with neither, the block
            // is centred. For two 10-pixel lines in a height of 35, the baselines are top + 10 and
            // + 20, bottom - 10 and bottom, or top + 17 and + 27.
            if (alignment & 0x10) baseline = rect->top + static_cast<int>(j + 1) * line;
            else if (alignment & 0x20) baseline = rect->bottom - static_cast<int>(lines.size() - 1 - j) * line;
            else baseline = rect->top + (height - static_cast<int>(lines.size()) * line) / 2 + static_cast<int>(j + 1) * line;
            if (!outRect) {
                std::string narrow;
                for (char16_t c : lines[j]) narrow += static_cast<char>(c);
                m_log->push_back(Format("text %s '%s' at %d,%d colour %08X cursor %d", m_name.c_str(), narrow.c_str(),
                                        rect->left, baseline, m_colour, cursor));
            }
        }
        // Empty text yields no lines, so a cursor in an empty field would leave no trace without
        // this entry. A negative cursor logs nothing.
        if (lines.empty() && !outRect && cursor >= 0) {
            m_log->push_back(Format("text %s '' at %d,%d colour %08X cursor %d", m_name.c_str(), rect->left,
                                    rect->top + line, m_colour, cursor));
        }
        // Only the bottom edge is measured; the right edge is the caller's, not the width of the
        // text.
        if (outRect) *outRect = GUIRect{rect->left, rect->top, rect->right, baseline};
        return baseline;
    }

private:
    std::string m_name;
    Log* m_log;
    float m_scale = 1.0f;
    uint32_t m_colour = 0xFFFFFFFF;
};

class FakePicture : public CGUIPicture {
public:
    FakePicture(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
    void Draw(uint8_t alpha) override { m_log->push_back(Format("picture %s alpha %d", m_name.c_str(), alpha)); }

private:
    std::string m_name;
    Log* m_log;
};

// Sheets, fonts and pictures made here write to this renderer's log, so entries from all of them
// stand in call order. They hold a pointer to it and must not draw after the renderer is gone.
class FakeRenderer : public CGUIRenderer {
public:
    FakeRenderer(int32_t width = 640, int32_t height = 480) : width(width), height(height) {}

    void GetRenderSize(int32_t& w, int32_t& h) override { w = width; h = height; }
    void GetViewport(int32_t& x, int32_t& y, int32_t& w, int32_t& h) override { x = 0; y = 0; w = width; h = height; }
    int SetShaderMode(int mode) override { return Set("shader", shader, mode); }
    int SetFiltering(int on) override { return Set("filter", filter, on); }
    int SetAlphaBlend(int on) override { return Set("blend", blend, on); }
    int SetDepthTest(int on) override { return Set("depth", depth, on); }
    void DrawLine(float x0, float y0, float x1, float y1, uint32_t argb) override {
        log.push_back(Format("line %g,%g-%g,%g %08X", static_cast<double>(x0), static_cast<double>(y0),
                             static_cast<double>(x1), static_cast<double>(y1), argb));
    }
    void DrawTiledTexture(CTexturePage* page, float x, float y, float w, float h, uint32_t argb, float ox, float oy,
                          float px, float py, float angle, float sx, float sy) override {
        log.push_back(Format("tiled %s %g,%g %gx%g colour %08X origin %g,%g pivot %g,%g angle %g scale %g,%g", page->name,
                             static_cast<double>(x), static_cast<double>(y), static_cast<double>(w),
                             static_cast<double>(h), argb, static_cast<double>(ox), static_cast<double>(oy),
                             static_cast<double>(px), static_cast<double>(py), static_cast<double>(angle),
                             static_cast<double>(sx), static_cast<double>(sy)));
    }
    CGUISpriteSheet* LoadSpriteSheet(const char* file) override {
        // A sheet must be listed in the map before it is loaded, or the load fails with null. The
        // sprite list is copied, so later changes to the map do not reach a loaded sheet.
        auto found = sheets.find(file);
        if (found == sheets.end()) return nullptr;
        return new FakeSheet(file, found->second, &log);
    }
    CGUITextRenderer* LoadFont(const char* name) override {
        // Failed requests are counted too. Only the presence of the name in the map matters, not
        // the number stored with it.
        ++fontLoads;
        if (!fonts.count(name)) return nullptr;
        return new FakeText(name, &log);
    }
    CGUIPicture* LoadPicture(const char* file) override { return new FakePicture(file, &log); }
    CTexturePage* AddTexture(const char* file) override {
        auto page = std::make_unique<CTexturePage>();
        page->SetTextureName(file);
        page->width = page->height = 64;
        // The renderer owns the page. The returned pointer stays valid when the vector grows,
        // because only the unique_ptr moves.
        pages.push_back(std::move(page));
        return pages.back().get();
    }
    bool GetTextureSize(const CTexturePage*, uint32_t& w, uint32_t& h) override {
        // The answer is 128 by 32 for every page, unlike the 64 by 64 stored by AddTexture, so a
        // result shows which of the two sizes was used.
        w = 128;
        h = 32;
        return true;
    }

    // Lines of the log that begin with the text.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : log) {
            if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
        }
        return out;
    }

    int32_t width, height;
    int shader = 0, filter = 0, blend = 0, depth = 1;
    int fontLoads = 0;
    Log log;
    std::map<std::string, std::vector<SpriteDef>> sheets;
    std::map<std::string, int> fonts;
    std::vector<std::unique_ptr<CTexturePage>> pages;

private:
    // Logs the call even when the value does not change, and returns the old value so that a
    // caller can restore it.
    int Set(const char* what, int& field, int value) {
        const int previous = field;
        field = value;
        log.push_back(Format("%s %d", what, value));
        return previous;
    }
};

// Installs a renderer and clears the framework's program-wide state around each test.
class ScopedGUI {
public:
    explicit ScopedGUI(CGUIRenderer* renderer) {
        // Clearing resets the hooks, so a test must install its own after this object is built, as
        // a fixture's SetUp does.
        Clear();
        g_pGUIRenderer = renderer;
    }
    ~ScopedGUI() {
        g_pGUIRenderer = nullptr;
        Clear();
    }

private:
    static void Clear() {
        ResetGUIHooks();
        SetGUIEventMode(1);
        g_GUIEventQueue.Clear();
        g_GUIEventQueue.SetConsumer(nullptr);
        g_GUITextEntry = GUITextEntryState{};
    }
};

// The player steps a value control (toggle, slider) as its arrows' actions do.
inline void StepValue(CGUIObject& control, int32_t action) {
    CGUIEvent record;
    // The input code is the same for either direction; the action alone tells the control which
    // way to step. The record lives on the stack and is valid only during the call.
    record.inputCode = GUI_INPUT_RIGHT;
    record.action = action;
    record.owner = &control;
    control.ProcessEvent(&record);
}

}  // namespace guitest
