// The numbered shader modes, the initial states, the projected-light stages and the animated
// water matrices of the render device.
#include <cmath>
#include <cstdlib>

#include "Core/Clock.h"
#include "Core/FastTrig.h"
#include "Core/MatrixMaths.h"
#include "render/PixelShader.h"
#include "render/RenderDevice.h"
#include "render/TexturePage.h"

using namespace plat;

namespace {

// A stage argument or operation left as it was.
constexpr uint32_t kKeep = 0xFFFFFFFFu;
// Short names for the argument codes, so that each row of the mode table below reads as operation,
// first argument, second argument, first for colour and then for alpha.
constexpr uint32_t TEX = TA_TEXTURE;
constexpr uint32_t DIFF = TA_DIFFUSE;
constexpr uint32_t CUR = TA_CURRENT;
constexpr uint32_t TF = TA_TFACTOR;
// Feeds the texture's alpha into all the colour channels, which lets mode 15 use the alpha of its
// pages as a grey colour.
constexpr uint32_t TEX_AR = TA_TEXTURE | TA_ALPHAREPLICATE;

}  // namespace

// A setting passed as kKeep is not sent, so the stage holds whatever an earlier mode or light pass
// gave it. That does no harm where the operation ignores the argument, as TOP_SELECTARG1 ignores
// the second one. Tss has no cache, so each value that is not kKeep goes to the device on every
// call.
void CRenderDevice::SetStageOps(uint32_t stage, uint32_t colourOp, uint32_t colourArg1, uint32_t colourArg2,
                                uint32_t alphaOp, uint32_t alphaArg1, uint32_t alphaArg2) {
    if (colourOp != kKeep) Tss(stage, TSS_COLOROP, colourOp);
    if (colourArg1 != kKeep) Tss(stage, TSS_COLORARG1, colourArg1);
    if (colourArg2 != kKeep) Tss(stage, TSS_COLORARG2, colourArg2);
    if (alphaOp != kKeep) Tss(stage, TSS_ALPHAOP, alphaOp);
    if (alphaArg1 != kKeep) Tss(stage, TSS_ALPHAARG1, alphaArg1);
    if (alphaArg2 != kKeep) Tss(stage, TSS_ALPHAARG2, alphaArg2);
}

// Asks for more than two simultaneous textures and for the capability flag together. The detail
// modes and the 2X mode read it to choose between a three-stage set-up and a two-stage one.
bool CRenderDevice::ThreeStageDetail() const {
    return caps.maxSimultaneousTextures > 2 && (activeCaps & RCAPS_TSSARGTEMP) != 0;
}

// Only stores the pointers. Nothing is bound here and no ownership is taken: ReleaseDot3Shaders
// later forgets both without deleting them.
void CRenderDevice::SetDot3Shaders(CVertexShader* vertexShader, CPixelShader* pixelShader) {
    dot3VertexShader = vertexShader;
    dot3PixelShader = pixelShader;
}

void CRenderDevice::ReleaseDot3Shaders() {
    // The shaders' own release: the mesh vertex format and no pixel shader.
    if (dot3VertexShader && device) SetVertexShader(kMeshFvf);
    // Without a device nothing is unbound, but both pointers are cleared all the same, so a second
    // call finds nothing to do.
    if (dot3PixelShader && device) dot3PixelShader->Unset();
    dot3VertexShader = nullptr;
    dot3PixelShader = nullptr;
}

// Writes the blend factors and stage operations of one mode and records in modeStages how many
// stages it uses. It is a helper of SetShaderMode, which first puts the shared states back to
// their base values and afterwards takes modeStages over into stagesInUse. A number without a case
// changes nothing, so modeStages then keeps the count of the mode before.
void CRenderDevice::ApplyModeStates(int mode) {
    const bool argTemp = (activeCaps & RCAPS_TSSARGTEMP) != 0;
    const bool three = ThreeStageDetail();
    // Sets the factors only. Whether blending is enabled at all is decided by SetAlphaBlend or by
    // the light pass.
    auto blend = [this](uint32_t source, uint32_t destination) {
        SetState(RS_SRCBLEND, source);
        SetState(RS_DESTBLEND, destination);
    };
    switch (mode) {
    case 1:
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_SELECTARG1, TEX, kKeep);
        modeStages = 1;
        break;
    case 2:
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_DISABLE, DIFF, kKeep);
        modeStages = 1;
        break;
    case 3:
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF);
        modeStages = 1;
        break;
    case 4:
        // The source, weighted by its alpha, is added to the frame, so this mode can only brighten
        // it.
        blend(BLEND_SRCALPHA, BLEND_ONE);
        SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_SELECTARG1, TEX, kKeep);
        modeStages = 1;
        break;
    case 5:
        // Keeps the frame times one minus the source colour, so the mode darkens: a source of 0.25
        // leaves 75 percent of what was there.
        blend(BLEND_ZERO, BLEND_INVSRCCOLOR);
        SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_SELECTARG1, TEX, kKeep);
        modeStages = 1;
        break;
    case 6:
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        SetStageOps(0, TOP_SELECTARG1, TEX, kKeep, TOP_SELECTARG1, TEX, kKeep);
        modeStages = 1;
        break;
    case 7:
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        SetStageOps(0, TOP_SELECTARG1, DIFF, DIFF, TOP_MODULATE, TEX, kKeep);
        // Stays on until the next change of mode, when SetShaderMode switches it off before
        // applying the new one.
        SetState(RS_SPECULARENABLE, 1);
        modeStages = 1;
        break;
    case 8:
    case 9:
        // The stencil passes of the shadow volumes.
        blend(BLEND_ZERO, BLEND_ONE);
        SetStageOps(0, TOP_MODULATE, TEX, DIFF, kKeep, kKeep, kKeep);
        // With blending enabled, the factors ZERO and ONE leave the frame's colour alone, and this
        // leaves its depth alone, so only the stencil buffer changes. SetShaderMode does not put
        // back depth writes, the stencil enable, the cull mode or the shade mode; they last until
        // some other setter changes them.
        SetState(RS_ZWRITEENABLE, 0);
        SetState(RS_STENCILENABLE, 1);
        SetState(RS_STENCILFUNC, CMP_ALWAYS);
        SetState(RS_STENCILREF, 1);
        SetState(RS_STENCILMASK, 0xFFFFFFFFu);
        SetState(RS_STENCILWRITEMASK, 0xFFFFFFFFu);
        // Mode 8 marks: a pixel that passes the depth test gets the reference value 1 and one that
        // fails it gets 0. Mode 9 counts: each passing face adds one, and a failing one changes
        // nothing because SetShaderMode has just set that operation to KEEP.
        if (mode == 8) {
            SetState(RS_STENCILZFAIL, STENCILOP_ZERO);
            SetState(RS_STENCILPASS, STENCILOP_REPLACE);
        } else {
            SetState(RS_CULLMODE, CULL_CCW);
            SetState(RS_STENCILPASS, STENCILOP_INCRSAT);
            SetState(RS_SHADEMODE, SHADE_FLAT);
        }
        modeStages = 1;
        break;
    // The second half of the count begun by mode 9. It draws the faces of the opposite winding and
    // takes one off for each that passes, so a pixel passed by two faces in mode 9 and one here
    // ends at 1. It must follow mode 9, because the blend factors, the disabled depth writes, the
    // enabled stencil test and the stage operations are all inherited from there.
    case 10:
        SetState(RS_STENCILREF, 0);
        SetState(RS_CULLMODE, CULL_CW);
        SetState(RS_STENCILPASS, STENCILOP_DECRSAT);
        modeStages = 1;
        break;
    case 11:
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        // The colour is the diffuse alone; the texture adds only its alpha, as a shape.
        SetStageOps(0, TOP_SELECTARG1, DIFF, DIFF, TOP_MODULATE, TEX, kKeep);
        modeStages = 1;
        break;
    case 12:
        blend(BLEND_SRCALPHA, BLEND_ONE);
        SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF);
        modeStages = 1;
        break;
    case 13:
        blend(BLEND_SRCALPHA, BLEND_ONE);
        SetStageOps(0, TOP_SELECTARG1, DIFF, kKeep, TOP_MODULATE, TEX, DIFF);
        modeStages = 1;
        break;
    case 14:
    case 15:
    case 16:
    case 17: {
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        const uint32_t texture = mode == 15 ? TEX_AR : TEX;
        // The diffuse alpha selected here does not reach the result: stage 1 selects the alpha of
        // its own texture instead.
        SetStageOps(0, TOP_MODULATE, texture, DIFF, TOP_SELECTARG2, kKeep, DIFF);
        // Mode 16 mixes by the diffuse alpha: at 0.25 the result is a quarter of the second
        // texture and three quarters of stage 0.
        const uint32_t op = mode == 16 ? TOP_BLENDDIFFUSEALPHA : mode == 17 ? TOP_ADD : TOP_MODULATE;
        SetStageOps(1, op, texture, CUR, TOP_SELECTARG1, TEX, kKeep);
        modeStages = 2;
        break;
    }
    case SHADERMODE_DETAILBLEND:
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        // With three stages the two textures are mixed first and the diffuse colour is applied to
        // the mixture. With two, the diffuse has to go into stage 0, so it lights the base texture
        // but not the detail. In both, the alpha of the texture factor is the detail's share, and
        // SetTextureFactor sets it.
        if (three) {
            SetStageOps(0, TOP_SELECTARG1, TEX, kKeep, TOP_SELECTARG1, TEX, kKeep);
            SetStageOps(1, TOP_BLENDFACTORALPHA, TEX, CUR, TOP_MODULATE, TEX, DIFF);
            SetStageOps(2, TOP_MODULATE, CUR, DIFF, TOP_DISABLE, kKeep, kKeep);
            modeStages = 3;
        } else {
            SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF);
            SetStageOps(1, TOP_BLENDFACTORALPHA, TEX, CUR, TOP_MODULATE, TEX, CUR);
            modeStages = 2;
        }
        break;
    case SHADERMODE_DETAILMODULATE:
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF);
        SetStageOps(1, TOP_MODULATE, TEX, CUR, TOP_MODULATE, CUR, DIFF);
        modeStages = 2;
        break;
    case SHADERMODE_DETAILMODULATE2X:
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF);
        // The doubled product makes mid grey neutral: a detail of 0.5 gives 2 * 0.5 * base, which
        // is the base unchanged. Darker detail darkens and lighter detail brightens. The alpha
        // passes through from stage 0.
        SetStageOps(1, TOP_MODULATE2X, TEX, CUR, TOP_SELECTARG1, CUR, kKeep);
        modeStages = 2;
        // The extra stage samples no texture; it scales colour and alpha by the texture factor.
        // With two stages the factor has no effect in this mode.
        if (three) {
            SetStageOps(2, TOP_MODULATE, TF, CUR, TOP_MODULATE, TF, CUR);
            modeStages = 3;
        }
        break;
    case SHADERMODE_DETAILADD:
    case SHADERMODE_DETAILSUBTRACT: {
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        const uint32_t op = mode == SHADERMODE_DETAILADD ? TOP_ADD : TOP_SUBTRACT;
        // The order of lighting changes the result. With a base of 0.6, a detail of 0.2 and a
        // diffuse of 0.5, adding gives (0.6 + 0.2) * 0.5 = 0.4 in three stages, but 0.6 * 0.5 +
        // 0.2 = 0.5 in two.
        if (three) {
            SetStageOps(0, TOP_SELECTARG1, TEX, kKeep, TOP_SELECTARG1, TEX, kKeep);
            SetStageOps(1, op, TEX, CUR, TOP_MODULATE, CUR, DIFF);
            SetStageOps(2, TOP_MODULATE, CUR, DIFF, TOP_MODULATE, CUR, DIFF);
            modeStages = 3;
        } else {
            SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF);
            SetStageOps(1, op, TEX, CUR, TOP_MODULATE, CUR, DIFF);
            modeStages = 2;
        }
        break;
    }
    // Sets no operations of its own. SetShaderMode still resets the shared states and records the
    // mode, while the stages and their count stay those of the mode before.
    case 23:
        break;
    case 24:
        // Without the capability the texture factor is dropped and the one-stage set-up of mode 3
        // stands in. SetShaderMode still records 24 as the current mode, so asking for 24 again is
        // recognised as no change.
        if (!argTemp) {
            ApplyModeStates(3);
            break;
        }
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF);
        SetStageOps(1, TOP_MODULATE, TF, CUR, TOP_MODULATE, TF, CUR);
        modeStages = 2;
        break;
    case 25:
        blend(BLEND_SRCALPHA, BLEND_ONE);
        SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF);
        modeStages = 1;
        if (argTemp) {
            SetStageOps(1, TOP_MODULATE, TF, CUR, TOP_MODULATE, TF, CUR);
            modeStages = 2;
        }
        break;
    case 26:
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        // Stage 0 only passes the diffuse on, so the texture that shows has to be bound to stage
        // 1.
        SetStageOps(0, TOP_SELECTARG2, kKeep, DIFF, TOP_SELECTARG2, kKeep, DIFF);
        SetStageOps(1, TOP_MODULATE, TEX, CUR, TOP_MODULATE, TEX, CUR);
        modeStages = 2;
        break;
    case SHADERMODE_WATERBLEND:
        blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
        SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF);
        SetStageOps(1, TOP_MODULATE, TEX, CUR, TOP_MODULATE, TEX, CUR);
        // The device receives the matrices as they are at this moment. UpdateWaterMatrices only
        // fills waterMatrix, and a SetShaderMode call that finds this mode already applied does
        // not come here, so it sends nothing new.
        SendMatrix(TS_TEXTURE0, waterMatrix[0]);
        Tss(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
        // Both layers start from the vertices' first coordinate set and differ only through their
        // matrices.
        Tss(1, TSS_TEXCOORDINDEX, 0);
        SendMatrix(TS_TEXTURE0 + 1, waterMatrix[1]);
        Tss(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
        // Scrolled coordinates leave the range 0 to 1, so stage 1 has to wrap; a projected light
        // may have left it clamped.
        SetStageAddressU(1, 0);
        SetStageAddressV(1, 0);
        modeStages = 2;
        break;
    case SHADERMODE_DOT3:
        // The per-pixel set-up is made by PrepareDraw; the dot3 shaders stay bound.
        modeStages = 2;
        break;
    default:
        break;
    }
}

// Returns the mode that was current, so a caller can put it back. Asking for the mode already
// applied sends no states, but it still ends the use of light stages added since, because
// stagesInUse goes back to the mode's own count.
int CRenderDevice::SetShaderMode(int mode) {
    const int previous = currentShaderMode;
    if (modeStages == 0) {
        // The first mode after the initial states or a projected-light pass restores what
        // those changed.
        SetState(RS_FOGENABLE, requestedFog ? 1u : 0u);
        // This brings back the alpha test along with blending; the light pass forces both on.
        SetAlphaBlend(requestedBlend);
    }
    if (mode != currentShaderMode || modeStages == 0) {
        if (mode != SHADERMODE_DOT3) ReleaseDot3Shaders();
        // The base values each mode starts from. They have to come before ApplyModeStates, because
        // mode 7 and the stencil modes override some of them.
        SetState(RS_SPECULARENABLE, 0);
        SetState(RS_STENCILFUNC, CMP_ALWAYS);
        SetState(RS_STENCILMASK, 0xFFFFFFFFu);
        SetState(RS_STENCILWRITEMASK, 0xFFFFFFFFu);
        SetState(RS_STENCILZFAIL, STENCILOP_KEEP);
        SetState(RS_STENCILPASS, STENCILOP_ZERO);
        // Both counts are copied first because ApplyModeStates overwrites modeStages.
        const int previousStages = modeStages;
        const int previousInUse = stagesInUse;
        ApplyModeStates(mode);
        // Stages a projected light or the water mode left with generated or transformed
        // coordinates are put back before a mode uses them.
        const int from = previous == SHADERMODE_WATERBLEND ? 0 : previousStages;
        // Going from a one-stage mode with two lights added to a two-stage mode, the counts are 1
        // and 3, so stages 1 and 2 are reset. After a projected-light pass previousStages is 0,
        // which brings in stage 0 as well.
        if (modeStages > from) {
            for (int stage = from; stage < previousInUse; ++stage) {
                Tss(static_cast<uint32_t>(stage), TSS_TEXCOORDINDEX, 0);
                Tss(static_cast<uint32_t>(stage), TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
            }
        }
        currentShaderMode = mode;
    }
    stagesInUse = modeStages;
    terminatorApplied = 0;
    return previous;
}

void CRenderDevice::SetInitialStates() {
    // Has to come first: SetState sends only what the cache reports as changed, so a value
    // remembered from before would keep the calls below from reaching the device.
    stateCache.Reset();
    // Nothing of the stages is known either (after a reset the device may hold its defaults),
    // so the mode below is applied in full even when it is the current one.
    modeStages = 0;
    SetState(RS_SHADEMODE, SHADE_GOURAUD);
    SetState(RS_ZFUNC, CMP_LESSEQUAL);
    SetState(RS_DITHERENABLE, 1);
    SetFillMode(1);
    SetCullMode(CULL_CCW);
    SetLighting(1);
    SetSpecularEnable(0);
    SetAlphaTest(0, 0);
    // The flag setters act only on a change: their kept flags are cleared first.
    bilinearFiltering = 0;
    SetBilinearFiltering(1);
    mipFiltering = 0;
    SetMipFiltering(1);
    SetZEnable(1);
    SetZWriteEnable(1);
    SetClipping(1);
    clearColour = 0xFF000000;
    SetAmbient(0xFF000000);
    SetFogEnable(0);
    SetState(RS_ALPHABLENDENABLE, 0);
    // SetAlphaTest returns early when the device lacks its compare function, so the test is
    // switched off here directly too.
    SetState(RS_ALPHATESTENABLE, 0);
    // Cleared before SetShaderMode, which hands this value to SetAlphaBlend while modeStages is 0.
    // A leftover 1 would turn blending and the alpha test on again.
    requestedBlend = 0;
    SetShaderMode(2);
    SetState(RS_DIFFUSEMATERIALSOURCE, MCS_COLOR1);
    SetState(RS_AMBIENTMATERIALSOURCE, MCS_COLOR1);
    SetState(RS_SPECULARMATERIALSOURCE, MCS_MATERIAL);
    SetState(RS_EMISSIVEMATERIALSOURCE, MCS_MATERIAL);
    SetState(RS_SRCBLEND, BLEND_SRCALPHA);
    SetState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    SetAddressU(0);
    SetAddressV(0);
    for (uint32_t stage = 1; stage <= 2; ++stage) {
        Tss(stage, TSS_COLOROP, TOP_DISABLE);
        Tss(stage, TSS_ALPHAOP, TOP_DISABLE);
    }
    // No mode counts as applied: the next one restores fog and blending, and the next draw
    // gets the raised depth bias.
    modeStages = 0;
}

// ---- Bindings -------------------------------------------------------------------------------

void CRenderDevice::SetStream0(plat::GfxBuffer* buffer, uint32_t stride) {
    stream0 = buffer;
    stream0Stride = stride;
    // The device is not called here; the flag marks the binding as changed. SetStream1 and
    // SetIndexBuffer work the same way with flags of their own.
    pending |= PENDING_STREAM0;
}

void CRenderDevice::SetStream1(plat::GfxBuffer* buffer, uint32_t stride) {
    stream1 = buffer;
    stream1Stride = stride;
    pending |= PENDING_STREAM1;
}

void CRenderDevice::SetIndexBuffer(plat::GfxBuffer* buffer) {
    indexBuffer = buffer;
    pending |= PENDING_INDICES;
}

// ---- Projected light textures ---------------------------------------------------------------

void CRenderDevice::SetProjectionStage(uint32_t stage, const CTexturePage* page, const FVEC3& eye,
                                       const FVEC3& target, float fieldOfView, float farDistance) {
    // Camera space back to the world, into the light's view and projection, then into texture
    // space. The device's view matrix is the render camera's, which the camera applies.
    _MATRIX cameraToWorld;
    // A view matrix that cannot be inverted falls back to identity, which treats camera space as
    // world space.
    if (!MatrixInverse(cameraToWorld, nullptr, *view)) cameraToWorld.Identity();
    _MATRIX lightView, lightProjection, bias, step, textureMatrix;
    // Up is fixed at +Y, so a light direction parallel to it gives the look-at no side axis to
    // build from.
    MatrixLookAtLH(lightView, eye, target, FVEC3{0.0f, 1.0f, 0.0f});
    // The field is square and the near plane lies at 1, so farDistance has to be greater than 1.
    MatrixPerspectiveFovLH(lightProjection, fieldOfView, 1.0f, 1.0f, farDistance);
    bias.Identity();
    // Turns clip coordinates into texture coordinates: x becomes 0.5x + 0.5w, so the range from -w
    // to w becomes 0 to w, and the centre of the light lands in the middle of the page.
    bias._11 = 0.5f;
    bias._22 = 0.5f;
    bias._41 = 0.5f;
    bias._42 = 0.5f;
    MatrixMultiply(step, cameraToWorld, lightView);
    MatrixMultiply(textureMatrix, step, lightProjection);
    // The result is also the first operand, so this relies on MatrixMultiply allowing its output
    // to be one of its inputs.
    MatrixMultiply(textureMatrix, textureMatrix, bias);
    SelectPage(stage, page);
    SendMatrix(TS_TEXTURE0 + stage, textureMatrix);
    Tss(stage, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT3 | TTFF_PROJECTED);
    // The coordinates come from the vertex position in camera space, so the mesh needs none for
    // the light. This is why the matrix has to begin with the step from camera to world.
    Tss(stage, TSS_TEXCOORDINDEX, TCI_CAMERASPACEPOSITION);
    ++stagesInUse;
    terminatorApplied = 0;
}

// Adds a light on the first stage after those in use and returns 1, or 0 when it is not enabled or
// no stage is left. With four stages and a two-stage mode, two lights fit and a third is refused.
// Call it after SetShaderMode, which sets the count back.
int CRenderDevice::AddProjectedLightStage(const CTexturePage* page, const FVEC3& eye, const FVEC3& target,
                                          float fieldOfView, float farDistance, int enable) {
    if (!enable || stagesInUse >= static_cast<int>(caps.maxSimultaneousTextures)) return 0;
    const uint32_t stage = static_cast<uint32_t>(stagesInUse);
    SetStageOps(stage, TOP_MODULATE, TEX, CUR, kKeep, kKeep, kKeep);
    // Clamping keeps the page from repeating across the scene. Beyond its edge the border texels
    // are stretched outwards, and since the stage modulates, only a white border leaves the colour
    // there unchanged.
    SetStageAddressU(stage, 1);
    SetStageAddressV(stage, 1);
    Tss(stage, TSS_MINFILTER, TEXF_LINEAR);
    Tss(stage, TSS_MAGFILTER, TEXF_LINEAR);
    SetProjectionStage(stage, page, eye, target, fieldOfView, farDistance);
    return 1;
}

void CRenderDevice::BeginProjectedLightPass(const CTexturePage* page, const FVEC3& eye, const FVEC3& target,
                                            float fieldOfView, float farDistance, int blend) {
    // SetProjectionStage counts stagesInUse up from here to 1. The zero in modeStages makes the
    // next SetShaderMode apply its mode in full, even when the number is the same.
    stagesInUse = 0;
    modeStages = 0;
    if (blend) {
        SetState(RS_SRCBLEND, BLEND_SRCALPHA);
        SetState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    } else {
        SetState(RS_DESTBLEND, BLEND_ONE);
    }
    SetStageOps(0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF);
    SetStageAddressU(0, 1);
    SetStageAddressV(0, 1);
    Tss(0, TSS_MINFILTER, TEXF_LINEAR);
    Tss(0, TSS_MAGFILTER, TEXF_LINEAR);
    // Written through SetState and not through SetFogEnable or SetAlphaBlend, so that requestedFog
    // and requestedBlend keep what the caller asked for and SetShaderMode can restore it.
    SetState(RS_FOGENABLE, 0);
    SetState(RS_ALPHABLENDENABLE, 1);
    SetState(RS_ALPHATESTENABLE, 1);
    SetState(RS_STENCILZFAIL, STENCILOP_KEEP);
    SetState(RS_STENCILPASS, STENCILOP_KEEP);
    SetProjectionStage(0, page, eye, target, fieldOfView, farDistance);
}

// ---- Water ----------------------------------------------------------------------------------

void CRenderDevice::UpdateWaterMatrices() {
    // Without a clock the matrices stay as they were.
    if (!gameClock) return;
    // Periods are in seconds. The sign of the scroll period gives the direction, and a period of 0
    // leaves that movement out.
    struct Layer {
        bool mirrorU, mirrorV;
        float scrollPeriod, wobblePeriod, wobbleAmplitude;
    };
    static const Layer kLayers[2] = {{false, false, 5.0f, 3.0f, 0.005f}, {true, true, -7.0f, 4.0f, 0.01f}};
    const uint32_t now = gameClock->GetMilliseconds();
    for (int i = 0; i < 2; ++i) {
        const Layer& layer = kLayers[i];
        _MATRIX& m = waterMatrix[i];
        m.Identity();
        if (layer.mirrorU) m._11 = -1.0f;
        if (layer.mirrorV) m._22 = -1.0f;
        if (layer.scrollPeriod != 0.0f) {
            // The period is made positive because a negative float must not be converted to an
            // unsigned integer. Taking the remainder in whole milliseconds keeps the offset within
            // one texture width, so the restart is invisible under wrapping. At 12500 ms the first
            // layer has 12500 % 5000 = 2500, an offset of 0.5; the second has 5500 / -7000, about
            // -0.79. The offset goes in the third row because two-component coordinates are
            // extended with a 1 there.
            const uint32_t period = static_cast<uint32_t>(std::fabs(layer.scrollPeriod) * 1000.0f);
            m._31 = static_cast<float>(now % period) * (1.0f / (layer.scrollPeriod * 1000.0f));
        }
        if (layer.wobblePeriod != 0.0f) {
            const uint32_t period = static_cast<uint32_t>(std::fabs(layer.wobblePeriod) * 1000.0f);
            const float phase = static_cast<float>(now % period) * (1.0f / (layer.wobblePeriod * 1000.0f));
            // One full sine per period: at 750 ms the first layer's phase is 0.25, the sine is 1
            // and the offset is the whole amplitude, 0.005.
            m._32 = FastSin(phase * 6.2831853f) * layer.wobbleAmplitude;
        }
    }
}
