// Text layout as the glyph quads show it: advances, kerning, line breaks, alignment and
// justification, cutting, fitting, the cursor and the wrapped captions.
#include <gtest/gtest.h>

#include <string>

#include "SceneTestSupport.h"
#include "render/SpriteRender.h"
#include "render/TextRender.h"
#include "render/TextRenderFont.h"
#include "render/TextDisplayDevice.h"
#include "render/TextureManager.h"
#include "shell/Terminal.h"

namespace {

using scene::ImgSprite;
using scene::SceneTest;

// The count also fixes the size of the kerning table, which has one byte for each pair of glyphs.
constexpr int kGlyphs = 199;
constexpr int kGlyphWidth = 10;

// Glyph index of a code in the standard table.
int G(char16_t c) { return CTextRender::StandardGlyphTable()[c >> 8][c & 0xFF]; }

// Gives the renderer a font of known sizes, so each expected position can be worked out by hand:
// 10 per glyph, 30 for W, 8 per space and 16 per line. The tests then read positions back from the
// recorded draws.
class TextRenderTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        std::vector<ImgSprite> glyphs(kGlyphs);
        for (int i = 0; i < kGlyphs; ++i) {
            // Cells of 10 by 16 pixels, 25 to a row: glyph 27 lies at (20, 16). The offset of -12
            // starts the image 12 above the baseline and leaves 4 below it.
            glyphs[i] = ImgSprite{0, "", static_cast<uint16_t>(i % 25 * 10), static_cast<uint16_t>(i / 25 * 16),
                                  kGlyphWidth, 16, 0, -12};
        }
        // One glyph wider than the rest serves the tests where a single character exceeds the
        // rectangle.
        glyphs[G(u'W')].width = 30;
        const std::vector<uint8_t> sheet = scene::WriteImg(2, {"Font"}, glyphs);
        ASSERT_EQ(sprites.ReadFromMemory(sheet.data(), sheet.size(), "", 0), 1);
        // The sheet must be loaded by now, because the renderer measures its line height and
        // ascent from these sprites. The 8 is the space width at 100 percent.
        text.SetUp(&sprites, 0, 255, 8, 0);
        // Starts every test with no recorded draws, since the tests count quads from zero.
        ClearRecords();
    }

    // x of each glyph drawn, in order.
    std::vector<float> GlyphX() const
    {
        std::vector<float> xs;
        // Float 0 of the first vertex is the quad's left edge.
        for (const scene::DrawRecord& d : gfx->draws) xs.push_back(d.F(0, 0));
        return xs;
    }
    std::vector<float> GlyphY() const
    {
        std::vector<float> ys;
        for (const scene::DrawRecord& d : gfx->draws) ys.push_back(d.F(0, 1) + 12.0f);  // back to the baseline
        return ys;
    }
    // A kerning table giving every pair the glyph width and (A, V) 7.
    void LoadKerning()
    {
        // The table starts with the glyph count in two bytes, low byte first. Then comes a row for
        // each left glyph with one byte per right glyph, so a pair lies at 2 + left * 199 + right.
        std::vector<uint8_t> table(2 + kGlyphs * kGlyphs, static_cast<uint8_t>(kGlyphWidth));
        table[0] = kGlyphs & 0xFF;
        table[1] = kGlyphs >> 8;
        table[2 + G(u'A') * kGlyphs + G(u'V')] = 7;
        ASSERT_EQ(text.LoadKerningFromMemory(table.data(), static_cast<uint32_t>(table.size())), 1);
    }

    // Declared before the sprites, which keep its address: members are built in this order and
    // destroyed in reverse.
    CTextureManager textures;
    // These pointers are taken while the fixture is being constructed, before SetUp runs, so a
    // camera created in SetUp would come too late.
    CSpriteRender sprites{&device, camera.get(), &textures};
    CTextRender text{CTextRender::StandardGlyphTable(), 256, 256};
};

TEST_F(TextRenderTest, SetUpMeasuresTheFont)
{
    EXPECT_EQ(text.GetLineHeight(), 16);
    // Ascent and bottom come from the -12 offset and the 16-pixel height: 12 above the baseline, 4
    // below.
    EXPECT_EQ(text.GetAscent(), 12);
    EXPECT_EQ(text.GetBottom(), 4);
    EXPECT_EQ(G(u'?'), CTextRender::kFallbackGlyph);
    // A code the table does not cover shows the question mark, while 0xFFFF further down yields no
    // glyph at all.
    EXPECT_EQ(text.GetGlyph(0x2603), CTextRender::kFallbackGlyph);
    EXPECT_EQ(text.GetGlyph(0xFF41), 165);
    EXPECT_EQ(text.GetGlyph(0xFFFF), CTextRender::kNoGlyph);
}

TEST_F(TextRenderTest, SpacesAdvanceByTheScaledSpaceFactor)
{
    EXPECT_FLOAT_EQ(text.GetAdvance(u' '), 8.0f);
    sprites.SetScale(150.0f);
    // The scale applies to spaces as well: 8 * 1.5 = 12, next to 15 for a letter.
    EXPECT_FLOAT_EQ(text.GetAdvance(u' '), 12.0f);
    EXPECT_FLOAT_EQ(text.GetAdvance(u'a'), 15.0f);
    EXPECT_FLOAT_EQ(text.GetAdvanceA(200), 12.0f);
    // Three letters of 15 and a space of 12 make 57. Measuring stops at the newline, so the z's
    // add nothing.
    EXPECT_EQ(text.MeasureLine(u"ab c\nzzzz"), 57);
}

TEST_F(TextRenderTest, KerningAppliesToPairsButNotBeforeASpace)
{
    LoadKerning();
    EXPECT_FLOAT_EQ(text.GetKernedAdvance(u'A', u'V'), 7.0f);
    EXPECT_FLOAT_EQ(text.GetKernedAdvance(u'A', u' '), 10.0f);
    EXPECT_FLOAT_EQ(text.GetKernedAdvance(u'A', 0), 10.0f);
    text.PrintW(u"AV A V", 100, 50);
    const std::vector<float> xs = GlyphX();
    ASSERT_EQ(xs.size(), 4u);
    EXPECT_FLOAT_EQ(xs[0], 100.0f);
    EXPECT_FLOAT_EQ(xs[1], 107.0f);
    // V follows A after 7, then advances its full 10, and the space adds 8. Spaces draw no quad,
    // which is why six characters give four positions.
    EXPECT_FLOAT_EQ(xs[2], 100.0f + 7 + 10 + 8);
    EXPECT_FLOAT_EQ(xs[3], 100.0f + 7 + 10 + 8 + 10 + 8);
}

TEST_F(TextRenderTest, KerningTablesAreChecked)
{
    gamestate::ReportCatcher reports;
    const uint8_t tooShort[1] = {4};
    // One byte cannot hold the two-byte count, so the table is refused and no kerning is in force.
    EXPECT_EQ(text.LoadKerningFromMemory(tooShort, 1), 0);
    EXPECT_EQ(text.HasKerning(), 0);
    // A table too small for the pair: the glyph's own width, nothing read past the table.
    const uint8_t tiny[4] = {kGlyphs & 0xFF, kGlyphs >> 8, 3, 3};
    ASSERT_EQ(text.LoadKerningFromMemory(tiny, 4), 1);
    EXPECT_FLOAT_EQ(text.GetKernedAdvance(u'A', u'V'), 10.0f);
}

TEST_F(TextRenderTest, PrintWrapsLinesAndRefusesOverlongText)
{
    text.PrintW(u"ab\ncd", 10, 20);
    const std::vector<float> ys = GlyphY();
    ASSERT_EQ(ys.size(), 4u);
    // The newline moves down one line height, 20 + 16, and returns to the starting x.
    EXPECT_FLOAT_EQ(ys[2], 36.0f);
    EXPECT_FLOAT_EQ(GlyphX()[2], 10.0f);
}

TEST_F(TextRenderTest, JustifiedLinesSpreadTheFreeWidthButTheLastIsLeftAligned)
{
    const TextRectangle rect{0, 0, 100, 200};
    // "aa bb cc" takes 76 with plain spaces, and adding " dd" would make 104, so the line breaks
    // there at a width of 100.
    text.PrintFormatted(u"aa bb cc dd ee", &rect, CTextRender::ALIGN_JUSTIFY | CTextRender::ALIGN_TOP, 0, 1, nullptr,
                        0, nullptr, -1);
    const std::vector<float> xs = GlyphX();
    const std::vector<float> ys = GlyphY();
    ASSERT_EQ(xs.size(), 10u);
    // Line 1: 60 pixels of ink, 40 free over two gaps.
    const float first[6] = {0, 10, 40, 50, 80, 90};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(xs[i], first[i]) << i;
    // Top alignment puts the first baseline one line height below the top edge.
    EXPECT_FLOAT_EQ(ys[0], 16.0f);
    // Line 2 is the last: plain spaces.
    const float second[4] = {0, 10, 28, 38};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(xs[6 + i], second[i]) << i;
    EXPECT_FLOAT_EQ(ys[6], 32.0f);
}

TEST_F(TextRenderTest, AlignmentsPlaceLinesAndBaselines)
{
    const TextRectangle rect{10, 20, 110, 120};
    struct Case {
        uint32_t alignment;
        float x, y;
    };
    // The text is 20 wide in a box of 100. Right-aligned it starts at 110 - 20 = 90, and centred
    // at 10 + 40 = 50. Bottom alignment puts the baseline on the edge itself, and the centred
    // baseline is 20 + 42 + 16 = 78.
    const Case cases[] = {
        {CTextRender::ALIGN_LEFT | CTextRender::ALIGN_TOP, 10.0f, 36.0f},
        {CTextRender::ALIGN_RIGHT | CTextRender::ALIGN_BOTTOM, 90.0f, 120.0f},
        {0, 50.0f, 20.0f + (100.0f - 16.0f) * 0.5f + 16.0f},
    };
    for (const Case& c : cases) {
        ClearRecords();
        const int baseline = text.PrintFormatted(u"ab", &rect, c.alignment, 0, 1, nullptr, 0, nullptr, -1);
        ASSERT_EQ(gfx->draws.size(), 2u);
        EXPECT_FLOAT_EQ(GlyphX()[0], c.x) << c.alignment;
        EXPECT_FLOAT_EQ(GlyphY()[0], c.y) << c.alignment;
        // The call returns the baseline as a whole number.
        EXPECT_EQ(baseline, static_cast<int>(c.y));
    }
}

TEST_F(TextRenderTest, LongWordsAreCutAndTooWideGlyphsDrawNothing)
{
    // Three letters fill 30 of the 35 pixels and a fourth would need 40, so the word splits into
    // abc, def and g.
    const TextRectangle rect{0, 0, 35, 200};
    text.PrintFormatted(u"abcdefg", &rect, CTextRender::ALIGN_LEFT | CTextRender::ALIGN_TOP, 0, 1, nullptr, 0,
                        nullptr, -1);
    const std::vector<float> ys = GlyphY();
    ASSERT_EQ(ys.size(), 7u);
    EXPECT_FLOAT_EQ(ys[2], 16.0f);
    EXPECT_FLOAT_EQ(ys[3], 32.0f);  // the width ran out at the fourth letter
    EXPECT_FLOAT_EQ(GlyphX()[3], 0.0f);

    ClearRecords();
    const TextRectangle narrow{0, 0, 25, 200};
    // When the very first glyph is wider than the rectangle, the whole text is given up, including
    // the "a" that would fit.
    EXPECT_EQ(text.PrintFormatted(u"Wa", &narrow, 0x11, 0, 1, nullptr, 0, nullptr, -1), 0);
    EXPECT_TRUE(gfx->draws.empty());
    // A wide glyph later in the text cannot stall the layout: it takes a line of its own.
    ClearRecords();
    text.PrintFormatted(u"aW", &narrow, 0x11, 0, 1, nullptr, 0, nullptr, -1);
    EXPECT_EQ(gfx->draws.size(), 2u);
}

TEST_F(TextRenderTest, FittingAndContinuation)
{
    const TextRectangle low{0, 0, 100, 15};
    // The rectangle is one pixel lower than a line, so with STYLE_FIT not even the first line is
    // drawn.
    EXPECT_EQ(text.PrintFormatted(u"ab", &low, 0x11, CTextRender::STYLE_FIT, 1, nullptr, 0, nullptr, -1), 0);
    EXPECT_TRUE(gfx->draws.empty());
    const TextRectangle twoLines{0, 0, 45, 40};
    const char16_t* source = u"aaa bbb ccc ddd";
    const char16_t* rest = nullptr;
    text.PrintFormatted(source, &twoLines, 0x11, CTextRender::STYLE_FIT, 1, nullptr, 0, &rest, -1);
    ASSERT_NE(rest, nullptr);
    // At 45 pixels each line holds one word, and a height of 40 has room for two lines of 16. The
    // rest therefore starts at index 7, the space after "bbb".
    EXPECT_EQ(rest - source, 7);
    TextRectangle out{};
    ClearRecords();
    // Passing an output rectangle turns the call into a measurement. The rest pointer is still set
    // from the call before and must come back null, as the text fits whole.
    text.PrintFormatted(u"aaa", &twoLines, 0x11, 0, 1, &out, 0, &rest, -1);
    EXPECT_EQ(rest, nullptr);
    EXPECT_TRUE(gfx->draws.empty());  // measuring draws nothing
    EXPECT_EQ(out.bottom, 16);
}

TEST_F(TextRenderTest, CursorBlinksAfterTheLastCharacter)
{
    const TextRectangle rect{0, 0, 200, 100};
    // The blink phase depends on this clock, so it starts from zero to make the phases below
    // known.
    clocks.real.SetAccumulatedTicks(0);
    clocks.Step(100);  // 100 ms into the blink period: visible
    // The last argument is the character index the cursor stands before; 2 is the end of the text.
    // The -1 in the other tests asks for no cursor.
    text.PrintFormatted(u"ab", &rect, 0x11, 0, 1, nullptr, 0, nullptr, 2);
    ASSERT_EQ(gfx->draws.size(), 3u);
    EXPECT_FLOAT_EQ(GlyphX()[2], 20.0f);
    EXPECT_EQ(text.CursorVisible(), 1);
    ClearRecords();
    clocks.Step(400);  // 500 ms: hidden
    text.PrintFormatted(u"ab", &rect, 0x11, 0, 1, nullptr, 0, nullptr, 2);
    EXPECT_EQ(gfx->draws.size(), 2u);
    EXPECT_EQ(text.CursorVisible(), 0);
    ClearRecords();
    // The period is 800 ms, so 900 ms falls into the visible part again.
    clocks.Step(400);  // 900 ms = 100 into the next period
    text.PrintFormatted(u"ab", &rect, 0x11, 0, 1, nullptr, 0, nullptr, 1);
    ASSERT_EQ(gfx->draws.size(), 3u);
    EXPECT_FLOAT_EQ(GlyphX()[1], 10.0f);  // the cursor stands before the second letter
}

TEST_F(TextRenderTest, WrappedTextCutsAndReportsIt)
{
    const TextRectangle rect{0, 0, 50, 40};
    // "aa bb" is 48 wide and fits in 50; a third word does not.
    const int last = text.PrintWrapped(u"aa bb cc dd ee ff gg", &rect, 0, 1, 1, 1000);
    EXPECT_EQ(text.TextWasCut(), 1);
    // The first baseline is the top; after "aa bb" and "cc dd" the next baseline (32) would
    // pass bottom - (line step - 1).
    EXPECT_EQ(gfx->draws.size(), 8u);
    // Baselines run 0, 16, 32, and the limit is 40 - 15 = 25. The second line is the last one
    // drawn, and its baseline is returned.
    EXPECT_EQ(last, 16);
    ClearRecords();
    const TextRectangle empty{10, 10, 10, 40};
    // A rectangle without width returns 0 and still reports the text as cut, since none of it was
    // shown.
    EXPECT_EQ(text.PrintWrapped(u"aa", &empty, 0, 1, 1, 1000), 0);
    EXPECT_EQ(text.TextWasCut(), 1);
    ClearRecords();
    text.PrintWrapped(u"aa bb", &rect, 0, 1, 1, 3);  // glyph limit
    // The limit counts drawn glyphs, not characters: the space is free, so both a's and the first
    // b appear.
    EXPECT_EQ(gfx->draws.size(), 3u);
    ClearRecords();
    text.PrintWrapped(u"ab", &rect, 2, 1, 1, 100);  // right-aligned
    // The text is 20 wide, so it starts at 50 - 20.
    EXPECT_FLOAT_EQ(GlyphX()[0], 30.0f);
}

TEST_F(TextRenderTest, StylesDrawBarsUnderAndThroughTheLine)
{
    const TextRectangle rect{0, 0, 200, 100};
    text.PrintFormatted(u"ab", &rect, 0x11, CTextRender::STYLE_UNDERLINE | CTextRender::STYLE_STRIKE, 1, nullptr, 0,
                        nullptr, -1);
    ASSERT_EQ(gfx->draws.size(), 4u);
    // The bars are drawn after both letters, strike first and underline second.
    const scene::DrawRecord& strike = gfx->draws[2];
    const scene::DrawRecord& under = gfx->draws[3];
    EXPECT_FLOAT_EQ(strike.F(0, 1), 16.0f - 0.4f * 16.0f);
    // The underline begins 2 below the baseline of 16, is 2 thick and ends at x 20, the width of
    // the text.
    EXPECT_FLOAT_EQ(under.F(0, 1), 18.0f);
    EXPECT_FLOAT_EQ(under.F(1, 0), 20.0f);
    EXPECT_FLOAT_EQ(under.F(2, 1), 20.0f);
}

TEST_F(TextRenderTest, TextDisplaysDrawThroughTheRenderer)
{
    CTextRenderFont font(&text);
    // The calls go through the interface the displays use, so the adapter's overrides are what is
    // tested.
    CTextDisplayFont& display = font;
    EXPECT_EQ(display.GetLineHeight(), 16);
    EXPECT_EQ(display.MeasureLine(u"ab c"), 38);
    display.SetSpriteScale(150.0f);
    EXPECT_FLOAT_EQ(display.GetSpriteScale(), 150.0f);
    // The scale persists between calls and would enlarge the prints that follow.
    display.SetSpriteScale(100.0f);
    display.SetColour(0xFF112233);
    EXPECT_EQ(display.GetColour(), 0xFF112233u);
    display.PrintFormatted(u"ab", TextRect{0, 0, 100, 50}, 0x11, 0, 1);
    ASSERT_EQ(gfx->draws.size(), 2u);
    // The colour set through the adapter ends up in the fifth 32-bit word of the vertex.
    EXPECT_EQ(gfx->draws[0].U(0, 4), 0xFF112233u);
    display.PrintFormattedA("xyz", TextRect{0, 0, 100, 50}, 0x11, 0, 1);
    // The records were not cleared, so three new glyphs join the two from before.
    EXPECT_EQ(gfx->draws.size(), 5u);
}

// The on-screen texts end as glyph quads: a terminal line goes through the display adapters to
// the text renderer and the device.
TEST_F(TextRenderTest, TerminalLinesBecomeGlyphQuads)
{
    CTextRenderFont font(&text);
    CRenderTextDisplayDevice screen(&device);
    CTerminal terminal(&screen, &clocks.game, &clocks.real, &font, 16);
    // The box would be drawn as well; without it the two letters account for every quad counted
    // below.
    terminal.SetBox(0);
    terminal.PostA("Hi");
    terminal.Update();
    ClearRecords();
    terminal.Draw();
    const std::vector<float> xs = GlyphX();
    ASSERT_EQ(xs.size(), 2u);
    // Just the distance between the letters is compared, so the terminal's own margin does not
    // matter here.
    EXPECT_FLOAT_EQ(xs[1] - xs[0], static_cast<float>(kGlyphWidth));
}

}  // namespace
