// Vertex and pixel shaders on the OpenGL device: each shader becomes an assembly program when it
// is created (a program the driver refuses makes the creation fail), with further variants made
// when a draw first needs them (fog through the program, cube textures, projected coordinates).
// A shader draw sets the fixed state as any draw does, then switches the programs on, sends the
// changed constant registers and feeds the declaration's elements as generic vertex attributes;
// afterwards the fixed pipeline's arrays and stages are marked to be set again.
#include <algorithm>
#include <cstdio>

#include "platform/gfx/GlGfxDevice.h"
#include "platform/gfx/GlShaderTranslate.h"
#include "platform/gfx/ShaderTokens.h"

namespace plat {

namespace {

// Keeps a list of program variants for each shader handle and picks one by a small key worked out
// from the state at the draw. PrepareShaderDraw is the path of a draw: fixed state first, then
// constants and programs, and the vertex data last. The constant notices only widen a range of
// registers, which UploadConstants sends and empties. FinishShaderDraw has to follow the draw: it
// reads the marks left in m_vertexProgramOn, m_fragmentProgramOn and m_enabledAttributes and hands
// OpenGL back to the fixed pipeline.
struct AttributeFormat {
    GLint size;
    GLenum type;
    GLboolean normalised;
};

// Components an element does not supply are filled by OpenGL from (0, 0, 0, 1), so a FLOAT1 of 5
// reaches the program as (5, 0, 0, 1). The default takes four floats, and any type without a case
// of its own lands there too.
AttributeFormat FormatOf(uint32_t dataType) {
    switch (dataType) {
    case shader::DECLDATA_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case shader::DECLDATA_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case shader::DECLDATA_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    // GL_BGRA in place of a size makes OpenGL swap red and blue while fetching, which suits a
    // colour stored as 0xAARRGGBB in little-endian memory. OpenGL accepts it with normalised
    // bytes, so 255 arrives as 1.0; the bytes of a UBYTE4 stay 0 to 255.
    case shader::DECLDATA_COLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case shader::DECLDATA_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case shader::DECLDATA_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case shader::DECLDATA_SHORT4: return {4, GL_SHORT, GL_FALSE};
    default: return {4, GL_FLOAT, GL_FALSE};
    }
}


// Lets BindFragmentProgram skip the bump parameters for shaders that have neither of the two
// instructions reading them.
bool UsesBumpMatrix(const ShaderCode& code) {
    for (const ShaderInstruction& in : code.instructions) {
        if (in.opcode == shader::OP_TEXBEM || in.opcode == shader::OP_TEXBEML) return true;
    }
    return false;
}

// As the end of a dirty range this means that every register is to be sent; UploadConstants cuts
// it down to the number of registers there are.
constexpr uint32_t kAllRegisters = 0xFFFFFFFFu;

}  // namespace

// Returns the new program's name, or 0 with the reason in error; OpenGL does not hand out 0 as a
// name, so callers can test for it. On success the program stays bound to the target. Nothing is
// kept here, so the caller has to store the name to delete it later.
uint32_t GlGfxDevice::LoadProgram(uint32_t target, const std::string& text, std::string& error) {
    GLuint name = 0;
    m_gl.GenPrograms(1, &name);
    m_gl.BindProgram(target, name);
    // Errors left by earlier calls are drained first, since the check below would otherwise blame
    // this program for them.
    while (glGetError() != GL_NO_ERROR) {
    }
    m_gl.ProgramString(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.data());
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    // Starts as 1 so that a query which writes nothing does not turn a good program away.
    GLint native = 1;
    m_gl.GetProgramiv(target, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
    // The error position stays -1 for a text that parses, so either sign of trouble counts as a
    // failure.
    const bool failed = glGetError() != GL_NO_ERROR || position != -1;
    if (failed || !native) {
        const char* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        // The longest text, with a position of -2147483648, takes 27 characters and the
        // terminator.
        char where[48];
        std::snprintf(where, sizeof where, " (at character %d)", position);
        error = failed ? std::string("the driver cannot load the program") +
                             (message && *message ? std::string(": ") + message : std::string()) + where
                       : std::string("the program is beyond the driver's limits");
        // The driver's message has been copied into error by now, and the refused program must not
        // stay behind.
        m_gl.DeletePrograms(1, &name);
        return 0;
    }
    return name;
}

// Building one variant at creation reports a bad shader to the caller at once instead of at its
// first draw.
bool GlGfxDevice::DoCreateVertexShader(uint32_t handle, const VertexShaderRecord& record, std::string& error) {
    if (!m_gl.programs) {
        error = "the driver has no assembly programs";
        return false;
    }
    GlVertexProgramOptions options;
    options.constantRegisters = m_features.vertexConstants;
    options.textureCoordinates = m_features.textureCoordinates;
    const uint32_t name = LoadProgram(GL_VERTEX_PROGRAM_ARB, TranslateVertexProgram(record.code, options), error);
    if (!name) return false;
    // Key 0 is what BindVertexProgram works out when fog does not come from the program and the
    // specular colour is kept, so such draws find this variant without another translation.
    m_vertexPrograms[handle] = {{0, name}};
    return true;
}

// The variants built by later draws belong to the handle too, so all of them are deleted with it.
// An unknown handle is ignored.
void GlGfxDevice::DoDeleteVertexShader(uint32_t handle) {
    const auto found = m_vertexPrograms.find(handle);
    if (found == m_vertexPrograms.end()) return;
    for (const ProgramVariant& variant : found->second) m_gl.DeletePrograms(1, &variant.name);
    m_vertexPrograms.erase(found);
}

bool GlGfxDevice::DoCreatePixelShader(uint32_t handle, const ShaderCode& code, std::string& error) {
    if (!m_gl.programs) {
        error = "the driver has no assembly programs";
        return false;
    }
    const uint32_t name =
        LoadProgram(GL_FRAGMENT_PROGRAM_ARB, TranslateFragmentProgram(code, GlFragmentProgramOptions{}), error);
    if (!name) return false;
    // Filed under key 0, which BindFragmentProgram looks up for a draw without fog, cube textures
    // or projected coordinates.
    m_fragmentPrograms[handle] = {{0, name}};
    return true;
}

void GlGfxDevice::DoDeletePixelShader(uint32_t handle) {
    const auto found = m_fragmentPrograms.find(handle);
    if (found == m_fragmentPrograms.end()) return;
    for (const ProgramVariant& variant : found->second) m_gl.DeletePrograms(1, &variant.name);
    m_fragmentPrograms.erase(found);
}

// Widens the half-open range of registers to send. Registers 4 and 5 followed by register 10 give
// 4 to 11: the ones between are sent again, which costs little and changes nothing, as the values
// come from the stored copy.
void GlGfxDevice::VertexConstantsChanged(uint32_t first, uint32_t count) {
    // Everything is already due; widening could not add to it.
    if (m_vertexConstantsTo == kAllRegisters) return;
    // An empty range must be replaced and not merged, or its old start of 0 would pull in all the
    // registers below first.
    if (m_vertexConstantsFrom >= m_vertexConstantsTo) {
        m_vertexConstantsFrom = first;
        m_vertexConstantsTo = first + count;
    } else {
        m_vertexConstantsFrom = std::min(m_vertexConstantsFrom, first);
        m_vertexConstantsTo = std::max(m_vertexConstantsTo, first + count);
    }
}

// Works as VertexConstantsChanged does, on the pixel shader's own range.
void GlGfxDevice::PixelConstantsChanged(uint32_t first, uint32_t count) {
    if (m_pixelConstantsTo == kAllRegisters) return;
    if (m_pixelConstantsFrom >= m_pixelConstantsTo) {
        m_pixelConstantsFrom = first;
        m_pixelConstantsTo = first + count;
    } else {
        m_pixelConstantsFrom = std::min(m_pixelConstantsFrom, first);
        m_pixelConstantsTo = std::max(m_pixelConstantsTo, first + count);
    }
}

// Sends the dirty ranges as environment parameters. These belong to the target and not to one
// program, so they hold for whichever variant is bound afterwards and survive a change of shader.
void GlGfxDevice::UploadConstants() {
    // Four floats make one register.
    const uint32_t vertexRegisters = static_cast<uint32_t>(m_vertexConstants.size() / 4);
    const uint32_t vertexTo = std::min(m_vertexConstantsTo, vertexRegisters);
    if (m_vertexConstantsFrom < vertexTo) {
        // The call that sends a whole run is optional in the driver; without it the registers go
        // one at a time.
        if (m_gl.ProgramEnvParameters4fv) {
            m_gl.ProgramEnvParameters4fv(GL_VERTEX_PROGRAM_ARB, m_vertexConstantsFrom,
                                         static_cast<GLsizei>(vertexTo - m_vertexConstantsFrom),
                                         &m_vertexConstants[static_cast<size_t>(m_vertexConstantsFrom) * 4]);
        } else {
            for (uint32_t r = m_vertexConstantsFrom; r < vertexTo; ++r) {
                m_gl.ProgramEnvParameter4fv(GL_VERTEX_PROGRAM_ARB, r, &m_vertexConstants[static_cast<size_t>(r) * 4]);
            }
        }
    }
    // An empty range, so the next draw sends nothing unless a constant has changed.
    m_vertexConstantsFrom = m_vertexConstantsTo = 0;

    // The fix-up after the projection, as the fixed pipeline's (GlGfxState.cpp): the half-pixel
    // step with the small shift for the fill rule, and depth from 0..1 to -1..1 without clip
    // control.
    const float fix[4] = {1.0f / static_cast<float>(m_viewport.width),
                          -(1.0f - 2.0f / 256.0f) / static_cast<float>(m_viewport.height),
                          m_gl.ClipControl ? 1.0f : 2.0f, m_gl.ClipControl ? 0.0f : -1.0f};
    // The fix depends only on the viewport size and clip control, so it is compared with the last
    // one sent instead of having a dirty flag. For a viewport of 640 by 480 the steps are 1/640 =
    // 0.0015625 in x and -0.9921875/480, about -0.002067, in y.
    if (!m_clipFixSent || !std::equal(fix, fix + 4, m_clipFix)) {
        std::copy(fix, fix + 4, m_clipFix);
        // The register just past the vertexConstants registers that the translator is told about,
        // so the shader's own constants do not overwrite it.
        m_gl.ProgramEnvParameter4fv(GL_VERTEX_PROGRAM_ARB, m_features.vertexConstants, m_clipFix);
        m_clipFixSent = true;
    }

    const uint32_t pixelRegisters = static_cast<uint32_t>(m_pixelConstants.size() / 4);
    const uint32_t pixelTo = std::min(m_pixelConstantsTo, pixelRegisters);
    for (uint32_t r = m_pixelConstantsFrom; r < pixelTo; ++r) {
        // The constant registers of these pixel programs hold values within -1..1.
        float value[4];
        // Only the value sent is clamped: a stored 1.5 goes out as 1.0 and stays 1.5 in
        // m_pixelConstants.
        for (int i = 0; i < 4; ++i) value[i] = std::clamp(m_pixelConstants[static_cast<size_t>(r) * 4 + i], -1.0f, 1.0f);
        m_gl.ProgramEnvParameter4fv(GL_FRAGMENT_PROGRAM_ARB, r, value);
    }
    m_pixelConstantsFrom = m_pixelConstantsTo = 0;
}

// Binds the variant that fits the current state, building it at its first use. It has to run after
// ApplyState, because the fog settings at the end replace those made by ApplyFog.
bool GlGfxDevice::BindVertexProgram(uint32_t handle, const VertexShaderRecord& record, bool pixelShader) {
    const uint32_t* rs = m_renderStates;
    // A program's fog value is the fog factor when the device fogs by vertex; otherwise
    // fog follows the depth, as the fixed pipeline's does.
    const bool fogFromProgram = record.code.writesFog && rs[RS_FOGENABLE] && rs[RS_FOGTABLEMODE] == FOG_NONE &&
                                rs[RS_FOGVERTEXMODE] != FOG_NONE;
    // The fixed stages add the specular colour only when the state asks for it; OpenGL adds a
    // vertex program's always.
    const bool specular = pixelShader || rs[RS_SPECULARENABLE] != 0 || record.code.colourMask[1] == 0;
    // Bit 0 is fog from the program and bit 1 a dropped specular colour, so fog with specular off
    // gives key 3. A shader whose colourMask[1] is 0 counts as keeping specular, which spares it a
    // second variant.
    const uint32_t key = (fogFromProgram ? 1u : 0u) | (specular ? 0u : 2u);
    std::vector<ProgramVariant>& variants = m_vertexPrograms[handle];
    uint32_t name = 0;
    for (const ProgramVariant& variant : variants) {
        if (variant.key == key) name = variant.name;
    }
    if (!name) {
        GlVertexProgramOptions options;
        options.constantRegisters = m_features.vertexConstants;
        options.textureCoordinates = m_features.textureCoordinates;
        options.fogFromProgram = fogFromProgram;
        options.specular = specular;
        std::string error;
        name = LoadProgram(GL_VERTEX_PROGRAM_ARB, TranslateVertexProgram(record.code, options), error);
        // A refused variant is not stored, so a later draw with the same key tries again.
        if (!name) {
            std::fprintf(stderr, "Ostwick: a vertex shader cannot be drawn with: %s\n", error.c_str());
            return false;
        }
        variants.push_back({key, name});
    }
    m_gl.BindProgram(GL_VERTEX_PROGRAM_ARB, name);
    if (fogFromProgram) {
        // With start 0 and end 1 linear fog works out as 1 - c for a fog coordinate c: 0 leaves
        // the colour alone and 1 is full fog. FinishShaderDraw marks fog dirty so that the
        // application's own range returns.
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, 0.0f);
        glFogf(GL_FOG_END, 1.0f);
    }
    return true;
}

// Fog, cube lookups and projection are part of the program's text, as a fragment program replaces
// the fixed texture and fog stages; hence a variant for each combination that is drawn with.
bool GlGfxDevice::BindFragmentProgram(uint32_t handle, const ShaderCode& code) {
    const uint32_t* rs = m_renderStates;
    GlFragmentProgramOptions options;
    const uint32_t table = rs[RS_FOGTABLEMODE], vertex = rs[RS_FOGVERTEXMODE];
    if (rs[RS_FOGENABLE] && (table != FOG_NONE || vertex != FOG_NONE)) {
        const VertexShaderRecord* vertexShader = BoundVertexShader();
        // Table fog wins over vertex fog when both are set, as in ApplyFog.
        const uint32_t mode = table != FOG_NONE ? table : vertex;
        // The shader's fog value is already a factor, so it takes the linear form whatever the
        // vertex mode says.
        if (table == FOG_NONE && vertexShader && vertexShader->code.writesFog) options.fogMode = 1;
        else options.fogMode = mode == FOG_EXP ? 2 : mode == FOG_EXP2 ? 3 : 1;
    }
    // Bits 0 and 1 hold the fog mode, bits from 2 the cube stages and bits from 8 the projected
    // ones. Exponential fog (2), a cube on stage 1 (8) and projection on stage 0 (256) make 266.
    // The cube bits have room for six stages before they run into the others.
    uint32_t key = static_cast<uint32_t>(options.fogMode);
    for (uint32_t stage = 0; stage < ShaderCode::kPixelTextures; ++stage) {
        // Stages the shader does not sample stay out of the key, or their state would cause
        // needless variants.
        if (!(code.texturesSampled & (1u << stage))) continue;
        const GfxTexture* texture = m_textures[stage];
        options.targets[stage] = texture && texture->IsCube() ? GlTextureTarget::Cube : GlTextureTarget::Flat;
        if (options.targets[stage] == GlTextureTarget::Cube) key |= 1u << (2 + stage);
        if (m_stageStates[stage][TSS_TEXTURETRANSFORMFLAGS] & TTFF_PROJECTED) {
            options.projectedStages |= 1u << stage;
            key |= 1u << (8 + stage);
        }
    }
    std::vector<ProgramVariant>& variants = m_fragmentPrograms[handle];
    uint32_t name = 0;
    for (const ProgramVariant& variant : variants) {
        if (variant.key == key) name = variant.name;
    }
    if (!name) {
        std::string error;
        name = LoadProgram(GL_FRAGMENT_PROGRAM_ARB, TranslateFragmentProgram(code, options), error);
        if (!name) {
            std::fprintf(stderr, "Ostwick: a pixel shader cannot be drawn with: %s\n", error.c_str());
            return false;
        }
        variants.push_back({key, name});
    }
    m_gl.BindProgram(GL_FRAGMENT_PROGRAM_ARB, name);
    if (UsesBumpMatrix(code)) {
        for (uint32_t stage = 0; stage < ShaderCode::kPixelTextures; ++stage) {
            const uint32_t* ts = m_stageStates[stage];
            const float matrix[4] = {BitsFloat(ts[TSS_BUMPENVMAT00]), BitsFloat(ts[TSS_BUMPENVMAT01]),
                                     BitsFloat(ts[TSS_BUMPENVMAT10]), BitsFloat(ts[TSS_BUMPENVMAT11])};
            const float luminance[4] = {BitsFloat(ts[TSS_BUMPENVLSCALE]), BitsFloat(ts[TSS_BUMPENVLOFFSET]), 0, 0};
            // Sent at every bind, because no dirty flag in this path tells whether the stage
            // values have changed.
            m_gl.ProgramEnvParameter4fv(GL_FRAGMENT_PROGRAM_ARB, kGlFragmentBumpParameter + stage, matrix);
            m_gl.ProgramEnvParameter4fv(GL_FRAGMENT_PROGRAM_ARB, kGlFragmentLuminanceParameter + stage, luminance);
        }
    }
    return true;
}

// At least one shader must be given: without a vertex shader the pixel shader is read unchecked.
// False means the draw cannot be made, and by then a vertex program may already be on; the marks
// tell FinishShaderDraw what to undo.
bool GlGfxDevice::PrepareShaderDraw(const GfxDrawRequest& request, const VertexShaderRecord* vertexShader,
                                    const ShaderCode* pixelShader) {
    VertexLayout layout;
    bool pretransformed = false;
    if (vertexShader) {
        // The fixed state a vertex program leaves in force does not depend on a vertex format.
        DescribeVertexFormat(FVF_XYZ | FVF_DIFFUSE | FVF_SPECULAR | FVF_TEX1, layout);
    } else {
        if (!DescribeVertexFormat(request.fvf, layout)) return false;
        pretransformed = layout.pretransformed;
        // A pixel shader reads the coordinate sets of its texture registers.
        for (int unit = 0; unit < static_cast<int>(ShaderCode::kPixelTextures); ++unit) {
            // The loop climbs, so the highest unit read decides: sets 0 and 2 give three units, or
            // m_units if that is fewer. This has to be known before ApplyState.
            if (pixelShader->texCoordsRead & (1u << unit)) m_shaderUnits = std::min(unit + 1, m_units);
        }
    }
    ApplyState(layout, pretransformed);
    UploadConstants();
    if (vertexShader) {
        if (!BindVertexProgram(m_vertexShader, *vertexShader, pixelShader != nullptr)) return false;
        glEnable(GL_VERTEX_PROGRAM_ARB);
        m_vertexProgramOn = true;
        // Otherwise the point size set by ApplyRaster stays in force.
        if (vertexShader->code.writesPointSize) glEnable(GL_VERTEX_PROGRAM_POINT_SIZE_ARB);
    }
    if (pixelShader) {
        for (uint32_t unit = 0; unit < ShaderCode::kPixelTextures && unit < static_cast<uint32_t>(m_units); ++unit) {
            // Only sampled units are bound here; the program does not look at the others.
            if (!(pixelShader->texturesSampled & (1u << unit))) continue;
            m_gl.ActiveTexture(GL_TEXTURE0 + unit);
            BindStageTexture(unit, unit);
        }
        // Unit 0 is left active, as ApplyTexCoords does too.
        m_gl.ActiveTexture(GL_TEXTURE0);
        if (!BindFragmentProgram(m_pixelShader, *pixelShader)) return false;
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        m_fragmentProgramOn = true;
    }
    if (vertexShader) {
        SetShaderArrays(request, vertexShader->declaration);
    } else if (pretransformed) {
        DrawPretransformed(request, layout);
    } else {
        SetVertexArrays(request, layout, false);
    }
    return true;
}

// Feeds each element to the generic attribute numbered as its input register. The fixed arrays are
// switched off first, because some of them share storage with generic attributes on some drivers,
// array 0 and the position by definition.
void GlGfxDevice::SetShaderArrays(const GfxDrawRequest& request, const VertexDeclaration& declaration) {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glDisableClientState(GL_FOG_COORD_ARRAY);
    for (int unit = 0; unit < m_units; ++unit) {
        m_gl.ClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    m_gl.ClientActiveTexture(GL_TEXTURE0);
    auto attribute = [&](uint32_t index, const VertexElement& element) {
        const uint8_t* base = nullptr;
        GLsizei stride = 0;
        if (element.stream == 0) {
            stride = static_cast<GLsizei>(request.stride);
            if (request.vertexBuffer) {
                // VertexAttribPointer remembers the buffer bound when it is called, so each
                // element's buffer has to be in place before that.
                UploadBuffer(*request.vertexBuffer, GL_ARRAY_BUFFER);
                base = static_cast<const uint8_t*>(GlBufferOffset(request.vertexBaseOffset));
            } else {
                if (m_boundArrayBuffer != 0) {
                    // With no buffer bound the pointer is taken as an address in the caller's
                    // memory and not as an offset.
                    m_gl.BindBuffer(GL_ARRAY_BUFFER, 0);
                    m_boundArrayBuffer = 0;
                }
                base = request.userVertices;
            }
        } else {
            // The draw's checks made sure the stream is bound and long enough.
            const Stream& stream = m_streams[element.stream];
            stride = static_cast<GLsizei>(stream.stride);
            UploadBuffer(*stream.buffer, GL_ARRAY_BUFFER);
            // The base vertex is added here as bytes: base 100 with a stride of 12 starts at byte
            // 1200. Stream 0 has its offset in the request instead.
            const uintptr_t first = request.indexed ? static_cast<uintptr_t>(m_baseVertexIndex) * stream.stride : 0;
            base = static_cast<const uint8_t*>(GlBufferOffset(first));
        }
        const AttributeFormat format = FormatOf(element.dataType);
        m_gl.VertexAttribPointer(index, format.size, format.type, format.normalised, stride, base + element.offset);
        m_gl.EnableVertexAttribArray(index);
        // One bit for each attribute, read by FinishShaderDraw; input registers must therefore
        // stay below 32.
        m_enabledAttributes |= 1u << index;
    };
    for (const VertexElement& element : declaration.elements) attribute(element.inputRegister, element);
    // OpenGL makes vertices only while array 0 is on; a declaration without v0 lends its first
    // element to it (the program does not read v0 then).
    if (!(declaration.inputsLoaded & 1u)) attribute(0, declaration.elements.front());
    // The fixed arrays are no longer as the remembered key says.
    m_arrays = ArrayKey{};
}

// Undoes what PrepareShaderDraw switched on, going by its marks, so it also suits a draw that used
// only one of the two shaders.
void GlGfxDevice::FinishShaderDraw() {
    if (m_vertexProgramOn) {
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_VERTEX_PROGRAM_POINT_SIZE_ARB);
        m_vertexProgramOn = false;
    }
    if (m_fragmentProgramOn) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        m_fragmentProgramOn = false;
    }
    for (uint32_t index = 0; index < 32; ++index) {
        if (m_enabledAttributes & (1u << index)) m_gl.DisableVertexAttribArray(index);
    }
    m_enabledAttributes = 0;
    // SetShaderArrays turned the position array off; the other fixed arrays are chosen again with
    // the next vertex format.
    glEnableClientState(GL_VERTEX_ARRAY);
    m_shaderUnits = 0;
    // The fixed pipeline sets its arrays, fog, colour sum and stages again at its next draw.
    m_arrays = ArrayKey{};
    // One bit for each of eight stages. Binding textures for a pixel shader bypassed the fixed
    // stages, so none of their settings can be relied on.
    m_stageTextureDirty = 0xFF;
    m_stageOpsDirty = 0xFF;
    m_dirty |= DIRTY_VERTEXARRAYS | DIRTY_LIGHTMODEL | DIRTY_FOG | DIRTY_STAGES | DIRTY_TEXCOORDS;
}

}  // namespace plat
