// Puts the stored Direct3D-style state into OpenGL before a draw, one group at a time and only
// the groups that changed since the last draw.
#include <algorithm>
#include <cmath>

#include "platform/gfx/GfxFormatInfo.h"
#include "platform/gfx/GlGfxDevice.h"

namespace plat {

namespace {

// Collects state changes as bits in m_dirty, with separate masks for the texture stages, and turns
// them into OpenGL calls when a draw asks for it. The notices send nothing themselves. ApplyState
// adds what a new pipeline or vertex layout affects, then runs the Apply methods in a fixed order
// that matters: ApplyLighting can call for the material again, while ApplyLights and
// ApplyTexCoords overwrite the modelview matrix and leave it marked for ApplyTransforms, which
// runs last. The small helpers translate Direct3D values, with a default for those they do not
// know.
GLenum CompareFunction(uint32_t function) {
    switch (function) {
    case CMP_NEVER: return GL_NEVER;
    case CMP_LESS: return GL_LESS;
    case CMP_EQUAL: return GL_EQUAL;
    case CMP_LESSEQUAL: return GL_LEQUAL;
    case CMP_GREATER: return GL_GREATER;
    case CMP_NOTEQUAL: return GL_NOTEQUAL;
    case CMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// The two BOTH factors have no case here and come out as GL_ONE; ApplyBlend replaces them, since
// each sets source and destination together.
GLenum BlendFactor(uint32_t factor) {
    switch (factor) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// The names cross over: OpenGL's plain GL_INCR stops at the top value, so it matches INCRSAT,
// while Direct3D's plain INCR wraps from 255 to 0 and needs GL_INCR_WRAP. The same goes for the
// decrements.
GLenum StencilOperation(uint32_t operation) {
    switch (operation) {
    case STENCILOP_ZERO: return GL_ZERO;
    case STENCILOP_REPLACE: return GL_REPLACE;
    case STENCILOP_INCRSAT: return GL_INCR;
    case STENCILOP_DECRSAT: return GL_DECR;
    case STENCILOP_INVERT: return GL_INVERT;
    case STENCILOP_INCR: return GL_INCR_WRAP;
    case STENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// Splits 0xAARRGGBB into red, green, blue and alpha from 0 to 1: 0x80FF4000 gives about (1.0,
// 0.251, 0.0, 0.502).
void ColourOf(uint32_t argb, float out[4]) {
    out[0] = ((argb >> 16) & 0xFF) / 255.0f;
    out[1] = ((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (argb & 0xFF) / 255.0f;
    out[3] = (argb >> 24) / 255.0f;
}

void Enable(GLenum capability, bool on) {
    if (on) glEnable(capability);
    else glDisable(capability);
}

// out = a x b in the row-vector layout.
void Multiply(const float* a, const float* b, float* out) {
    // out must be a different array from a and b, as it is written while they are still being
    // read. Row vectors stored by rows have the same memory layout as OpenGL's column vectors
    // stored by columns, so the results can be loaded without a transpose.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + column];
            out[row * 4 + column] = sum;
        }
    }
}

}  // namespace

// ---- Change notices -------------------------------------------------------------------------

void GlGfxDevice::RenderStateChanged(uint32_t state) {
    // Each state marks the group whose Apply method reads it, so a state newly read by one of
    // those methods needs a case here or its changes will not reach OpenGL. A state without a case
    // marks nothing.
    switch (state) {
    case RS_FILLMODE:
    case RS_SHADEMODE:
    case RS_CULLMODE:
    case RS_DITHERENABLE:
    case RS_COLORWRITEENABLE:
    case RS_ZBIAS:
    case RS_POINTSIZE:
        m_dirty |= DIRTY_RASTER;
        break;
    case RS_ZENABLE:
    case RS_ZWRITEENABLE:
    case RS_ZFUNC:
        m_dirty |= DIRTY_DEPTH;
        break;
    case RS_ALPHATESTENABLE:
    case RS_ALPHAREF:
    case RS_ALPHAFUNC:
        m_dirty |= DIRTY_ALPHATEST;
        break;
    case RS_ALPHABLENDENABLE:
    case RS_SRCBLEND:
    case RS_DESTBLEND:
    case RS_BLENDOP:
        m_dirty |= DIRTY_BLEND;
        break;
    case RS_STENCILENABLE:
    case RS_STENCILFAIL:
    case RS_STENCILZFAIL:
    case RS_STENCILPASS:
    case RS_STENCILFUNC:
    case RS_STENCILREF:
    case RS_STENCILMASK:
    case RS_STENCILWRITEMASK:
        m_dirty |= DIRTY_STENCIL;
        break;
    case RS_FOGENABLE:
    case RS_FOGCOLOR:
    case RS_FOGTABLEMODE:
    case RS_FOGSTART:
    case RS_FOGEND:
    case RS_FOGDENSITY:
    case RS_FOGVERTEXMODE:
    case RS_RANGEFOGENABLE:
        m_dirty |= DIRTY_FOG;
        break;
    case RS_LIGHTING:
    case RS_AMBIENT:
    case RS_COLORVERTEX:
    case RS_LOCALVIEWER:
    case RS_NORMALIZENORMALS:
    case RS_DIFFUSEMATERIALSOURCE:
    case RS_SPECULARMATERIALSOURCE:
    case RS_AMBIENTMATERIALSOURCE:
    case RS_EMISSIVEMATERIALSOURCE:
        m_dirty |= DIRTY_LIGHTMODEL | DIRTY_MATERIAL;
        break;
    case RS_SPECULARENABLE:
        // Both are needed: ApplyLighting decides on the colour sum for unlit vertices, and
        // ApplyMaterial sends a black specular colour while the state is off.
        m_dirty |= DIRTY_LIGHTMODEL | DIRTY_MATERIAL;
        break;
    case RS_TEXTUREFACTOR:
        // The factor belongs to no single stage, so it has a flag of its own beside the stage
        // masks.
        m_factorDirty = true;
        m_dirty |= DIRTY_STAGES;
        break;
    default:
        break;
    }
}

// Sorts a change into coordinates, sampling or operations. Sampling and operations are also marked
// by stage, so that one changed filter does not mean setting up the other stages again.
void GlGfxDevice::TextureStageStateChanged(uint32_t stage, uint32_t type) {
    const uint32_t bit = 1u << stage;
    switch (type) {
    case TSS_TEXCOORDINDEX:
    case TSS_TEXTURETRANSFORMFLAGS:
        m_dirty |= DIRTY_TEXCOORDS;
        break;
    case TSS_ADDRESSU:
    case TSS_ADDRESSV:
    case TSS_ADDRESSW:
    case TSS_BORDERCOLOR:
    case TSS_MAGFILTER:
    case TSS_MINFILTER:
    case TSS_MIPFILTER:
    case TSS_MAXMIPLEVEL:
        m_stageTextureDirty |= bit;
        m_dirty |= DIRTY_STAGES;
        break;
    default:
        // Anything not listed counts as part of the stage's operations, which is the cautious
        // choice for a new type.
        m_stageOpsDirty |= bit;
        m_dirty |= DIRTY_STAGES;
        break;
    }
}

void GlGfxDevice::TransformChanged(uint32_t state) {
    // The world matrix touches neither lights nor eye planes, as both are given while it is absent
    // from the modelview; the view matrix moves the lights. States other than these three are
    // taken as texture matrices.
    if (state == TS_WORLD) m_dirty |= DIRTY_MODELVIEW;
    else if (state == TS_VIEW) m_dirty |= DIRTY_MODELVIEW | DIRTY_LIGHTS | DIRTY_TEXCOORDS;
    else if (state == TS_PROJECTION) m_dirty |= DIRTY_PROJECTION;
    else m_dirty |= DIRTY_TEXCOORDS;
}

// The projection is included because ApplyTransforms builds the half-pixel step from the
// viewport's size.
void GlGfxDevice::ViewportChanged() { m_dirty |= DIRTY_VIEWPORT | DIRTY_PROJECTION; }
void GlGfxDevice::MaterialChanged() { m_dirty |= DIRTY_MATERIAL; }
// The index is not needed: ApplyLights packs the enabled lights into slots afresh, so one change
// can shift the others.
void GlGfxDevice::LightChanged(uint32_t) { m_dirty |= DIRTY_LIGHTS; }
void GlGfxDevice::TextureChanged(uint32_t stage) {
    // The unit's target (flat or cube) may change with the texture, and with it the operations.
    m_stageTextureDirty |= 1u << stage;
    m_dirty |= DIRTY_STAGES;
}

void GlGfxDevice::PaletteChanged(uint32_t) {
    // Only textures with palette indices depend on the palette; the rest keep their uploaded
    // contents.
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        if (m_textures[stage] && m_textures[stage]->GetFormat() == FMT_P8) m_stageTextureDirty |= 1u << stage;
    }
    m_dirty |= DIRTY_STAGES;
}

// ---- Applying -------------------------------------------------------------------------------

void GlGfxDevice::ApplyState(const VertexLayout& layout, bool pretransformed) {
    // Brings OpenGL up to date for one draw with this vertex layout. Switching between
    // screen-space and transformed vertices changes the matrices, lighting, coordinates and fog
    // even when no state was set in between, so those groups are marked here.
    const Pipeline wanted = pretransformed ? Pipeline::Pretransformed : Pipeline::Transformed;
    if (m_pipeline != wanted) {
        m_pipeline = wanted;
        m_dirty |= DIRTY_MODELVIEW | DIRTY_PROJECTION | DIRTY_LIGHTMODEL | DIRTY_TEXCOORDS | DIRTY_FOG;
    }
    // What depends on the vertex format.
    const uint32_t layoutKey = static_cast<uint32_t>(layout.diffuse >= 0) |
                               static_cast<uint32_t>(layout.specular >= 0) << 1 |
                               static_cast<uint32_t>(layout.texCoordSets) << 2 |
                               static_cast<uint32_t>(layout.texCoordFloats[0]) << 6;
    if (layoutKey != m_layoutKey) {
        m_layoutKey = layoutKey;
        m_dirty |= DIRTY_LIGHTMODEL | DIRTY_FOG | DIRTY_TEXCOORDS;
    }
    // The groups up to lighting go by this copy. From the material on, m_dirty itself is tested,
    // because the steps before may have added to it.
    const uint32_t dirty = m_dirty;
    if (dirty & DIRTY_VIEWPORT) ApplyViewport();
    if (dirty & DIRTY_RASTER) ApplyRaster();
    if (dirty & DIRTY_DEPTH) ApplyDepth();
    if (dirty & DIRTY_ALPHATEST) ApplyAlphaTest();
    if (dirty & DIRTY_BLEND) ApplyBlend();
    if (dirty & DIRTY_STENCIL) ApplyStencil();
    if (dirty & DIRTY_FOG) ApplyFog(layout, pretransformed);
    if (dirty & DIRTY_LIGHTMODEL) ApplyLighting(layout, pretransformed);
    // Screen-space draws are not lit, so the material is left waiting for the next transformed
    // draw.
    if (!pretransformed && (m_dirty & DIRTY_MATERIAL)) ApplyMaterial();
    // Textures whose contents changed since they were bound must be sent again.
    for (int unit = 0; unit < m_enabledUnits; ++unit) {
        GfxTexture* texture = m_textures[unit];
        // A texture without an OpenGL name has not been created there yet, so it is sent as well.
        if (texture && (texture->AnyDirty() || texture->Native().name == 0)) {
            m_stageTextureDirty |= 1u << unit;
            m_dirty |= DIRTY_STAGES;
        }
    }
    // Stages come before coordinates.
    if (m_dirty & DIRTY_STAGES) ApplyStages();
    if (m_dirty & DIRTY_TEXCOORDS) ApplyTexCoords(layout, pretransformed);
    // Lights and eye planes pass through the modelview matrix, so the transforms come last.
    if (!pretransformed && (m_dirty & DIRTY_LIGHTS)) ApplyLights();
    // Screen-space draws replace both matrices with the identity. The change of pipeline on the
    // way back marks them again, so the real ones return.
    if (m_dirty & (DIRTY_MODELVIEW | DIRTY_PROJECTION)) ApplyTransforms(pretransformed);
    // Lights stay dirty through screen-space draws, which do not light.
    m_dirty &= DIRTY_VERTEXARRAYS | (pretransformed ? (DIRTY_LIGHTS | DIRTY_MATERIAL) : 0u);
}

void GlGfxDevice::ApplyViewport() {
    // Direct3D measures y from the top and OpenGL from the bottom: with a back buffer 480 high, a
    // viewport at y 10 and 100 high starts at 480 - 10 - 100 = 370.
    const GLint bottom = static_cast<GLint>(m_parameters.backBufferHeight) -
                         static_cast<GLint>(m_viewport.y) - static_cast<GLint>(m_viewport.height);
    glViewport(static_cast<GLint>(m_viewport.x), bottom, static_cast<GLsizei>(m_viewport.width),
               static_cast<GLsizei>(m_viewport.height));
    // The depth range goes on after clipping, for either kind of clip space.
    glDepthRange(m_viewport.minZ, m_viewport.maxZ);
}

void GlGfxDevice::ApplyRaster() {
    const uint32_t* rs = m_renderStates;
    const uint32_t fill = rs[RS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == FILL_POINT ? GL_POINT : fill == FILL_WIREFRAME ? GL_LINE : GL_FILL);
    glShadeModel(rs[RS_SHADEMODE] == SHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    // Front faces are clockwise (see Initialise): culling clockwise faces culls the front.
    const uint32_t cull = rs[RS_CULLMODE];
    // Any other cull value switches culling off, and the face chosen below then has no effect.
    Enable(GL_CULL_FACE, cull == CULL_CW || cull == CULL_CCW);
    glCullFace(cull == CULL_CW ? GL_FRONT : GL_BACK);
    Enable(GL_DITHER, rs[RS_DITHERENABLE] != 0);
    const uint32_t mask = rs[RS_COLORWRITEENABLE];
    // The colour mask limits glClear as well as drawing; so do the depth and stencil write masks
    // set further down.
    glColorMask((mask & COLORWRITEENABLE_RED) != 0, (mask & COLORWRITEENABLE_GREEN) != 0,
                (mask & COLORWRITEENABLE_BLUE) != 0, (mask & COLORWRITEENABLE_ALPHA) != 0);
    // The depth bias pulls coplanar polygons towards the viewer in steps of the depth buffer's
    // resolution, more on steep slopes.
    const float bias = static_cast<float>(std::min<uint32_t>(rs[RS_ZBIAS], 16));
    // Filled and wireframe polygons are covered; points are drawn without the bias.
    Enable(GL_POLYGON_OFFSET_FILL, bias > 0.0f);
    Enable(GL_POLYGON_OFFSET_LINE, bias > 0.0f);
    glPolygonOffset(-0.5f * bias, -4.0f * bias);
    const float size = BitsFloat(rs[RS_POINTSIZE]);
    // A size that is not a number, infinite or below 1 becomes 1, and large ones stop at 64.
    glPointSize(std::isfinite(size) && size >= 1.0f ? std::min(size, 64.0f) : 1.0f);
}

void GlGfxDevice::ApplyDepth() {
    const uint32_t* rs = m_renderStates;
    // Without a depth buffer the test must be off whatever the state says. OpenGL also writes no
    // depth while the test is off, so the write mask below matters only with it on.
    Enable(GL_DEPTH_TEST, rs[RS_ZENABLE] != ZB_FALSE && m_parameters.enableAutoDepthStencil);
    glDepthFunc(CompareFunction(rs[RS_ZFUNC]));
    glDepthMask(rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
}

void GlGfxDevice::ApplyAlphaTest() {
    const uint32_t* rs = m_renderStates;
    Enable(GL_ALPHA_TEST, rs[RS_ALPHATESTENABLE] != 0);
    // The reference is a byte value and OpenGL wants 0 to 1: 128 becomes about 0.502. Anything
    // above 255 counts as 255.
    glAlphaFunc(CompareFunction(rs[RS_ALPHAFUNC]), std::min<uint32_t>(rs[RS_ALPHAREF], 255) / 255.0f);
}

void GlGfxDevice::ApplyBlend() {
    const uint32_t* rs = m_renderStates;
    Enable(GL_BLEND, rs[RS_ALPHABLENDENABLE] != 0);
    GLenum source = BlendFactor(rs[RS_SRCBLEND]);
    GLenum destination = BlendFactor(rs[RS_DESTBLEND]);
    // These source factors fix the destination as well, so RS_DESTBLEND is ignored with them.
    if (rs[RS_SRCBLEND] == BLEND_BOTHSRCALPHA) {
        source = GL_SRC_ALPHA;
        destination = GL_ONE_MINUS_SRC_ALPHA;
    } else if (rs[RS_SRCBLEND] == BLEND_BOTHINVSRCALPHA) {
        source = GL_ONE_MINUS_SRC_ALPHA;
        destination = GL_SRC_ALPHA;
    }
    glBlendFunc(source, destination);
    // An unknown operation adds. With GL_MIN and GL_MAX OpenGL leaves the blend factors out of
    // account.
    GLenum equation = GL_FUNC_ADD;
    switch (rs[RS_BLENDOP]) {
    case BLENDOP_SUBTRACT: equation = GL_FUNC_SUBTRACT; break;
    case BLENDOP_REVSUBTRACT: equation = GL_FUNC_REVERSE_SUBTRACT; break;
    case BLENDOP_MIN: equation = GL_MIN; break;
    case BLENDOP_MAX: equation = GL_MAX; break;
    default: break;
    }
    m_gl.BlendEquation(equation);
}

void GlGfxDevice::ApplyStencil() {
    const uint32_t* rs = m_renderStates;
    // Of the depth formats, only D24S8 is taken to carry stencil bits; with another the test stays
    // off even if it is enabled.
    const bool hasStencil = m_parameters.enableAutoDepthStencil && m_parameters.autoDepthStencilFormat == FMT_D24S8;
    Enable(GL_STENCIL_TEST, rs[RS_STENCILENABLE] != 0 && hasStencil);
    // The reference is cut to the eight bits of the buffer, so 0x1FF is compared as 0xFF.
    glStencilFunc(CompareFunction(rs[RS_STENCILFUNC]), static_cast<GLint>(rs[RS_STENCILREF] & 0xFF),
                  rs[RS_STENCILMASK]);
    glStencilOp(StencilOperation(rs[RS_STENCILFAIL]), StencilOperation(rs[RS_STENCILZFAIL]),
                StencilOperation(rs[RS_STENCILPASS]));
    glStencilMask(rs[RS_STENCILWRITEMASK]);
}

// Sets fog for the fixed pipeline; BindVertexProgram may replace the mode and range afterwards.
// Fog needs both the enable state and a mode, and table fog comes before vertex fog.
void GlGfxDevice::ApplyFog(const VertexLayout& layout, bool pretransformed) {
    const uint32_t* rs = m_renderStates;
    const uint32_t table = rs[RS_FOGTABLEMODE];
    const uint32_t vertex = rs[RS_FOGVERTEXMODE];
    bool on = rs[RS_FOGENABLE] != 0 && (table != FOG_NONE || vertex != FOG_NONE);
    uint32_t mode = table != FOG_NONE ? table : vertex;
    float start = BitsFloat(rs[RS_FOGSTART]), end = BitsFloat(rs[RS_FOGEND]);
    if (pretransformed) {
        // Screen-space vertices carry their fog in the w of the position (table fog) or in the
        // specular alpha (vertex fog); both arrive as the fog coordinate.
        glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
        if (on && table == FOG_NONE) {
            // No specular colour means no fog value in the vertices, so there is nothing to fog
            // by.
            if (layout.specular < 0) {
                on = false;
            } else {
                // The value arriving is already a finished fog amount. Linear fog from 0 to 1
                // gives 1 - c, so a coordinate of 0.25 leaves 75 percent of the colour, and the
                // application's own start and end must not be applied on top.
                mode = FOG_LINEAR;
                start = 0.0f;
                end = 1.0f;
            }
        }
    } else {
        glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    }
    Enable(GL_FOG, on);
    // The remaining settings can be skipped, because enabling fog later marks the group dirty and
    // sends them then.
    if (!on) return;
    glFogi(GL_FOG_MODE, mode == FOG_EXP ? GL_EXP : mode == FOG_EXP2 ? GL_EXP2 : GL_LINEAR);
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
    // The density counts for the two exponential modes, the start and end for the linear one.
    glFogf(GL_FOG_DENSITY, BitsFloat(rs[RS_FOGDENSITY]));
    float colour[4];
    ColourOf(rs[RS_FOGCOLOR], colour);
    glFogfv(GL_FOG_COLOR, colour);
}

void GlGfxDevice::ApplyLighting(const VertexLayout& layout, bool pretransformed) {
    const uint32_t* rs = m_renderStates;
    // Screen-space vertices carry finished colours, so they are not lit even if the state asks for
    // it.
    const bool lit = !pretransformed && rs[RS_LIGHTING] != 0;
    Enable(GL_LIGHTING, lit);
    float ambient[4];
    ColourOf(rs[RS_AMBIENT], ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[RS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
    Enable(GL_NORMALIZE, rs[RS_NORMALIZENORMALS] != 0);
    // Material colours taken from the vertex: OpenGL follows one material colour with the
    // vertex colour, so the most visible of the requested ones is chosen.
    GLenum follow = 0;
    // Vertex colours need lighting, the state and a diffuse colour in the vertex. Without the
    // last, OpenGL would follow whatever current colour is left over.
    if (lit && rs[RS_COLORVERTEX] && layout.diffuse >= 0) {
        const bool diffuse = rs[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1;
        const bool ambientToo = rs[RS_AMBIENTMATERIALSOURCE] == MCS_COLOR1;
        // Diffuse and ambient can be followed together; in all other combinations the first match
        // in this order wins and the rest come from the material.
        if (diffuse && ambientToo) follow = GL_AMBIENT_AND_DIFFUSE;
        else if (diffuse) follow = GL_DIFFUSE;
        else if (ambientToo) follow = GL_AMBIENT;
        else if (rs[RS_EMISSIVEMATERIALSOURCE] == MCS_COLOR1) follow = GL_EMISSION;
        else if (rs[RS_SPECULARMATERIALSOURCE] == MCS_COLOR1) follow = GL_SPECULAR;
    }
    if (follow) {
        // The choice is made before enabling, since the current colour is copied into the followed
        // material colour as soon as following is on.
        glColorMaterial(GL_FRONT_AND_BACK, follow);
        glEnable(GL_COLOR_MATERIAL);
    } else if (glIsEnabled(GL_COLOR_MATERIAL)) {
        // The followed colour keeps the last vertex's value: the material must be sent again.
        glDisable(GL_COLOR_MATERIAL);
        // ApplyState tests m_dirty for the material after this method, so a transformed draw gets
        // it at once and a screen-space draw leaves it pending.
        m_dirty |= DIRTY_MATERIAL;
    }
    // Unlit vertices add their specular colour only when specular is on.
    Enable(GL_COLOR_SUM, !lit && rs[RS_SPECULARENABLE] != 0 && layout.specular >= 0);
}

void GlGfxDevice::ApplyMaterial() {
    const Material& m = m_material;
    const float diffuse[4] = {m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a};
    const float ambient[4] = {m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a};
    const float emissive[4] = {m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a};
    // Lit vertices get their highlight from the material, so a black specular colour is what
    // switches it off. RS_SPECULARENABLE marks the material for this reason.
    const bool specularOn = m_renderStates[RS_SPECULARENABLE] != 0;
    const float specular[4] = {specularOn ? m.specular.r : 0.0f, specularOn ? m.specular.g : 0.0f,
                               specularOn ? m.specular.b : 0.0f, specularOn ? m.specular.a : 0.0f};
    // A colour followed from the vertices replaces its material value at the next vertex.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emissive);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    // OpenGL rejects a shininess outside 0 to 128 and would keep the old one.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.power, 0.0f, 128.0f));
}

void GlGfxDevice::ApplyLights() {
    // Lights are given in world space; OpenGL takes them through the modelview matrix, which
    // holds the view alone while they are set.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m_view.m);
    int slot = 0;
    // Enabled lights fill the OpenGL slots without gaps: lights 0, 3 and 5 go to slots 0, 1 and 2.
    // Once maxLights slots are taken, further lights are left out.
    for (uint32_t index = 0; index < m_lights.size() && slot < m_features.maxLights; ++index) {
        const StoredLight& stored = m_lights[index];
        if (!stored.defined || !stored.enabled) continue;
        const Light& light = stored.light;
        const GLenum id = GL_LIGHT0 + static_cast<GLenum>(slot++);
        const float diffuse[4] = {light.diffuse.r, light.diffuse.g, light.diffuse.b, light.diffuse.a};
        const float specular[4] = {light.specular.r, light.specular.g, light.specular.b, light.specular.a};
        const float ambient[4] = {light.ambient.r, light.ambient.g, light.ambient.b, light.ambient.a};
        glLightfv(id, GL_DIFFUSE, diffuse);
        glLightfv(id, GL_SPECULAR, specular);
        glLightfv(id, GL_AMBIENT, ambient);
        if (light.type == LIGHT_DIRECTIONAL) {
            // OpenGL's direction points towards the light.
            const float position[4] = {-light.direction.x, -light.direction.y, -light.direction.z, 0.0f};
            glLightfv(id, GL_POSITION, position);
            // The slot may have held a spot or point light before, so cone and attenuation are put
            // back to neutral. A cutoff of 180 means no cone.
            glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
        } else {
            const float position[4] = {light.position.x, light.position.y, light.position.z, 1.0f};
            glLightfv(id, GL_POSITION, position);
            float a0 = light.attenuation0, a1 = light.attenuation1, a2 = light.attenuation2;
            // With all three at zero or below, OpenGL would divide by zero; a constant 1 means no
            // falloff. Single negative values, which OpenGL refuses, are raised to 0 below.
            if (a0 <= 0.0f && a1 <= 0.0f && a2 <= 0.0f) a0 = 1.0f;
            glLightf(id, GL_CONSTANT_ATTENUATION, std::max(a0, 0.0f));
            glLightf(id, GL_LINEAR_ATTENUATION, std::max(a1, 0.0f));
            glLightf(id, GL_QUADRATIC_ATTENUATION, std::max(a2, 0.0f));
            if (light.type == LIGHT_SPOT) {
                const float direction[3] = {light.direction.x, light.direction.y, light.direction.z};
                // The direction too is taken through the modelview, here the view alone.
                glLightfv(id, GL_SPOT_DIRECTION, direction);
                // phi and theta are the full angles of the cones, and OpenGL measures from the
                // axis, hence the halves. The largest phi gives 90 degrees, the most OpenGL allows
                // for a cone.
                const float outer = std::clamp(light.phi, 0.0f, 3.1415927f) * 0.5f;
                const float inner = std::clamp(light.theta, 0.0f, light.phi) * 0.5f;
                glLightf(id, GL_SPOT_CUTOFF, std::min(outer * 57.29578f, 90.0f));
                // OpenGL has no inner cone: the exponent halves the light midway between the cones.
                float exponent = 0.0f;
                const float middle = std::cos((inner + outer) * 0.5f);
                // Cones that coincide, or a cosine whose logarithm is zero or undefined, leave the
                // exponent at 0, which lights the cone evenly.
                if (outer - inner > 1e-4f && middle > 0.0f && middle < 1.0f) {
                    // OpenGL dims by the cosine raised to the exponent, so this solves
                    // cos(middle)^e = 0.5. Cones of 60 and 30 degrees have halves of 30 and 15;
                    // the cosine of 22.5 is about 0.924 and the exponent about 8.75.
                    exponent = std::clamp(std::log(0.5f) / std::log(middle), 0.0f, 128.0f);
                }
                glLightf(id, GL_SPOT_EXPONENT, exponent);
            } else {
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            }
        }
        glEnable(id);
    }
    // Slots used by an earlier draw with more lights must go dark.
    for (; slot < m_features.maxLights; ++slot) glDisable(GL_LIGHT0 + static_cast<GLenum>(slot));
    // The modelview now lacks the world matrix; ApplyTransforms has to load it again before the
    // draw.
    m_dirty |= DIRTY_MODELVIEW;
}

void GlGfxDevice::ApplyTransforms(bool pretransformed) {
    if (pretransformed) {
        // Screen-space vertices arrive already in clip space (DrawPretransformed).
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        return;
    }
    // Each matrix is loaded only if its own bit is set, so moving an object does not rebuild the
    // projection.
    if (m_dirty & DIRTY_PROJECTION) {
        // After the projection: the half-pixel step that puts pixel centres on whole
        // coordinates, and, without clip control, depth 0..1 moved to OpenGL's -1..1.
        float fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // This row of the matrix is multiplied by w, so the shift is still the same after the
        // division by w, at any distance. A pixel is 2/width wide in clip space, so 1/width is
        // half of one.
        fix[12] = 1.0f / static_cast<float>(m_viewport.width);
        // (Less a small part of a pixel in y, for the fill rule: see DrawPretransformed.)
        fix[13] = -(1.0f - 2.0f / 256.0f) / static_cast<float>(m_viewport.height);
        if (!m_gl.ClipControl) {
            // Depth becomes 2z - w, which takes 0 to -1 and w to w.
            fix[10] = 2.0f;
            fix[14] = -1.0f;
        }
        float projection[16];
        // The fix stands on the right because row vectors meet the projection first.
        Multiply(m_projection.m, fix, projection);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
    }
    if (m_dirty & DIRTY_MODELVIEW) {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(m_view.m);
        // OpenGL applies the matrix multiplied last to the vertex first, so the world transform
        // comes before the view.
        glMultMatrixf(m_world.m);
    }
    m_dirty &= ~(DIRTY_MODELVIEW | DIRTY_PROJECTION);
}

// Sets coordinate generation and the texture matrix of each enabled unit. The matrix is rebuilt
// because Direct3D and OpenGL fill in missing components and pick the projective divisor
// differently.
void GlGfxDevice::ApplyTexCoords(const VertexLayout& layout, bool pretransformed) {
    static const float kPlanes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static const GLenum kCoords[4] = {GL_S, GL_T, GL_R, GL_Q};
    static const GLenum kGens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    bool eyePlanesSet = false;
    for (int unit = 0; unit < m_enabledUnits; ++unit) {
        m_gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        // The low 16 bits name the coordinate set and the high 16 the way of generating
        // coordinates.
        const uint32_t index = m_stageStates[unit][TSS_TEXCOORDINDEX];
        // Screen-space vertices use their coordinates as given, with neither generation nor a
        // matrix.
        const uint32_t generate = pretransformed ? TCI_PASSTHRU : (index & 0xFFFF0000u);
        const uint32_t flags = pretransformed ? TTFF_DISABLE : m_stageStates[unit][TSS_TEXTURETRANSFORMFLAGS];
        if (generate == TCI_PASSTHRU) {
            for (GLenum gen : kGens) glDisable(gen);
        } else {
            GLint mode = GL_EYE_LINEAR;
            if (generate == TCI_CAMERASPACENORMAL) mode = GL_NORMAL_MAP;
            else if (generate == TCI_CAMERASPACEREFLECTIONVECTOR) mode = GL_REFLECTION_MAP;
            // With the identity loaded, the planes stay in camera space, so s, t, r and q receive
            // the eye position itself. Once is enough for the call, since nothing else in the loop
            // touches the modelview.
            if (mode == GL_EYE_LINEAR && !eyePlanesSet) {
                // Eye planes are taken through the modelview at the time they are given.
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                eyePlanesSet = true;
                m_dirty |= DIRTY_MODELVIEW;
            }
            for (int c = 0; c < 4; ++c) {
                // Normal and reflection maps yield three components, and OpenGL has no such mode
                // for q.
                const bool used = c < 3 || mode == GL_EYE_LINEAR;
                if (used) {
                    glTexGeni(kCoords[c], GL_TEXTURE_GEN_MODE, mode);
                    if (mode == GL_EYE_LINEAR) glTexGenfv(kCoords[c], GL_EYE_PLANE, kPlanes[c]);
                    glEnable(kGens[c]);
                } else {
                    glDisable(kGens[c]);
                }
            }
        }
        // The texture matrix belongs to the active unit, so ActiveTexture must have come first.
        glMatrixMode(GL_TEXTURE);
        // The low byte counts the components the matrix puts out; the projected flag lies above
        // it.
        const uint32_t count = flags & 0xFF;
        if (count == TTFF_DISABLE) {
            glLoadIdentity();
            continue;
        }
        // Direct3D gives a two-component coordinate as (u, v, 1, 0), so that the third row of
        // the matrix moves it; OpenGL gives (u, v, 0, 1).
        float input[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const uint32_t set = index & 0xFFFF;
        // The swapped entries turn OpenGL's (u, v, 0, 1) into (u, v, 1, 0) before the
        // application's matrix, so a scroll in its third row takes effect. Generated coordinates
        // and sets of other sizes go in unchanged.
        if (generate == TCI_PASSTHRU && static_cast<int>(set) < layout.texCoordSets &&
            layout.texCoordFloats[set] == 2) {
            input[10] = 0.0f;
            input[11] = 1.0f;
            input[14] = 1.0f;
            input[15] = 0.0f;
        }
        float a[16];
        Multiply(input, m_textureMatrix[unit].m, a);
        // Which of Direct3D's outputs feed s, t, r and q: a projected coordinate divides by
        // the last one counted.
        int source[4] = {0, 1, 2, -1};
        const bool projected = (flags & TTFF_PROJECTED) != 0;
        if (count == 1) source[1] = source[2] = -2;
        else if (count == 2) source[2] = -2;
        if (projected) {
            // Three projected components end as {0, 1, -2, 2}: the third output becomes the
            // divisor q and no longer feeds r. With four, the fourth output is q and r keeps the
            // third.
            source[3] = static_cast<int>(std::min<uint32_t>(count, 4)) - 1;
            if (count <= 3) source[static_cast<int>(count) - 1] = -2;
        }
        float result[16];
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                const int from = source[column];
                float value = 0.0f;
                // Copies whole columns: with row vectors, column n of the product is what makes
                // output n.
                if (from >= 0) value = a[row * 4 + from];
                else if (from == -1) value = row == 3 ? 1.0f : 0.0f;
                result[row * 4 + column] = value;
            }
        }
        glLoadMatrixf(result);
    }
    // Leaves the modelview matrix and unit 0 current, and not the texture matrix of the last unit.
    glMatrixMode(GL_MODELVIEW);
    m_gl.ActiveTexture(GL_TEXTURE0);
}

}  // namespace plat
