/*
 * Fills the shader list and finds light shaders in it by their letters. LoadShaders adds the named
 * files through AddShader, then RegisterLightShaders adds one file for each entry of a generated
 * table of letter combinations. GetLightShader looks the letters up in that same table and adds
 * the place to the index of the first light shader. The table's order is therefore the link
 * between loading and lookup, and the light shaders must sit in consecutive slots.
 */
#include "render/VertexShaderManager.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "platform/gfx/ShaderTokens.h"
#include "render/VertexShader.h"

CVertexShaderManager* g_pVertexShaderManager = nullptr;

namespace {

using namespace plat::shader;

constexpr uint32_t kSkyDeclaration[] = {
    DeclStream(0),
    DeclRegister(0, DECLDATA_FLOAT3),
    DeclRegister(5, DECLDATA_COLOR),
    DeclRegister(7, DECLDATA_FLOAT2),
    kDeclEnd,
};
// The elements take 12 + 12 + 4 + 8 = 36 bytes, the size of one mesh vertex, so their order and
// types must follow its layout.
constexpr uint32_t kStandardDeclaration[] = {
    DeclStream(0),
    DeclRegister(0, DECLDATA_FLOAT3),
    DeclRegister(3, DECLDATA_FLOAT3),
    DeclRegister(5, DECLDATA_COLOR),
    DeclRegister(7, DECLDATA_FLOAT2),
    kDeclEnd,
};
// Stream 1 holds the basis records of the mesh's bump mapping: tangent, binormal, normal.
constexpr uint32_t kBumpDeclaration[] = {
    DeclStream(0),
    DeclRegister(0, DECLDATA_FLOAT3),
    DeclRegister(1, DECLDATA_FLOAT3),
    DeclRegister(2, DECLDATA_COLOR),
    DeclRegister(3, DECLDATA_FLOAT2),
    DeclStream(1),
    DeclRegister(4, DECLDATA_FLOAT3),
    DeclRegister(5, DECLDATA_FLOAT3),
    DeclRegister(6, DECLDATA_FLOAT3),
    kDeclEnd,
};

template <size_t N>
ShaderDeclaration Declaration(const uint32_t (&words)[N]) {
    return ShaderDeclaration{words, static_cast<uint32_t>(N)};
}

struct NamedShaderFile {
    const char* file;
    // A function, not a value, because the declaration functions are not constexpr and this table
    // is.
    ShaderDeclaration (*declaration)();
};
// The order must match the NamedShader values, which are used as list indices.
constexpr NamedShaderFile kNamedShaders[] = {
    {"vsSky.vso", SkyShaderDeclaration},
    {"vsTest.vso", StandardShaderDeclaration},
    {"vsDot3.vso", BumpShaderDeclaration},
    {"vsDot3Reflect_d.vso", BumpShaderDeclaration},
    {"vsPerterb.vso", StandardShaderDeclaration},
    {"vsPerterbFade.vso", StandardShaderDeclaration},
    {"vsPerterbFade_d.vso", StandardShaderDeclaration},
};

// Five letters at most and a closing zero; unused places stay zero because the arrays are
// value-initialized.
struct Combination {
    char letters[6];
};

int KindRank(char letter) { return letter == 'p' ? 0 : letter == 's' ? 1 : 2; }

// The combinations in registration order: by number of lights; within a number by the letters
// after the first, compared from the last backwards with p before s before d; then by the
// first letter, p, s, d.
const std::array<Combination, CVertexShaderManager::kLightShaderCount>& Combinations() {
    // Built once, on first use. With 0 to 4 letters after the first there are 1, 3, 6, 10 and 15
    // rests, and three first letters for each: 3 * 35 = 105 entries, which fills the table
    // exactly.
    static const std::array<Combination, CVertexShaderManager::kLightShaderCount> table = [] {
        std::array<Combination, CVertexShaderManager::kLightShaderCount> out{};
        size_t next = 0;
        for (int lights = 1; lights <= 5; ++lights) {
            const int others = lights - 1;
            std::array<Combination, 15> rests{};
            size_t restCount = 0;
            // The letters after the first run directional, spot, point.
            for (int directional = 0; directional <= others; ++directional) {
                for (int spot = 0; spot + directional <= others; ++spot) {
                    Combination& rest = rests[restCount++];
                    int at = 0;
                    for (int i = 0; i < directional; ++i) rest.letters[at++] = 'd';
                    for (int i = 0; i < spot; ++i) rest.letters[at++] = 's';
                    while (at < others) rest.letters[at++] = 'p';
                }
            }
            // The loops make two-letter rests as pp, sp, ss, dp, ds, dd; sorting from the last
            // letter backwards gives pp, sp, dp, ss, ds, dd.
            std::sort(rests.begin(), rests.begin() + static_cast<ptrdiff_t>(restCount),
                      [others](const Combination& a, const Combination& b) {
                          for (int i = others - 1; i >= 0; --i) {
                              const int x = KindRank(a.letters[i]), y = KindRank(b.letters[i]);
                              if (x != y) return x < y;
                          }
                          return false;
                      });
            for (size_t r = 0; r < restCount; ++r) {
                for (char first : {'p', 's', 'd'}) {
                    // One light takes places 0 to 2 and two lights 3 to 11. For example "ds" has
                    // rest s, the second of p, s, d, and first letter d, so its place is 3 + 3 + 2
                    // = 8.
                    Combination& c = out[next++];
                    c.letters[0] = first;
                    std::memcpy(c.letters + 1, rests[r].letters, static_cast<size_t>(others));
                }
            }
        }
        return out;
    }();
    return table;
}

}  // namespace

ShaderDeclaration SkyShaderDeclaration() { return Declaration(kSkyDeclaration); }
ShaderDeclaration StandardShaderDeclaration() { return Declaration(kStandardDeclaration); }
ShaderDeclaration BumpShaderDeclaration() { return Declaration(kBumpDeclaration); }

int CVertexShaderManager::LightShaderPlace(const char* letters) {
    if (!letters) return -1;
    const auto& table = Combinations();
    for (size_t place = 0; place < table.size(); ++place) {
        // Comparing all six characters includes the closing zero, so a shorter or longer string
        // does not match. The letters after the first must run d, s, p: "pds" is found at place
        // 24, while "psd" gives -1.
        if (std::strncmp(table[place].letters, letters, sizeof table[place].letters) == 0) {
            return static_cast<int>(place);
        }
    }
    return -1;
}

const char* CVertexShaderManager::LightShaderLetters(int place) {
    if (place < 0 || place >= kLightShaderCount) return "";
    return Combinations()[static_cast<size_t>(place)].letters;
}

CVertexShaderManager::CVertexShaderManager(CRenderDevice* device, int capacity)
    : m_device(device), m_capacity(capacity > 0 ? capacity : 0) {
    MEM_OWNER("VertexShaderManager", "CVertexShaderManager::CVertexShaderManager");
    // The extra slot is never filled, since AddShader stops at the capacity.
    m_slots = new CVertexShader*[static_cast<size_t>(m_capacity) + 1]();
}

CVertexShaderManager::~CVertexShaderManager() {
    for (int i = 0; i < m_count; ++i) {
        MEM_OWNER("VertexShaderManager", "CVertexShaderManager::~CVertexShaderManager");
        // A shader's destructor calls through the render device, so that device must outlive the
        // manager.
        delete m_slots[i];
    }
    MEM_OWNER("VertexShaderManager", "CVertexShaderManager::~CVertexShaderManager");
    delete[] m_slots;
}

int CVertexShaderManager::AddShader(const char* fileName, const uint32_t* declaration, uint32_t declarationWords) {
    if (m_count >= m_capacity) {
        DebugMessage("No room for vertex shader \"%s\" (%d slots)", fileName ? fileName : "", m_capacity);
        return -1;
    }
    MEM_OWNER("VertexShaderManager", "CVertexShaderManager::AddShader");
    CVertexShader* shader = new CVertexShader(m_device);
    if (!shader->CreateFromFile(fileName, declaration, declarationWords)) {
        MEM_OWNER("VertexShaderManager", "CVertexShaderManager::AddShader");
        delete shader;
        return -1;
    }
    m_slots[m_count] = shader;
    return m_count++;
}

CVertexShader* CVertexShaderManager::GetShader(int index) const {
    if (m_count == 0 || index < 0) return nullptr;
    return m_slots[index % m_count];
}

CVertexShader* CVertexShaderManager::GetLightShader(const char* letters) const {
    const int place = LightShaderPlace(letters);
    // The last test covers a registration that stopped partway: combinations added before the stop
    // are still found, later ones give null.
    if (place < 0 || m_firstLightShader < 0 || m_firstLightShader + place >= m_count) return nullptr;
    return m_slots[m_firstLightShader + place];
}

int CVertexShaderManager::LoadShaders() {
    for (const NamedShaderFile& named : kNamedShaders) {
        const ShaderDeclaration declaration = named.declaration();
        // Stopping at the first failure keeps a later shader from taking the index of the one that
        // failed.
        if (AddShader(named.file, declaration.words, declaration.count) < 0) {
            DebugMessage("Failed to load vertex shader \"%s\"", named.file);
            return 0;
        }
    }
    RegisterLightShaders();
    return 1;
}

int CVertexShaderManager::RegisterLightShaders() {
    const ShaderDeclaration declaration = BumpShaderDeclaration();
    for (int place = 0; place < kLightShaderCount; ++place) {
        char file[32];
        std::snprintf(file, sizeof file, "vsDot3_%s.vso", LightShaderLetters(place));
        const int index = AddShader(file, declaration.words, declaration.count);
        if (index < 0) return 0;
        // Set as soon as the first one is in; the rest follow without gaps because a failure ends
        // the loop, so index minus place stays constant.
        if (place == 0) m_firstLightShader = index;
    }
    return 1;
}
