// owtex: tells how the game loads texture files. For each file it prints the texture's size,
// format and mip levels after the game's format rules for the file kind and load flags and the
// replacements a card without that format needs (on the null device's default card, or the
// adapter of a null-device configuration file given with --config).
#include "platform/gfx/GfxFormatInfo.h"
#include "platform/gfx/NullGfx.h"
#include "render/TextureDevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: owtex info [--flags N] [--config FILE] FILE...\n"
    "\n"
    "info     prints, for each texture file (.dds, .png, .bmp, .tga), the texture the game makes\n"
    "         of it: width x height, format, mip levels, and whether it is a cube or has alpha.\n"
    "         --flags   the page's load flags (default 1, a full mip chain, as object files'\n"
    "                   texture lists register their pages): 0x2 keeps alpha, 0x8 makes an\n"
    "                   alpha map\n"
    "         --config  a null graphics device configuration (the card's formats and limits)\n";

const char* FormatName(uint32_t format)
{
    switch (format) {
    case plat::FMT_R8G8B8: return "R8G8B8";
    case plat::FMT_A8R8G8B8: return "A8R8G8B8";
    case plat::FMT_X8R8G8B8: return "X8R8G8B8";
    case plat::FMT_R5G6B5: return "R5G6B5";
    case plat::FMT_X1R5G5B5: return "X1R5G5B5";
    case plat::FMT_A1R5G5B5: return "A1R5G5B5";
    case plat::FMT_A4R4G4B4: return "A4R4G4B4";
    case plat::FMT_X4R4G4B4: return "X4R4G4B4";
    case plat::FMT_R3G3B2: return "R3G3B2";
    case plat::FMT_A8: return "A8";
    case plat::FMT_L8: return "L8";
    case plat::FMT_A8L8: return "A8L8";
    case plat::FMT_P8: return "P8";
    case plat::FMT_DXT1: return "DXT1";
    case plat::FMT_DXT2: return "DXT2";
    case plat::FMT_DXT3: return "DXT3";
    case plat::FMT_DXT4: return "DXT4";
    case plat::FMT_DXT5: return "DXT5";
    default: return "unknown";
    }
}

// Reads four bytes, lowest first: 44 58 54 31 gives 0x31545844. A read that would pass the end
// gives 0, so a file too short for its header looks as if the flag or code were not set. The top
// byte is widened to unsigned before its shift, since a value of 0x80 or more would not fit a
// signed int.
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t offset)
{
    if (offset + 4 > bytes.size()) return 0;
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// 1 when the file was loaded and described.
int Describe(const std::string& path, uint32_t flags)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::printf("%s: cannot be opened\n", path.c_str());
        return 0;
    }
    // The extra parentheses round the first iterator keep this from being read as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int kind = GetFileKind(path.c_str());
    // The name decides first; the contents are looked at only when the name tells nothing.
    if (kind == FILEKIND_UNKNOWN) kind = GetImageKind(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const uint32_t size = static_cast<uint32_t>(bytes.size());

    plat::GfxTexture* texture = nullptr;
    bool alpha = false;
    plat::PaletteEntry palette[256];
    // Offset 112 is the second capabilities word of a DDS file (the 4-byte magic, then 108 bytes
    // into the header), and 0x200 in it marks a cube map. Cubes have a loader of their own.
    if (kind == FILEKIND_DDS && (Le32(bytes, 112) & 0x200) != 0) {
        texture = LoadCubeTexture(bytes.data(), size, 0, flags, 100);
    } else if (kind == FILEKIND_BMP && bytes.size() > 29 && (bytes[28] | bytes[29] << 8) <= 8 &&
               !(flags & TEXFLAG_ALPHA_MAP)) {
        // A palettised bitmap gets a device palette and keeps its indices.
        texture = LoadTexture(bytes.data(), size, palette, 0, flags, 100);
    } else {
        texture = LoadTexture(bytes.data(), size, nullptr, 0, flags, 100);
        if (kind == FILEKIND_PNG || kind == FILEKIND_TGA) {
            alpha = true;
        } else if (kind == FILEKIND_DDS) {
            // These are the pixel format's flags and four-character code. Flags of exactly 4 mean
            // the code names the format: DXT5 then counts as alpha and DXT1 does not. 0x41 is
            // plain RGB (0x40) with alpha pixels (0x01), so 0x40 alone prints no alpha.
            const uint32_t pixelFlags = Le32(bytes, 80), fourCC = Le32(bytes, 84);
            alpha = (pixelFlags == 4 && fourCC != plat::FMT_DXT1) || pixelFlags == 0x41;
        }
    }
    if (texture == nullptr) {
        std::printf("%s: not loaded\n", path.c_str());
        return 0;
    }
    // Size, format and levels are asked of the finished texture, so they show the outcome of the
    // loader's rules. Only the alpha word was worked out above from the file.
    std::printf("%s: %ux%u %s levels %u%s%s\n", path.c_str(), texture->GetWidth(), texture->GetHeight(),
                FormatName(texture->GetFormat()), texture->GetLevelCount(), texture->IsCube() ? " cube" : "",
                alpha ? " alpha" : "");
    // The texture is given back here, before the next file is loaded and well before main releases
    // the device it was made on.
    texture->Release();
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "info") != 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    uint32_t flags = TEXFLAG_MIPMAPS;
    std::string configPath;
    std::vector<std::string> files;
    // Options may stand before, between or after the files. Files are only collected here and
    // described later, so the last value of an option holds for all of them. An option given last,
    // without its value, is taken as a file name.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--flags") == 0 && i + 1 < argc) {
            // Base 0 lets the number be written as 0x2 or as 2.
            flags = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
            configPath = argv[++i];
        } else {
            files.emplace_back(argv[i]);
        }
    }
    plat::NullGfxConfig config = plat::DefaultNullGfxConfig();
    if (!configPath.empty()) {
        std::ifstream in(configPath);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        // A file that did not open is caught before its text is parsed, and the message below
        // tells the two cases apart by the stream's state.
        if (!in || !plat::ParseNullGfxConfig(text.str(), config, error)) {
            std::fprintf(stderr, "owtex: %s\n", in ? error.c_str() : "the configuration cannot be read");
            return 2;
        }
    }
    // The object is given up through Release, not delete, on the failure path as well as at the
    // end.
    auto* object = new plat::NullGfxObject(config, nullptr);
    plat::PresentParameters parameters;
    parameters.backBufferWidth = 64;
    parameters.backBufferHeight = 64;
    plat::GfxDevice* device = nullptr;
    if (plat::GfxFailed(object->CreateDevice(0, plat::DEVTYPE_HAL, nullptr, 0, parameters, &device))) {
        std::fprintf(stderr, "owtex: no device\n");
        object->Release();
        return 2;
    }
    // The loaders take no device argument and work on the one set here, so this has to come before
    // the first Describe.
    SetTextureDevice(device);
    int failures = 0;
    // A file that fails does not stop the rest: with three files of which one fails, two are still
    // described and the exit status is 1.
    for (const std::string& file : files) failures += Describe(file, flags) ? 0 : 1;
    // The texture code lets go of the device before it is released, and the device goes before the
    // object that created it.
    SetTextureDevice(nullptr);
    device->Release();
    object->Release();
    return failures == 0 ? 0 : 1;
}
