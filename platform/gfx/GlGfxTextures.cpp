// Textures and the texture-stage cascade of the OpenGL device: uploads from the textures' own
// memory (palettised textures expanded with the current palette, DXT blocks sent compressed),
// filters and addressing per stage (a sampler object on each unit), and each stage's colour and
// alpha operations as a combiner unit.
#include <algorithm>
#include <cstdio>

#include "platform/gfx/GfxFormatInfo.h"
#include "platform/gfx/GlGfxDevice.h"
#include "platform/gfx/GlStageProgram.h"

namespace plat {

namespace {

// How one texture format goes to OpenGL: the internal format, then the layout and type of the
// source pixels. The default value, with internal 0, marks a format that has no upload path, and
// UploadTexture tests for exactly that. Compressed formats leave format and type at 0, because
// glCompressedTexImage2D takes neither.
struct UploadFormat {
    GLint internal = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool compressed = false;
};

// Maps a texture format to its upload triple. The 16-bit formats with a leading alpha or unused
// bit pair GL_BGRA with a _REV type, which puts blue in the lowest bits and alpha in the highest.
// The X formats get an internal format without alpha, so whatever their unused bits hold is
// dropped and alpha samples as 1.
UploadFormat UploadFormatOf(uint32_t format) {
    switch (format) {
    case FMT_A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false};
    case FMT_X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false};
    case FMT_R8G8B8: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false};
    case FMT_R5G6B5: return {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
    case FMT_X1R5G5B5: return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
    case FMT_A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
    case FMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
    case FMT_X4R4G4B4: return {GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
    case FMT_A8: return {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, false};
    case FMT_L8: return {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, false};
    case FMT_A8L8: return {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, false};
    // Describes the expanded RGBA texels that UploadTexture builds, not the one-byte indices held
    // by the texture.
    case FMT_P8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false};
    // DXT1 carries one bit of alpha in the original, so it is read with alpha here too.
    case FMT_DXT1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
    // The formats of each DXT pair store their blocks alike and differ in whether colour is
    // premultiplied by alpha, which the upload does not need to know.
    case FMT_DXT2:
    case FMT_DXT3: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
    case FMT_DXT4:
    case FMT_DXT5: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
    default: return {};
    }
}

// Turns an addressing mode into an OpenGL wrap mode; an unlisted value repeats. MIRRORONCE falls
// back to a plain clamp when the driver lacks the mirrored clamp, so coordinates from 0 to 1 still
// look the same and the mirrored part is lost.
GLint AddressMode(uint32_t mode, bool mirrorOnce) {
    switch (mode) {
    case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case TADDRESS_MIRRORONCE: return mirrorOnce ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// One argument of a stage as a combiner source and operand.
struct Source {
    GLenum source;
    GLenum operand;
};

Source ArgumentSource(uint32_t argument, bool alpha, bool firstStage) {
    GLenum source = GL_PREVIOUS;
    switch (argument & TA_SELECTMASK) {
    case TA_DIFFUSE:
    // The combiners cannot read the secondary colour: such stages run as a fragment program
    // (BindStageProgram), and read the diffuse only when the driver has no programs.
    case TA_SPECULAR: source = GL_PRIMARY_COLOR; break;
    // The first stage has no stage before it, so its current colour is the diffuse.
    case TA_CURRENT: source = firstStage ? GL_PRIMARY_COLOR : GL_PREVIOUS; break;
    case TA_TEXTURE: source = GL_TEXTURE; break;
    case TA_TFACTOR: source = GL_CONSTANT; break;
    default: source = GL_PREVIOUS; break;
    }
    const bool complement = (argument & TA_COMPLEMENT) != 0;
    // The alpha combiner accepts alpha operands only, so the alpha half replicates whether or not
    // the flag is set. For example, a complemented argument gives GL_ONE_MINUS_SRC_COLOR in the
    // colour half, and GL_ONE_MINUS_SRC_ALPHA in the alpha half or with TA_ALPHAREPLICATE.
    const bool replicate = alpha || (argument & TA_ALPHAREPLICATE) != 0;
    GLenum operand = replicate ? (complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA)
                               : (complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR);
    return {source, operand};
}

// Sets one half (colour or alpha) of a combiner unit for a stage operation.
void SetCombine(bool alpha, uint32_t operation, uint32_t arg0, uint32_t arg1, uint32_t arg2, bool firstStage) {
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum sources[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB), GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                               GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
    const GLenum operands[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                                GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                                GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
    const GLenum scaleName = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    GLenum mode = GL_MODULATE;
    float scale = 1.0f;
    Source in[3] = {ArgumentSource(arg1, alpha, firstStage), ArgumentSource(arg2, alpha, firstStage),
                    {GL_PREVIOUS, alpha ? GLenum(GL_SRC_ALPHA) : GLenum(GL_SRC_COLOR)}};
    const GLenum alphaOperand = GL_SRC_ALPHA;
    switch (operation) {
    // Passes the incoming colour or alpha through unchanged. The alpha half needs this when a
    // stage has a colour operation but its alpha operation is disabled.
    case TOP_DISABLE:
        mode = GL_REPLACE;
        in[0] = {firstStage ? GLenum(GL_PRIMARY_COLOR) : GLenum(GL_PREVIOUS), alpha ? alphaOperand : GLenum(GL_SRC_COLOR)};
        break;
    case TOP_SELECTARG1: mode = GL_REPLACE; break;
    case TOP_SELECTARG2:
        mode = GL_REPLACE;
        in[0] = in[1];
        break;
    // The combiner has no doubled modulate, so the output scale supplies it: 0.5 times 0.6 gives
    // 0.3, scaled to 0.6. The result is clamped to 1 after scaling.
    case TOP_MODULATE2X: scale = 2.0f; break;
    case TOP_MODULATE4X: scale = 4.0f; break;
    case TOP_ADD:
    case TOP_ADDSMOOTH: mode = GL_ADD; break;
    case TOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
    case TOP_ADDSIGNED2X:
        mode = GL_ADD_SIGNED;
        scale = 2.0f;
        break;
    // GL_SUBTRACT computes source 0 minus source 1, here arg1 minus arg2, so the order of the two
    // matters.
    case TOP_SUBTRACT: mode = GL_SUBTRACT; break;
    // GL_INTERPOLATE computes source 0 * weight + source 1 * (1 - weight). A weight of 1 therefore
    // shows arg1 and a weight of 0 shows arg2. The blend operations differ in where the weight's
    // alpha comes from.
    case TOP_BLENDDIFFUSEALPHA:
        mode = GL_INTERPOLATE;
        in[2] = {GL_PRIMARY_COLOR, alphaOperand};
        break;
    case TOP_BLENDTEXTUREALPHA:
    case TOP_BLENDTEXTUREALPHAPM:
        mode = GL_INTERPOLATE;
        in[2] = {GL_TEXTURE, alphaOperand};
        break;
    case TOP_BLENDFACTORALPHA:
        mode = GL_INTERPOLATE;
        in[2] = {GL_CONSTANT, alphaOperand};
        break;
    case TOP_BLENDCURRENTALPHA:
        mode = GL_INTERPOLATE;
        in[2] = {firstStage ? GLenum(GL_PRIMARY_COLOR) : GLenum(GL_PREVIOUS), alphaOperand};
        break;
    case TOP_DOTPRODUCT3:
        // The dot product goes to all four channels, alpha included.
        mode = alpha ? GL_REPLACE : GL_DOT3_RGBA;
        break;
    // The weight is arg0 itself, as colour or alpha according to the half being set. With arg0
    // 0.25, arg1 0.8 and arg2 0.4 the result is 0.2 + 0.3 = 0.5.
    case TOP_LERP:
        mode = GL_INTERPOLATE;
        in[2] = ArgumentSource(arg0, alpha, firstStage);
        break;
    default: break;  // MODULATE and the operations without an OpenGL counterpart
    }
    // Mode, sources, operands and scale are written on every call, because the unit keeps its old
    // values: a scale of 2 left by an earlier operation would otherwise brighten this one.
    glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
    for (int i = 0; i < 3; ++i) {
        glTexEnvi(GL_TEXTURE_ENV, sources[i], static_cast<GLint>(in[i].source));
        glTexEnvi(GL_TEXTURE_ENV, operands[i], static_cast<GLint>(in[i].operand));
    }
    glTexEnvf(GL_TEXTURE_ENV, scaleName, scale);
}

}  // namespace

// The cascade ends at the first stage whose colour operation is disabled. With stages 0 and 1 set,
// 2 disabled and 3 set, the count is 2 and stage 3 has no effect. The bound on m_units comes
// first, so the state is not read past the last unit.
int GlGfxDevice::ActiveStageCount() const {
    int count = 0;
    while (count < m_units && m_stageStates[count][TSS_COLOROP] != TOP_DISABLE) ++count;
    return count;
}

// Brings the texture units in line with the stage states, sending just what is marked dirty. Stage
// n runs on unit n. m_enabledUnits still holds the count from the previous call while the loop
// runs, which is how newly enabled units are recognised, so it must be updated last.
void GlGfxDevice::ApplyStages() {
    const int active = ActiveStageCount();
    // A changed number of units also calls for the texture coordinates to be set up again.
    if (active != m_enabledUnits) m_dirty |= DIRTY_TEXCOORDS;
    float factor[4];
    // The factor is packed as alpha, red, green, blue from the top byte down, while OpenGL wants
    // red first. 0x80FF4000 becomes about 1.0, 0.25, 0.0, 0.5.
    const uint32_t tf = m_renderStates[RS_TEXTUREFACTOR];
    factor[0] = ((tf >> 16) & 0xFF) / 255.0f;
    factor[1] = ((tf >> 8) & 0xFF) / 255.0f;
    factor[2] = (tf & 0xFF) / 255.0f;
    factor[3] = (tf >> 24) / 255.0f;
    for (int unit = 0; unit < m_units; ++unit) {
        const uint32_t bit = 1u << unit;
        if (unit < active) {
            // A unit switched on again takes everything anew.
            const bool fresh = unit >= m_enabledUnits;
            const bool texture = fresh || (m_stageTextureDirty & bit);
            const bool ops = fresh || (m_stageOpsDirty & bit);
            if (!texture && !ops && !m_factorDirty) continue;
            m_gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            if (texture) BindStageTexture(static_cast<uint32_t>(unit), static_cast<uint32_t>(unit));
            if (ops) ApplyCombiner(static_cast<uint32_t>(unit), static_cast<uint32_t>(unit));
            // The environment colour belongs to a unit, so a changed factor goes to every active
            // unit, and a fresh unit receives it even if the factor itself has not changed.
            if (ops || m_factorDirty) glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        } else if (m_unitTarget[unit] != 0) {
            m_gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glDisable(m_unitTarget[unit]);
            m_unitTarget[unit] = 0;
        }
    }
    // Leaves unit 0 selected, so later texture calls do not land on the last unit touched by the
    // loop.
    m_gl.ActiveTexture(GL_TEXTURE0);
    // Clears the bits of the active stages alone: with 2 active the mask is 0b11. Higher stages
    // were not applied and keep their marks.
    m_stageOpsDirty &= ~((1u << active) - 1u);
    m_stageTextureDirty &= ~((1u << active) - 1u);
    m_factorDirty = false;
    m_enabledUnits = active;
}

// Binds the stage's texture on the active unit, creating its OpenGL name on first use, then
// uploads and sets filtering. The binding has to come first, since UploadTexture and the texture
// branch of ApplySampler act on the bound texture.
void GlGfxDevice::BindStageTexture(uint32_t unit, uint32_t stage) {
    GfxTexture* texture = m_textures[stage];
    const GLenum target = texture && texture->IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // A cube map takes precedence over a 2D texture when both targets are enabled on a unit, so
    // the old target is switched off before the new one goes on.
    if (m_unitTarget[unit] != target) {
        if (m_unitTarget[unit] != 0) glDisable(m_unitTarget[unit]);
        glEnable(target);
        m_unitTarget[unit] = target;
    }
    // A stage without a texture samples the white one, so modulating by the texture leaves the
    // other argument unchanged.
    if (!texture) {
        glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
        ApplySampler(nullptr, unit, stage);
        return;
    }
    GfxNativeData& native = texture->Native();
    if (!native.name) {
        glGenTextures(1, &native.name);
        glBindTexture(target, native.name);
        // Tells OpenGL where the mip chain ends. A chain that stops before 1x1 would otherwise
        // count as incomplete under a mipmapping filter.
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture->GetLevelCount()) - 1);
        // The new name has no storage yet, so every level must be sent, whatever was marked
        // before.
        texture->MarkAllDirty();
        // No real key can equal this value, since keys use 19 bits, so the first ApplySampler call
        // sets the parameters.
        native.samplerKey = 0xFFFFFFFFu;
    } else {
        glBindTexture(target, native.name);
    }
    UploadTexture(*texture);
    ApplySampler(texture, unit, stage);
}

// Sends the dirty levels of each face to the texture bound by BindStageTexture, then clears the
// marks. A format without an upload path returns early and keeps its marks.
void GlGfxDevice::UploadTexture(GfxTexture& texture) {
    GfxNativeData& native = texture.Native();
    const uint32_t format = texture.GetFormat();
    const UploadFormat upload = UploadFormatOf(format);
    const Palette* palette = nullptr;
    if (format == FMT_P8) {
        palette = m_currentPalette < m_palettes.size() ? &m_palettes[m_currentPalette] : nullptr;
        const uint32_t stamp = palette ? palette->stamp : 0;
        // The expanded texels depend on the palette as well as the indices. A different palette
        // number or stamp therefore makes the levels stale even when the texture's own memory has
        // not changed. A missing palette counts as stamp 0.
        if (native.paletteNumber != m_currentPalette || native.paletteStamp != stamp) {
            // A palettised texture shows the palette current when it is drawn.
            texture.MarkAllDirty();
            native.paletteNumber = m_currentPalette;
            native.paletteStamp = stamp;
        }
    }
    if (!texture.AnyDirty() || upload.internal == 0) return;
    for (uint32_t face = 0; face < texture.FaceCount(); ++face) {
        const uint16_t dirty = texture.DirtyLevels(face);
        // The six cube face targets are consecutive constants, so the face index is added to the
        // first.
        const GLenum target = texture.IsCube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        // The dirty levels are a 16-bit mask, hence the limit of 16.
        for (uint32_t level = 0; level < texture.GetLevelCount() && level < 16; ++level) {
            if (!(dirty & (1u << level))) continue;
            const GLsizei width = static_cast<GLsizei>(texture.LevelWidth(level));
            const GLsizei height = static_cast<GLsizei>(texture.LevelHeight(level));
            const uint8_t* data = texture.LevelData(face, level);
            if (upload.compressed) {
                const uint64_t size = LevelSize(format, texture.LevelWidth(level), texture.LevelHeight(level));
                m_gl.CompressedTexImage2D(target, static_cast<GLint>(level), static_cast<GLenum>(upload.internal),
                                          width, height, 0, static_cast<GLsizei>(size), data);
                continue;
            }
            // Each index becomes four bytes, with the entry's flags used as alpha. Without a
            // current palette a default entry is used for every texel. m_expand can be shared by
            // all levels because glTexImage2D has copied the data by the time it returns.
            if (format == FMT_P8) {
                const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
                m_expand.resize(texels * 4);
                for (size_t i = 0; i < texels; ++i) {
                    const PaletteEntry entry = palette ? palette->entries[data[i]] : PaletteEntry{};
                    m_expand[i * 4 + 0] = entry.red;
                    m_expand[i * 4 + 1] = entry.green;
                    m_expand[i * 4 + 2] = entry.blue;
                    m_expand[i * 4 + 3] = entry.flags;
                }
                data = m_expand.data();
            }
            glTexImage2D(target, static_cast<GLint>(level), upload.internal, width, height, 0, upload.format,
                         upload.type, data);
        }
    }
    texture.ClearDirty();
}

// Translates the stage's filter and addressing states and sends them to the unit's sampler object
// if there is one, otherwise to the bound texture. A packed key of the last settings lets
// unchanged ones be skipped.
void GlGfxDevice::ApplySampler(GfxTexture* texture, uint32_t unit, uint32_t stage) {
    const uint32_t* ts = m_stageStates[stage];
    const uint32_t levels = texture ? texture->GetLevelCount() : 1;
    const uint32_t minFilter = std::min<uint32_t>(ts[TSS_MINFILTER], 3);
    const uint32_t magFilter = std::min<uint32_t>(ts[TSS_MAGFILTER], 3);
    // A texture with one level gets no mip filter, so the minifying filter does not ask for
    // further levels.
    const uint32_t mipFilter = levels > 1 ? std::min<uint32_t>(ts[TSS_MIPFILTER], 3) : 0;
    // Limits the state to a level that exists: a state of 7 on a texture of 5 levels gives 4.
    const uint32_t maxLevel = std::min<uint32_t>(std::min<uint32_t>(ts[TSS_MAXMIPLEVEL], 15), levels - 1);
    // Two bits for each filter, three for each address mode, then the level from bit 15. Filters
    // 2, 2 and 0, address modes of 1 and level 0 give 2 + 8 + 64 + 512 + 4096 = 4682. The clamp to
    // 3 keeps a filter from spilling into its neighbour's bits.
    const uint32_t key = minFilter | magFilter << 2 | mipFilter << 4 | (ts[TSS_ADDRESSU] & 7) << 6 |
                         (ts[TSS_ADDRESSV] & 7) << 9 | (ts[TSS_ADDRESSW] & 7) << 12 | maxLevel << 15;
    const bool border = ts[TSS_ADDRESSU] == TADDRESS_BORDER || ts[TSS_ADDRESSV] == TADDRESS_BORDER ||
                        ts[TSS_ADDRESSW] == TADDRESS_BORDER;
    const bool perUnit = m_gl.samplers && m_samplers[unit] != 0;
    if (!perUnit && !texture) return;  // the white texture keeps its own settings
    // The key is kept where the settings live: with the unit for a sampler object, with the
    // texture for texture parameters.
    uint32_t& kept = perUnit ? m_samplerKeys[unit] : texture->Native().samplerKey;
    // The border colour is not part of the key, so settings that use a border are sent every time;
    // a changed colour would otherwise be missed.
    if (kept == key && !border) return;
    kept = key;

    const bool linearMin = minFilter >= TEXF_LINEAR;
    GLint min = linearMin ? GL_LINEAR : GL_NEAREST;
    // OpenGL packs both choices into one minifying filter: the first word is the filter within a
    // level, the last the one between levels. Without a mip filter the plain value above stands.
    if (mipFilter == TEXF_POINT) min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mipFilter >= TEXF_LINEAR) min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    const GLint mag = magFilter >= TEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    const GLint wrapS = AddressMode(ts[TSS_ADDRESSU], m_features.mirrorOnce);
    const GLint wrapT = AddressMode(ts[TSS_ADDRESSV], m_features.mirrorOnce);
    const GLint wrapR = AddressMode(ts[TSS_ADDRESSW], m_features.mirrorOnce);
    const uint32_t borderColour = ts[TSS_BORDERCOLOR];
    const float colour[4] = {((borderColour >> 16) & 0xFF) / 255.0f, ((borderColour >> 8) & 0xFF) / 255.0f,
                             (borderColour & 0xFF) / 255.0f, (borderColour >> 24) / 255.0f};
    if (perUnit) {
        const GLuint sampler = m_samplers[unit];
        m_gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, min);
        m_gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, mag);
        m_gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapS);
        m_gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapT);
        m_gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrapR);
        // The largest level used, as a lower bound on the level of detail.
        m_gl.SamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(maxLevel));
        m_gl.SamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, colour);
        return;
    }
    const GLenum target = texture->IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapT);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapR);
    // Without a sampler object the finest level is limited through the base level, from which
    // OpenGL counts its level of detail.
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(maxLevel));
    glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, colour);
}

// Sets both halves of the active unit's combiner; ApplyStages selects that unit beforehand, so the
// unit number is not needed here.
void GlGfxDevice::ApplyCombiner(uint32_t, uint32_t stage) {
    const uint32_t* ts = m_stageStates[stage];
    const bool first = stage == 0;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    SetCombine(false, ts[TSS_COLOROP], ts[TSS_COLORARG0], ts[TSS_COLORARG1], ts[TSS_COLORARG2], first);
    // A dot product in the colour half writes alpha too, so the stage's own alpha operation is set
    // aside.
    SetCombine(true, ts[TSS_COLOROP] == TOP_DOTPRODUCT3 ? TOP_DOTPRODUCT3 : ts[TSS_ALPHAOP], ts[TSS_ALPHAARG0],
               ts[TSS_ALPHAARG1], ts[TSS_ALPHAARG2], first);
}

// Tells whether an enabled stage names the specular colour as an argument. Arguments 1 and 2 count
// whatever the operation, argument 0 just for operations that read it. It looks at m_enabledUnits,
// so ApplyStages must have run for the current states.
bool GlGfxDevice::StagesReadSpecular() const {
    auto specular = [](uint32_t argument) { return (argument & TA_SELECTMASK) == TA_SPECULAR; };
    auto reads = [&](uint32_t operation, uint32_t arg0, uint32_t arg1, uint32_t arg2) {
        return specular(arg1) || specular(arg2) || (StageOpReadsArgument0(operation) && specular(arg0));
    };
    for (int unit = 0; unit < m_enabledUnits; ++unit) {
        const uint32_t* ts = m_stageStates[unit];
        if (reads(ts[TSS_COLOROP], ts[TSS_COLORARG0], ts[TSS_COLORARG1], ts[TSS_COLORARG2])) return true;
        if (ts[TSS_ALPHAOP] != TOP_DISABLE &&
            reads(ts[TSS_ALPHAOP], ts[TSS_ALPHAARG0], ts[TSS_ALPHAARG1], ts[TSS_ALPHAARG2])) {
            return true;
        }
    }
    return false;
}

// Replaces the combiners with a fragment program for the enabled stages and returns true once it
// is bound and enabled. False means the combiners set by ApplyStages remain in charge. ApplyStages
// has to run first, as the stage count and cube targets come from it.
bool GlGfxDevice::BindStageProgram() {
    if (!m_gl.programs) return false;
    GlStageProgramOptions options;
    options.stageCount = m_enabledUnits;
    for (int unit = 0; unit < m_enabledUnits && unit < 8; ++unit) {
        const uint32_t* ts = m_stageStates[unit];
        GlStageProgramStage& stage = options.stages[unit];
        stage.colourOp = ts[TSS_COLOROP];
        stage.colourArgs[0] = ts[TSS_COLORARG0];
        stage.colourArgs[1] = ts[TSS_COLORARG1];
        stage.colourArgs[2] = ts[TSS_COLORARG2];
        stage.alphaOp = ts[TSS_ALPHAOP];
        stage.alphaArgs[0] = ts[TSS_ALPHAARG0];
        stage.alphaArgs[1] = ts[TSS_ALPHAARG1];
        stage.alphaArgs[2] = ts[TSS_ALPHAARG2];
        stage.cube = m_unitTarget[unit] == GL_TEXTURE_CUBE_MAP;
    }
    // What the fixed pipeline would do after the stages: the colour sum (always with lighting,
    // which keeps the specular colour apart) and fog, as set up for this draw.
    options.colourSum = glIsEnabled(GL_COLOR_SUM) || glIsEnabled(GL_LIGHTING);
    if (glIsEnabled(GL_FOG)) {
        GLint mode = GL_LINEAR;
        glGetIntegerv(GL_FOG_MODE, &mode);
        options.fogMode = mode == GL_EXP ? 2 : mode == GL_EXP2 ? 3 : 1;
    }
    // The program's text is also its cache key, so different states that yield the same text share
    // one program.
    const std::string text = BuildStageProgram(options);
    auto found = m_stagePrograms.find(text);
    if (found == m_stagePrograms.end()) {
        std::string error;
        const uint32_t name = LoadProgram(GL_FRAGMENT_PROGRAM_ARB, text, error);
        if (!name) {
            std::fprintf(stderr, "Ostwick: stages that read the specular colour read the diffuse: %s\n",
                         error.c_str());
        }
        // A failed load is stored as 0, so the same text is neither compiled nor reported again
        // and later calls return false at once.
        found = m_stagePrograms.emplace(text, name).first;
    }
    if (!found->second) return false;
    m_gl.BindProgram(GL_FRAGMENT_PROGRAM_ARB, found->second);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    return true;
}

}  // namespace plat
