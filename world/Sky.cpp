/*
 * Reads the sky section of a level's text into a set-up record and makes that record the current
 * atmosphere. Values are found by position alone, so the order of the reads and the version
 * branches are the file format: a value that is no longer wanted must still be read to keep the
 * rest in step. Read fills in defaults for what older versions lack and corrects the fog distances
 * before it hands the record to Apply. Apply then replaces the running state, rebuilds both cloud
 * domes, and ends any fade or dimming in progress.
 */
#include "world/Sky.h"

#include "Core/DebugMessage.h"
#include "Core/StrUtil.h"
#include "Core/TextScan.h"
#include "platform/os/Os.h"
#include "render/TextureManager.h"

#include <cmath>
#include <cstring>

namespace sky {

constexpr size_t kTokenSize = 64;
constexpr size_t kNameSize = 256;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// The section's values each follow a label word that is not examined.
void SkipLabel(const char** cursor)
{
    char label[kTokenSize];
    sscanf1(cursor, "%s", label);
}

// Gives 0 when no number can be read after the label.
float LabelledFloat(const char** cursor)
{
    SkipLabel(cursor);
    float value = 0.0f;
    sscanf1(cursor, "%f", &value);
    return value;
}

int32_t LabelledInt(const char** cursor)
{
    SkipLabel(cursor);
    int32_t value = 0;
    sscanf1(cursor, "%d", &value);
    return value;
}

CColour LabelledColour(const char** cursor)
{
    SkipLabel(cursor);
    CColour c;
    sscanf1(cursor, "%f %f %f %f", &c.red, &c.green, &c.blue, &c.alpha);
    return c;
}

FVEC3 LabelledVector(const char** cursor)
{
    SkipLabel(cursor);
    FVEC3 v;
    sscanf1(cursor, "%f %f %f", &v.x, &v.y, &v.z);
    return v;
}

void ReadLayer(const char** cursor, int32_t version, CTextureManager* textures, SkyLayerSetup& layer)
{
    SkipLabel(cursor);
    char name[kNameSize];
    ReadLabelledString(cursor, nullptr, name, sizeof name);
    layer.repeat = LabelledFloat(cursor);
    layer.parameter = LabelledInt(cursor);
    // Older layers carry a colour here; it is read and thrown away so that the scroll velocity is
    // found next.
    if (version < 35) LabelledColour(cursor);
    layer.scrollVelocity = LabelledVector(cursor);
    layer.curvature = LabelledFloat(cursor);
    layer.height = LabelledFloat(cursor);
    layer.flags = version >= 93 ? static_cast<uint32_t>(LabelledInt(cursor)) : 0u;
    // Only the first nine characters count, so any name that begins with this word means no
    // texture.
    if (std::strncmp(name, "UNDEFINED", 9) == 0) {
        layer.texture = nullptr;
        layer.flags |= SKYLAYER_OFF;
    } else {
        // Without a texture manager the pointer stays null, and Apply then turns the layer off.
        layer.texture = textures != nullptr ? textures->AddTexture(name, 0) : nullptr;
    }
}

}  // namespace sky

// Sets only the colours and the glare cosine, about 0.906 for 25 degrees. Both layers stay off
// until a record is applied.
CSky::CSky(CTextureManager* textures) : m_textures(textures)
{
    BuiltInColours(m_colours);
    m_glareCosine = std::cos(25.0f * sky::kDegreesToRadians);
}

void CSky::BuiltInColours(CColour (&colours)[kSkyColourGroups][kSkyColourKeys])
{
    static const float kTable[kSkyColourGroups][kSkyColourKeys][3] = {
        {{0.15f, 0.15f, 0.2f}, {0.15f, 0.15f, 0.15f}, {0.5f, 0.5f, 0.5f}, {0.15f, 0.15f, 0.15f}},
        {{0.15f, 0.15f, 0.7f}, {1, 1, 0}, {1, 1, 1}, {1, 0, 0}},
        {{0, 0, 0}, {0.5f, 0.5f, 0}, {0.7f, 0.7f, 0.7f}, {0.5f, 0, 0}},
        {{0.1f, 0.1f, 0.5f}, {1, 0, 0}, {1, 1, 1}, {1, 0, 0}},
        {{0.2f, 0.2f, 0.7f}, {1, 0, 0}, {1, 1, 1}, {0.2f, 0.2f, 0.7f}},
        {{0.2f, 0.2f, 0.7f}, {0.2f, 0.2f, 0.2f}, {1, 1, 1}, {0.2f, 0.2f, 0.2f}},
        {{0.2f, 0.2f, 0.7f}, {0.2f, 0.2f, 0.7f}, {1, 1, 1}, {1, 0, 0}},
    };
    for (int g = 0; g < kSkyColourGroups; ++g) {
        for (int k = 0; k < kSkyColourKeys; ++k)
            colours[g][k] = CColour(kTable[g][k][0], kTable[g][k][1], kTable[g][k][2], 1.0f);
    }
}

int CSky::Read(const char** cursor, const char* end, int32_t version)
{
    SkySetup setup;
    // Fields not set in this branch keep the record's zeros, so dimming is disabled and the glare
    // factor is 0.
    if (cursor == nullptr || *cursor == nullptr || *cursor >= end) {
        DebugMessage("Sky section: no text left; the built-in atmosphere is used");
        BuiltInColours(setup.colours);
        setup.fogNear = 1000.0f;
        setup.fogFar = kSkyFarLimit;
        setup.startTime = 12.0f;
        setup.layers[0].flags = setup.layers[1].flags = SKYLAYER_OFF;
        Apply(setup);
        return 1;
    }
    if (version < 35) sky::LabelledColour(cursor);
    setup.fogNear = sky::LabelledFloat(cursor);
    setup.fogFar = sky::LabelledFloat(cursor);
    if (version >= 73) {
        setup.secondNear = sky::LabelledFloat(cursor);
        setup.secondFar = sky::LabelledFloat(cursor);
    } else {
        // Copied before the limit below is applied, so the second pair keeps the distances as the
        // file gave them.
        setup.secondNear = setup.fogNear;
        setup.secondFar = setup.fogFar;
    }
    // A near and far of 13000 and 20000 become 12000 and 12500. A near of 12300 passes here, but
    // the 500 gap enforced further down brings it to 12000 too.
    if (setup.fogFar > kSkyFarLimit) {
        setup.fogFar = kSkyFarLimit;
        if (setup.fogNear >= kSkyFarLimit) setup.fogNear = 12000.0f;
    }
    sky::ReadLayer(cursor, version, m_textures, setup.layers[0]);
    sky::ReadLayer(cursor, version, m_textures, setup.layers[1]);

    // Filled in first so that groups the file does not supply still have colours.
    BuiltInColours(setup.colours);
    if (version < 33) {
        setup.startTime = 10.0f;
    } else {
        if (version < 35) {
            // Four colours that the built-in groups 1 to 3 then replace.
            for (int i = 0; i < 4; ++i) sky::LabelledColour(cursor);
        }
        // Versions 33 and 34 give groups 3 to 6, sixteen colours after the four skipped; from
        // version 35 on all 28 are read.
        for (int g = version < 35 ? 3 : 0; g < kSkyColourGroups; ++g) {
            for (int k = 0; k < kSkyColourKeys; ++k) setup.colours[g][k] = sky::LabelledColour(cursor);
        }
        setup.startTime = sky::LabelledFloat(cursor);
    }
    if (version >= 83) {
        setup.dimmingEnabled = sky::LabelledInt(cursor);
        setup.gapFrom = sky::LabelledFloat(cursor);
        setup.gapTo = sky::LabelledFloat(cursor);
        setup.changeFrom = sky::LabelledFloat(cursor);
        setup.changeTo = sky::LabelledFloat(cursor);
        setup.strengthFrom = sky::LabelledFloat(cursor);
        setup.strengthTo = sky::LabelledFloat(cursor);
    } else {
        setup.dimmingEnabled = 1;
        setup.gapFrom = 10.0f;
        setup.gapTo = 20.0f;
        setup.changeFrom = 4.0f;
        setup.changeTo = 10.0f;
        setup.strengthFrom = 0.5f;
        setup.strengthTo = 1.0f;
    }
    // A gap of exactly 500 is accepted. Near 900 with far 1000 becomes 500, whether or not the
    // message is shown. This comes before Apply, which also keeps the pair as the default
    // distances.
    if (setup.fogNear + 500.0f > setup.fogFar) {
        if (!IsDeveloperAccount())
            plat::MessageBox("You MUST have a closer near fog than far fog,\ndon't set these equal as it breaks many gfx "
                             "cards\n\n-forcing the problem to be fixed",
                             "Error", plat::MB_OKCANCEL);
        setup.fogNear = setup.fogFar - 500.0f;
    }
    if (version >= 99) {
        // Unlike the values before them, these two have no label words, so they are read directly.
        sscanf1(cursor, "%f %f", &setup.glareAngle, &setup.glareFactor);
    } else {
        setup.glareAngle = 25.0f;
        setup.glareFactor = 0.6f;
    }
    Apply(setup);
    return 1;
}

// Can be called again at any time with a new record. The order inside matters: the shader path
// decides the dome grid, and the fog distances must be in place before the device fog is set.
void CSky::Apply(const SkySetup& setup)
{
    m_timeOfDay = setup.startTime;
    m_defaultNear = setup.fogNear;
    m_defaultFar = setup.fogFar;
    m_secondNear = setup.secondNear;
    m_secondFar = setup.secondFar;
    for (int g = 0; g < kSkyColourGroups; ++g) {
        for (int k = 0; k < kSkyColourKeys; ++k) m_colours[g][k] = setup.colours[g][k];
    }
    // The time of day stands still until a rate is set again.
    m_timeRate = 0.0f;
    m_shaderPath = SkyShader() != nullptr ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
        const SkyLayerSetup& in = setup.layers[i];
        CSkyLayer& layer = m_layers[i];
        layer.texture = in.texture;
        layer.repeat = in.repeat;
        layer.parameter = in.parameter;
        layer.scrollVelocity = in.scrollVelocity;
        layer.scrollOffset = FVEC3{};
        layer.curvature = in.curvature;
        layer.height = in.height;
        // The layer's fields are stored before the dome is built from them. A far fog of 12500
        // gives a radius of 25000.
        layer.radius = 2.0f * setup.fogFar;
        layer.flags = in.flags | (in.texture == nullptr ? SKYLAYER_OFF : 0u);
        layer.BuildDome(DomeGridSize(m_shaderPath));
        layer.BuildIndices(DomeGridSize(m_shaderPath));
    }
    // No time of day equals -1, so the newly built domes count as not yet coloured.
    m_domeTime = -1.0f;
    // Timers of the old cycle are released before the ranges change. The cycle is not started
    // again here.
    StopDimming();
    m_dimmingEnabled = setup.dimmingEnabled;
    m_gapFrom = setup.gapFrom;
    m_gapTo = setup.gapTo;
    m_changeFrom = setup.changeFrom;
    m_changeTo = setup.changeTo;
    m_strengthFrom = setup.strengthFrom;
    m_strengthTo = setup.strengthTo;
    m_glareFactor = setup.glareFactor;
    m_glareCosine = std::cos(setup.glareAngle * sky::kDegreesToRadians);
    // A negative time left means that no fade is running; an old one would otherwise pull the new
    // distances away.
    m_fadeNearLeft = -1.0f;
    m_fadeFarLeft = -1.0f;
    SetFogDistances(setup.fogNear, setup.fogFar);
    // Uses the first key of the third group whatever the start time, over the distances just set.
    ApplyDeviceFog(setup.colours[2][0]);
}

