// Bitmap files: reading, flipping, building and writing, and refusing damaged files. The test
// files are written field by field from the format's header tables.
#include <gtest/gtest.h>

#include "FileTestSupport.h"

#include "Core/BMPHandler.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using filetest::FileLayerTest;
using filetest::ReportCatcher;

// Tests the reading, flipping, building and writing of bitmaps with files composed in memory,
// where each header field can be set right or wrong on its own. A BmpSpec describes one file,
// MakeBmp turns it into bytes, and the fixture's Write stores them under the test's root folder
// for ReadBMP to open. The default spec is a valid picture of 4 by 2 pixels at 24 bits, and the
// fields noted as such are derived unless set, so a test states only what it is about. Other tests
// start from Create and need no input file.
struct BmpSpec {
    int32_t width = 4;
    int32_t height = 2;
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    uint32_t infoSize = 40;
    uint32_t paletteEntries = 0;  // entries written after the header
    uint32_t coloursUsed = 0;
    int64_t declaredSize = -1;    // -1: the true size
    int64_t pixelOffset = -1;     // -1: right after the palette
    uint32_t rowStride = 0;       // 0: the width's bytes rounded up to 4
    int64_t pixelBytes = -1;      // -1: stride x |height|
};

// A file header, a 40-byte information header, the palette and the pixel bytes.
std::vector<uint8_t> MakeBmp(const BmpSpec& s)
{
    // Rows are rounded up to whole groups of 32 bits: 6 pixels of 8 bits are 48, plus 31 is 79,
    // which holds two groups, so 8 bytes. The 64-bit cast keeps the enormous width of the damaged
    // files from overflowing.
    uint64_t stride = s.rowStride ? s.rowStride : (static_cast<int64_t>(s.width) * s.bitsPerPixel + 31) / 32 * 4;
    // Widened before the sign is changed, because INT_MIN has no positive counterpart in 32 bits.
    uint32_t rows = s.height < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(s.height)) : s.height;
    size_t pixelBytes = s.pixelBytes >= 0 ? static_cast<size_t>(s.pixelBytes) : stride * rows;
    // 54 is the 14-byte file header plus the 40-byte information header. A false offset changes
    // only the header field; the pixels are still written right after the palette.
    uint32_t offset = s.pixelOffset >= 0 ? static_cast<uint32_t>(s.pixelOffset) : 54 + s.paletteEntries * 4;
    uint32_t total = 54 + s.paletteEntries * 4 + static_cast<uint32_t>(pixelBytes);

    ByteWriter w;
    w.U8('B');
    w.U8('M');
    w.U32(s.declaredSize >= 0 ? static_cast<uint32_t>(s.declaredSize) : total);
    w.U16(0);
    w.U16(0);
    w.U32(offset);
    // Only the declared length changes with the spec; 40 bytes of information header are written
    // in any case.
    w.U32(s.infoSize);
    w.I32(s.width);
    w.I32(s.height);
    w.U16(1);
    w.U16(s.bitsPerPixel);
    w.U32(s.compression);
    w.U32(static_cast<uint32_t>(pixelBytes));
    w.I32(2835);
    w.I32(2835);
    w.U32(s.coloursUsed);
    w.U32(0);
    for (uint32_t i = 0; i < s.paletteEntries; ++i) {
        // The first three bytes of an entry grow at different rates so that a mix-up of their
        // order shows: entry 5 is 5, 15, 35. The fourth is 0, which lets a test see the reader
        // change it.
        w.U8(static_cast<uint8_t>(i));
        w.U8(static_cast<uint8_t>(i * 3));
        w.U8(static_cast<uint8_t>(i * 7));
        w.U8(0);
    }
    // Each row starts with its row number, so that the row order can be seen.
    const size_t rowBytes = stride ? stride : 1;
    for (size_t i = 0; i < pixelBytes; ++i) {
        // With a stride of 12, byte 12 is 1 because it opens row 1, and byte 13 is 13 * 13 + 5 =
        // 174.
        w.U8(static_cast<uint8_t>(i % rowBytes == 0 ? i / rowBytes : (i * 13 + 5) & 0xFF));
    }
    return w.Buffer();
}

class BMPHandlerTest : public FileLayerTest {
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = root_ + "/" + name;
        filetest::WriteBytes(path, bytes);
        return path;
    }
};

TEST_F(BMPHandlerTest, EightBitFileWithPalette)
{
    BmpSpec spec;
    spec.width = 64;
    spec.height = 32;
    spec.bitsPerPixel = 8;
    spec.paletteEntries = 256;
    std::string path = Write("eight.bmp", MakeBmp(spec));

    BMPHandler bmp;
    ASSERT_EQ(bmp.ReadBMP(path.c_str(), 0, 0), 1);
    EXPECT_EQ(bmp.GetPaletteCount(), 256u);
    ASSERT_NE(bmp.GetPalette(), nullptr);
    EXPECT_EQ(bmp.GetPalette() - bmp.GetFileImage(), 54);
    // The file holds 0 in the fourth byte of each entry; reading sets it to 255.
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(bmp.GetPalette()[i * 4 + 3], 255) << i;
    EXPECT_EQ(bmp.GetPalette()[5 * 4 + 1], 15);
    // 54 bytes of headers and 256 palette entries of 4 bytes make 1078.
    EXPECT_EQ(bmp.GetPixels() - bmp.GetFileImage(), 1078);
    EXPECT_EQ(bmp.GetRowStride(), 64u);
    EXPECT_EQ(bmp.GetImageSize(), 64u * 32u);
    EXPECT_EQ(bmp.GetWidth(), 64);
    EXPECT_EQ(bmp.GetHeight(), 32);
    EXPECT_EQ(bmp.GetBitsPerPixel(), 8);
}

TEST_F(BMPHandlerTest, FlipTurnsBottomUpTopDownAndWritingRestoresTheFile)
{
    BmpSpec spec;
    spec.width = 4;
    spec.height = 3;
    std::vector<uint8_t> original = MakeBmp(spec);
    std::string path = Write("rows.bmp", original);

    BMPHandler bmp;
    // The 1 asks for the rows to be flipped; the negative height then marks them as top-down.
    ASSERT_EQ(bmp.ReadBMP(path.c_str(), 1, 0), 1);
    EXPECT_EQ(bmp.GetHeight(), -3);
    const uint32_t stride = bmp.GetRowStride();
    EXPECT_EQ(stride, 12u);
    // The row markers come out as 2, 1, 0: the last row in the file is now the first in memory.
    for (uint32_t row = 0; row < 3; ++row) EXPECT_EQ(bmp.GetPixels()[row * stride], 2 - row);

    std::string copy = root_ + "/copy.bmp";
    ASSERT_EQ(bmp.WriteBMP(copy.c_str()), 1);
    // Writing has to turn both the rows and the sign of the height back, or the bytes would differ
    // from the original.
    EXPECT_EQ(filetest::ReadWhole(copy), std::string(original.begin(), original.end()));
    EXPECT_EQ(bmp.GetHeight(), -3);  // the handler is unchanged by writing
    EXPECT_EQ(bmp.GetPixels()[0], 2);
}

TEST_F(BMPHandlerTest, TopDownFileIsLeftAlone)
{
    BmpSpec spec;
    // A negative height means that the file is top-down already, so the request to flip must
    // change neither the sign nor the rows.
    spec.height = -2;
    std::string path = Write("topdown.bmp", MakeBmp(spec));
    BMPHandler bmp;
    ASSERT_EQ(bmp.ReadBMP(path.c_str(), 1, 0), 1);
    EXPECT_EQ(bmp.GetHeight(), -2);
    EXPECT_EQ(bmp.GetPixels()[0], 0);
    EXPECT_EQ(bmp.GetPixels()[bmp.GetRowStride()], 1);
}

TEST_F(BMPHandlerTest, PaddedRowsShortPaletteAndPixelCopy)
{
    BmpSpec odd;
    odd.width = 3;  // 9 bytes a row, padded to 12
    odd.height = 2;
    std::string path = Write("odd.bmp", MakeBmp(odd));
    BMPHandler bmp;
    // The last argument also asks for the separate copy of the pixels, which must have the same
    // flipped order as the image itself.
    ASSERT_EQ(bmp.ReadBMP(path.c_str(), 1, 1), 1);
    EXPECT_EQ(bmp.GetRowStride(), 12u);
    EXPECT_EQ(bmp.GetPixels()[12], 0);  // the bottom row, now second
    ASSERT_NE(bmp.GetSectionBits(), nullptr);
    EXPECT_EQ(bmp.GetSectionBits()[12], 0);
    ASSERT_NE(bmp.GetBitmapInfo(), nullptr);

    BmpSpec shortPalette;
    shortPalette.bitsPerPixel = 8;
    shortPalette.width = 4;
    shortPalette.paletteEntries = 16;
    // The header gives the palette count here. In the 256-colour test this field is 0, and the
    // count follows from the 8 bits.
    shortPalette.coloursUsed = 16;
    path = Write("short.bmp", MakeBmp(shortPalette));
    BMPHandler small;
    ASSERT_EQ(small.ReadBMP(path.c_str(), 0, 0), 1);
    EXPECT_EQ(small.GetPaletteCount(), 16u);
    EXPECT_EQ(small.GetPixels() - small.GetFileImage(), 54 + 64);
}

TEST_F(BMPHandlerTest, CreateScreenshotLayout)
{
    BMPHandler bmp;
    // The height is given as positive; the third argument makes the picture top-down, so it reads
    // back as -480.
    ASSERT_EQ(bmp.Create(640, 480, 1, nullptr, nullptr, 24, 0), 1);
    EXPECT_EQ(bmp.GetFileSize(), 640u * 480u * 3u + 54u);
    EXPECT_EQ(bmp.GetHeight(), -480);
    EXPECT_EQ(bmp.GetRowStride(), 1920u);
    ByteReader header(bmp.GetFileImage(), bmp.GetFileSize());
    EXPECT_EQ(header.U8(), 'B');
    EXPECT_EQ(header.U8(), 'M');
    EXPECT_EQ(header.U32(), bmp.GetFileSize());
    // Skips the two reserved 16-bit words between the file size and the pixel offset.
    header.Skip(4);
    EXPECT_EQ(header.U32(), 54u);  // pixel-data offset
    EXPECT_EQ(header.U32(), 40u);

    BMPHandler four;
    ASSERT_EQ(four.Create(8, 2, 0, nullptr, nullptr, 4, 0), 1);
    ASSERT_EQ(four.GetPaletteCount(), 16u);
    // Without a palette of the caller's, Create makes a grey ramp. With 16 entries it goes in
    // steps of 16, so the last is 240 and not 255; with 256 entries it goes in steps of 1.
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(four.GetPalette()[i * 4 + 0], i * 16);
        EXPECT_EQ(four.GetPalette()[i * 4 + 2], i * 16);
        EXPECT_EQ(four.GetPalette()[i * 4 + 3], 0);
    }
    EXPECT_EQ(four.GetRowStride(), 4u);

    BMPHandler eight;
    ASSERT_EQ(eight.Create(4, 1, 0, nullptr, nullptr, 8, 0), 1);
    EXPECT_EQ(eight.GetPalette()[200 * 4 + 1], 200);
    BMPHandler refused;
    EXPECT_EQ(refused.Create(4, 4, 0, nullptr, nullptr, 32, 0), 0);
    EXPECT_EQ(refused.Create(0, 4, 0, nullptr, nullptr, 24, 0), 0);
}

TEST_F(BMPHandlerTest, WrittenAndReadBackAtEachDepth)
{
    for (int bits : {8, 16, 24}) {
        const int width = 6, height = 5;
        BMPHandler built;
        // The first Create serves to learn the stride, from which the pixel buffer is sized; the
        // second builds the picture again from that buffer.
        ASSERT_EQ(built.Create(width, height, 1, nullptr, nullptr, bits, 0), 1);
        const uint32_t stride = built.GetRowStride();
        std::vector<uint8_t> pixels(size_t{stride} * height);
        // The padding is filled as well: at 8 bits a row has 6 pixel bytes and 2 of padding. The
        // comparison at the end covers whole rows, so the padding must survive too.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + bits);
        ASSERT_EQ(built.Create(width, height, 1, pixels.data(), nullptr, bits, 0), 1);
        std::string path = root_ + "/depth" + std::to_string(bits) + ".bmp";
        ASSERT_EQ(built.WriteBMP(path.c_str()), 1);

        BMPHandler read;
        ASSERT_EQ(read.ReadBMP(path.c_str(), 1, 0), 1) << bits;
        EXPECT_EQ(read.GetBitsPerPixel(), bits);
        EXPECT_EQ(read.GetWidth(), width);
        EXPECT_EQ(read.GetHeight(), -height);  // written bottom-up, flipped back on reading
        ASSERT_EQ(read.GetRowStride(), stride);
        EXPECT_EQ(std::vector<uint8_t>(read.GetPixels(), read.GetPixels() + pixels.size()), pixels) << bits;
    }
}

TEST_F(BMPHandlerTest, DamagedFilesAreRefused)
{
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    std::vector<Case> cases;
    auto variant = [&](const char* what, BmpSpec spec) { cases.push_back({what, MakeBmp(spec)}); };

    std::vector<uint8_t> notBmp = MakeBmp(BmpSpec{});
    notBmp[0] = 'X';
    cases.push_back({"signature", notBmp});
    cases.push_back({"only a file header", std::vector<uint8_t>(notBmp.begin() + 0, notBmp.begin() + 20)});
    // Puts the signature right again, so that this file is refused for its 20 bytes and not for
    // its first letter.
    cases.back().bytes[0] = 'B';
    BmpSpec s;
    // 10 bytes stand where two rows of 12 are needed. The declared file size still matches the
    // file, so only the pixel data is short.
    s.pixelBytes = 10;
    variant("truncated pixels", s);
    s = BmpSpec{};
    s.declaredSize = 100000;
    variant("declared size beyond the file", s);
    s = BmpSpec{};
    s.pixelOffset = 4000;
    variant("pixel offset beyond the file", s);
    s = BmpSpec{};
    s.pixelOffset = 20;
    variant("pixel offset inside the headers", s);
    s = BmpSpec{};
    s.infoSize = 124;
    variant("longer information header", s);
    s = BmpSpec{};
    s.bitsPerPixel = 32;
    variant("32 bits", s);
    s = BmpSpec{};
    s.compression = 1;
    variant("compressed", s);
    s = BmpSpec{};
    s.width = 0;
    variant("no width", s);
    s = BmpSpec{};
    s.height = INT_MIN;
    // Set by hand, as here and in the next case the size worked out from the dimensions would be
    // far too large to write.
    s.pixelBytes = 16;
    variant("height INT_MIN", s);
    s = BmpSpec{};
    // A row would take 3 * 2^30 bytes, and that times 2^30 rows is 0 when cut to 32 bits, so a
    // size worked out in 32 bits would seem to fit.
    s.width = 0x40000000;
    s.height = 0x40000000;
    s.pixelBytes = 16;
    variant("enormous", s);
    s = BmpSpec{};
    s.bitsPerPixel = 8;
    // Two entries are written, but with no colour count in the header 8 bits mean 256 entries, or
    // 1024 bytes, in a file of 62.
    s.paletteEntries = 2;
    s.pixelBytes = 0;
    variant("palette beyond the end", s);

    for (size_t i = 0; i < cases.size(); ++i) {
        std::string path = Write("bad" + std::to_string(i) + ".bmp", cases[i].bytes);
        // A new catcher for each file, so that the report of an earlier one cannot satisfy the
        // check.
        ReportCatcher reports;
        BMPHandler bmp;
        EXPECT_EQ(bmp.ReadBMP(path.c_str(), 1, 0), 0) << cases[i].what;
        EXPECT_TRUE(reports.Contains("File is not a valid BMP")) << cases[i].what;
        EXPECT_EQ(bmp.GetFileImage(), nullptr) << cases[i].what;
    }

    ReportCatcher reports;
    BMPHandler missing;
    EXPECT_EQ(missing.ReadBMP((root_ + "/none.bmp").c_str(), 1, 0), 0);
    EXPECT_FALSE(reports.lines.empty());
}

TEST_F(BMPHandlerTest, UnwritableTargetIsReported)
{
    BMPHandler bmp;
    ASSERT_EQ(bmp.Create(4, 4, 0, nullptr, nullptr, 24, 0), 1);
    ReportCatcher reports;
    // The picture itself is valid, so the failure must come from the folders that do not exist.
    std::string path = root_ + "/no/such/folder/out.bmp";
    EXPECT_EQ(bmp.WriteBMP(path.c_str()), 0);
    EXPECT_TRUE(reports.Contains("Unable to create file"));
}

}  // namespace
