// Reading the render-effects files (".rfx"): grass sway, dot3 bump maps, reflections, detail
// textures and the glass panes' default reflection, applied to objects already loaded.
#include "world/Environment.h"

#include "Core/Catalogue.h"
#include "Core/DebugMessage.h"
#include "Core/FileParser.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "Core/TextScan.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Glass.h"
#include "world/GrassEffect.h"
#include "world/RenderEffectsRead.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace rendereffects {

constexpr size_t kTokenSize = 65;   // tokens of at most 64 characters
constexpr size_t kNameSize = 129;   // texture and material names of at most 128
constexpr int kMaxIncludeDepth = 8;
constexpr uint16_t kOpenMode = 7;
constexpr uint32_t kDetailCapability = 0x1;
constexpr uint32_t kEnvironmentMapCapability = 0x2;
constexpr uint32_t kTextureKindPlain = 1;
constexpr uint32_t kTextureKindNormal = 17;
constexpr uint32_t kTextureKindCube = 33;

enum Keyword : int32_t {
    REFX_INCLUDE = 0,
    REFX_PERTERB_GRASS = 1,
    REFX_DOT3_BUMP = 2,
    REFX_REFLECT = 3,
    REFX_DOT3_BUMP_REFLECT = 4,
    REFX_DEFAULT_GLAZIER_REFLECT = 5,
    REFX_DETAIL = 6,
    REFX_END = 7,
};

// KeywordValue walks this table until it meets a null name, so the last entry must stay or the
// walk runs past the end.
const KeywordEntry kKeywords[] = {
    {REFX_INCLUDE, "#INCLUDE"},
    {REFX_PERTERB_GRASS, "REFX_PERTERB_GRASS"},
    {REFX_DOT3_BUMP, "REFX_DOT3_BUMP"},
    {REFX_REFLECT, "REFX_REFLECT"},
    {REFX_DOT3_BUMP_REFLECT, "REFX_DOT3_BUMP_REFLECT"},
    {REFX_DEFAULT_GLAZIER_REFLECT, "REFX_DEFAULT_GLAZIER_REFLECT"},
    {REFX_DETAIL, "REFX_DETAIL"},
    {REFX_END, "REFX_END"},
    {-1, nullptr},
};

// The values double as bit positions in scalesGiven (1u << option), so they must stay 0, 1 and 2
// to give the 0x1, 0x2 and 0x4 that the read hook is told.
enum TextureOption : int32_t { UV_SCALE = 0, U_SCALE = 1, V_SCALE = 2 };
const KeywordEntry kTextureOptions[] = {{UV_SCALE, "UV_SCALE"}, {U_SCALE, "U_SCALE"}, {V_SCALE, "V_SCALE"},
                                        {-1, nullptr}};

const KeywordEntry kDetailModes[] = {
    {18, "SHADERMODE_DETAILBLEND"},   {19, "SHADERMODE_DETAILMODULATE"}, {20, "SHADERMODE_DETAILMODULATE2X"},
    {21, "SHADERMODE_DETAILADD"},     {22, "SHADERMODE_DETAILSUBTRACT"}, {27, "SHADERMODE_WATERBLEND"},
    {-1, nullptr},
};

// The files open in the include chain, so that a file never includes itself.
std::vector<std::string> s_chain;

RenderEffectsReadHook s_readHook = nullptr;
void* s_readHookUser = nullptr;

// Hands an entry read to the tool's hook, if one is set.
void Report(RenderEffectsRead entry)
{
    if (s_readHook == nullptr) return;
    // The depth is the number of files open, so an "include" entry carries the depth of the file
    // that holds the line, not of the one it names.
    entry.depth = static_cast<int>(s_chain.size());
    // The entry's text pointers lead to local buffers of the block readers, so a hook must copy
    // any text it wants to keep after it returns.
    s_readHook(entry, s_readHookUser);
}

// Keywords are compared exactly.
int32_t KeywordValue(const KeywordEntry* table, const char* token)
{
    for (const KeywordEntry* e = table; e->name != nullptr; ++e) {
        if (std::strcmp(e->name, token) == 0) return e->value;
    }
    return -1;
}

// Gives the include chain one spelling per file name, so that names differing only in case count
// as the same file.
std::string UpperName(const char* name)
{
    std::string out(name);
    // toupper is undefined for negative values other than EOF, and a plain char above 127 can be
    // negative; hence the cast to unsigned char.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// What a block reads from: the parser and the state shared by the block readers.
struct Reader {
    CFileParser& parser;
    CEnvironment& environment;
    CEnvObject* filter;

    // The parameter is a reference to an array, so sizeof gives the full 65 bytes and not the size
    // of a pointer.
    bool Token(char (&token)[kTokenSize]) { return parser.GetToken(token, sizeof token) > 0; }
    // Reads one token and drops it: labels are skipped by position and not compared.
    void Label()
    {
        char label[kTokenSize];
        Token(label);
    }
    float Float()
    {
        char token[kTokenSize];
        Token(token);
        float value = 0.0f;
        const char* cursor = token;
        sscanf1(&cursor, "%f", &value);
        return value;
    }
    int32_t Int()
    {
        char token[kTokenSize];
        Token(token);
        int32_t value = 0;
        const char* cursor = token;
        sscanf1(&cursor, "%d", &value);
        return value;
    }
    void Name(char (&name)[kNameSize]) { parser.GetToken(name, sizeof name); }

    // The block's object: looked up by hash, or compared with the filter's name text.
    CEnvObject* Object(const char* name) const
    {
        // Object names are kept as their case-insensitive hashes, so the filter's name text is
        // compared through its hash.
        if (filter != nullptr) return filter->nameHash == CalcHashNoCase(name) ? filter : nullptr;
        return environment.FindEnvObjectByHash(CalcHashNoCase(name));
    }
};

CTextureManager* Textures()
{
    const CRenderContext* context = GetWorldRenderContext();
    return context != nullptr ? context->textures : nullptr;
}

bool HasCapability(uint32_t bit)
{
    // Catalogue build mode counts every capability as present, so the textures of detail and
    // reflection entries are asked for whatever the device can do.
    if (IsCatalogBuildMode()) return true;
    const CRenderContext* context = GetWorldRenderContext();
    return context != nullptr && context->device != nullptr && (context->device->GetEffectMask() & bit) != 0;
}

CTexturePage* LoadTexture(const char* name, uint32_t kind)
{
    CTextureManager* textures = Textures();
    return textures != nullptr ? textures->AddTexture(name, kind) : nullptr;
}

// "CUBE_MAP" or "ENV_MAP" and its texture; 0 for any other map keyword (which ends the block).
uint32_t MapKind(const char* keyword)
{
    if (std::strcmp(keyword, "CUBE_MAP") == 0) return kTextureKindCube;
    if (std::strcmp(keyword, "ENV_MAP") == 0) return kTextureKindPlain;
    return 0;
}

// Gives each instance of the named object the sway callback and a GrassSway of its own. All values
// are read and reported before the object is looked up, so the parser stands after the block even
// when the object is missing.
void PerterbGrass(Reader& in)
{
    char name[kNameSize];
    in.Name(name);
    float scaleLow = 0.0f, scaleHigh = 0.0f, rateLow = 0.0f, rateHigh = 0.0f;
    in.parser.ReadFloat("RANDOM_SCALE", &scaleLow);
    in.parser.ReadFloat(nullptr, &scaleHigh);
    in.parser.ReadFloat("RANDOM_RATE", &rateLow);
    in.parser.ReadFloat(nullptr, &rateHigh);
    RenderEffectsRead read;
    read.block = "grass";
    read.object = name;
    read.scale[0] = scaleLow;
    read.scale[1] = scaleHigh;
    read.rate[0] = rateLow;
    read.rate[1] = rateHigh;
    Report(read);
    CEnvObject* object = in.Object(name);
    if (object == nullptr) return;
    for (CEnvInstance* i = in.environment.GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        if (i->object != object) continue;
        i->renderCallback = &GrassEffectCallback;
        MEM_OWNER("RenderEffects", "ParseREfxPerterbGrass");
        // A second grass entry for the same object replaces the first, so the old block is freed
        // here. It is freed as a uint8_t array, which is why the new one is allocated as bytes
        // with the GrassSway built inside them; no GrassSway destructor runs.
        delete[] static_cast<uint8_t*>(i->renderInfo.effectParameters);
        auto* bytes = new uint8_t[sizeof(GrassSway)];
        auto* sway = new (bytes) GrassSway;
        // Drawn separately for each instance, so that instances of one object do not all sway in
        // step.
        sway->phase = RandFloat(360.0f);
        sway->rate = RandFloatRange(rateLow, rateHigh);
        sway->amplitude = RandFloatRange(scaleLow, scaleHigh);
        i->WorldToLocalVector(nullptr, FVEC3{0.5f, 0.0f, 0.5f}, sway->axis);
        // Points into the instance itself, so the block must not be used once the instance is gone
        // or has moved in memory.
        sway->inverseWorld = &i->inverseMatrix;
        i->renderInfo.effectParameters = bytes;
    }
}

// Reads either one texture for the whole object or a "{ }" list of material and texture pairs. The
// token after the object's name decides: "{" opens the list, and anything else is taken as the
// label before the single texture.
void Dot3Bump(Reader& in)
{
    char name[kNameSize];
    in.Name(name);
    CEnvObject* object = in.Object(name);
    char token[kTokenSize];
    in.Token(token);
    auto apply = [&](const char* texture, const char* material) {
        // Checked before loading, so an entry for a missing object loads no texture.
        if (object == nullptr) return;
        CTexturePage* page = LoadTexture(texture, kTextureKindNormal);
        for (CEnvObject* o = object; o != nullptr; o = o->nextNode) o->SetDot3Bump(page, object, material);
    };
    RenderEffectsRead read;
    read.block = "bump";
    read.object = name;
    if (std::strcmp(token, "{") != 0) {
        char texture[kNameSize];
        in.Name(texture);
        read.texture = texture;
        Report(read);
        apply(texture, nullptr);
        return;
    }
    read.opensBlock = true;
    Report(read);
    read.opensBlock = false;
    in.Token(token);
    // At this point token holds a material's label or the closing brace; an empty token ends the
    // list as the brace does.
    while (std::strcmp(token, "}") != 0 && token[0] != '\0') {
        char material[kNameSize];
        in.Name(material);
        char texture[kNameSize];
        in.Label();
        in.Name(texture);
        read.material = material;
        read.texture = texture;
        Report(read);
        apply(texture, material);
        in.Token(token);
    }
}

// Takes the same two forms as Dot3Bump, with a blend factor and a map keyword before each texture.
// Both forms share the entry lambda, which starts at the blend factor, so the label before it must
// already have been read.
void Reflect(Reader& in)
{
    char name[kNameSize];
    in.Name(name);
    CEnvObject* object = in.Object(name);
    char token[kTokenSize];
    in.Token(token);
    RenderEffectsRead read;
    read.block = "reflect";
    read.object = name;
    auto entry = [&](const char* material) -> bool {
        const float blend = in.Float();
        char keyword[kTokenSize];
        in.Token(keyword);
        const uint32_t kind = MapKind(keyword);
        // An entry with another map keyword is neither reported nor applied. The block is left
        // here, and LoadRenderEffects passes over what remains until it meets a keyword it knows.
        if (kind == 0) return false;
        char texture[kNameSize];
        in.Name(texture);
        read.material = material != nullptr ? material : "";
        read.factor = blend;
        read.map = keyword;
        read.texture = texture;
        Report(read);
        if (object != nullptr && HasCapability(kEnvironmentMapCapability)) {
            CTexturePage* page = LoadTexture(texture, kind);
            for (CEnvObject* o = object; o != nullptr; o = o->nextNode) o->SetReflect(page, blend, material);
        }
        return true;
    };
    if (std::strcmp(token, "{") != 0) {
        entry(nullptr);  // the first token was the label
        return;
    }
    read.opensBlock = true;
    Report(read);
    read.opensBlock = false;
    in.Token(token);
    while (std::strcmp(token, "}") != 0 && token[0] != '\0') {
        char material[kNameSize];
        in.Name(material);
        in.Label();  // "BLEND_FACTOR"
        if (!entry(material)) return;
        in.Token(token);
    }
}

struct DetailEntry {
    int32_t mode = 19;
    float blendFactor = 0.5f;
    int32_t blendStart = 0;
    int32_t blendRange = 0;
    float uScale = 1.0f;
    float vScale = 1.0f;
    uint32_t scalesGiven = 0;  // for the read hook: 0x1 UV_SCALE, 0x2 U_SCALE, 0x4 V_SCALE
    char texture[kNameSize] = {};
};

// The part of a detail entry after its mode name; the token after the texture options is read
// into token (the "DETAIL_MAP" label when a texture follows).
void DetailValues(Reader& in, DetailEntry& d)
{
    // Reset for each entry: only mode 18 reads a factor, and the other modes must not take over
    // the one of an earlier entry.
    d.blendFactor = 0.5f;
    if (d.mode == 18) in.parser.ReadFloat("BLEND_FACTOR", &d.blendFactor);
    in.parser.ReadInt("BLEND_START", &d.blendStart);
    in.parser.ReadInt("BLEND_RANGE", &d.blendRange);
    char token[kTokenSize];
    d.scalesGiven = 0;
    // Options may come in any order, a later one overriding an earlier: UV_SCALE 4 followed by
    // U_SCALE 2 gives uScale 2, vScale 4 and scalesGiven 0x1 | 0x2 = 0x3. The first token that is
    // no option ends the loop and is kept for the DETAIL_MAP test.
    for (;;) {
        in.Token(token);
        const int32_t option = KeywordValue(kTextureOptions, token);
        if (option == UV_SCALE) {
            d.uScale = d.vScale = in.Float();
        } else if (option == U_SCALE) {
            d.uScale = in.Float();
        } else if (option == V_SCALE) {
            d.vScale = in.Float();
        } else {
            break;
        }
        d.scalesGiven |= 1u << option;
    }
    d.texture[0] = '\0';
    if (std::strcmp(token, "DETAIL_MAP") == 0) in.Name(d.texture);
}

void ReportDetail(const char* name, const char* mode, const DetailEntry& d, const char* material)
{
    RenderEffectsRead read;
    read.block = "detail";
    read.object = name;
    read.material = material != nullptr ? material : "";
    read.mode = mode;
    read.factor = d.blendFactor;
    read.start = d.blendStart;
    read.range = d.blendRange;
    read.uScale = d.uScale;
    read.vScale = d.vScale;
    read.scalesGiven = d.scalesGiven;
    read.texture = d.texture;
    Report(read);
}

// The value handed to SetMipFade for the mode's neutral colour: 128 goes with grey, 256 with white
// and 512 with black. Grey suits modulate x2 because 0.5 x 2 = 1. Other modes, such as 27, give 0.
uint32_t DetailSize(int32_t mode)
{
    switch (mode) {
    case 18:
    case 20: return 128;
    case 19: return 256;
    case 21:
    case 22: return 512;
    default: return 0;
    }
}

void ApplyDetail(CEnvObject* object, const DetailEntry& d, const char* material)
{
    // A missing object or capability skips the texture load as well as the setting.
    if (object == nullptr || !HasCapability(kDetailCapability)) return;
    CTexturePage* page = LoadTexture(d.texture, kTextureKindPlain);
    // The page's distant mip levels fade towards the colour that leaves the base unchanged under
    // the mode: grey for blend and modulate x2, white for modulate, black for add and subtract.
    if (page != nullptr) page->SetMipFade(d.blendStart, d.blendRange, DetailSize(d.mode));
    for (CEnvObject* o = object; o != nullptr; o = o->nextNode)
        o->SetDetail(page, d.mode, d.blendFactor, d.uScale, d.vScale, material);
}

// Takes the same two forms as Dot3Bump. In the single form the token after the object's name is
// the label of the mode; in the list each entry starts with a material's label and name. One
// DetailEntry serves the whole list, so whatever DetailValues does not reset stays from the entry
// before.
void Detail(Reader& in)
{
    char name[kNameSize];
    in.Name(name);
    CEnvObject* object = in.Object(name);
    char token[kTokenSize];
    in.Token(token);
    DetailEntry d;
    if (std::strcmp(token, "{") != 0) {
        char mode[kTokenSize];
        in.Token(mode);
        d.mode = KeywordValue(kDetailModes, mode);
        DetailValues(in, d);
        ReportDetail(name, mode, d, nullptr);
        ApplyDetail(object, d, nullptr);
        return;
    }
    RenderEffectsRead read;
    read.block = "detail";
    read.object = name;
    read.opensBlock = true;
    Report(read);
    // In the block form the scales start at 0 and carry over from entry to entry.
    d.uScale = d.vScale = 0.0f;
    in.Token(token);
    // With UV_SCALE 4 in the first entry and no scale in the second, the second is applied with 4
    // as well, while its scalesGiven is 0.
    while (std::strcmp(token, "}") != 0 && token[0] != '\0') {
        char material[kNameSize];
        in.Name(material);
        char mode[kTokenSize];
        in.Label();  // "DETAIL_MODE"
        in.Token(mode);
        d.mode = KeywordValue(kDetailModes, mode);
        DetailValues(in, d);
        ReportDetail(name, mode, d, material);
        ApplyDetail(object, d, material);
        in.Token(token);
    }
}

// Sets the glass manager's default reflection. The entry names no object, so it takes effect even
// when LoadRenderEffects was given a filter. An unknown map keyword ends it before a texture name
// is read.
void GlazierReflect(Reader& in)
{
    in.Label();
    const float blend = in.Float();
    char keyword[kTokenSize];
    in.Token(keyword);
    const uint32_t kind = MapKind(keyword);
    if (kind == 0) return;
    char texture[kNameSize];
    in.Name(texture);
    RenderEffectsRead read;
    read.block = "glazier";
    read.factor = blend;
    read.map = keyword;
    read.texture = texture;
    Report(read);
    CGlazier* glass = in.environment.GetGlassManager();
    if (glass == nullptr || !HasCapability(kEnvironmentMapCapability)) return;
    glass->SetDefaultReflection(LoadTexture(texture, kind), blend);
}

}  // namespace rendereffects

// Reads one file and, by calling itself, the files it includes. Gives 0 when the name is null, the
// chain is full, or the file is already open or cannot be opened; otherwise 1, even when REFX_END
// is missing or an included file was not read.
int CEnvironment::LoadRenderEffects(const char* fileName, CEnvObject* filter) {
    using namespace rendereffects;
    if (fileName == nullptr) return 0;
    const std::string key = UpperName(fileName);
    if (s_chain.size() >= static_cast<size_t>(kMaxIncludeDepth)) {
        DebugMessage("Render effects: \"%s\" is included deeper than %d files; not read", fileName, kMaxIncludeDepth);
        return 0;
    }
    // Only files still open count: the same file included twice in a row is read both times, since
    // the first reading has left the chain by then.
    for (const std::string& open : s_chain) {
        if (open == key) {
            DebugMessage("Render effects: \"%s\" includes itself; not read again", fileName);
            return 0;
        }
    }
    CFileParser parser;
    if (!parser.Open(fileName, kOpenMode)) return 0;
    // Pushed only once the file has opened and popped after the loop. A return added between the
    // two would leave the name in the chain, and the file would be refused from then on.
    s_chain.push_back(key);
    Reader in{parser, *this, filter};
    char token[kTokenSize];
    bool ended = false;
    while (!ended) {
        if (!in.Token(token)) {
            DebugMessage("Render effects: \"%s\" ends without \"REFX_END\"", fileName);
            break;
        }
        switch (KeywordValue(kKeywords, token)) {
        case REFX_INCLUDE: {
            char included[kNameSize];
            in.Name(included);
            RenderEffectsRead read;
            read.block = "include";
            read.object = included;
            Report(read);
            // The included file is read through here, in the middle of the outer one and with the
            // same filter; its REFX_END ends only the inner call.
            LoadRenderEffects(included, filter);
            break;
        }
        case REFX_PERTERB_GRASS: PerterbGrass(in); break;
        case REFX_DOT3_BUMP: Dot3Bump(in); break;
        case REFX_REFLECT: Reflect(in); break;
        case REFX_DOT3_BUMP_REFLECT: {
            RenderEffectsRead read;
            read.block = "reserved";
            Report(read);
            break;
        }
        case REFX_DEFAULT_GLAZIER_REFLECT: GlazierReflect(in); break;
        case REFX_DETAIL: Detail(in); break;
        case REFX_END: ended = true; break;
        default: break;  // other tokens are passed over one at a time
        }
    }
    s_chain.pop_back();
    return 1;
}

// The shared files come first and the level's own last, so its entries are applied after theirs. A
// shared file that cannot be opened is passed over, since the result is not looked at.
void CEnvironment::LoadLevelRenderEffects() {
    for (const char* name : {"Equipment.rfx", "Weapons.rfx", "characters.rfx", "RenderEffects.rfx"})
        LoadRenderEffects(name, nullptr);
    const std::string own = m_environmentName + ".rfx";
    if (!m_environmentName.empty() && FileExists(own.c_str())) LoadRenderEffects(own.c_str(), nullptr);
}

// Does nothing when keepWorld is not 0 or while there is no environment.
void LoadRenderEffects(int32_t keepWorld) {
    if (keepWorld == 0 && g_pEnvironment != nullptr) g_pEnvironment->LoadLevelRenderEffects();
}
