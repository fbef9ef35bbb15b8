/*
 * Loads, builds and saves a bitmap as one block of file bytes, with sizes and offsets cached
 * beside it. ReadBMP and Create both start by clearing the handler, fill the block and the cached
 * values, and may then have MakeSection copy the header, palette and rows. Width, height and depth
 * are read back from the block itself, so a flip that rewrites the stored height is seen at once.
 * WriteBMP brings the pixel copy back into the block before saving it.
 */
#include "Core/BMPHandler.h"

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"

#include "platform/os/Os.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
// Field positions counted from the start of the file: width at 18, height at 22 and bit count at
// 28.
constexpr uint32_t kWidthOffset = kFileHeaderSize + 4;
constexpr uint32_t kHeightOffset = kFileHeaderSize + 8;
constexpr uint32_t kBitCountOffset = kFileHeaderSize + 14;

// Bytes per row as stored: the pixel bits rounded up to whole 32-bit words.
uint64_t RowStride(uint64_t width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// A result of 0 means the depth has no palette, as for 16 and 24 bits.
uint32_t MaxPaletteCount(int bitsPerPixel)
{
    if (bitsPerPixel == 4) return 16;
    if (bitsPerPixel == 8) return 256;
    return 0;
}

bool SupportedDepth(int bitsPerPixel)
{
    return bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24;
}

void PutU32(uint8_t* at, uint32_t v)
{
    ByteWriter w(at, 4);
    w.U32(v);
}

}  // namespace

BMPHandler::~BMPHandler() { Clear(); }

void BMPHandler::Clear()
{
    delete[] m_fileImage;
    delete[] m_bitmapInfo;
    delete[] m_sectionBits;
    m_fileImage = nullptr;
    m_bitmapInfo = nullptr;
    m_sectionBits = nullptr;
    // GetPalette tests its offset rather than the block, so the offset must return to 0 for it to
    // give null on an empty handler.
    m_fileSize = m_paletteCount = m_paletteOffset = m_pixelOffset = 0;
    m_imageSize = m_rowStride = m_rowCount = 0;
}

int32_t BMPHandler::GetWidth() const
{
    if (!m_fileImage) return 0;
    ByteReader r(m_fileImage, m_fileSize);
    r.Seek(kWidthOffset);
    return r.I32();
}

int32_t BMPHandler::GetHeight() const
{
    if (!m_fileImage) return 0;
    ByteReader r(m_fileImage, m_fileSize);
    r.Seek(kHeightOffset);
    return r.I32();
}

int BMPHandler::GetBitsPerPixel() const
{
    if (!m_fileImage) return 0;
    ByteReader r(m_fileImage, m_fileSize);
    r.Seek(kBitCountOffset);
    return r.U16();
}

// Writes straight into the block, so one must be held.
void BMPHandler::WriteHeight(int32_t height) { PutU32(Bytes() + kHeightOffset, static_cast<uint32_t>(height)); }

void BMPHandler::FlipRows()
{
    uint8_t* pixels = GetPixels();
    // With 5 rows this swaps 0 with 4 and 1 with 3 and leaves row 2. A second call restores both
    // the rows and the sign of the height, which WriteBMP relies on.
    for (uint32_t top = 0, bottom = m_rowCount ? m_rowCount - 1 : 0; top < bottom; ++top, --bottom) {
        std::swap_ranges(pixels + top * m_rowStride, pixels + (top + 1) * m_rowStride, pixels + bottom * m_rowStride);
    }
    WriteHeight(-GetHeight());
}

int BMPHandler::MakeSection(const char* failureText, const char* fileName)
{
    // Room for the 40-byte header, the palette and 4 further bytes that stay zero: 1068 bytes for
    // 256 entries.
    uint32_t infoSize = m_paletteCount * 4 + 44;
    MEM_OWNER("bmpHandler", "BMPHandler::MakeSection");
    m_bitmapInfo = new (std::nothrow) uint8_t[infoSize]();
    MEM_OWNER("bmpHandler", "BMPHandler::MakeSection");
    m_sectionBits = new (std::nothrow) uint8_t[m_imageSize ? m_imageSize : 1];
    if (!m_bitmapInfo || !m_sectionBits) {
        if (fileName) {
            DebugMessage(failureText, fileName);
        } else {
            DebugMessage("%s", failureText);
        }
        // Either allocation may have failed, so both are dropped and no half-made section remains.
        // The file image stays held even though the caller then returns 0.
        delete[] m_bitmapInfo;
        delete[] m_sectionBits;
        m_bitmapInfo = nullptr;
        m_sectionBits = nullptr;
        return 0;
    }
    std::memcpy(m_bitmapInfo, Bytes() + kFileHeaderSize, kInfoHeaderSize);
    if (m_paletteCount) std::memcpy(m_bitmapInfo + kInfoHeaderSize, GetPalette(), m_paletteCount * 4);
    std::memcpy(m_sectionBits, GetPixels(), m_imageSize);
    return 1;
}

int BMPHandler::ReadBMP(const char* fileName, int flip, int createDIB)
{
    // The members are filled in after the last check, so a refusal at any point leaves the handler
    // empty.
    Clear();
    if (!fileName) return 0;
    char* block = nullptr;
    uint32_t length = 0;
    if (!loadFile(fileName, &block, &length)) return 0;

    // Until the checks have passed the block belongs to this function, so each refusal has to free
    // it.
    auto refuse = [&](const char* why) {
        DebugMessage("File is not a valid BMP : %s (%s)", fileName, why);
        delete[] block;
        return 0;
    };

    ByteReader r(block, length);
    uint8_t magic[2];
    r.Bytes(magic, 2);
    if (r.Failed() || magic[0] != 'B' || magic[1] != 'M') return refuse("no BM signature");
    uint32_t declaredSize = r.U32();
    r.Skip(4);  // reserved words
    uint32_t pixelOffset = r.U32();
    uint32_t infoSize = r.U32();
    int32_t width = r.I32();
    int32_t height = r.I32();
    r.Skip(2);  // planes
    int bitsPerPixel = r.U16();
    uint32_t compression = r.U32();
    r.Skip(12);  // image size field, resolutions
    uint32_t coloursUsed = r.U32();
    r.Skip(4);  // colours important
    // The reader stays failed after a short read and yields zeros, so one test covers all the
    // fields above.
    if (r.Failed()) return refuse("shorter than its headers");
    // A file longer than its declared size is accepted; the checks below use the real length.
    if (declaredSize > length) return refuse("shorter than its header says");
    // The palette is taken from right after a 40-byte information header; a longer header
    // would put it elsewhere.
    if (infoSize != kInfoHeaderSize) return refuse("unsupported information header");
    if (!SupportedDepth(bitsPerPixel)) return refuse("unsupported bits per pixel");
    if (compression != 0) return refuse("compressed pixels");
    // INT32_MIN has no positive counterpart, so the height could not be negated by FlipRows.
    if (width <= 0 || height == 0 || height == INT32_MIN) return refuse("bad dimensions");

    uint32_t paletteCount = MaxPaletteCount(bitsPerPixel);
    // A file may hold a shorter palette and say so; the pixels follow that palette.
    if (paletteCount && coloursUsed && coloursUsed < paletteCount) paletteCount = coloursUsed;
    uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    // Three pixels of 24 bits take 72 bits, rounded up to three 32-bit words, so the stride is 12
    // bytes.
    uint64_t stride = RowStride(static_cast<uint64_t>(width), bitsPerPixel);
    // Even the largest width and height give about 1.4e19, which fits in 64 bits, so the bounds
    // test below cannot wrap round.
    uint64_t imageSize = stride * rows;
    // A full 8-bit palette ends at 54 + 1024 = 1078, and one of 16 colours at 54 + 64 = 118. A gap
    // between this point and the pixels is allowed.
    uint64_t paletteEnd = kHeadersSize + static_cast<uint64_t>(paletteCount) * 4;
    if (paletteEnd > length) return refuse("palette beyond the end");
    if (pixelOffset < paletteEnd) return refuse("pixel data offset inside the headers");
    if (pixelOffset + imageSize > length) return refuse("pixel data beyond the end");

    // The handler owns the block from here on, and Clear frees it.
    m_fileImage = block;
    m_fileSize = length;
    m_paletteCount = paletteCount;
    m_paletteOffset = paletteCount ? kHeadersSize : 0;
    m_pixelOffset = pixelOffset;
    // The narrowing loses nothing, because the image was shown to fit within the 32-bit file
    // length.
    m_imageSize = static_cast<uint32_t>(imageSize);
    m_rowStride = static_cast<uint32_t>(stride);
    m_rowCount = static_cast<uint32_t>(rows);

    uint8_t* palette = GetPalette();
    // The fourth byte of each entry becomes 255 whatever the file held, and a later WriteBMP saves
    // it that way.
    for (uint32_t i = 0; i < m_paletteCount; ++i) palette[i * 4 + 3] = 255;
    // The flip comes before MakeSection so that the copied header and rows have the same
    // orientation. A file that is already top-down is left alone.
    if (flip && height > 0) FlipRows();
    if (createDIB && !MakeSection("Failed to create DIB for %s.", fileName)) return 0;
    return 1;
}

int BMPHandler::WriteBMP(const char* fileName)
{
    if (!m_fileImage || !fileName) return 0;
    std::FILE* file = plat::OpenFile(fileName, "wb");
    if (!file) {
        DebugMessage("Unable to create file\nFile may be write protected : %s", fileName);
        return 0;
    }
    // The copy holds its rows in the handler's current order, so it must go in before the flip.
    // Changes made directly to the block's rows are overwritten when a copy exists.
    if (m_sectionBits) std::memcpy(GetPixels(), m_sectionBits, m_imageSize);
    bool flipped = GetHeight() < 0;
    if (flipped) FlipRows();
    bool written = std::fwrite(m_fileImage, 1, m_fileSize, file) == m_fileSize;
    if (flipped) FlipRows();
    // The file is closed even after a short write, and buffered data can still fail to reach the
    // disk at this point, so both results count.
    bool closed = std::fclose(file) == 0;
    // A short write (a full disk) must not pass for a saved screenshot.
    if (!written || !closed) {
        DebugMessage("Write failed for %s", fileName);
        return 0;
    }
    return 1;
}

int BMPHandler::Create(int width, int height, int topDown, const void* pixels, const uint32_t* palette,
                       int bitsPerPixel, int createDIB)
{
    Clear();
    if (width <= 0 || height <= 0 || !SupportedDepth(bitsPerPixel)) {
        DebugMessage("Cannot build a %d x %d bitmap of %d bits", width, height, bitsPerPixel);
        return 0;
    }
    uint64_t stride = RowStride(static_cast<uint64_t>(width), bitsPerPixel);
    uint64_t imageSize = stride * static_cast<uint64_t>(height);
    uint32_t paletteCount = MaxPaletteCount(bitsPerPixel);
    uint64_t fileSize = imageSize + paletteCount * 4 + kHeadersSize;
    // The size is summed in 64 bits and limited to 2^31 - 1 before it is narrowed to the 32-bit
    // members.
    if (fileSize > 0x7FFFFFFFu) {
        DebugMessage("Cannot build a %d x %d bitmap of %d bits", width, height, bitsPerPixel);
        return 0;
    }

    MEM_OWNER("bmpHandler", "BMPHandler::Create");
    // The block is zeroed, so the rows are all zero when no pixels are given. The extra byte is
    // not counted in the file size and is not written out.
    m_fileImage = new (std::nothrow) char[fileSize + 1]();
    if (!m_fileImage) return 0;
    m_fileSize = static_cast<uint32_t>(fileSize);
    m_paletteCount = paletteCount;
    m_paletteOffset = paletteCount ? kHeadersSize : 0;
    m_pixelOffset = kHeadersSize + paletteCount * 4;
    m_imageSize = static_cast<uint32_t>(imageSize);
    m_rowStride = static_cast<uint32_t>(stride);
    m_rowCount = static_cast<uint32_t>(height);

    // The fields must add up to exactly 54 bytes, 14 for the file header and 40 for the
    // information header, in file order.
    ByteWriter header(m_fileImage, kHeadersSize);
    header.U8('B');
    header.U8('M');
    header.U32(m_fileSize);
    header.U16(0);
    header.U16(0);
    header.U32(m_pixelOffset);
    header.U32(kInfoHeaderSize);
    header.I32(width);
    header.I32(topDown ? -height : height);
    header.U16(1);
    header.U16(static_cast<uint16_t>(bitsPerPixel));
    header.U32(0);  // uncompressed
    header.U32(m_imageSize);
    // A colours-used count of 0 stands for the full palette, and ReadBMP takes it that way.
    header.Zeros(16);  // resolutions, colours used, colours important

    uint8_t* entries = GetPalette();
    for (uint32_t i = 0; i < paletteCount; ++i) {
        if (palette) {
            // The low byte is stored first, so 0x00FF0000 becomes 0, 0, 255, 0, which is red.
            PutU32(entries + i * 4, palette[i]);
        } else {
            // The 4-bit ramp ends at 15 * 16 = 240, the 8-bit one at 255.
            uint8_t level = static_cast<uint8_t>(bitsPerPixel == 8 ? i : i * 16);
            entries[i * 4 + 0] = level;
            entries[i * 4 + 1] = level;
            entries[i * 4 + 2] = level;
            entries[i * 4 + 3] = 0;
        }
    }
    // Reads stride times height bytes from the caller, rows already padded and in the order
    // topDown names.
    if (pixels) std::memcpy(GetPixels(), pixels, m_imageSize);
    if (createDIB && !MakeSection("Failed to create DIB.", nullptr)) return 0;
    return 1;
}
