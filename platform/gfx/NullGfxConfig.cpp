/*
 * Turns configuration text into a list of simulated adapters with their device loss settings, and
 * builds the defaults used when there is no such text. ParseNullGfxConfig works line by line on a
 * local result: an adapter line appends a fresh DefaultNullAdapter, and the lines after it change
 * that newest adapter until another begins. Two tables map the names of formats and capability
 * fields to values and members, with ParseNumber beneath them for the numeric words. The caller's
 * configuration is replaced only once the last line has been accepted.
 */
#include <cctype>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "platform/gfx/GfxFormatInfo.h"
#include "platform/gfx/NullGfxConfig.h"

namespace plat {

namespace {

struct FormatName {
    const char* name;
    uint32_t value;
};
// Names are compared exactly, case included, so "r5g6b5" is not found here. A format missing from
// this table can still be given by its number through ParseFormat.
constexpr FormatName kFormatNames[] = {
    {"R8G8B8", FMT_R8G8B8},     {"A8R8G8B8", FMT_A8R8G8B8}, {"X8R8G8B8", FMT_X8R8G8B8}, {"R5G6B5", FMT_R5G6B5},
    {"X1R5G5B5", FMT_X1R5G5B5}, {"A1R5G5B5", FMT_A1R5G5B5}, {"A4R4G4B4", FMT_A4R4G4B4}, {"X4R4G4B4", FMT_X4R4G4B4},
    {"A8", FMT_A8},             {"P8", FMT_P8},             {"L8", FMT_L8},             {"A8L8", FMT_A8L8},
    {"DXT1", FMT_DXT1},         {"DXT2", FMT_DXT2},         {"DXT3", FMT_DXT3},         {"DXT4", FMT_DXT4},
    {"DXT5", FMT_DXT5},         {"D16", FMT_D16},           {"D16_LOCKABLE", FMT_D16_LOCKABLE},
    {"D32", FMT_D32},           {"D15S1", FMT_D15S1},       {"D24S8", FMT_D24S8},       {"D24X8", FMT_D24X8},
    {"D24X4S4", FMT_D24X4S4},
};

// Pairs the word used in a caps line with a pointer to the member it sets, so that one loop can
// serve all the fields. A member has to be a uint32_t to be listed.
struct CapsField {
    const char* name;
    uint32_t GfxCaps::*field;
};
// The device type is not in this table, so a caps line naming it is refused and the value from
// DefaultNullAdapter stays.
constexpr CapsField kCapsFields[] = {
    {"caps", &GfxCaps::caps},
    {"caps2", &GfxCaps::caps2},
    {"devCaps", &GfxCaps::devCaps},
    {"primitiveMiscCaps", &GfxCaps::primitiveMiscCaps},
    {"rasterCaps", &GfxCaps::rasterCaps},
    {"zCmpCaps", &GfxCaps::zCmpCaps},
    {"srcBlendCaps", &GfxCaps::srcBlendCaps},
    {"destBlendCaps", &GfxCaps::destBlendCaps},
    {"alphaCmpCaps", &GfxCaps::alphaCmpCaps},
    {"shadeCaps", &GfxCaps::shadeCaps},
    {"textureCaps", &GfxCaps::textureCaps},
    {"textureFilterCaps", &GfxCaps::textureFilterCaps},
    {"cubeTextureFilterCaps", &GfxCaps::cubeTextureFilterCaps},
    {"textureAddressCaps", &GfxCaps::textureAddressCaps},
    {"maxTextureWidth", &GfxCaps::maxTextureWidth},
    {"maxTextureHeight", &GfxCaps::maxTextureHeight},
    {"stencilCaps", &GfxCaps::stencilCaps},
    {"fvfCaps", &GfxCaps::fvfCaps},
    {"textureOpCaps", &GfxCaps::textureOpCaps},
    {"maxTextureBlendStages", &GfxCaps::maxTextureBlendStages},
    {"maxSimultaneousTextures", &GfxCaps::maxSimultaneousTextures},
    {"vertexProcessingCaps", &GfxCaps::vertexProcessingCaps},
    {"maxActiveLights", &GfxCaps::maxActiveLights},
    {"maxPrimitiveCount", &GfxCaps::maxPrimitiveCount},
    {"maxVertexIndex", &GfxCaps::maxVertexIndex},
    {"maxStreams", &GfxCaps::maxStreams},
    {"maxStreamStride", &GfxCaps::maxStreamStride},
    {"vertexShaderVersion", &GfxCaps::vertexShaderVersion},
    {"maxVertexShaderConst", &GfxCaps::maxVertexShaderConst},
    {"pixelShaderVersion", &GfxCaps::pixelShaderVersion},
};

// Accepts a word only if the whole of it is a number that fits 32 bits; value is left untouched on
// failure, so callers may keep their default in it.
bool ParseNumber(const std::string& word, uint32_t& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    // Base 0 lets the prefix decide, so 0x10 gives 16 and 10 gives ten. A number too large for 64
    // bits comes back as the largest value, which the range test below refuses.
    const unsigned long long number = std::strtoull(word.c_str(), &end, 0);
    // The end test refuses trailing characters ("12px" stops at 'p') and words without digits. The
    // sign needs its own test because strtoull negates and wraps: -18446744073709551615 would
    // otherwise come out as 1.
    if (*end != '\0' || number > 0xFFFFFFFFull || word[0] == '-') return false;
    value = static_cast<uint32_t>(number);
    return true;
}

bool ParseFormat(const std::string& word, uint32_t& value) {
    for (const FormatName& entry : kFormatNames) {
        if (word == entry.name) {
            value = entry.value;
            return true;
        }
    }
    // A number is taken as it is, without checking that it belongs to a known format.
    return ParseNumber(word, value);
}

// Replaces the list with the formats on the rest of the line. With no format there the list ends
// up empty and the call still succeeds, which is how a configuration says that nothing is
// supported. An unknown word leaves the list partly filled, which does no harm because it belongs
// to a result the parser then drops.
bool ParseFormatList(std::istringstream& in, std::vector<uint32_t>& list) {
    list.clear();
    std::string word;
    while (in >> word) {
        uint32_t format;
        if (!ParseFormat(word, format)) return false;
        list.push_back(format);
    }
    return true;
}

}  // namespace

// Serves both as the adapter of the default configuration and as the starting point of each
// adapter line, so a change here also changes each configuration that does not set the field
// itself.
GfxAdapter DefaultNullAdapter() {
    GfxAdapter adapter;
    CopyText(adapter.identifier.driver, sizeof adapter.identifier.driver, "null");
    CopyText(adapter.identifier.description, sizeof adapter.identifier.description, "Null graphics device");
    adapter.desktop = DisplayMode{1024, 768, 60, FMT_X8R8G8B8};
    // Lists the three sizes in 16 bits first and then in 32 bits, six modes in all. Mode lines
    // append after these six unless a nomodes line comes before them.
    for (uint32_t format : {FMT_R5G6B5, FMT_X8R8G8B8}) {
        adapter.modes.push_back(DisplayMode{640, 480, 60, format});
        adapter.modes.push_back(DisplayMode{800, 600, 60, format});
        adapter.modes.push_back(DisplayMode{1024, 768, 60, format});
    }
    GfxCaps& caps = adapter.caps;
    caps.deviceType = DEVTYPE_HAL;
    caps.caps2 = CAPS2_CANRENDERWINDOWED | CAPS2_CANMANAGERESOURCE;
    caps.devCaps = DEVCAPS_HWTRANSFORMANDLIGHT | DEVCAPS_HWRASTERIZATION;
    caps.primitiveMiscCaps = PMISCCAPS_MASKZ | PMISCCAPS_CULLNONE | PMISCCAPS_CULLCW | PMISCCAPS_CULLCCW |
                             PMISCCAPS_COLORWRITEENABLE | PMISCCAPS_TSSARGTEMP | PMISCCAPS_BLENDOP;
    caps.rasterCaps = PRASTERCAPS_DITHER | PRASTERCAPS_ZTEST | PRASTERCAPS_FOGVERTEX | PRASTERCAPS_FOGTABLE |
                      PRASTERCAPS_MIPMAPLODBIAS | PRASTERCAPS_ZBIAS | PRASTERCAPS_FOGRANGE | PRASTERCAPS_WFOG |
                      PRASTERCAPS_ZFOG;
    caps.zCmpCaps = 0xFF;
    caps.alphaCmpCaps = 0xFF;
    caps.srcBlendCaps = 0x1FFF;
    caps.destBlendCaps = 0x1FFF;
    caps.textureCaps = PTEXTURECAPS_PERSPECTIVE | PTEXTURECAPS_ALPHA | PTEXTURECAPS_ALPHAPALETTE |
                       PTEXTURECAPS_PROJECTED | PTEXTURECAPS_CUBEMAP | PTEXTURECAPS_MIPMAP | PTEXTURECAPS_MIPCUBEMAP;
    caps.textureFilterCaps = PTFILTERCAPS_MINFPOINT | PTFILTERCAPS_MINFLINEAR | PTFILTERCAPS_MIPFPOINT |
                             PTFILTERCAPS_MIPFLINEAR | PTFILTERCAPS_MAGFPOINT | PTFILTERCAPS_MAGFLINEAR;
    // Copied once, here. A later caps line for textureFilterCaps does not carry over to the cube
    // field, which has its own name in kCapsFields.
    caps.cubeTextureFilterCaps = caps.textureFilterCaps;
    caps.textureAddressCaps = PTADDRESSCAPS_WRAP | PTADDRESSCAPS_MIRROR | PTADDRESSCAPS_CLAMP;
    caps.maxTextureWidth = 2048;
    caps.maxTextureHeight = 2048;
    caps.stencilCaps = 0xFF;
    caps.fvfCaps = 8;
    // Adds the bit of each operation from TOP_DISABLE to TOP_LERP, both included, which relies on
    // the operations between them being numbered without gaps.
    for (uint32_t op = TOP_DISABLE; op <= TOP_LERP; ++op) caps.textureOpCaps |= TexOpCap(op);
    caps.maxTextureBlendStages = 8;
    caps.maxSimultaneousTextures = 4;
    caps.vertexProcessingCaps = VTXPCAPS_TEXGEN | VTXPCAPS_MATERIALSOURCE7 | VTXPCAPS_DIRECTIONALLIGHTS |
                                VTXPCAPS_POSITIONALLIGHTS | VTXPCAPS_LOCALVIEWER;
    caps.maxActiveLights = 8;
    caps.maxPrimitiveCount = 0xFFFFF;
    caps.maxVertexIndex = 0xFFFFF;
    caps.maxStreams = 16;
    caps.maxStreamStride = 256;
    adapter.displayFormats = {FMT_X8R8G8B8, FMT_R5G6B5};
    adapter.textureFormats = {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R8G8B8, FMT_R5G6B5, FMT_X1R5G5B5, FMT_A1R5G5B5,
                              FMT_A4R4G4B4, FMT_A8,       FMT_L8,     FMT_A8L8,   FMT_P8,       FMT_DXT1,
                              FMT_DXT2,     FMT_DXT3,     FMT_DXT4,   FMT_DXT5};
    // Also a copy: a texture-formats line leaves the cube formats as they are.
    adapter.cubeFormats = adapter.textureFormats;
    adapter.depthFormats = {FMT_D16, FMT_D24S8, FMT_D24X8, FMT_D32};
    return adapter;
}

NullGfxConfig DefaultNullGfxConfig() {
    NullGfxConfig config;
    config.adapters.push_back(DefaultNullAdapter());
    return config;
}

// Text without any directive succeeds and yields no adapters; CreateNullGfxObject tests for that
// case itself. On failure config is untouched and error holds the message.
bool ParseNullGfxConfig(const std::string& text, NullGfxConfig& config, std::string& error) {
    NullGfxConfig out;
    std::istringstream lines(text);
    // The classic locale fixes what counts as white space between words, whatever global locale
    // the program has set.
    lines.imbue(std::locale::classic());
    std::string line;
    int number = 0;
    // Returns false so that a refusal can be written as one return statement; it captures number
    // by reference and so names the line being read.
    auto fail = [&](const char* what) {
        error = "graphics configuration line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the number matches what a text
        // editor shows.
        ++number;
        const size_t hash = line.find('#');
        // The comment is cut before any word is read, so a '#' cannot be part of a description or
        // driver name: "Card #2" becomes "Card ".
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        in.imbue(std::locale::classic());
        std::string word;
        if (!(in >> word)) continue;
        if (word == "adapter") {
            std::string vendor, device, description;
            GfxAdapter adapter = DefaultNullAdapter();
            if (!(in >> vendor >> device) || !ParseNumber(vendor, adapter.identifier.vendorId) ||
                !ParseNumber(device, adapter.identifier.deviceId)) {
                return fail("adapter needs a vendor id and a device id");
            }
            // Takes the rest of the line, inner spaces included. If nothing follows the two ids,
            // the description is empty and replaces the default one.
            std::getline(in >> std::ws, description);
            CopyText(adapter.identifier.description, sizeof adapter.identifier.description, description);
            out.adapters.push_back(adapter);
            continue;
        }
        if (word == "lose") {
            std::string after, checks;
            uint32_t a = 0, c = 0;
            // The upper limit keeps both counts within int. Without it 0xFFFFFFFF would turn into
            // -1, which for loseAfterPresents means never.
            if (!(in >> after >> checks) || !ParseNumber(after, a) || !ParseNumber(checks, c) || a > 1000000 ||
                c > 1000000) {
                return fail("lose needs a present count and a check count");
            }
            out.loseAfterPresents = static_cast<int>(a);
            out.lostChecks = static_cast<int>(c);
            continue;
        }
        // The directives above work without an adapter; those below change the newest one, and
        // back() on an empty list would be undefined.
        if (out.adapters.empty()) return fail("an adapter line must come first");
        GfxAdapter& adapter = out.adapters.back();
        if (word == "driver") {
            std::string name;
            std::getline(in >> std::ws, name);
            CopyText(adapter.identifier.driver, sizeof adapter.identifier.driver, name);
        } else if (word == "desktop" || word == "mode") {
            std::string w, h, r, f;
            DisplayMode mode;
            const bool isMode = word == "mode";
            // The words are read in the order of the directive: "mode 640 480 60 R5G6B5" fills
            // width, height, refresh rate and format, while "desktop 640 480 R5G6B5" has no
            // refresh rate and goes straight on to the format.
            if (!(in >> w >> h) || !ParseNumber(w, mode.width) || !ParseNumber(h, mode.height)) {
                return fail("a mode needs a width and a height");
            }
            if (isMode && (!(in >> r) || !ParseNumber(r, mode.refreshRate))) return fail("a mode needs a refresh rate");
            if (!(in >> f) || !ParseFormat(f, mode.format)) return fail("a mode needs a format");
            if (isMode) {
                // The limit counts the default modes too, so 4090 more fit after them, or 4096
                // after nomodes.
                if (adapter.modes.size() >= 4096) return fail("too many modes");
                adapter.modes.push_back(mode);
            } else {
                adapter.desktop = mode;
            }
        } else if (word == "nomodes") {
            adapter.modes.clear();
        } else if (word == "caps") {
            std::string name, value;
            uint32_t number32 = 0;
            if (!(in >> name >> value) || !ParseNumber(value, number32)) return fail("caps needs a field and a value");
            bool found = false;
            for (const CapsField& field : kCapsFields) {
                if (name == field.name) {
                    adapter.caps.*field.field = number32;
                    found = true;
                }
            }
            if (!found) return fail("unknown capability field");
        } else if (word == "display-formats" || word == "texture-formats" || word == "cube-formats" ||
                   word == "depth-formats") {
            // A reference into the adapter, so ParseFormatList fills the chosen list in place.
            std::vector<uint32_t>& list = word == "display-formats"   ? adapter.displayFormats
                                          : word == "texture-formats" ? adapter.textureFormats
                                          : word == "cube-formats"    ? adapter.cubeFormats
                                                                      : adapter.depthFormats;
            if (!ParseFormatList(in, list)) return fail("unknown format");
        } else if (word == "windowed") {
            std::string value;
            uint32_t flag = 0;
            if (!(in >> value) || !ParseNumber(value, flag)) return fail("windowed needs 0 or 1");
            adapter.windowedRendering = flag != 0;
            // The flag and the capability bit are changed together so that they agree. A "caps
            // caps2" line further down replaces the whole field, this bit included, and leaves
            // windowedRendering alone.
            if (flag) adapter.caps.caps2 |= CAPS2_CANRENDERWINDOWED;
            else adapter.caps.caps2 &= ~CAPS2_CANRENDERWINDOWED;
        } else {
            return fail("unknown directive");
        }
    }
    config = out;
    return true;
}

}  // namespace plat
