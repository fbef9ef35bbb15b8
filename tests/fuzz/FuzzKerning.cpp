// Kerning tables (".krn") read through the file layer for a font of 256 glyphs, then texts
// printed plain, wrapped and formatted with the table in use.
#include "FuzzScene.h"
#include "FuzzSupport.h"

#include "Core/ByteStream.h"
#include "render/SpriteRender.h"
#include "render/TextRender.h"

#include <vector>

namespace {

// A version-1 sheet of 256 glyph cells of 8 x 16 on no page, as the sheet format lays it out.
std::vector<uint8_t> FuzzGlyphSheet()
{
    ByteWriter out;
    out.Bytes("OWIM", 4);
    out.U16(1);
    out.U16(256);
    out.U16(0);
    out.U16(0);
    out.Zeros(CSpriteRender::kHeaderSize - out.Position());
    for (int i = 0; i < 256; ++i) {
        out.U16(0);
        out.U16(static_cast<uint16_t>(i % 32 * 8));
        out.U16(static_cast<uint16_t>(i / 32 * 16));
        out.U16(8);
        out.U16(16);
        out.I16(0);
        out.I16(-12);
        out.U16(0);
    }
    return out.Buffer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Scene& scene = fuzz::SharedScene();
    static const std::vector<uint8_t> sheet = FuzzGlyphSheet();
    CSpriteRender sprites(&scene.device, &scene.camera, &scene.textures);
    if (!sprites.ReadFromMemory(sheet.data(), static_cast<uint32_t>(sheet.size()), "", 0)) return 0;
    CTextRender text(CTextRender::StandardGlyphTable(), 256, 256);
    text.SetUp(&sprites, 0, 255, 8, 0);
    fuzz::WriteFile("Fuzz.krn", data, size);
    text.LoadKerning("Fuzz.krn");
    text.PrintW(u"AVA Wy. To\n[PS2_X] \u00e9t\u00e9", 10, 20);
    TextRectangle rect;
    rect.right = 120;
    rect.bottom = 80;
    text.PrintWrapped(u"A long line of words that wraps within the box", &rect, 0, 0, 1, 0);
    TextRectangle used;
    text.PrintFormatted(u"aa bb cc dd ee ff", &rect, CTextRender::ALIGN_JUSTIFY | CTextRender::ALIGN_TOP, 0, 0, &used, 1,
                        nullptr, -1);
    text.GetAdvance(u'A');
    return 0;
}
