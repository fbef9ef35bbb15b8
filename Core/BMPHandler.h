// One Windows bitmap held as a single block laid out exactly as the file: the 14-byte file
// header, the 40-byte information header, the palette of 4-byte entries (blue, green, red,
// reserved) and the pixel rows, in file order (bottom-up for a positive height, top-down for a
// negative one). Reads ".bmp" files for the textures and full-screen pictures, builds the
// screenshot bitmap and writes a bitmap back.
//
// Rows are the file's rows: each is GetRowStride() bytes, the pixel bytes padded to a multiple
// of 4 as the format requires (for the usual widths there is no padding at all).
#pragma once

#include <cstdint>

class BMPHandler {
public:
    BMPHandler() = default;
    ~BMPHandler();
    BMPHandler(const BMPHandler&) = delete;
    BMPHandler& operator=(const BMPHandler&) = delete;

    // Reads a 4, 8, 16 or 24-bit uncompressed file through the file layer. With flip a
    // bottom-up file is turned top-down (rows reversed, height negated). With createDIB a
    // separate copy of the pixel rows is made (GetSectionBits). Every header field is checked
    // against the file; a bad file is reported and refused (0), leaving the handler empty.
    int ReadBMP(const char* fileName, int flip, int createDIB);
    // Writes the bitmap bottom-up (the handler itself is left as it was). The pixel copy, when
    // one exists, is written back into the rows first.
    int WriteBMP(const char* fileName);
    // Builds a width x height bitmap of 4, 8, 16 or 24 bits. Pixels, when given, are rows of
    // GetRowStride() bytes; a palette, when given, has the palette-count entries (otherwise a
    // grey ramp for 8 bits, steps of 16 for 4 bits).
    int Create(int width, int height, int topDown, const void* pixels, const uint32_t* palette,
               int bitsPerPixel, int createDIB);

    const uint8_t* GetFileImage() const { return reinterpret_cast<const uint8_t*>(m_fileImage); }
    uint32_t GetFileSize() const { return m_fileSize; }
    int32_t GetWidth() const;
    // Negative for top-down rows.
    int32_t GetHeight() const;
    int GetBitsPerPixel() const;
    uint32_t GetPaletteCount() const { return m_paletteCount; }
    // Palette-count entries of 4 bytes; null without a palette.
    uint8_t* GetPalette() { return m_paletteOffset ? Bytes() + m_paletteOffset : nullptr; }
    uint8_t* GetPixels() { return m_fileImage ? Bytes() + m_pixelOffset : nullptr; }
    uint32_t GetImageSize() const { return m_imageSize; }
    uint32_t GetRowStride() const { return m_rowStride; }
    // The separate pixel copy, or null when none was made.
    uint8_t* GetSectionBits() { return m_sectionBits; }
    // The information header followed by the palette, as the pixel copy was described.
    const uint8_t* GetBitmapInfo() const { return m_bitmapInfo; }

private:
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(m_fileImage); }
    void Clear();
    // Reverses the row order and negates the stored height.
    void FlipRows();
    int MakeSection(const char* failureText, const char* fileName);
    void WriteHeight(int32_t height);

    char* m_fileImage = nullptr;
    uint32_t m_fileSize = 0;
    uint32_t m_paletteCount = 0;
    uint32_t m_paletteOffset = 0;  // 0 without a palette
    uint32_t m_pixelOffset = 0;
    uint32_t m_imageSize = 0;
    uint32_t m_rowStride = 0;
    uint32_t m_rowCount = 0;
    uint8_t* m_bitmapInfo = nullptr;
    uint8_t* m_sectionBits = nullptr;
};
