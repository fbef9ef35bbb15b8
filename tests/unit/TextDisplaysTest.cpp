// The text displays against a recording text renderer: what each display prints, where, in which
// colour and scale, and how the world texts, the message ring and the line rings move over time.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "GameStateTestSupport.h"
#include "player/script/LevelModule.h"
#include "player/script/ScriptRows.h"
#include "shell/InterfaceMode.h"
#include "shell/LineRing.h"
#include "shell/MessageRing.h"
#include "shell/ScreenText.h"
#include "shell/Terminal.h"
#include "render/TextDisplayRenderer.h"
#include "shell/WorldText.h"

namespace {

// Every call the displays make, kept in order. Text is 10 pixels a character and 16 high.
class RecordingRenderer : public CTextDisplayDevice, public CTextDisplayFont {
public:
    // Keeps the arguments of one text call together with the colour and scale in force at that
    // moment, since a display changes both between prints and restores them afterwards. Each print
    // method fills just the arguments it was given: PrintW sets x and y, the formatted calls rect
    // and alignment, PrintInWorld position. The rest stay at their defaults.
    struct Print {
        std::u16string text;
        int32_t x = 0;
        int32_t y = 0;
        TextRect rect;
        uint32_t alignment = 0;
        FVEC3 position;
        uint32_t colour = 0;
        float scale = 0.0f;
        bool narrow = false;
    };
    // Plain and framed quads share one record, filled by position in the push_back calls, so the
    // field order must match those lists. A plain quad has outline 0 and framed false.
    struct Quad {
        float x, y, width, height;
        uint32_t colour, outline;
        bool framed;
    };

    // The expected pixels below come from this size: 0.25 of 800 is x 200, and 0.5 of 600 is y
    // 300.
    int32_t GetScreenWidth() const override { return 800; }
    int32_t GetScreenHeight() const override { return 600; }
    // These three setters hand back the previous value, which lets a display restore the state
    // after drawing.
    int32_t SetLighting(int32_t on) override { return Swap(lighting, on); }
    int32_t SetShaderMode(int32_t mode) override { return Swap(shaderMode, mode); }
    int32_t SetBilinearFiltering(int32_t on) override { return Swap(filtering, on); }
    void DrawQuad(float x, float y, float w, float h, uint32_t colour) override {
        quads.push_back({x, y, w, h, colour, 0, false});
    }
    void DrawFramedQuad(float x, float y, float w, float h, uint32_t fill, uint32_t outline) override {
        quads.push_back({x, y, w, h, fill, outline, true});
    }

    int32_t GetLineHeight() const override { return 20; }
    uint32_t GetColour() const override { return colour; }
    void SetColour(uint32_t argb) override { colour = argb; }
    // Scale is ignored on purpose of the arithmetic here: eight characters measure 80 at 100
    // percent and at 150 percent alike.
    int32_t MeasureLine(const char16_t* text) const override {
        return static_cast<int32_t>(std::u16string(text).size()) * 10;
    }
    // Differs from the line height of 20, so an expected value shows which of the two a display
    // used. Null and empty text have no height.
    int32_t GetLineGlyphHeight(const char16_t* text) const override { return text && text[0] ? 16 : 0; }
    void PrintW(const char16_t* text, int32_t x, int32_t y) override {
        Print p = Current(text);
        p.x = x;
        p.y = y;
        prints.push_back(p);
    }
    void PrintFormatted(const char16_t* text, const TextRect& rect, uint32_t alignment, uint32_t, int32_t) override {
        Print p = Current(text);
        p.rect = rect;
        p.alignment = alignment;
        prints.push_back(p);
    }
    void PrintFormattedA(const char* text, const TextRect& rect, uint32_t alignment, uint32_t, int32_t) override {
        const std::string narrowText(text);
        // Widens byte by byte, which is right for the ASCII texts used here. The temporary string
        // lives until Current has copied it.
        Print p = Current(std::u16string(narrowText.begin(), narrowText.end()).c_str());
        p.rect = rect;
        p.alignment = alignment;
        p.narrow = true;
        prints.push_back(p);
    }
    void PrintInWorld(const char16_t* text, const FVEC3& position, int32_t) override {
        Print p = Current(text);
        p.position = position;
        prints.push_back(p);
    }
    float GetSpriteScale() const override { return scale; }
    void SetSpriteScale(float percent) override { scale = percent; }
    void SetSpriteScaleMode(int32_t mode) override { scaleMode = mode; }

    std::vector<Print> prints;
    std::vector<Quad> quads;
    // The values from here down are the state a display finds. A test compares them after a draw
    // to see what was put back and what was left changed.
    uint32_t colour = 0xFF123456;
    float scale = 100.0f;
    int32_t scaleMode = 7;
    int32_t lighting = 1;
    int32_t shaderMode = 2;
    int32_t filtering = 1;

private:
    static int32_t Swap(int32_t& value, int32_t next) {
        const int32_t old = value;
        value = next;
        return old;
    }
    Print Current(const char16_t* text) const {
        Print p;
        // Building a string from a null pointer is undefined, so null is recorded as empty text.
        p.text = text ? text : u"";
        p.colour = colour;
        p.scale = scale;
        return p;
    }
};

class TextDisplaysTest : public testing::Test {
protected:
    TextDisplaysTest() {
        // The flag is global, so a value left by an earlier test would carry over into this one.
        g_guiHidden = 0;
        clocks_.Step(1000);
    }
    // Frames of the given length until the time has passed.
    template <typename Step>
    void Run(uint32_t ms, uint32_t frame, Step step) {
        // The clock moves before each step, so the step sees the new time. 980 ms in frames of 20
        // makes 49 steps. A length that is no multiple of the frame overshoots, and a frame of 0
        // would never end.
        for (uint32_t t = 0; t < ms; t += frame) {
            clocks_.Step(frame);
            step();
        }
    }

    gamestate::TestClocks clocks_;
    RecordingRenderer renderer_;
};

TEST_F(TextDisplaysTest, WorldTextRisesGrowsAndFades) {
    CWorldText texts(16);
    texts.SetFont(&renderer_);
    texts.SetDevice(&renderer_);
    clocks_.Step(20);
    // The numbers that follow fit a rise of 50 units and a growth of 10 percent per second, with a
    // linear fade over the 2000 ms.
    texts.Add(u"Free!", FVEC3{0.0f, 150.0f, 0.0f}, 2000, WTM_RISING_GROWING);
    EXPECT_FLOAT_EQ(texts.Item(0).scale, 200.0f);
    texts.Draw();
    EXPECT_TRUE(renderer_.prints.empty());  // nothing was active at the last update

    // One update at an age of 20 ms makes the item drawable.
    Run(20, 20, [&] { texts.Update(); });
    texts.Draw();
    ASSERT_EQ(renderer_.prints.size(), 1u);
    EXPECT_EQ(renderer_.prints[0].text, u"Free!");
    // 255 * (1 - 20 / 2000) is 252.45, cut to 252. Multiplying by 0x10100 puts that byte into both
    // red and green.
    EXPECT_EQ(renderer_.prints[0].colour, 252u * 0x10100u);  // red and green, no blue, alpha 0
    EXPECT_NEAR(renderer_.prints[0].scale, 200.2f, 0.001f);
    EXPECT_NEAR(renderer_.prints[0].position.y, 151.0f, 0.001f);
    // The draw puts back what it changed.
    EXPECT_FLOAT_EQ(renderer_.scale, 100.0f);
    // The scale mode is the exception: it began at 7 and is left at 0.
    EXPECT_EQ(renderer_.scaleMode, 0);
    EXPECT_EQ(renderer_.lighting, 1);
    EXPECT_EQ(renderer_.shaderMode, 2);

    // 49 more frames bring the age to 1000 ms, half the life: y is 150 + 50, scale 200 + 10, and
    // the colour 127.5 cut to 127.
    Run(980, 20, [&] { texts.Update(); });
    renderer_.prints.clear();
    texts.Draw();
    ASSERT_EQ(renderer_.prints.size(), 1u);
    EXPECT_NEAR(renderer_.prints[0].position.y, 200.0f, 0.01f);
    EXPECT_NEAR(renderer_.prints[0].scale, 210.0f, 0.01f);
    EXPECT_EQ(renderer_.prints[0].colour, 127u * 0x10100u);

    Run(1000, 20, [&] { texts.Update(); });
    EXPECT_TRUE(texts.Item(0).IsActive());  // exactly 2000 ms: not yet past
    clocks_.Step(20);
    texts.Update();
    EXPECT_FALSE(texts.Item(0).IsActive());
    // The update that retires the item still counts it as active, so the flag drops one update
    // later.
    EXPECT_EQ(texts.AnyActive(), 1);
    texts.Update();
    EXPECT_EQ(texts.AnyActive(), 0);
    renderer_.prints.clear();
    texts.Draw();
    EXPECT_TRUE(renderer_.prints.empty());
}

TEST_F(TextDisplaysTest, SeventeenthWorldTextReplacesTheFirst) {
    CWorldText texts(16);
    // Sixteen slots take 'a' to 'p'. The seventeenth text, 'q', wraps round to slot 0 and leaves
    // slot 1 alone, which makes slot 1 the next to be overwritten.
    for (int i = 0; i < 17; ++i) {
        const std::u16string text = u"t" + std::u16string(1, static_cast<char16_t>(u'a' + i));
        texts.Add(text.c_str(), FVEC3{}, 1000, WTM_STILL);
    }
    EXPECT_EQ(std::u16string(texts.Item(0).text), u"tq");
    EXPECT_EQ(std::u16string(texts.Item(1).text), u"tb");
    // Texts longer than an item are cut to 63 characters.
    texts.Add(std::u16string(100, u'x').c_str(), FVEC3{}, 1000, WTM_STILL);
    EXPECT_EQ(std::u16string(texts.Item(1).text).size(), 63u);
}

TEST_F(TextDisplaysTest, ScreenTextPlacementBackgroundAndEmptying) {
    CScreenText list(20);
    list.SetFont(&renderer_);
    list.SetDevice(&renderer_);
    // Fractions of the screen become pixels: 0.25 * 800 = 200 and 0.5 * 600 = 300.
    list.Add(u"abcd", 0.25f, 0.5f, STA_AT, 100.0f, 0xFF00FF00, 0);
    // Centring replaces the given x of 0.9, while y stays 0.25 * 600 = 150.
    list.Add(u"abcdefgh", 0.9f, 0.25f, STA_CENTRED_X, 150.0f, 0xFFFFFFFF, 0x80000000);
    // Here y is the one replaced and x stays 0.1 * 800 = 80. The background has colour but alpha
    // 0, so it gets no box.
    list.AddA("xy", 0.1f, 0.9f, STA_CENTRED_Y, 100.0f, 0xFF0000FF, 0x00FFFFFF);
    list.Draw();
    ASSERT_EQ(renderer_.prints.size(), 3u);
    EXPECT_EQ(renderer_.prints[0].x, 200);
    EXPECT_EQ(renderer_.prints[0].y, 300);
    EXPECT_EQ(renderer_.prints[0].colour, 0xFF00FF00u);
    EXPECT_EQ(renderer_.prints[1].x, 360);  // (800 - 80) / 2
    EXPECT_EQ(renderer_.prints[1].y, 150);
    EXPECT_FLOAT_EQ(renderer_.prints[1].scale, 150.0f);
    EXPECT_EQ(renderer_.prints[2].text, u"xy");
    EXPECT_EQ(renderer_.prints[2].x, 80);
    EXPECT_EQ(renderer_.prints[2].y, 292);  // (600 - 16) / 2
    // Only the second has a background with alpha: a box around it.
    ASSERT_EQ(renderer_.quads.size(), 1u);
    // The box follows from the text at (360, 150), 80 wide and 16 high: it starts 5 to the left
    // and 16 up, and is 10 wider and 5 higher than the text.
    EXPECT_FLOAT_EQ(renderer_.quads[0].x, 355.0f);
    EXPECT_FLOAT_EQ(renderer_.quads[0].y, 134.0f);
    EXPECT_FLOAT_EQ(renderer_.quads[0].width, 90.0f);
    EXPECT_FLOAT_EQ(renderer_.quads[0].height, 21.0f);
    // Filtering was 1 before the draw and stays off, unlike the colour and scale, which are
    // restored.
    EXPECT_EQ(renderer_.filtering, 0);
    EXPECT_EQ(renderer_.colour, 0xFF123456u);
    EXPECT_FLOAT_EQ(renderer_.scale, 100.0f);
    // Drawing empties the list, so a text has to be added again for every frame it should show.
    EXPECT_EQ(list.Count(), 0);

    // The script's row places its texts so: placements 0, 1 and 2 (the high bit dropped).
    CScreenText* savedList = g_pScreenText;
    // The script call takes no list of its own; its texts reach the one this global points to.
    g_pScreenText = &list;
    struct Case {
        int32_t placement;
        int32_t x, y;
    };
    // Centred x is (800 - 20) / 2 = 390 and centred y is (600 - 16) / 2 = 292. 0x81 without its
    // high bit is 1, so it gives the same place as 1.
    const Case cases[] = {{0, 200, 300}, {1, 390, 300}, {2, 200, 292}, {0x81, 390, 300}};  // 20 wide, 16 high
    for (const Case& c : cases) {
        renderer_.prints.clear();
        GetGameFuncs()->ScreenTextAdd("ab", 0.25f, 0.5f, c.placement, 100.0f, 1.0f, 1.0f, 1.0f);
        list.Draw();
        ASSERT_EQ(renderer_.prints.size(), 1u);
        EXPECT_EQ(renderer_.prints[0].x, c.x) << c.placement;
        EXPECT_EQ(renderer_.prints[0].y, c.y) << c.placement;
    }
    g_pScreenText = savedList;

    // A text added after the draw waits for the next one.
    list.Add(u"late", 0.0f, 0.0f, STA_AT, 100.0f, 0, 0);
    renderer_.prints.clear();
    list.Draw();
    ASSERT_EQ(renderer_.prints.size(), 1u);
    EXPECT_EQ(renderer_.prints[0].text, u"late");

    // The list takes no more than its capacity between two draws.
    CScreenText small(2);
    for (int i = 0; i < 5; ++i) small.Add(u"a", 0, 0, 0, 100.0f, 0, 0);
    EXPECT_EQ(small.Count(), 2);
}

TEST_F(TextDisplaysTest, LineRingTypesLinesOutAndLetsThemGo) {
    CScreenText target(20);
    // The second argument picks a layout: 0 puts the lowest line at 0.85 of the height, while 1,
    // used in the next test, has y 0.5 and scale 1.25.
    CLineRing ring(&target, 0);
    // The bit patterns pin the constants more tightly than short decimals would: about 0.03333 s
    // per character and 1.33333 s of hold.
    EXPECT_FLOAT_EQ(ring.CharacterInterval(), std::bit_cast<float>(0x3D088888u));
    EXPECT_FLOAT_EQ(ring.HoldTime(), std::bit_cast<float>(0x3FAAAA8Fu));
    // The newline makes two lines. Both are held at once, but C stays invisible until AB is typed
    // out.
    ring.AddText(u"AB\nC");
    EXPECT_EQ(ring.Held(), 2);
    EXPECT_EQ(ring.Visible(), 1);
    // The head is the line being typed and moves on when the next one starts, so its index is kept
    // to follow AB afterwards.
    const int32_t first = ring.Head();
    EXPECT_EQ(std::u16string(ring.Line(first)), u"_");

    const float dt = 0.02f;
    auto frame = [&] {
        clocks_.Step(20);
        // Nothing draws the target here, so it is emptied by hand. Otherwise the lines each update
        // adds would pile up and the count of 2 below would not hold.
        target.Clear();
        ring.Update();
    };
    // Frame 1 types A (the cursor then blinks off for 0.2 s); frame 2 types B, which completes
    // the line, so C starts as the new lowest line.
    frame();
    // The frame counts further down are turned into seconds with dt, so the clock must really
    // deliver that frame time.
    ASSERT_NEAR(clocks_.game.GetFrameTime(), dt, 1e-6f);
    EXPECT_EQ(std::u16string(ring.Line(first)), u"A");
    EXPECT_EQ(ring.RevealPosition(), 1);
    frame();
    EXPECT_EQ(std::u16string(ring.Line(first)), u"AB");
    EXPECT_EQ(ring.Visible(), 2);
    EXPECT_NE(ring.Head(), first);
    // Completing a line starts its hold time. The line still being typed carries the typing value
    // instead, so it cannot expire early.
    EXPECT_FLOAT_EQ(ring.LineTimer(first), ring.HoldTime());
    EXPECT_FLOAT_EQ(ring.LineTimer(ring.Head()), CLineRing::kTypingTimer);

    frame();
    ASSERT_EQ(target.Count(), 2);
    // The newest line comes first, at the base height, and each older one sits 0.035 of the screen
    // further up.
    EXPECT_FLOAT_EQ(target.Item(0).y, 0.85f);
    EXPECT_EQ(std::u16string(target.Item(1).text), u"AB");
    EXPECT_FLOAT_EQ(target.Item(1).y, 0.85f - 0.035f);
    EXPECT_EQ(target.Item(1).colour, 0xFF2FFF2Fu);
    EXPECT_FLOAT_EQ(target.Item(1).scale, 100.0f);
    EXPECT_FLOAT_EQ(target.Item(1).x, 0.08f);
    frame();
    EXPECT_EQ(std::u16string(ring.Line(ring.Head())), u"C");
    // C has no successor, yet typing its last character starts the hold time just the same.
    EXPECT_FLOAT_EQ(ring.LineTimer(ring.Head()), ring.HoldTime());

    // AB goes 1.33333 s after its last character, C two frames after it. The count starts with
    // the two frames run since AB was typed out.
    int frames = 2;
    // The hold lasts 66.7 frames, so AB should go at about the 67th, or 1.34 s, within the
    // one-frame tolerance below. The limit of 200 keeps a line that never expires from hanging the
    // test.
    while (ring.Visible() == 2 && frames < 200) {
        frame();
        ++frames;
    }
    EXPECT_NEAR(frames * dt, ring.HoldTime(), dt);
    EXPECT_EQ(ring.Held(), 1);
    int more = 0;
    while (ring.Held() == 1 && more < 200) {
        frame();
        ++more;
    }
    // AB was complete after frame 2 and C after frame 4, with equal hold times, so they leave two
    // frames apart.
    EXPECT_EQ(more, 2);
    EXPECT_EQ(ring.Held(), 0);
}

TEST_F(TextDisplaysTest, LineRingTextEndingWithANewlineKeepsAnEmptyLine) {
    CScreenText target(20);
    CLineRing ring(&target, 1);
    EXPECT_FLOAT_EQ(ring.Y(), 0.5f);
    EXPECT_FLOAT_EQ(ring.Scale(), 1.25f);
    ring.AddText(u"A\n");
    // The trailing newline ends A and opens an empty line, which takes a place in the ring like
    // any other.
    EXPECT_EQ(ring.Held(), 2);
    clocks_.Step(20);
    ring.Update();
    clocks_.Step(20);
    ring.Update();
    EXPECT_EQ(ring.Visible(), 2);
    // A is complete after the first update, which makes the empty line the head. With no character
    // to type, it never switches to the hold time; the second update has just taken one 0.02 s
    // frame off the typing value.
    EXPECT_FLOAT_EQ(ring.LineTimer(ring.Head()), CLineRing::kTypingTimer - 0.02f);
    ring.AddText(nullptr);
    // Null text adds no line, not even an empty one.
    EXPECT_EQ(ring.Held(), 2);
    // More lines than the ring holds are dropped.
    ring.AddText(u"1\n2\n3\n4");
    // Two lines were held already, so a text of four cannot fit whole and the count stops at 4.
    EXPECT_EQ(ring.Held(), 4);

    ring.SetColour(1.0f, 0.5f, 0.0f);
    // Channels are cut, not rounded: 0.5 * 255 = 127.5 becomes 0x7F. Alpha is set to full.
    EXPECT_EQ(ring.Colour(), 0xFFFF7F00u);
}

TEST_F(TextDisplaysTest, TerminalListsYoungMessagesOrAllWithHistory) {
    // The font is null at first. Posting and updating work without it, and Draw prints nothing
    // until SetContext supplies one.
    CTerminal terminal(&renderer_, &clocks_.game, &clocks_.real, nullptr, 16);
    terminal.Post(u"first");
    clocks_.Step(1500);
    terminal.PostA("second");
    clocks_.Step(1000);
    // By now "first" is 2500 ms old and "second" 1000 ms, and the age limit falls between the two.
    terminal.Update();
    terminal.Draw();
    EXPECT_TRUE(renderer_.prints.empty());  // no font yet

    // Changing the context keeps the messages posted before it.
    terminal.SetContext(&renderer_, &clocks_.game, &clocks_.real, &renderer_);
    terminal.Draw();
    ASSERT_EQ(renderer_.prints.size(), 1u);
    EXPECT_EQ(renderer_.prints[0].text, u"second");
    // A message posted as narrow text is also printed through the narrow call.
    EXPECT_TRUE(renderer_.prints[0].narrow);
    EXPECT_EQ(renderer_.prints[0].alignment, 4u);
    EXPECT_EQ(renderer_.prints[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(renderer_.prints[0].rect.left, 98);
    EXPECT_EQ(renderer_.prints[0].rect.top, 5);
    EXPECT_EQ(renderer_.prints[0].rect.right, 700);
    EXPECT_EQ(renderer_.prints[0].rect.bottom, 36);
    ASSERT_EQ(renderer_.quads.size(), 1u);
    EXPECT_TRUE(renderer_.quads[0].framed);
    // One visible message gives a box one line high, using the font's line height of 20.
    EXPECT_FLOAT_EQ(renderer_.quads[0].height, 20.0f);
    EXPECT_EQ(renderer_.quads[0].colour, 0xFF34571Bu);
    EXPECT_EQ(renderer_.quads[0].outline, 0xFF587145u);

    // History lifts the age limit, so the old message returns above the newer one, a line height
    // apart.
    terminal.ToggleHistory();
    renderer_.prints.clear();
    terminal.Draw();
    ASSERT_EQ(renderer_.prints.size(), 2u);
    EXPECT_EQ(renderer_.prints[0].text, u"first");
    EXPECT_EQ(renderer_.prints[1].rect.top, renderer_.prints[0].rect.top + 20);

    // Hiding the GUI suppresses the drawing but leaves the messages in place. The flag is global,
    // so it is set back before going on.
    g_guiHidden = 1;
    renderer_.prints.clear();
    terminal.Draw();
    EXPECT_TRUE(renderer_.prints.empty());
    g_guiHidden = 0;

    // The clock has not moved since the earlier draws, so "second" is still young: the list is
    // empty because of Reset, not age.
    terminal.Reset();
    terminal.Draw();
    EXPECT_TRUE(renderer_.prints.empty());
    EXPECT_EQ(terminal.VisibleCount(), 0);
}

TEST_F(TextDisplaysTest, MessageRingFadesInStaysFadesOutAndIsDropped) {
    CMessageRing ring(40);
    ring.SetFont(&renderer_);
    ring.SetDevice(&renderer_);
    ring.AddMessage(u"Objective complete", 0xFF80FF40);
    ring.Update();
    EXPECT_EQ(ring.Entry(0).state, MS_FADING_IN);
    EXPECT_EQ(ring.Count(), 0);  // a waiting entry is not drawn yet

    clocks_.Step(300);
    ring.Update();
    ASSERT_EQ(ring.Count(), 1);
    // 300 ms of a 1500 ms fade scales every channel, alpha included, by 0.2 and cuts the result:
    // 0xFF gives 0x33, 0x80 gives 0x19 and 0x40 gives 0x0C.
    EXPECT_EQ(ring.Entry(0).currentColour, 0x3319330Cu);  // a fifth of the way in
    ring.Draw();
    ASSERT_EQ(renderer_.prints.size(), 1u);
    EXPECT_EQ(renderer_.prints[0].text, u"Objective complete");
    // Eighteen characters are 180 pixels wide, and (800 - 180) / 2 = 310.
    EXPECT_EQ(renderer_.prints[0].x, 310);
    EXPECT_EQ(renderer_.prints[0].y, 510);
    ASSERT_EQ(renderer_.quads.size(), 1u);
    // The black background takes the text's current alpha, so the two fade together.
    EXPECT_EQ(renderer_.quads[0].colour, 0x33000000u);

    // Once faded in it is shown; drawn below the 0.96 line it starts fading out at once.
    clocks_.Step(1300);
    // Clear drops the texts queued for drawing, not the messages themselves, as the MessageCount
    // of 1 below shows.
    ring.Clear();
    ring.Update();
    EXPECT_EQ(ring.Entry(0).state, MS_FADING_OUT);
    // The update that switches to fading out still shows the full colour; the fade begins with the
    // time after it.
    EXPECT_EQ(ring.Entry(0).currentColour, 0xFF80FF40u);
    EXPECT_EQ(ring.MessageCount(), 1);
    // Exactly 1500 ms into the fade the message is still kept. It takes the extra 20 ms to pass
    // the limit and drop it.
    clocks_.Step(1500);
    ring.Clear();
    ring.Update();
    EXPECT_EQ(ring.MessageCount(), 1);
    clocks_.Step(20);
    ring.Clear();
    ring.Update();
    EXPECT_EQ(ring.MessageCount(), 0);
}

}  // namespace
