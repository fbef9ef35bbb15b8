// The vocabulary of the graphics layer: formats, vertex formats, render and texture-stage state
// numbers and their values, capability bits, result codes and the plain records that cross the
// layer. The layer is shaped after the Direct3D 8 device the game was written for; every number
// here is that interface's documented value, because the game keeps them in its data files and
// tables (formats in texture headers, vertex formats in meshes, state numbers in its caches).
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/window/Window.h"

namespace plat {

// ---- Results --------------------------------------------------------------------------------

using GfxResult = int32_t;
constexpr GfxResult GFX_OK = 0;
// The failure codes have their top bit set, so the cast to a signed type makes them negative,
// which is what GfxFailed tests.
constexpr GfxResult GFXERR_OUTOFVIDEOMEMORY = static_cast<int32_t>(0x8876017Cu);
// In Direct3D a lost device cannot be used or reset yet, while GFXERR_DEVICENOTRESET says that a
// reset may now be tried.
constexpr GfxResult GFXERR_DEVICELOST = static_cast<int32_t>(0x88760868u);
constexpr GfxResult GFXERR_DEVICENOTRESET = static_cast<int32_t>(0x88760869u);
constexpr GfxResult GFXERR_NOTAVAILABLE = static_cast<int32_t>(0x8876086Au);
constexpr GfxResult GFXERR_INVALIDCALL = static_cast<int32_t>(0x8876086Cu);
// Zero and positive values both count as success, so compare with GFX_OK only where exactly that
// is meant.
inline bool GfxFailed(GfxResult result) { return result < 0; }

// Float bits as a state value and back (fog start, end and density travel as words).
inline uint32_t FloatBits(float value) {
    uint32_t bits;
    // Copying the bytes keeps the pattern without breaking the aliasing rules, as a pointer cast
    // would; 1.0f becomes 0x3F800000. A numeric cast would give 1 instead.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline float BitsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// ---- Formats --------------------------------------------------------------------------------

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
    // The first character lands in the lowest byte, so 'DXT1' becomes 0x31545844 and reads as text
    // in a little-endian file. Going through uint8_t first stops a negative char from spreading
    // its sign over the higher bytes.
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

enum GfxFormat : uint32_t {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,
    // Channels are named from the highest bits down, so on a little-endian machine the bytes in
    // memory run blue, green, red, alpha.
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_R5G6B5 = 23,
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A4R4G4B4 = 26,
    FMT_R3G3B2 = 27,
    FMT_A8 = 28,
    FMT_A8R3G3B2 = 29,
    FMT_X4R4G4B4 = 30,
    FMT_A8P8 = 40,
    FMT_P8 = 41,
    FMT_L8 = 50,
    FMT_A8L8 = 51,
    FMT_A4L4 = 52,
    // The V and U formats hold signed components, meant for bump offsets rather than colours.
    FMT_V8U8 = 60,
    FMT_Q8W8V8U8 = 63,
    FMT_V16U16 = 64,
    FMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
    // DXT2 and DXT4 share the block layouts of DXT3 and DXT5 but hold colour already multiplied by
    // alpha, so they call for a different blend.
    FMT_DXT2 = MakeFourCC('D', 'X', 'T', '2'),
    FMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
    FMT_DXT4 = MakeFourCC('D', 'X', 'T', '4'),
    FMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
    FMT_D16_LOCKABLE = 70,
    FMT_D32 = 71,
    FMT_D15S1 = 73,
    FMT_D24S8 = 75,
    FMT_D24X8 = 77,
    FMT_D24X4S4 = 79,
    FMT_D16 = 80,
    FMT_VERTEXDATA = 100,
    FMT_INDEX16 = 101,
    FMT_INDEX32 = 102,
};

// ---- Flexible vertex formats ----------------------------------------------------------------

enum : uint32_t {
    // The position is a code in bits 1 to 3, not a set of flags: FVF_XYZB1 (0x006) equals FVF_XYZ
    // | FVF_XYZRHW. Mask first, then compare the whole value.
    FVF_POSITION_MASK = 0x00E,
    FVF_XYZ = 0x002,
    // Positions already in screen space, with the reciprocal of w; they bypass transform and
    // lighting.
    FVF_XYZRHW = 0x004,
    FVF_XYZB1 = 0x006,
    FVF_XYZB2 = 0x008,
    FVF_XYZB3 = 0x00A,
    FVF_XYZB4 = 0x00C,
    FVF_XYZB5 = 0x00E,
    FVF_NORMAL = 0x010,
    FVF_PSIZE = 0x020,
    FVF_DIFFUSE = 0x040,
    FVF_SPECULAR = 0x080,
    // The number of coordinate sets is (fvf & mask) >> shift: 0x212 is position, normal and 2
    // sets.
    FVF_TEXCOUNT_MASK = 0xF00,
    FVF_TEXCOUNT_SHIFT = 8,
    FVF_TEX0 = 0x000,
    FVF_TEX1 = 0x100,
    FVF_TEX2 = 0x200,
    FVF_TEX3 = 0x300,
    FVF_TEX4 = 0x400,
    // The last blend weight is read as four byte-sized matrix indices instead of a float.
    FVF_LASTBETA_UBYTE4 = 0x1000,
};
// Size code of texture-coordinate set i, in bits 16 + 2i: 0 two floats, 1 three, 2 four, 3 one.
constexpr uint32_t FvfTexCoordSize3(int set) { return 1u << (16 + set * 2); }
// Set 1 gives 2 << 18 = 0x00080000. The set must be 0 to 7, since set 7 already uses the top two
// bits. Two floats have code 0 and need no helper.
constexpr uint32_t FvfTexCoordSize4(int set) { return 2u << (16 + set * 2); }
constexpr uint32_t FvfTexCoordSize1(int set) { return 3u << (16 + set * 2); }

// ---- Render states --------------------------------------------------------------------------

enum RenderState : uint32_t {
    // Takes a ZB_ value, not just on or off.
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_SHADEMODE = 9,
    RS_LINEPATTERN = 10,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_LASTPIXEL = 16,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    // The reference is an integer from 0 to 255, unlike the fog distances, which are float bits.
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_DITHERENABLE = 26,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_SPECULARENABLE = 29,
    RS_ZVISIBLE = 30,
    RS_FOGCOLOR = 34,
    // Table fog is worked out per pixel and RS_FOGVERTEXMODE per vertex; both take the FOG_
    // values.
    RS_FOGTABLEMODE = 35,
    RS_FOGSTART = 36,
    RS_FOGEND = 37,
    RS_FOGDENSITY = 38,
    RS_EDGEANTIALIAS = 40,
    RS_ZBIAS = 47,
    RS_RANGEFOGENABLE = 48,
    RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53,
    RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,
    RS_STENCILREF = 57,
    RS_STENCILMASK = 58,
    RS_STENCILWRITEMASK = 59,
    RS_TEXTUREFACTOR = 60,
    // One state per coordinate set, 128 to 135, addressed as RS_WRAP0 + set; RS_CLIPPING follows
    // directly at 136.
    RS_WRAP0 = 128,
    RS_CLIPPING = 136,
    RS_LIGHTING = 137,
    RS_AMBIENT = 139,
    RS_FOGVERTEXMODE = 140,
    RS_COLORVERTEX = 141,
    RS_LOCALVIEWER = 142,
    RS_NORMALIZENORMALS = 143,
    // The four material sources take MCS_ values, choosing between the material and a vertex
    // colour.
    RS_DIFFUSEMATERIALSOURCE = 145,
    RS_SPECULARMATERIALSOURCE = 146,
    RS_AMBIENTMATERIALSOURCE = 147,
    RS_EMISSIVEMATERIALSOURCE = 148,
    RS_VERTEXBLEND = 151,
    // A bit mask with one bit per user clip plane, not a switch.
    RS_CLIPPLANEENABLE = 152,
    RS_SOFTWAREVERTEXPROCESSING = 153,
    // The point sizes are floats too, and pass through FloatBits.
    RS_POINTSIZE = 154,
    RS_POINTSIZE_MIN = 155,
    RS_POINTSPRITEENABLE = 156,
    RS_POINTSCALEENABLE = 157,
    RS_MULTISAMPLEANTIALIAS = 161,
    RS_MULTISAMPLEMASK = 162,
    RS_POINTSIZE_MAX = 166,
    RS_COLORWRITEENABLE = 168,
    RS_TWEENFACTOR = 170,
    RS_BLENDOP = 171,
};
// One past the highest render-state number the layer keeps.
constexpr uint32_t kRenderStateCount = 172;

enum : uint32_t { ZB_FALSE = 0, ZB_TRUE = 1, ZB_USEW = 2 };
enum : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum : uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD = 2, SHADE_PHONG = 3 };
// The value names the winding that is thrown away, so CULL_CCW keeps clockwise triangles.
enum : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum : uint32_t {
    CMP_NEVER = 1, CMP_LESS = 2, CMP_EQUAL = 3, CMP_LESSEQUAL = 4,
    CMP_GREATER = 5, CMP_NOTEQUAL = 6, CMP_GREATEREQUAL = 7, CMP_ALWAYS = 8,
};
enum : uint32_t {
    BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6, BLEND_DESTALPHA = 7, BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9, BLEND_INVDESTCOLOR = 10, BLEND_SRCALPHASAT = 11,
    // These two, set as the source factor, fix the destination factor as well and override
    // RS_DESTBLEND.
    BLEND_BOTHSRCALPHA = 12, BLEND_BOTHINVSRCALPHA = 13,
};
// SUBTRACT is source minus destination; REVSUBTRACT is destination minus source.
enum : uint32_t { BLENDOP_ADD = 1, BLENDOP_SUBTRACT = 2, BLENDOP_REVSUBTRACT = 3, BLENDOP_MIN = 4, BLENDOP_MAX = 5 };
enum : uint32_t {
    // The SAT forms stop at the ends of the range and the plain ones wrap: in 8 bits, 255 goes to
    // 255 with INCRSAT and to 0 with INCR.
    STENCILOP_KEEP = 1, STENCILOP_ZERO = 2, STENCILOP_REPLACE = 3, STENCILOP_INCRSAT = 4,
    STENCILOP_DECRSAT = 5, STENCILOP_INVERT = 6, STENCILOP_INCR = 7, STENCILOP_DECR = 8,
};
enum : uint32_t { FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3 };
enum : uint32_t { MCS_MATERIAL = 0, MCS_COLOR1 = 1, MCS_COLOR2 = 2 };
enum : uint32_t {
    COLORWRITEENABLE_RED = 1, COLORWRITEENABLE_GREEN = 2, COLORWRITEENABLE_BLUE = 4, COLORWRITEENABLE_ALPHA = 8,
};

// ---- Texture-stage states -------------------------------------------------------------------

enum TextureStageState : uint32_t {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    // The bump matrix entries, like the luminance scale and offset and the mipmap bias below, are
    // floats carried as bits.
    TSS_BUMPENVMAT00 = 7,
    TSS_BUMPENVMAT01 = 8,
    TSS_BUMPENVMAT10 = 9,
    TSS_BUMPENVMAT11 = 10,
    // Two values in one word: the coordinate set in the low half and a TCI_ mode in the high half.
    // 0x20001 is set 1 with camera-space position.
    TSS_TEXCOORDINDEX = 11,
    TSS_ADDRESSU = 13,
    TSS_ADDRESSV = 14,
    TSS_BORDERCOLOR = 15,
    TSS_MAGFILTER = 16,
    TSS_MINFILTER = 17,
    TSS_MIPFILTER = 18,
    TSS_MIPMAPLODBIAS = 19,
    // The most detailed level that may be used: 0 allows the whole chain, and 2 leaves out the two
    // largest levels.
    TSS_MAXMIPLEVEL = 20,
    TSS_MAXANISOTROPY = 21,
    TSS_BUMPENVLSCALE = 22,
    TSS_BUMPENVLOFFSET = 23,
    TSS_TEXTURETRANSFORMFLAGS = 24,
    TSS_ADDRESSW = 25,
    TSS_COLORARG0 = 26,
    TSS_ALPHAARG0 = 27,
    TSS_RESULTARG = 28,
};
// One past TSS_RESULTARG, so an array of this size can be indexed by state number; entry 0 and the
// gap at 12 stay unused.
constexpr uint32_t kTextureStageStateCount = 29;
constexpr int kMaxTextureStages = 8;

enum TextureOp : uint32_t {
    // Disabling the colour operation of a stage also ends the chain there, so later stages have no
    // effect.
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
    TOP_MODULATE2X = 5,
    TOP_MODULATE4X = 6,
    TOP_ADD = 7,
    // Adds the arguments and subtracts 0.5, so that a mid-grey texel leaves the other argument
    // nearly unchanged.
    TOP_ADDSIGNED = 8,
    TOP_ADDSIGNED2X = 9,
    TOP_SUBTRACT = 10,
    // a + b - a * b, which approaches 1 without passing it.
    TOP_ADDSMOOTH = 11,
    // The blend operations give arg1 * alpha + arg2 * (1 - alpha) and differ in where alpha comes
    // from; the PM form leaves arg1 unscaled, since it is already multiplied.
    TOP_BLENDDIFFUSEALPHA = 12,
    TOP_BLENDTEXTUREALPHA = 13,
    TOP_BLENDFACTORALPHA = 14,
    TOP_BLENDTEXTUREALPHAPM = 15,
    TOP_BLENDCURRENTALPHA = 16,
    TOP_PREMODULATE = 17,
    TOP_MODULATEALPHA_ADDCOLOR = 18,
    TOP_MODULATECOLOR_ADDALPHA = 19,
    TOP_MODULATEINVALPHA_ADDCOLOR = 20,
    TOP_MODULATEINVCOLOR_ADDALPHA = 21,
    TOP_BUMPENVMAP = 22,
    TOP_BUMPENVMAPLUMINANCE = 23,
    TOP_DOTPRODUCT3 = 24,
    // These two use the third argument, ARG0: MULTIPLYADD is arg0 + arg1 * arg2, and LERP uses
    // arg0 as the weight of arg1 against arg2.
    TOP_MULTIPLYADD = 25,
    TOP_LERP = 26,
};

// Stage arguments: a source in the low bits, modifiers above.
enum : uint32_t {
    // Mask with this before comparing the source: 0x12 is TA_TEXTURE with TA_COMPLEMENT, which
    // reads as 1 - texture.
    TA_SELECTMASK = 0x0F,
    TA_DIFFUSE = 0x00,
    TA_CURRENT = 0x01,
    TA_TEXTURE = 0x02,
    TA_TFACTOR = 0x03,
    TA_SPECULAR = 0x04,
    TA_TEMP = 0x05,
    TA_COMPLEMENT = 0x10,
    TA_ALPHAREPLICATE = 0x20,
};
// TEXF_NONE is for the mipmap filter, where it switches mipmapping off.
enum : uint32_t { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2, TEXF_ANISOTROPIC = 3 };
enum : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3, TADDRESS_BORDER = 4, TADDRESS_MIRRORONCE = 5 };
enum : uint32_t {
    // PROJECTED is a flag added to a count: 256 + 3 = 259 passes three coordinates and divides the
    // first two by the third.
    TTFF_DISABLE = 0, TTFF_COUNT1 = 1, TTFF_COUNT2 = 2, TTFF_COUNT3 = 3, TTFF_COUNT4 = 4, TTFF_PROJECTED = 256,
};
// Texture-coordinate generation, in the high word of TSS_TEXCOORDINDEX.
enum : uint32_t {
    TCI_PASSTHRU = 0x00000,
    TCI_CAMERASPACENORMAL = 0x10000,
    TCI_CAMERASPACEPOSITION = 0x20000,
    TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000,
};

// ---- Transforms, primitives, lights ---------------------------------------------------------

enum TransformState : uint32_t {
    TS_VIEW = 2,
    TS_PROJECTION = 3,
    // One matrix per stage, TS_TEXTURE0 + stage; with stages 0 to 7 this ends at 23.
    TS_TEXTURE0 = 16,
    TS_TEXTURE7 = 23,
    TS_WORLD = 256,
};

// For n primitives the vertex counts are n, 2n, n + 1, 3n, n + 2 and n + 2 in this order, so 10
// triangles take 30 vertices as a list but 12 as a strip or fan.
enum PrimitiveType : uint32_t {
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

enum LightType : uint32_t { LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3 };

// ---- Creation, resources, clears ------------------------------------------------------------

enum DeviceType : uint32_t { DEVTYPE_HAL = 1, DEVTYPE_REF = 2, DEVTYPE_SW = 3 };
enum : uint32_t {
    CREATE_FPU_PRESERVE = 0x02,
    CREATE_MULTITHREADED = 0x04,
    CREATE_PUREDEVICE = 0x10,
    // Direct3D expects exactly one of the three vertex-processing flags, and CREATE_PUREDEVICE
    // only together with the hardware one.
    CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    CREATE_HARDWARE_VERTEXPROCESSING = 0x40,
    CREATE_MIXED_VERTEXPROCESSING = 0x80,
};
enum : uint32_t {
    USAGE_RENDERTARGET = 0x001,
    USAGE_DEPTHSTENCIL = 0x002,
    USAGE_WRITEONLY = 0x008,
    USAGE_SOFTWAREPROCESSING = 0x010,
    USAGE_DONOTCLIP = 0x020,
    USAGE_POINTS = 0x040,
    USAGE_DYNAMIC = 0x200,
};
enum Pool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2, POOL_SCRATCH = 3 };
// NOOVERWRITE promises to leave data in use by earlier draws alone; DISCARD gives up the old
// contents altogether. Both spare a wait for the card.
enum : uint32_t { LOCK_READONLY = 0x10, LOCK_NOSYSLOCK = 0x800, LOCK_NOOVERWRITE = 0x1000, LOCK_DISCARD = 0x2000 };
enum ResourceType : uint32_t {
    RTYPE_SURFACE = 1,
    RTYPE_TEXTURE = 3,
    RTYPE_CUBETEXTURE = 5,
    RTYPE_VERTEXBUFFER = 6,
    RTYPE_INDEXBUFFER = 7,
};
enum CubeFace : uint32_t {
    // The numbers serve directly as the face index of GfxTexture, and run in the same order as
    // OpenGL's cube-map face targets.
    CUBEFACE_POSITIVE_X = 0, CUBEFACE_NEGATIVE_X = 1, CUBEFACE_POSITIVE_Y = 2,
    CUBEFACE_NEGATIVE_Y = 3, CUBEFACE_POSITIVE_Z = 4, CUBEFACE_NEGATIVE_Z = 5,
};
enum : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };
enum : uint32_t { SWAPEFFECT_DISCARD = 1, SWAPEFFECT_FLIP = 2, SWAPEFFECT_COPY = 3, SWAPEFFECT_COPY_VSYNC = 4 };
enum : uint32_t { PRESENT_INTERVAL_DEFAULT = 0, PRESENT_INTERVAL_ONE = 1, PRESENT_INTERVAL_IMMEDIATE = 0x80000000u };
enum : uint32_t { ADAPTER_DEFAULT = 0 };

// ---- Capability bits ------------------------------------------------------------------------

enum : uint32_t { CAPS2_CANRENDERWINDOWED = 0x00080000, CAPS2_CANMANAGERESOURCE = 0x10000000 };
enum : uint32_t {
    DEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000,
    DEVCAPS_HWRASTERIZATION = 0x00080000,
    DEVCAPS_PUREDEVICE = 0x00100000,
};
enum : uint32_t {
    PMISCCAPS_MASKZ = 0x002,
    PMISCCAPS_CULLNONE = 0x010,
    PMISCCAPS_CULLCW = 0x020,
    PMISCCAPS_CULLCCW = 0x040,
    PMISCCAPS_COLORWRITEENABLE = 0x080,
    PMISCCAPS_TSSARGTEMP = 0x400,
    PMISCCAPS_BLENDOP = 0x800,
};
enum : uint32_t {
    PRASTERCAPS_DITHER = 0x00000001,
    PRASTERCAPS_ZTEST = 0x00000010,
    PRASTERCAPS_FOGVERTEX = 0x00000080,
    PRASTERCAPS_FOGTABLE = 0x00000100,
    PRASTERCAPS_MIPMAPLODBIAS = 0x00002000,
    PRASTERCAPS_ZBIAS = 0x00004000,
    PRASTERCAPS_FOGRANGE = 0x00010000,
    PRASTERCAPS_ANISOTROPY = 0x00020000,
    PRASTERCAPS_WFOG = 0x00100000,
    PRASTERCAPS_ZFOG = 0x00200000,
};
// Comparison capabilities: bit (function - 1).
enum : uint32_t {
    PCMPCAPS_NEVER = 0x01, PCMPCAPS_LESS = 0x02, PCMPCAPS_EQUAL = 0x04, PCMPCAPS_LESSEQUAL = 0x08,
    PCMPCAPS_GREATER = 0x10, PCMPCAPS_NOTEQUAL = 0x20, PCMPCAPS_GREATEREQUAL = 0x40, PCMPCAPS_ALWAYS = 0x80,
};
// Blend-factor capabilities: bit (factor - 1).
enum : uint32_t {
    PBLENDCAPS_ZERO = 0x001, PBLENDCAPS_ONE = 0x002, PBLENDCAPS_SRCCOLOR = 0x004, PBLENDCAPS_INVSRCCOLOR = 0x008,
    PBLENDCAPS_SRCALPHA = 0x010, PBLENDCAPS_INVSRCALPHA = 0x020, PBLENDCAPS_DESTALPHA = 0x040,
    PBLENDCAPS_INVDESTALPHA = 0x080, PBLENDCAPS_DESTCOLOR = 0x100, PBLENDCAPS_INVDESTCOLOR = 0x200,
    PBLENDCAPS_SRCALPHASAT = 0x400, PBLENDCAPS_BOTHSRCALPHA = 0x800, PBLENDCAPS_BOTHINVSRCALPHA = 0x1000,
};
enum : uint32_t {
    PTEXTURECAPS_PERSPECTIVE = 0x00000001,
    PTEXTURECAPS_POW2 = 0x00000002,
    PTEXTURECAPS_ALPHA = 0x00000004,
    PTEXTURECAPS_ALPHAPALETTE = 0x00000080,
    PTEXTURECAPS_NONPOW2CONDITIONAL = 0x00000100,
    PTEXTURECAPS_PROJECTED = 0x00000400,
    PTEXTURECAPS_CUBEMAP = 0x00000800,
    PTEXTURECAPS_MIPMAP = 0x00004000,
    PTEXTURECAPS_MIPCUBEMAP = 0x00010000,
    PTEXTURECAPS_CUBEMAP_POW2 = 0x00020000,
};
enum : uint32_t {
    PTFILTERCAPS_MINFPOINT = 0x00000100,
    PTFILTERCAPS_MINFLINEAR = 0x00000200,
    PTFILTERCAPS_MIPFPOINT = 0x00010000,
    PTFILTERCAPS_MIPFLINEAR = 0x00020000,
    PTFILTERCAPS_MAGFPOINT = 0x01000000,
    PTFILTERCAPS_MAGFLINEAR = 0x02000000,
};
enum : uint32_t {
    // Bit (mode - 1) again: TADDRESS_CLAMP = 3 gives 0x04.
    PTADDRESSCAPS_WRAP = 0x01, PTADDRESSCAPS_MIRROR = 0x02, PTADDRESSCAPS_CLAMP = 0x04,
    PTADDRESSCAPS_BORDER = 0x08,
};
enum : uint32_t {
    // The same rule as the other capability sets, bit (operation - 1): STENCILOP_INCR = 7 gives
    // 0x40.
    STENCILCAPS_KEEP = 0x01, STENCILCAPS_ZERO = 0x02, STENCILCAPS_REPLACE = 0x04, STENCILCAPS_INCRSAT = 0x08,
    STENCILCAPS_DECRSAT = 0x10, STENCILCAPS_INVERT = 0x20, STENCILCAPS_INCR = 0x40, STENCILCAPS_DECR = 0x80,
};
// Texture-operation capabilities: bit (operation - 1).
constexpr uint32_t TexOpCap(uint32_t op) { return 1u << (op - 1); }
enum : uint32_t {
    VTXPCAPS_TEXGEN = 0x01, VTXPCAPS_MATERIALSOURCE7 = 0x02, VTXPCAPS_DIRECTIONALLIGHTS = 0x08,
    VTXPCAPS_POSITIONALLIGHTS = 0x10, VTXPCAPS_LOCALVIEWER = 0x20,
};
// Version 1.1 becomes 0xFFFE0101. Versions of one shader kind compare as plain numbers, but the
// high word differs between the kinds, so never compare across them.
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | major << 8 | minor; }
constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | major << 8 | minor; }

// ---- Records --------------------------------------------------------------------------------

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};
struct Vector3 {
    float x = 0, y = 0, z = 0;
};
// Sixteen floats, row vectors: the translation is the fourth row (m[12], m[13], m[14]).
struct Matrix {
    // Starts as the identity, so an unset matrix leaves points where they are.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};
struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0.0f;
};
struct Light {
    uint32_t type = LIGHT_POINT;
    ColorValue diffuse, specular, ambient;
    Vector3 position, direction;
    // Brightness falls with 1 / (a0 + a1 * d + a2 * d * d), so a point or spot light needs at
    // least one attenuation above zero. Theta and phi are the spot's inner and outer cone angles
    // in radians.
    float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};
struct PaletteEntry {
    uint8_t red = 0, green = 0, blue = 0, flags = 0;  // flags carries the entry's alpha
};
struct LockedRect {
    // Bytes from one row to the next, or from one row of 4x4 blocks to the next for compressed
    // formats. Step by this, not by the width of the locked rectangle.
    int32_t pitch = 0;
    void* bits = nullptr;
};
struct DisplayMode {
    uint32_t width = 0, height = 0, refreshRate = 0;
    uint32_t format = FMT_UNKNOWN;
};
struct AdapterIdentifier {
    char driver[512] = {};
    char description[512] = {};
    uint64_t driverVersion = 0;
    uint32_t vendorId = 0, deviceId = 0, subSysId = 0, revision = 0;
    uint8_t deviceIdentifier[16] = {};
    uint32_t whqlLevel = 0;
};
struct SurfaceDesc {
    uint32_t format = FMT_UNKNOWN;
    uint32_t type = RTYPE_SURFACE;
    uint32_t usage = 0;
    uint32_t pool = POOL_DEFAULT;
    // Bytes held in memory; a surface that lives on the card reports 0, since GfxSurface takes
    // this from its pixel array.
    uint32_t size = 0;
    uint32_t multiSampleType = 0;
    uint32_t width = 0, height = 0;
};
struct BufferDesc {
    uint32_t format = FMT_UNKNOWN;  // FMT_VERTEXDATA, FMT_INDEX16 or FMT_INDEX32
    uint32_t type = RTYPE_VERTEXBUFFER;
    uint32_t usage = 0;
    uint32_t pool = POOL_DEFAULT;
    uint32_t size = 0;
    uint32_t fvf = 0;  // vertex buffers only
};
struct PresentParameters {
    // The zero defaults do not pass GfxObjectCommon::CheckCreation, so a size must be filled in
    // first.
    uint32_t backBufferWidth = 0, backBufferHeight = 0;
    uint32_t backBufferFormat = FMT_UNKNOWN;
    uint32_t backBufferCount = 0;
    uint32_t multiSampleType = 0;
    uint32_t swapEffect = SWAPEFFECT_DISCARD;
    WindowHandle deviceWindow = nullptr;
    int32_t windowed = 1;
    int32_t enableAutoDepthStencil = 0;
    // Looked at by CheckCreation only when enableAutoDepthStencil is set, and must then be one of
    // the adapter's depth formats.
    uint32_t autoDepthStencilFormat = FMT_UNKNOWN;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = PRESENT_INTERVAL_DEFAULT;
};
struct GfxCaps {
    uint32_t deviceType = DEVTYPE_HAL;
    // Filled in by GetDeviceCaps from the adapter asked for.
    uint32_t adapterOrdinal = 0;
    uint32_t caps = 0, caps2 = 0, caps3 = 0;
    uint32_t presentationIntervals = 0;
    uint32_t cursorCaps = 0;
    uint32_t devCaps = 0;
    uint32_t primitiveMiscCaps = 0;
    uint32_t rasterCaps = 0;
    // Uses the PCMPCAPS_ bits, as alphaCmpCaps does; the two blend fields use PBLENDCAPS_.
    uint32_t zCmpCaps = 0;
    uint32_t srcBlendCaps = 0, destBlendCaps = 0;
    uint32_t alphaCmpCaps = 0;
    uint32_t shadeCaps = 0;
    uint32_t textureCaps = 0;
    uint32_t textureFilterCaps = 0, cubeTextureFilterCaps = 0;
    uint32_t textureAddressCaps = 0;
    uint32_t lineCaps = 0;
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
    uint32_t maxTextureRepeat = 0, maxTextureAspectRatio = 0, maxAnisotropy = 0;
    float maxVertexW = 0;
    uint32_t stencilCaps = 0;
    uint32_t fvfCaps = 0;
    // Test with TexOpCap: TOP_MODULATE = 4 is bit 1 << 3 = 0x08.
    uint32_t textureOpCaps = 0;
    // Two separate limits: how many stages can be chained, and how many of them can have a texture
    // at once.
    uint32_t maxTextureBlendStages = 0, maxSimultaneousTextures = 0;
    uint32_t vertexProcessingCaps = 0;
    uint32_t maxActiveLights = 0;
    uint32_t maxUserClipPlanes = 0;
    uint32_t maxVertexBlendMatrices = 0;
    float maxPointSize = 0;
    uint32_t maxPrimitiveCount = 0, maxVertexIndex = 0;
    uint32_t maxStreams = 0, maxStreamStride = 0;
    // Encoded as by VertexShaderVersion; the default 0 is below every encoded version, so a
    // minimum-version test fails.
    uint32_t vertexShaderVersion = 0;
    uint32_t maxVertexShaderConst = 0;
    uint32_t pixelShaderVersion = 0;
    float maxPixelShaderValue = 0;
};

}  // namespace plat
